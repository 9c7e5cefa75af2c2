# Sourced by the benchmarks that run the receiver and browsers in a private network namespace:
# checks what they need, makes the run directory $work and marks every process they start with
# $tag, so that whatever is left, even a process that detached itself, is stopped on exit. The
# script puts the pid of its running inner step in $inner, which is stopped first.
# Before sourcing set: tavio (the receiver's binary), run_prefix (the run directory's name).
[ "$(id -u)" = 0 ] || { echo "needs root (unshare -n)" >&2; exit 1; }
[ -x "$tavio" ] || { echo "no tavio at $tavio" >&2; exit 1; }
/usr/bin/python3 -c 'import websockets' 2>/dev/null || { echo "needs python3-websockets" >&2; exit 1; }

work=$(mktemp -d "/tmp/$run_prefix.XXXXXX")
tag=TAVIO_BENCH_RUN=$(basename "$work")
inner=

sweep() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qx "$tag"; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
}
finish() {
  if [ -n "$inner" ] && kill -0 "$inner" 2>/dev/null; then
    kill -TERM "$inner" 2>/dev/null || true
    wait "$inner" 2>/dev/null || true
  fi
  sweep
  if [ "${KEEP:-0}" = 1 ]; then echo "kept in $work"; else rm -rf "$work"; fi
}
trap finish EXIT
trap 'exit 130' INT TERM
