#!/usr/bin/env bash
# Runs the receiver as a new user would: fresh settings, no display. /info answers, a phone with
# the PIN from the settings file is welcomed, and SIGINT sends it bye "shutdown" before exit.
set -euo pipefail
tavio=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# The receiver starts the camera extension as a detached process; it goes with the test.
cleanup() {
  kill "${pid:-}" 2>/dev/null || true
  [ -s "$work/run/tavio-camera.pid" ] && kill "$(cat "$work/run/tavio-camera.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# A fake adb with no devices comes first, so no real adb server is started; no system bus, so
# nothing is advertised on the machine's network.
mkdir -p "$work/sdk/platform-tools"
printf '#!/bin/sh\n[ "$1" = devices ] && echo "List of devices attached"\nexit 0\n' >"$work/sdk/platform-tools/adb"
chmod +x "$work/sdk/platform-tools/adb"
export ANDROID_HOME=$work/sdk PATH=$work/sdk/platform-tools:$PATH
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus

"$tavio" >"$work/log" 2>&1 &
pid=$!

for _ in $(seq 100); do
  port=$(sed -n 's/.*tavio: signalling server listening on port \([0-9]*\).*/\1/p' "$work/log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "receiver did not start:"; cat "$work/log"; exit 1; }

info=$(curl -sf "http://127.0.0.1:$port/info")
echo "info: $info"
echo "$info" | grep -Eq '^\{"product":"Tavio","v":1,"name":"[^"]+","id":"r-[0-9]{6}[0-9a-z]+","slotsFree":4\}$'

conf=$XDG_CONFIG_HOME/Tavio/Tavio.conf
[ "$(stat -c %a "$conf")" = 600 ] || { echo "settings file is not private"; exit 1; }
pin=$(sed -n 's/^pin=\([0-9]\{6\}\)$/\1/p' "$conf")
[ -n "$pin" ] || { echo "no PIN in $conf"; cat "$conf"; exit 1; }

/usr/bin/python3 "$here/phone_hello.py" "$port" "$pin" "$work/ready" >"$work/phone" 2>&1 &
phone=$!
for _ in $(seq 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
curl -sf "http://127.0.0.1:$port/info" | grep -q '"slotsFree":3'

kill -INT $pid
wait $pid
status=$?
wait $phone
cat "$work/phone"
grep -q '^welcome {"t": "welcome", .*"receiverName": ' "$work/phone"
grep -q '^bye {"t": "bye", "reason": "shutdown"}$' "$work/phone"
[ "$status" -eq 0 ]
grep -q "tavio: shutting down" "$work/log"
echo "receiver run: ok"
