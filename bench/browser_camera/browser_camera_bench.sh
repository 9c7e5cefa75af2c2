#!/usr/bin/env bash
# Runs browser_camera_bench.py against a private camera stack (bus, PipeWire, WirePlumber and the
# extension), all stopped afterwards. Usage: bench/browser_camera/browser_camera_bench.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
exec "$here/../../app_tavio_desktop_camera/tests/system/with_camera_services.sh" \
  "$build/libexec/tavio/tavio-camera" /usr/bin/python3 "$here/browser_camera_bench.py" "$build" "${2:-20}"
