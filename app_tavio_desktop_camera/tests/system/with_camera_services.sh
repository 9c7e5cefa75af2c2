#!/usr/bin/env bash
# Runs a command against the real camera stack in a fresh private runtime directory: a private
# session bus, PipeWire, WirePlumber and the camera extension. Everything started here is
# stopped on the way out. Usage: with_camera_services.sh TAVIO_CAMERA COMMAND [ARGS...]
# An empty TAVIO_CAMERA starts no extension: the command brings its own. PIPEWIRE_RUNTIME_DIR
# keeps PipeWire reachable when a test moves XDG_RUNTIME_DIR to a directory of its own.
# With TAVIO_TEST_SOUND=1 a sound server runs too: pipewire-pulse with two null sinks, whose names
# the command finds in TAVIO_TEST_DEFAULT_SINK and TAVIO_TEST_OTHER_SINK. The first one made is the
# default; the pulse device provider lists the newest first, so "the first device listed" and "the
# default" differ.
set -euo pipefail
extension=$1
shift

work=$(mktemp -d /tmp/tavio-camera-system-XXXXXX)
export XDG_RUNTIME_DIR=$work/run HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus PIPEWIRE_RUNTIME_DIR=$XDG_RUNTIME_DIR
unset PIPEWIRE_REMOTE PULSE_SERVER PULSE_SINK
export TAVIO_TEST_DEFAULT_SINK=tavio_test_default TAVIO_TEST_OTHER_SINK=tavio_test_other

pids=()
dbus_pid=
cleanup() {
  local status=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null || true
  if [ "$status" -ne 0 ]; then
    for log in pipewire wireplumber pipewire-pulse extension; do
      [ -s "$work/$log.log" ] && { echo "--- $log.log"; tail -n 20 "$work/$log.log"; }
    done
  fi
  # PipeWire's portal checks can start the document portal on the private bus, which mounts its
  # file system at $XDG_RUNTIME_DIR/doc; detached lazily, it no longer blocks the removal.
  if mountpoint -q "$XDG_RUNTIME_DIR/doc" 2>/dev/null; then
    fusermount3 -uz "$XDG_RUNTIME_DIR/doc" 2>/dev/null || umount -l "$XDG_RUNTIME_DIR/doc" 2>/dev/null || true
  fi
  # What is left behind in /tmp is no fault of the test.
  rm -rf "$work" 2>/dev/null || echo "note: could not remove all of $work" >&2
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for() {  # wait_for DESCRIPTION COMMAND...: up to 10 s
  local what=$1
  shift
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "timed out waiting for $what" >&2
  return 1
}

dbus_pid=$(dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --fork --print-pid)
pipewire >"$work/pipewire.log" 2>&1 &
pids+=($!)
wait_for "PipeWire" test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$work/wireplumber.log" 2>&1 &
pids+=($!)
wait_for "WirePlumber" sh -c 'pw-cli ls Client | grep -qi wireplumber'
if [ "${TAVIO_TEST_SOUND:-}" = 1 ]; then
  pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
  pids+=($!)
  # A pulse client run before the server has made its runtime folder makes that folder itself,
  # and the server then refuses to start ("File exists"): ask nothing before its socket is there.
  wait_for "pipewire-pulse's socket" test -S "$XDG_RUNTIME_DIR/pulse/native"
  wait_for "pipewire-pulse" pactl info
  for sink in "$TAVIO_TEST_DEFAULT_SINK" "$TAVIO_TEST_OTHER_SINK"; do
    pactl load-module module-null-sink sink_name="$sink" >/dev/null
    wait_for "the sink $sink" sh -c "pactl list short sinks | grep -qw $sink"
  done
  pactl set-default-sink "$TAVIO_TEST_DEFAULT_SINK"
  wait_for "the default sink" sh -c "pactl get-default-sink | grep -qx $TAVIO_TEST_DEFAULT_SINK"
fi
if [ -n "$extension" ]; then
  "$extension" >"$work/extension.log" 2>&1 &
  pids+=($!)
  export TAVIO_CAMERA_PID=$! TAVIO_CAMERA_EXTENSION=$extension
  wait_for "the camera service" test -S "$XDG_RUNTIME_DIR/tavio-camera/8F3A6C2E-4B1D-4E7A-9C55-1D2E3F4A5B60.sock"
  wait_for "the Tavio Camera node" sh -c 'pw-cli ls Node | grep -q "node.name = \"tavio-camera\""'
fi

# GStreamer builds its plug-in registry in the fresh HOME on first use: do it before timing starts.
gst-inspect-1.0 pipewiresrc pulsesink >/dev/null

"$@"
