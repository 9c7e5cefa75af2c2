#!/usr/bin/env bash
# Runs the frame-sink-to-camera-reader latency benchmark against a private camera stack (bus,
# PipeWire, WirePlumber and the extension), all stopped afterwards.
# Usage: bench/vcam_latency_bench.sh [BUILD_DIR (default build)] [benchmark options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
exec "$here/../app_tavio_desktop_camera/tests/system/with_camera_services.sh" \
  "$build/libexec/tavio/tavio-camera" "$build/bench/vcam_latency_bench" "$@"
