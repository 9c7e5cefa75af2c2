#!/usr/bin/env bash
# The Debian package as a user meets it: built by cpack, installed by dpkg, tavio started from PATH
# against a private PipeWire, then removed by dpkg, after which no camera extension may run and no
# unit may be enabled.
#
# dpkg installs for real, over a throw-away copy of the system: /usr, /etc and /var are overlays
# whose upper layers live in this test's directory, inside the mount namespace ctest gives it
# (unshare --mount --net --pid). So dpkg checks the package's dependencies against the packages
# really installed, runs its maintainer scripts and triggers as on any machine, and the installed
# files, the dpkg database and the trigger output vanish with the namespace. (dpkg --root into an
# empty directory would need a whole system there, or scripts run without chroot against the
# real one.) In its own PID namespace whatever the test starts ends with it.
# Usage (as ctest runs it): unshare --mount --net --pid --kill-child --mount-proc
#   --propagation private package_install.sh BUILD_DIR CMAKE
set -euo pipefail
# Outside its own namespaces the overlays would cover the real system's directories.
if [ "$$" -ne 1 ]; then
  echo "package_install.sh must be the first process of its own PID and mount namespaces" >&2
  exit 2
fi
build=$1
cmake=$2
extension=/usr/libexec/tavio/tavio-camera

