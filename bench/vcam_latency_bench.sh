#!/usr/bin/env bash
# Frame-sink-to-camera-reader latency against its reference (a bare PipeWire node feeding the same
# reader), alternated run by run inside one private camera stack (bus, PipeWire, WirePlumber and
# the extension, all stopped afterwards). Prints each run, then the medians and spread over the
# runs and their ratios to the targets (median 2 ms, 99th percentile 5 ms).
# Usage: bench/vcam_latency_bench.sh [RUNS (default 5)] [BUILD_DIR (default build)]
# Pin it as you would any benchmark: taskset -c 2,3 bench/vcam_latency_bench.sh 7
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
build=${2:-$here/../build}
out=$(mktemp -d /tmp/tavio-vcam-latency.XXXXXX)
trap 'rm -rf "$out"' EXIT
"$here/../app_tavio_desktop_camera/tests/system/with_camera_services.sh" \
  "$build/libexec/tavio/tavio-camera" "$here/vcam_latency/alternate.sh" "$build/bench/vcam_latency_bench" \
  "$runs" "$out"
/usr/bin/python3 "$here/vcam_latency/summarise.py" "$out"/*.json
