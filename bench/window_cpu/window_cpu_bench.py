#!/usr/bin/env python3
"""What the window costs: the receiver's CPU while one Chromium phone sends 1280 x 720 at 30 fps,
with the window shown on a private X server (Xvfb) and then headless. Prints ms of CPU per second
of wall time for both and the window's share of one core. Run as root (private network namespace):

  unshare -n sh -c 'ip link set lo up && exec /usr/bin/python3 bench/window_cpu/window_cpu_bench.py \\
      build/bin/tavio tests/support/phone/phone.html [RAMP_SECONDS] [WINDOW_SECONDS]'
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "support"))
from page_server import PageServer  # noqa: E402

TAVIO = sys.argv[1]
PHONE_PAGE = Path(sys.argv[2]).resolve()
RAMP = float(sys.argv[3]) if len(sys.argv) > 3 else 25
WINDOW = float(sys.argv[4]) if len(sys.argv) > 4 else 20
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def run(mode):
    work = Path(tempfile.mkdtemp())
    (work / "run").mkdir(mode=0o700)
    (work / "home").mkdir()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(XDG_CONFIG_HOME=str(work / "config"), XDG_RUNTIME_DIR=str(work / "run"), HOME=str(work / "home"),
               DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={work / 'no-bus'}")
    procs = []
    try:
        args = [TAVIO]
        if mode == "window":
            number = next(n for n in range(90, 200) if not Path(f"/tmp/.X{n}-lock").exists())
            procs.append(subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                          stderr=subprocess.DEVNULL))
            while not Path(f"/tmp/.X11-unix/X{number}").exists():
                time.sleep(0.1)
            env["DISPLAY"] = f":{number}"
        else:
            args.append("--headless")
        log = work / "tavio.log"
        tavio = subprocess.Popen(args, env=env, stdout=open(log, "w"), stderr=subprocess.STDOUT)
        procs.append(tavio)
        while "listening on port" not in log.read_text():
            time.sleep(0.1)
        port = re.search(r"listening on port (\d+)", log.read_text()).group(1)
        pin = re.search(r"^pin=(\d{6})$", (work / "config" / "Tavio" / "Tavio.conf").read_text(), re.M).group(1)
        phone_env = {k: v for k, v in env.items() if k != "DISPLAY"}
        query = f"port={port}&codec=VP8&device=bench&name=Bench&pin={pin}&width=1280&height=720"
        procs.append(subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--use-fake-device-for-media-stream=fps=30",
             "--use-fake-ui-for-media-stream", "--allow-loopback-in-peer-connection", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run", f"--user-data-dir={work / 'phone'}",
             f"{PageServer(PHONE_PAGE.parent).url(PHONE_PAGE.name)}?{query}"], env=phone_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(RAMP)  # the link ramps up to 720p
        start_cpu, start = cpu_seconds(tavio.pid), time.monotonic()
        time.sleep(WINDOW)
        return (cpu_seconds(tavio.pid) - start_cpu) / (time.monotonic() - start) * 1000
    finally:
        for proc in reversed(procs):
            proc.send_signal(signal.SIGINT if proc.args[0] == TAVIO else signal.SIGTERM)
            try:
                proc.wait(20)
            except subprocess.TimeoutExpired:
                proc.kill()
        pid_file = work / "run" / "tavio-camera.pid"
        if pid_file.exists():
            try:
                os.kill(int(pid_file.read_text().strip()), signal.SIGTERM)
            except (ValueError, ProcessLookupError):
                pass
        shutil.rmtree(work, ignore_errors=True)


window = run("window")
headless = run("headless")
print(f"receiver CPU with the window: {window:.0f} ms/s, headless: {headless:.0f} ms/s")
print(f"the window costs {(window - headless) / 10:.1f} % of one core (ratio {window / headless:.2f})")
