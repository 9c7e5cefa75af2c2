#!/usr/bin/env bash
# DNS-SD against a real avahi-daemon, kept off the real network: a private network namespace with
# only loopback, a private system bus and a private daemon. Without the daemon the receiver still
# serves and logs one diagnostic, and its service appears once the daemon starts and again after
# the daemon restarts; a receiver started with the daemon running publishes its port and TXT
# record (in order on the wire) and withdraws it on shutdown. Then the advertiser and controller
# suites that need the daemon run against it.
# Usage: discovery_test.sh TAVIO TAVIO_DESKTOP_TESTS LUMACAST_WEBRTC_TESTS
set -euo pipefail
if [ "${TAVIO_IN_NETNS:-}" != 1 ]; then
  # A PID namespace too: every process started here dies with this script, however it ends.
  exec unshare --net --mount --pid --fork --kill-child --mount-proc env TAVIO_IN_NETNS=1 "$0" "$@"
fi
tavio=$1 desktop_tests=$2 webrtc_tests=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up
ip link set lo multicast on
# avahi-daemon keeps its pid file and socket in /run/avahi-daemon: a private /run keeps them apart
# from any daemon of the machine.
mount -t tmpfs tmpfs /run

export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

# A fake adb with no devices, so the USB bridge never starts a real adb server.
mkdir -p "$work/sdk/platform-tools"
printf '#!/bin/sh\n[ "$1" = devices ] && echo "List of devices attached"\nexit 0\n' >"$work/sdk/platform-tools/adb"
chmod +x "$work/sdk/platform-tools/adb"
export ANDROID_HOME=$work/sdk PATH=$work/sdk/platform-tools:$PATH

# The system bus, listening on a file socket of ours; the policy files (Avahi's among them) are the
# machine's.
sed -e "s|<listen>.*</listen>|<listen>unix:path=$work/bus</listen>|" \
    -e "s|<includedir>system.d</includedir>|<includedir>/usr/share/dbus-1/system.d</includedir>|" \
    -e '/<user>/d' -e '/<pidfile>/d' -e '/<fork\/>/d' -e '/<syslog\/>/d' -e '/selinux/d' \
    /usr/share/dbus-1/system.conf >"$work/bus.conf"
dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/bus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.1; done
[ -S "$work/bus" ] || { echo "system bus did not start"; cat "$work/bus.log"; exit 1; }
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus

name="Tavio Desk"
start_receiver() {
  export XDG_CONFIG_HOME=$work/$1
  mkdir -p "$XDG_CONFIG_HOME/Tavio"
  printf '[General]\nreceiverName=%s\n' "$name" >"$XDG_CONFIG_HOME/Tavio/Tavio.conf"
  log=$work/$1.log
  "$tavio" >"$log" 2>&1 &
  receiver=$!
  pids+=($receiver)
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/.*tavio.controller: signalling server listening on port \([0-9]*\).*/\1/p' "$log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "receiver did not start:"; cat "$log"; exit 1; }
}
stop_receiver() {
  kill -INT "$receiver"
  wait "$receiver"
}
# Resolved instances as "name;port;txt", avahi-browse's escapes undone.
browse() {
  avahi-browse -rpt _tavio._tcp | awk -F';' '$1 == "=" { gsub(/\\032/, " ", $4); print $4 ";" $9 ";" $10 }' | sort -u
}
browse_until() {
  for _ in $(seq 120); do
    seen=$(browse)
    "$@" && return 0
    sleep 0.25
  done
  echo "browsing never matched; last saw:"
  echo "$seen"
  return 1
}

printf '[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nratelimit-interval-usec=1000000\nratelimit-burst=1000\n[publish]\npublish-hinfo=no\npublish-workstation=no\n' >"$work/avahi.conf"
avahi_runs=0
start_avahi() {
  avahi_runs=$((avahi_runs + 1))
  avahi_log=$work/avahi.$avahi_runs.log
  avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title >"$avahi_log" 2>&1 &
  avahi=$!
  pids+=($avahi)
  for _ in $(seq 100); do grep -q "Server startup complete" "$avahi_log" && break; sleep 0.1; done
  grep -q "Server startup complete" "$avahi_log" || { echo "avahi-daemon did not start"; cat "$avahi_log"; exit 1; }
}
stop_avahi() {
  kill "$avahi"
  wait "$avahi" || true
}
receiver_id() { curl -sf "http://127.0.0.1:$port/info" | sed -n 's/.*"id":"\([^"]*\)".*/\1/p'; }
has_receiver() { [ "$seen" = "$name;$port;\"pin=1\" \"product=Tavio\" \"v=1\" \"id=$id\"" ]; }
nothing() { [ -z "$seen" ]; }
one_diagnostic() {
  [ "$(grep -c "tavio.controller: mDNS advertise failed: " "$log")" = 1 ] || { echo "expected one diagnostic:"; cat "$log"; exit 1; }
}

echo "- no daemon"
start_receiver nodaemon
for _ in $(seq 50); do grep -q "tavio.controller: mDNS advertise failed: " "$log" && break; sleep 0.1; done
curl -sf "http://127.0.0.1:$port/info" | grep -q '"product":"Tavio"'
one_diagnostic
grep "tavio.controller: mDNS advertise failed: " "$log"
id=$(receiver_id)
[ -n "$id" ]

echo "- the daemon starts after the receiver"
start_avahi
browse_until has_receiver
echo "$seen"

echo "- the daemon restarts"
stop_avahi
start_avahi
browse_until has_receiver
echo "$seen"
one_diagnostic
stop_receiver
browse_until nothing

echo "- receiver published"
start_receiver published
id=$(receiver_id)
[ -n "$id" ]
browse_until has_receiver
echo "$seen"
# avahi-browse lists TXT strings last to first; the record itself must hold them in order.
wire=$(/usr/bin/python3 "$here/mdns_txt.py" "$name" _tavio._tcp | paste -sd' ')
[ "$wire" = "id=$id v=1 product=Tavio pin=1" ] || { echo "TXT on the wire: $wire"; exit 1; }
! grep "mDNS advertise failed" "$log"
stop_receiver
browse_until nothing

echo "- advertiser and controller against the daemon"
# The advertiser's suite restarts the daemon itself, with the same configuration.
export TAVIO_TEST_AVAHI=1 TAVIO_TEST_AVAHI_CONF=$work/avahi.conf
"$webrtc_tests" --gtest_filter='ReceiverAdvertiserWithDaemon.*'
"$desktop_tests" --gtest_filter='ReceiverControllerWithDaemon.*'
echo "discovery: ok"
