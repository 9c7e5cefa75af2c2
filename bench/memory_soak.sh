#!/usr/bin/env bash
# The receiver's memory with phones coming and going: its resident memory with one phone, with four
# phones streaming 720p, and after three of them leave; then a churn soak with four phones, one
# replaced every REPLACE_SECONDS, reporting resident memory, descriptors and threads at its start,
# its peak and its end, and once more after the soak when one phone is left. Phones are headless
# Chromium pages with the fake camera; everything runs in a private network namespace with only
# loopback and is stopped afterwards. Targets: at most 250 MB with four phones, and back within
# 10 % of the one-phone level once they leave.
# Usage: bench/memory_soak.sh [SOAK_MINUTES (default 30)] [REPLACE_SECONDS (default 20)]
# Environment: TAVIO (default build/bin/tavio), TAVIO_CPUS (the receiver's cores, default 2,3),
#              KEEP=1 keeps the run directory (logs, samples.json).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
minutes=${1:-30}
replace=${2:-20}
tavio=${TAVIO:-$here/../build/bin/tavio}
run_prefix=tavio-memory-soak
. "$here/run_guard.sh"

env "$tag" unshare -n /usr/bin/python3 "$here/memory_soak/soak.py" "$tavio" "$work" "$minutes" "$replace" \
  "${TAVIO_CPUS:-2,3}" &
inner=$!
wait "$inner"
