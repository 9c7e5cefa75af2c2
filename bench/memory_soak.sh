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
[ "$(id -u)" = 0 ] || { echo "needs root (unshare -n)" >&2; exit 1; }
[ -x "$tavio" ] || { echo "no tavio at $tavio" >&2; exit 1; }
/usr/bin/python3 -c 'import websockets' 2>/dev/null || { echo "needs python3-websockets" >&2; exit 1; }

work=$(mktemp -d /tmp/tavio-memory-soak.XXXXXX)
# Every process of the benchmark inherits this mark, even ones that detach themselves; the sweep at
# the end stops whatever carries it.
tag=TAVIO_BENCH_RUN=$(basename "$work")
inner=
sweep() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qx "$tag"; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
}
finish() {
  if [ -n "$inner" ] && kill -0 "$inner" 2>/dev/null; then
    kill -TERM "$inner" 2>/dev/null || true
    wait "$inner" 2>/dev/null || true
  fi
  sweep
  if [ "${KEEP:-0}" = 1 ]; then echo "run directory kept in $work"; else rm -rf "$work"; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

env "$tag" unshare -n /usr/bin/python3 "$here/memory_soak/soak.py" "$tavio" "$work" "$minutes" "$replace" \
  "${TAVIO_CPUS:-2,3}" &
inner=$!
wait "$inner"
