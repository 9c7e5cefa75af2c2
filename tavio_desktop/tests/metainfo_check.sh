#!/bin/sh
# The AppStream metainfo validates offline, and every screenshot it lists ships in the package:
# a file of the image's name and stated size under the screenshots folder.
# metainfo_check.sh METAINFO SCREENSHOT_DIR
set -eu
metainfo=$1 shots=$2
appstreamcli validate --no-net "$metainfo"
count=0
for image in $(grep -o '<image [^<]*</image>' "$metainfo" | sed 's/ /_/g'); do
  width=$(echo "$image" | sed -n 's/.*width="\([0-9]*\)".*/\1/p')
  height=$(echo "$image" | sed -n 's/.*height="\([0-9]*\)".*/\1/p')
  name=$(echo "$image" | sed 's|.*/\([^/<]*\)</image>|\1|')
  [ -f "$shots/$name" ] || { echo "FAIL: $name is not in $shots"; exit 1; }
  file "$shots/$name" | grep -q "PNG image data, $width x $height," ||
    { echo "FAIL: $shots/$name is not a ${width}x$height PNG: $(file -b "$shots/$name")"; exit 1; }
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "FAIL: no screenshot listed"; exit 1; }
echo "ok: $count screenshot(s) ship as listed"
