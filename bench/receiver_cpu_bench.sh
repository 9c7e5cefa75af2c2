#!/usr/bin/env bash
# CPU cost of receiving a phone: the real tavio receiving a 1280 x 720, 30 fps stream from headless
# Chromium with the fake camera (decode, frame tap, default pipeline), against headless Chromium
# receiving and playing the same stream; and tavio receiving the same camera from Chromium on the
# receiver's own browser camera page (over the localhost link; the page sends H.264, so compare it
# with CODEC=H264). Prints ms of CPU per second of wall time for each and the ratios. Everything runs in a private network namespace with only loopback and is stopped afterwards.
# Usage: bench/receiver_cpu_bench.sh [RUNS (default 1)] [WINDOW_SECONDS (default 20)]
# Environment: TAVIO (default build/bin/tavio), CODEC (VP8, VP9 or H264; default VP8),
#              KEEP=1 keeps the run directories (logs, JSON readings),
#              RECEIVER_CPUS pins tavio and the reference's receiving Chromium to those cores, PHONE_CPUS
#              the sending Chromiums (taskset lists such as 8,9; unset: anywhere).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-1}
window=${2:-20}
tavio=${TAVIO:-$here/../build/bin/tavio}
codec=${CODEC:-VP8}
run_prefix=tavio-receiver-cpu
. "$here/run_guard.sh"

dirs=()
for run in $(seq "$runs"); do
  out=$work/run-$run
  mkdir -p "$out"
  # Alternate which side goes first, so load that drifts during a run favours neither.
  order="tavio browser reference"
  [ $((run % 2)) = 0 ] && order="reference browser tavio"
  echo "run $run of $runs ($codec, ${window} s window, $order): $(uptime)" >&2
  env "$tag" unshare -n "$here/receiver_cpu/inner.sh" "$tavio" "$out" "$window" "$codec" "$order" &
  inner=$!
  wait "$inner"
  inner=
  sweep
  dirs+=("$out")
done
/usr/bin/python3 "$here/receiver_cpu/summarise.py" "${dirs[@]}"
