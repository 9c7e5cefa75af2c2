#!/usr/bin/python3
"""From the receiver's frame sink to a browser's canvas, and what the camera extension costs.

Run by hand: bench/browser_camera/browser_camera_bench.sh [BUILD_DIR] [SECONDS]. Inside a private
camera stack and desktop (as the browser test builds them), browser_camera_feed pushes stamped
1280 x 720 frames at 30 a second through the pipeline into "Tavio Camera"; headless Chromium reads
them at 1280 x 720 and notes when each number is painted; GStreamer joins later wanting 640 x 360. Reports the frames per second the page painted, the delay from the frame sink to the
canvas (median, 95th percentile), and the extension's CPU time per second of wall time with the
browser alone and with GStreamer reading too (it scales the node's format to its own size: a
node streams one format at a time, as a camera does).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e" / "browser_camera"))
import browser_camera_test as stack  # noqa: E402


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    build, seconds = Path(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 20
    work = Path(tempfile.mkdtemp(prefix="tavio-browser-bench-"))
    procs = stack.Processes(work)
    env = dict(os.environ)
    reports = stack.Reports(HERE / "latency.html")
    try:
        if not stack.start_desktop(procs, env):
            raise SystemExit("no desktop")
        feed = subprocess.Popen([str(build / "bench" / "browser_camera_feed"), str(seconds + 25)],
                                stdout=subprocess.PIPE, text=True)
        url = reports.url("chromium", f"seconds={seconds}")
        procs.start("chromium", stack.browser_command("chromium", work / "profile", url), env=env)
        # The browser alone for a while, then GStreamer joins wanting 640 x 360. A node has one
        # format at a time, as a camera does: GStreamer takes the browser's and scales it itself.
        extension = int(os.environ["TAVIO_CAMERA_PID"])
        time.sleep(8)
        cpu0, wall0 = cpu_seconds(extension), time.monotonic()
        time.sleep(5)
        alone = (cpu_seconds(extension) - cpu0) / (time.monotonic() - wall0)
        gst = procs.start("gst", ["gst-launch-1.0", "-v", "pipewiresrc", f"target-object={stack.NODE}", "!",
                                  "videoscale", "!", "video/x-raw,width=640,height=360", "!", "fakesink"], env=env)
        time.sleep(2)
        cpu0, wall0 = cpu_seconds(extension), time.monotonic()
        events = reports.wait_done("chromium", seconds + 60)
        cpu = (cpu_seconds(extension) - cpu0) / (time.monotonic() - wall0)
        procs.stop(gst)
        sent = {}
        for line in feed.communicate(timeout=120)[0].splitlines():
            n, ms = line.split()
            sent[int(n)] = float(ms)
        seen = next((d for k, d in events if k == "done"), {}).get("seen", [])
        first = {}
        for n, ms in seen:
            first.setdefault(n, ms)
        delays = sorted(ms - sent[n] for n, ms in first.items() if n in sent)
        span = (seen[-1][1] - seen[0][1]) / 1000 if len(seen) > 1 else 0
        gst_caps = [l for l in procs.log("gst").splitlines() if "pipewiresrc0.GstPad:src: caps" in l][-1:]
        print(f"painted {len(first)} distinct frames in {span:.1f} s: {len(first) / span if span else 0:.1f} fps")
        if delays:
            print(f"frame sink -> canvas: median {statistics.median(delays):.1f} ms, "
                  f"p95 {delays[int(len(delays) * 0.95)]:.1f} ms, max {delays[-1]:.1f} ms")
        print(f"extension CPU per second: {alone * 1000:.0f} ms with the browser reading 1280x720, "
              f"{cpu * 1000:.0f} ms with GStreamer reading it at 640x360 too")
        print(f"GStreamer negotiated: {gst_caps}")
    finally:
        procs.stop_all()
        reports.server.shutdown()


if __name__ == "__main__":
    main()
