"""Prints the figures of the benchmark's runs: summarise.py RUN_DIR..."""
import json
import statistics
import sys
from pathlib import Path


def load(directory, name):
    path = directory / name
    return json.loads(path.read_text()) if path.exists() else {}


def rates(before, after, side):
    """(frames per second, kbit/s) of one direction between two readings."""
    a, b = before.get(side) or {}, after.get(side) or {}
    seconds = (b.get("ts", 0) - a.get("ts", 0)) / 1000
    if seconds <= 0:
        return None, None
    return ((b.get("frames", 0) - a.get("frames", 0)) / seconds,
            (b.get("bytes", 0) - a.get("bytes", 0)) * 8 / 1000 / seconds)


def video(reading, side):
    v = reading.get(side) or {}
    return f"{v.get('codec')} {v.get('width')}x{v.get('height')}"


def parts(figure, count=6):
    top = list(figure.get("parts", {}).items())[:count]
    return ", ".join(f"{name} {value:.0f}" for name, value in top)


def run(directory):
    r_before, r_after = load(directory, "reference-before.json"), load(directory, "reference-after.json")
    r_cpu, r_warm = load(directory, "reference-cpu.json"), load(directory, "reference-warm.json")
    figures = {}
    print(f"{directory.name}")

    for prefix, label in (("tavio", "test phone page"), ("browser", "browser camera page")):
        t_before, t_after = load(directory, f"{prefix}-before.json"), load(directory, f"{prefix}-after.json")
        t_cpu, t_warm = load(directory, f"{prefix}-cpu.json"), load(directory, f"{prefix}-warm.json")
        if not t_cpu:
            continue
        fps, kbits = rates(t_before, t_after, "out")
        out = t_after.get("out") or {}
        print(f"  load before tavio ({label}): {(directory / f'{prefix}-uptime.txt').read_text().strip()}")
        requests = (out.get("keyRequests") or 0) - ((t_before.get("out") or {}).get("keyRequests") or 0)
        nacks = (out.get("nacks") or 0) - ((t_before.get("out") or {}).get("nacks") or 0)
        print(f"  into tavio from the {label}: {video(t_after, 'out')}, {fps:.1f} fps sent, {kbits:.0f} kbit/s"
              f" (as the phone reports it: encoder {out.get('impl')}, quality limit {out.get('limit')},"
              f" {requests} key-frame requests and {nacks} NACKs from tavio in the window);"
              f" warm-up {t_warm.get('warmup')} s{'' if t_warm.get('ramped') else ', NOT at 720p'}")
        tree = t_cpu["tavio_tree"]
        print(f"  tavio:              {t_cpu['tavio']['ms_per_s']:7.1f} ms CPU/s"
              f"   (with child processes: {tree['ms_per_s']:.1f}, {tree['processes'] - 1} of them;"
              f" phone Chromium {t_cpu['phone']['ms_per_s']:.1f})")
        print(f"    busiest of its {t_cpu['tavio']['threads']} threads, ms/s: {parts(t_cpu['tavio'])}")
        figures[prefix] = t_cpu["tavio"]["ms_per_s"]

    if r_cpu:
        fps, kbits = rates(r_before, r_after, "in")
        p0, p1 = r_before.get("presented") or {}, r_after.get("presented") or {}
        seconds = (r_after.get("at", 0) - r_before.get("at", 0)) / 1000
        shown = (p1.get("count", 0) - p0.get("count", 0)) / seconds if seconds > 0 else 0
        inbound = r_after.get("in") or {}
        print(f"  load before reference: {(directory / 'reference-uptime.txt').read_text().strip()}")
        print(f"  into Chromium: {video(r_after, 'in')}, {fps:.1f} fps decoded"
              f" (framesDecoded {r_before['in']['frames']} -> {inbound.get('frames')}, decoder {inbound.get('impl') or 'not shown to the page'},"
              f" dropped {inbound.get('dropped')}), {kbits:.0f} kbit/s;"
              f" video element presented {shown:.1f} fps at {p1.get('width')}x{p1.get('height')};"
              f" warm-up {r_warm.get('warmup')} s{'' if r_warm.get('ramped') else ', NOT at 720p'}")
        receiver = r_cpu["receiver"]
        print(f"  Chromium receiver:  {receiver['ms_per_s']:7.1f} ms CPU/s"
              f"   ({receiver['processes']} processes, {receiver['born']} born in the window;"
              f" sender Chromium {r_cpu['sender']['ms_per_s']:.1f})")
        print(f"    by process type, ms/s: {parts(receiver)}")
        figures["chromium"] = receiver["ms_per_s"]

    if "tavio" in figures and figures.get("chromium"):
        figures["ratio"] = figures["tavio"] / figures["chromium"]
        print(f"  ratio tavio / Chromium receiver: {figures['ratio']:.2f}")
    if "browser" in figures and figures.get("tavio"):
        figures["browser_ratio"] = figures["browser"] / figures["tavio"]
        print(f"  ratio tavio with the browser camera page / with the test phone page: {figures['browser_ratio']:.2f}")
    return figures


def main():
    results = [run(Path(d)) for d in sys.argv[1:]]
    if len(results) > 1:
        print(f"over {len(results)} runs (min / median):")
        for key, label, unit in (("tavio", "tavio", " ms CPU/s"), ("browser", "tavio, browser page", " ms CPU/s"),
                                 ("chromium", "Chromium receiver", " ms CPU/s"), ("ratio", "ratio", ""),
                                 ("browser_ratio", "browser/test page", "")):
            values = [r[key] for r in results if key in r]
            if values:
                print(f"  {label:18} {min(values):7.2f} / {statistics.median(values):7.2f}{unit}")


if __name__ == "__main__":
    main()
