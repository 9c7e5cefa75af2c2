#!/usr/bin/env bash
# Runs a command against a real sound server in a fresh private runtime directory: a private
# session bus, PipeWire, WirePlumber and pipewire-pulse, with two null sinks. The first one
# made is the default; the pulse device provider lists the newest first, so "the first device
# listed" and "the default" differ. Everything started here is stopped on the way out.
# Usage: with_sound_server.sh COMMAND [ARGS...]
# The command finds the sinks' names in TAVIO_TEST_DEFAULT_SINK and TAVIO_TEST_OTHER_SINK.
set -euo pipefail

work=$(mktemp -d /tmp/tavio-sound-XXXXXX)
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
    for log in pipewire wireplumber pipewire-pulse; do
      [ -s "$work/$log.log" ] && { echo "--- $log.log"; tail -n 20 "$work/$log.log"; }
    done
  fi
  rm -rf "$work"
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
pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
pids+=($!)
wait_for "pipewire-pulse" pactl info

for sink in "$TAVIO_TEST_DEFAULT_SINK" "$TAVIO_TEST_OTHER_SINK"; do
  pactl load-module module-null-sink sink_name="$sink" >/dev/null
  wait_for "the sink $sink" sh -c "pactl list short sinks | grep -qw $sink"
done
pactl set-default-sink "$TAVIO_TEST_DEFAULT_SINK"
wait_for "the default sink" sh -c "pactl get-default-sink | grep -qx $TAVIO_TEST_DEFAULT_SINK"

# GStreamer builds its plug-in registry in the fresh HOME on first use: do it before timing starts.
gst-inspect-1.0 pulsesink >/dev/null

"$@"
