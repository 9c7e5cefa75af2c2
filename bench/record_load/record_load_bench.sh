#!/usr/bin/env bash
# Recording while a 1080p30 Chromium phone is received (see record_load_bench.cpp), the receiver
# pinned to two cores and the phone's browser to others (a phone is a device of its own), each run
# in a private network namespace with only loopback. With REFERENCE set, every run measures that
# build's benchmark too, the order alternating from run to run, and the summary gives both.
# Usage: bench/record_load/record_load_bench.sh [RUNS (default 1)] [SECONDS per recording (default 60)]
# Environment: BUILD (default build), REFERENCE (another record_load_bench to alternate with),
#              CPUS (the receiver's cores, default 4,5), PHONE_CPUS (the browser's, default every other core).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-1}
seconds=${2:-60}
bench=${BUILD:-$here/../../build}/bench/record_load_bench
cpus=${CPUS:-4,5}
phone_cpus=${PHONE_CPUS:-$(/usr/bin/python3 -c '
import os, sys
receiver = set()
for part in sys.argv[1].split(","):
    first, _, last = part.partition("-")
    receiver.update(range(int(first), int(last or first) + 1))
print(",".join(str(c) for c in sorted(os.sched_getaffinity(0) - receiver)))' "$cpus")}
[ "$(id -u)" = 0 ] || { echo "needs root (unshare -n)" >&2; exit 1; }
[ -x "$bench" ] || { echo "no benchmark at $bench" >&2; exit 1; }

work=$(mktemp -d /tmp/tavio-record-load.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The phone's browser is started by name: this one moves it off the receiver's cores.
mkdir "$work/bin"
printf '#!/bin/sh\nexec taskset -c %s /usr/bin/chromium "$@"\n' "$phone_cpus" >"$work/bin/chromium"
chmod +x "$work/bin/chromium"

sides="candidate"
[ -n "${REFERENCE:-}" ] && sides="candidate reference"
for run in $(seq "$runs"); do
  order=$sides
  [ -n "${REFERENCE:-}" ] && [ $((run % 2)) = 0 ] && order="reference candidate"
  for side in $order; do
    binary=$bench
    [ "$side" = reference ] && binary=$REFERENCE
    echo "run $run of $runs, $side: $(uptime)" >&2
    PATH=$work/bin:$PATH QT_QPA_PLATFORM=offscreen taskset -c "$cpus" \
      unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$binary" "$seconds" |
      sed "s/^/$side /" | tee -a "$work/figures" || echo "run $run, $side: failed" >&2
  done
done

# Medians and ranges of the drops and the CPU, per side and height, over the recordings during
# which the phone sent 1920 x 1080 at 25 fps or more (a browser on a busy machine sometimes
# scales itself down for a while; those recordings are counted apart).
/usr/bin/python3 - "$work/figures" <<'PY'
import re, statistics, sys
rows, apart = {}, {}
for line in open(sys.argv[1]):
    m = re.match(r"(\w+) record (\d+)p: phone (\d+)x(\d+) at ([\d.]+) fps .*emitted (\d+)/min .*dropped ([\d.-]+)/min"
                 r"\s+cpu ([\d.]+) cores", line)
    if not m:
        continue
    key = (m[1], int(m[2]))
    if int(m[4]) < 1080 or float(m[5]) < 25:
        apart[key] = apart.get(key, 0) + 1
        continue
    # CPU per emitted frame as well: the phone's rate differs from recording to recording.
    rows.setdefault(key, []).append((float(m[7]), float(m[8]), float(m[8]) * 60000 / max(1.0, float(m[6]))))
for key in sorted(set(rows) | set(apart)):
    side, height = key
    values = rows.get(key, [])
    text = f"{side} {height}p, {len(values)} runs"
    if values:
        drops = [v[0] for v in values]
        cores = [v[1] for v in values]
        per_frame = [v[2] for v in values]
        text += (f": dropped/min median {statistics.median(drops):.1f} (range {min(drops):.1f}-{max(drops):.1f}), "
                 f"cpu median {statistics.median(cores):.2f} cores (range {min(cores):.2f}-{max(cores):.2f}), "
                 f"{statistics.median(per_frame):.1f} ms a frame (range {min(per_frame):.1f}-{max(per_frame):.1f})")
    if key in apart:
        text += f"; {apart[key]} left out (phone below 1080p30)"
    print(text)
PY
