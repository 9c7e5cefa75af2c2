#!/bin/sh
# The AppStream metainfo validates offline, and the desktop entry it launches is the one that ships.
# metainfo_check.sh METAINFO DATA_DIR
set -eu
metainfo=$1 data=$2
appstreamcli validate --no-net "$metainfo"
entry=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -n "$entry" ] || { echo "FAIL: no desktop entry to launch"; exit 1; }
[ -f "$data/$entry" ] || { echo "FAIL: $entry is not in $data"; exit 1; }
echo "ok: validates and launches $entry"
