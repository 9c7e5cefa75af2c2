#!/usr/bin/env bash
# Inside the camera stack: RUNS runs of the Tavio benchmark and of its reference, the order
# swapped every run so that drifting load favours neither. One JSON file per benchmark run.
# Usage: alternate.sh BENCH RUNS OUT_DIR
set -euo pipefail
bench=$1 runs=$2 out=$3
tavio=BM_FrameSinkToPipeWireReader720p reference=BM_ReferenceNodeToPipeWireReader720p
for run in $(seq "$runs"); do
  order="$tavio $reference"
  [ $((run % 2)) = 0 ] && order="$reference $tavio"
  for name in $order; do
    "$bench" --benchmark_filter="^$name" --benchmark_format=json >"$out/run$run-$name.json" 2>/dev/null
    echo "run $run of $runs: $name done" >&2
  done
done
