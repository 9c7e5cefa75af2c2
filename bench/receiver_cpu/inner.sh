#!/usr/bin/env bash
# One run of the receiver CPU benchmark, inside a private network namespace where only loopback is
# up: tavio receiving the fake camera from a Chromium phone on the test phone page ("tavio"), tavio
# receiving it from Chromium on the receiver's own browser camera page ("browser"), and the
# reference (a Chromium page receiving the same stream from a Chromium sender), one after the other
# in the order given. Results go to OUT as JSON files.
# Usage (from receiver_cpu_bench.sh): unshare -n inner.sh TAVIO OUT WINDOW_SECONDS CODEC ORDER
# where ORDER names the phases, for example "tavio browser reference".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tavio=$1 out=$2 window=$3 codec=$4 order=$5
python=/usr/bin/python3
phone_page=$(cd "$here/../../tests/support/phone" && pwd)/phone.html
relay_port=47900
started=()

stop_all() {
  local pid
  for pid in "${started[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for _ in $(seq 50); do
    local alive=0
    for pid in "${started[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive = 0 ] && break
    sleep 0.1
  done
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  started=()
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Runs a helper as a child waited for, so a signal to this script is handled at once, not when the
# helper ends; the caller's sweep stops the helper.
waited() {
  "$@" &
  wait $!
}

# pinned CPUS COMMAND...: runs the command on those cores, or anywhere when CPUS is empty.
pinned() {
  local cpus=$1
  shift
  if [ -n "$cpus" ]; then exec taskset -c "$cpus" "$@"; else exec "$@"; fi
}

ip link set lo up

chromium_flags=(--headless=new --no-sandbox --use-fake-device-for-media-stream=fps=30
  --use-fake-ui-for-media-stream --allow-loopback-in-peer-connection --disable-background-networking
  --disable-component-update --disable-sync --no-first-run)

# chromium NAME DEVTOOLS_PORT URL: starts a fresh headless Chromium; its pid is in $chromium_pid.
# The reference receiver shares the receiver's cores, the phones and the sender have their own.
chromium() {
  local cpus=${PHONE_CPUS:-}
  [ "$1" = receiver ] && cpus=${RECEIVER_CPUS:-}
  mkdir -p "$out/$1-profile"
  (pinned "$cpus" /usr/bin/chromium "${chromium_flags[@]}" --user-data-dir="$out/$1-profile" \
    --remote-debugging-port="$2" "$3") >"$out/$1.log" 2>&1 &
  chromium_pid=$!
  started+=("$chromium_pid")
}

measure() {  # measure PREFIX DEVTOOLS_PORT CPU_TARGETS...
  local prefix=$1 port=$2
  shift 2
  waited "$python" "$here/cdp_stats.py" "$port" >"$out/$prefix-before.json"
  waited "$python" "$here/cpu_window.py" "$window" "$@" >"$out/$prefix-cpu.json"
  waited "$python" "$here/cdp_stats.py" "$port" >"$out/$prefix-after.json"
}

# tavio as a new user runs it: fresh settings, no display, no adb, no system bus; the phone on the
# test phone page, or with "browser" on the receiver's own page over the localhost link (which
# sends H.264, the page's default codec).
# Results are named after PREFIX (tavio or browser).
tavio_phase() {
  local prefix=${1:-tavio}
  local home=$out/$prefix-home port= pin tavio_pid phone_pid
  mkdir -p "$home/config" "$home/run" "$home/home" "$home/sdk/platform-tools"
  chmod 700 "$home/run"
  printf '#!/bin/sh\nexit 1\n' >"$home/sdk/platform-tools/adb"
  chmod +x "$home/sdk/platform-tools/adb"
  (
    export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run HOME=$home/home
    export ANDROID_HOME=$home/sdk PATH=$home/sdk/platform-tools:$PATH
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$home/no-bus
    unset DISPLAY WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=offscreen
    pinned "${RECEIVER_CPUS:-}" "$tavio"
  ) >"$out/$prefix.log" 2>&1 &
  tavio_pid=$!
  started+=("$tavio_pid")

  for _ in $(seq 200); do
    port=$(sed -n 's/.*tavio.controller: signalling server listening on port \([0-9]*\).*/\1/p' "$out/$prefix.log")
    [ -n "$port" ] && curl -sf "http://127.0.0.1:$port/info" >"$out/$prefix-info.json" && break
    port=
    sleep 0.1
  done
  [ -n "$port" ] || { echo "tavio did not start:" >&2; cat "$out/$prefix.log" >&2; exit 1; }
  pin=$(sed -n 's/^pin=\([0-9]\{6\}\)$/\1/p' "$home/config/Tavio/Tavio.conf")
  [ -n "$pin" ] || { echo "no PIN in the settings file" >&2; exit 1; }

  echo "tavio (pid $tavio_pid) on port $port; $prefix phone connecting" >&2
  if [ "$prefix" = browser ]; then
    chromium browser 9304 "http://localhost:$port/#pin=$pin"
  else
    # Served over HTTP: the receiver refuses the origin of a file:// page.
    coproc pages { exec "$python" -u "$here/../../tests/support/page_server.py" "$(dirname "$phone_page")"; }
    started+=("$pages_PID")
    read -r page_port <&"${pages[0]}"
    chromium phone 9301 "http://127.0.0.1:$page_port/phone.html?port=$port&pin=$pin&device=bench&name=Bench&width=1280&height=720&codec=$codec"
  fi
  phone_pid=$chromium_pid
  local devtools=9301
  [ "$prefix" = browser ] && devtools=9304
  waited "$python" "$here/cdp_stats.py" $devtools --wait out >"$out/$prefix-warm.json"
  uptime >"$out/$prefix-uptime.txt"
  measure "$prefix" $devtools tavio="$tavio_pid" tavio_tree="$tavio_pid+" phone="$phone_pid+"
  stop_all
}

browser_phase() { tavio_phase browser; }

# The reference: Chromium receiving from Chromium through a relay.
reference_phase() {
  local receiver_pid sender_pid
  "$python" "$here/relay.py" "$relay_port" >"$out/relay.log" 2>&1 &
  started+=("$!")
  for _ in $(seq 100); do grep -q listening "$out/relay.log" && break; sleep 0.1; done
  echo "reference pair connecting" >&2
  chromium receiver 9303 "file://$here/receiver.html?port=$relay_port"
  receiver_pid=$chromium_pid
  chromium sender 9302 "file://$here/sender.html?port=$relay_port&codec=$codec&width=1280&height=720"
  sender_pid=$chromium_pid
  waited "$python" "$here/cdp_stats.py" 9303 --wait in >"$out/reference-warm.json"
  uptime >"$out/reference-uptime.txt"
  measure reference 9303 receiver="$receiver_pid+" sender="$sender_pid+"
  waited "$python" "$here/cdp_stats.py" 9302 >"$out/reference-sender.json"
  stop_all
}

for phase in $order; do "${phase}_phase"; done
