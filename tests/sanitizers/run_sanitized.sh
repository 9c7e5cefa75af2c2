#!/bin/sh
# Runs a sanitized test binary (the command given) and passes its output and status on. Once, and
# only for LeakSanitizer's own stop-the-world tracer crashing at exit ("Tracer caught signal" /
# "LeakSanitizer has encountered a fatal error", a known intermittent fault of the runtime under
# load, not a leak report), the run is repeated; a leak report or a failed test is never repeated.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" >"$log" 2>&1
  status=$?
  cat "$log"
  [ "$status" -eq 0 ] && exit 0
  grep -q "LeakSanitizer has encountered a fatal error" "$log" || exit "$status"
  grep -q "Tracer caught signal" "$log" || exit "$status"
  grep -q -e "detected memory leaks" -e "\[  FAILED  \]" -e "runtime error" -e "ERROR: AddressSanitizer" "$log" && exit "$status"
  [ "$attempt" -eq 1 ] && echo "run_sanitized: LeakSanitizer's tracer crashed at exit; running the tests once more"
done
exit "$status"
