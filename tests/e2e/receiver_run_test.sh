#!/usr/bin/env bash
# Runs the receiver as a new user would: fresh settings, no display. The command line answers
# --help and --version; the terminal shows the pairing link, its QR code (read back by zbarimg)
# and the PIN; a second start leaves the first alone; /info answers, a phone with the PIN from the
# settings file is welcomed, and SIGINT sends it bye "shutdown" before exit.
# Arguments: the tavio executable and the version the CMake project declares.
set -euo pipefail
tavio=$1
version=$2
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

"$tavio" --help | grep -q '^Usage: tavio'
shown=$("$tavio" --version)
[ "$shown" = "tavio $version" ] || { echo "wrong --version: '$shown', the project's is $version"; exit 1; }
status=0
"$tavio" --no-such-option 2>"$work/usage" || status=$?
[ "$status" -eq 2 ] && grep -q "unknown option '--no-such-option'" "$work/usage" || { echo "bad option accepted"; exit 1; }

"$tavio" >"$work/log" 2>&1 &
pid=$!

for _ in $(seq 100); do
  port=$(sed -n 's/.*tavio.controller: signalling server listening on port \([0-9]*\).*/\1/p' "$work/log")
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

# The terminal is the interface: link, code and PIN.
for _ in $(seq 100); do grep -q '^PIN: ' "$work/log" && break; sleep 0.1; done
grep -q "^PIN: ${pin:0:3} ${pin:3:3}$" "$work/log" || { echo "PIN not shown:"; cat "$work/log"; exit 1; }
link=$(grep -m1 '^tavio://' "$work/log")
case $link in *"pin=$pin&"*) ;; *) echo "link without the PIN: $link"; exit 1 ;; esac
/usr/bin/python3 "$here/terminal_qr.py" "$work/log" "$work/code.png"
[ "$(zbarimg --raw -q "$work/code.png")" = "$link" ] || { echo "the printed code does not read as $link"; exit 1; }

# One receiver per user: a second start finds this one and leaves at once.
"$tavio" >"$work/second" 2>&1 || { echo "second start failed:"; cat "$work/second"; exit 1; }
grep -q "already running" "$work/second"
[ "$(grep -c 'listening on port' "$work/log")" -eq 1 ]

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
grep -q "tavio.host: shutting down" "$work/log"
echo "receiver run: ok"
