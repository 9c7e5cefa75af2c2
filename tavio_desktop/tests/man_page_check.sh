#!/bin/sh
# tavio(1) renders without a warning and documents every option the program's own help lists,
# with its files and environment.
# man_page_check.sh TAVIO PAGE
set -eu
tavio=$1 page=$2
warnings=$(man -l --warnings "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "FAIL: man warns: $warnings"; exit 1; }
text=$(MANWIDTH=100 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS OPTIONS FILES ENVIRONMENT; do
  echo "$text" | grep -qx "$section" || { echo "FAIL: no $section section"; exit 1; }
done
options=$("$tavio" --help | grep -oE '(^| )--?[a-z]+' | tr -d ' ' | sort -u)
[ -n "$options" ] || { echo "FAIL: tavio --help lists no options"; exit 1; }
for option in $options; do
  echo "$text" | grep -qE -- "(^|[ ,|])$option([ ,|]|$)" || { echo "FAIL: $option is not documented"; exit 1; }
done
echo "ok: $(echo $options | wc -w) options documented:" $options