rm -f "$build"/package/tavio_*.deb
"$cmake" --build "$build" --target tavio_deb
debs=("$build"/package/tavio_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "expected one package, got: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}

work=$(mktemp -d /tmp/tavio-package-XXXXXX)
cleanup() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    for log in dpkg-install dpkg-remove tavio pipewire wireplumber; do
      [ -s "$work/$log.log" ] && { echo "--- $log.log"; tail -n 30 "$work/$log.log"; }
    done
  fi
  # Everything else in this PID namespace ends first, then the overlays, whose upper layers are
  # in $work.
  kill -KILL -1 2>/dev/null || true
  wait || true
  umount /usr /etc /var /run/user 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

wait_for() {  # wait_for DESCRIPTION SECONDS COMMAND...
  local what=$1 seconds=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

# Processes running the installed extension, whose file is gone once the package is removed.
extension_pids() {
  for exe in /proc/[0-9]*/exe; do
    case "$(readlink "$exe" 2>/dev/null)" in
      "$extension" | "$extension (deleted)") pid=${exe#/proc/} && echo "${pid%/exe}" ;;
    esac
  done
}

for dir in /usr /etc /var; do
  mkdir -p "$work/overlay$dir/upper" "$work/overlay$dir/work"
  mount -t overlay overlay \
    -o "lowerdir=$dir,upperdir=$work/overlay$dir/upper,workdir=$work/overlay$dir/work" "$dir"
done
# The runtime directories where the package's scripts look for users' managers: only this test's.
mount -t tmpfs -o mode=755 tmpfs /run/user

# Installs the package and checks what it laid out.
install_package() {
  dpkg -i "$deb" >"$work/dpkg-install.log" 2>&1 || fail "dpkg -i $deb failed"
  # The install layout: the program on PATH, everything else found from it.
  [ "$(command -v tavio)" = /usr/bin/tavio ] || fail "tavio is not /usr/bin/tavio on PATH"
  for path in /usr/lib/tavio/libtavio_native.so /usr/lib/tavio/libtavio_webrtc_engine.so "$extension" \
    /usr/lib/systemd/user/tavio-camera.service /usr/share/applications/app.tavio.desktop.desktop \
    /usr/share/metainfo/app.tavio.desktop.metainfo.xml /usr/share/man/man1/tavio.1.gz \
    /usr/share/icons/hicolor/scalable/apps/tavio.svg /usr/share/tavio/assets/icons/tray.png \
    /usr/share/tavio/assets/models/selfie_segmentation.tflite \
    /usr/share/tavio/assets/models/selfie_segmentation_landscape.tflite; do
    dpkg -S "$path" >/dev/null 2>&1 || fail "$path is not installed by the package"
  done
  grep -qx "ExecStart=$extension" /usr/lib/systemd/user/tavio-camera.service ||
    fail "the user unit does not start $extension"
  desktop-file-validate /usr/share/applications/app.tavio.desktop.desktop || fail "the desktop entry is invalid"
  appstreamcli validate --no-net /usr/share/metainfo/app.tavio.desktop.metainfo.xml >/dev/null ||
    fail "the installed metainfo is invalid"
  "$(dirname "$0")/../../tavio_desktop/tests/man_page_check.sh" /usr/bin/tavio /usr/share/man/man1/tavio.1.gz >/dev/null ||
    fail "the installed manual page does not document tavio"

  # Nothing installed points into the build or source tree; run paths are relative to the binary.
  local source files f tree
  source=$(cd "$(dirname "$0")/../.." && pwd)
  mapfile -t files < <(dpkg -L tavio | while read -r f; do [ -f "$f" ] && echo "$f"; done)
  for tree in "$build" "$source"; do
    if grep -lF "$tree" "${files[@]}"; then fail "installed files name $tree"; fi
  done
  for f in "${files[@]}"; do
    readelf -h "$f" >/dev/null 2>&1 || continue
    if readelf -d "$f" | grep -E '\((RPATH|RUNPATH)\)' | grep -v 'path: \[\$ORIGIN'; then
      fail "$f has a run path that is not relative to itself"
    fi
    if ldd "$f" | grep -q 'not found'; then fail "$f: $(ldd "$f" | grep 'not found')"; fi
  done
}

camera_node() { pw-cli ls Node | grep -q 'node.description = "Tavio Camera"'; }
no_camera_node() { ! camera_node; }

# Starts the installed tavio as a user does, with a fresh home: it serves /info on its signalling
# port and installs the camera extension, whose "Tavio Camera" appears on PipeWire. Then it quits;
# the camera stays installed, as a system camera does, so that removing the package must end it.
run_tavio() {
  export HOME=$work/home-$1
  mkdir -p "$HOME"
  local log=$work/tavio.log
  tavio --headless >"$log" 2>&1 </dev/null &
  local tavio_pid=$!
  listening() { sed -n 's/.*signalling server listening on port \([0-9]*\).*/\1/p' "$log" | head -n 1; }
  port_known() { [ -n "$(listening)" ]; }
  wait_for "the signalling server" 60 port_known
  local port
  port=$(listening)
  curl -fsS "http://127.0.0.1:$port/info" >"$work/info.json" || fail "GET /info on port $port failed"
  /usr/bin/python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["product"] != "Tavio")' \
    "$work/info.json" || fail "/info answered $(cat "$work/info.json")"
  wait_for "the Tavio Camera node" 60 camera_node
  kill -INT "$tavio_pid"
  wait "$tavio_pid" || fail "tavio exited with status $?"
  [ -n "$(extension_pids)" ] || fail "no camera extension runs after tavio quit"
}

remove_package() {
  dpkg -r tavio >"$work/dpkg-remove.log" 2>&1 || fail "dpkg -r tavio failed"
  [ ! -e /usr/bin/tavio ] || fail "/usr/bin/tavio is still there"
  [ -z "$(extension_pids)" ] || fail "a camera extension still runs after the package was removed"
  wait_for "the Tavio Camera node to go" 10 no_camera_node
  local wants
  for wants in "$HOME/.config/systemd/user/default.target.wants" /etc/systemd/user/default.target.wants; do
    [ ! -e "$wants/tavio-camera.service" ] || fail "tavio-camera.service is still enabled in $wants"
  done
}

# A user's session: runtime directory where the package's scripts find it, bus, PipeWire and
# WirePlumber; a stand-in adb (no adb server is left running).
XDG_RUNTIME_DIR=/run/user/$(id -u)
export XDG_RUNTIME_DIR
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PULSE_SERVER
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/bin"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-system-bus ANDROID_HOME=$work/no-sdk
# One GStreamer registry for both runs, each with a fresh home.
export GST_REGISTRY=$work/gstreamer-registry.bin
printf '#!/bin/sh\n[ "$1" = devices ] && echo "List of devices attached"\nexit 0\n' >"$work/bin/adb"
chmod +x "$work/bin/adb"
export PATH=$work/bin:$PATH

dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --fork >/dev/null
pipewire >"$work/pipewire.log" 2>&1 &
wait_for "PipeWire" 10 test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$work/wireplumber.log" 2>&1 &
wait_for "WirePlumber" 10 sh -c 'pw-cli ls Client | grep -qi wireplumber'

# Without a user manager the app starts the extension as a detached process.
install_package
run_tavio detached
remove_package

# With one (a stand-in: systemd cannot run a user manager here) it enables the user unit, which
# the removal must disable through the user's manager.
PATH=$(cd "$(dirname "$0")" && pwd)/user-manager:$PATH
mkdir -p "$XDG_RUNTIME_DIR/systemd"
touch "$XDG_RUNTIME_DIR/systemd/private"
install_package
run_tavio manager
[ -L "$HOME/.config/systemd/user/default.target.wants/tavio-camera.service" ] ||
  fail "tavio did not enable its user unit: $(cat "$XDG_RUNTIME_DIR/systemd/calls")"
remove_package
grep -qx -- "--user disable --now tavio-camera.service" "$XDG_RUNTIME_DIR/systemd/calls" ||
  fail "the removal did not disable the unit through the user's manager: $(cat "$XDG_RUNTIME_DIR/systemd/calls")"
echo "installed, served /info and Tavio Camera, and removed cleanly, with and without a user manager"
