#!/usr/bin/env bash
# Runs the camera benchmarks against a private camera stack (bus, PipeWire, WirePlumber and the
# extension), all stopped afterwards.
# Usage: bench/camera_bench.sh [BUILD_DIR (default build)] [benchmark options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
exec "$here/../app_tavio_desktop_camera/tests/system/with_camera_services.sh" \
  "$build/libexec/tavio/tavio-camera" "$build/bench/camera_bench" "$@"
