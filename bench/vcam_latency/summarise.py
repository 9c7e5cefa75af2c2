"""Medians and spread of the latency runs (the JSON files of alternate.sh), with ratios to the
targets: a median at or below 2 ms and a 99th percentile at or below 5 ms in every run."""
import json
import statistics
import sys

TARGETS = {"median_ms": 2.0, "p99_ms": 5.0}

runs = {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        name = b["name"].split("/")[0]
        if "median_ms" not in b:
            print(f"{path}: {name} failed: {b.get('error_message', 'no figures')}")
            continue
        print(f"{path.rsplit('/', 1)[-1]}: median {b['median_ms']:6.2f} ms  p99 {b['p99_ms']:6.2f} ms  max {b['max_ms']:6.2f} ms")
        runs.setdefault(name, []).append(b)

for name, results in sorted(runs.items()):
    print(f"{name} ({len(results)} runs)")
    for key in ("median_ms", "p99_ms", "max_ms"):
        values = sorted(r[key] for r in results)
        line = f"  {key:10} median {statistics.median(values):6.2f}  spread {values[0]:6.2f} .. {values[-1]:6.2f}"
        if key in TARGETS:
            target = TARGETS[key]
            line += f"  ratio to the {target:g} ms target: median {statistics.median(values) / target:.2f}x, worst {values[-1] / target:.2f}x"
        print(line)
