"""One run of the memory soak, inside a private network namespace (see bench/memory_soak.sh).

  soak.py TAVIO OUT SOAK_MINUTES REPLACE_SECONDS TAVIO_CPUS

Starts the receiver as a new user runs it (fresh settings, no display, no adb), connects headless
Chromium phones sending the fake camera at 720p, samples the receiver's resident memory,
descriptors and threads every second, prints the phases' figures and writes every sample to
OUT/samples.json."""
import asyncio
import json
import os
import pathlib
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "receiver_cpu"))
sys.path.insert(0, str(HERE.parent.parent / "tests" / "support"))
import cdp_stats  # noqa: E402
from page_server import PageServer  # noqa: E402

TARGET_FOUR_PHONES_MB = 250
TARGET_RETURN = 1.10
SETTLE = 20  # seconds each level is held before it is read
CHROMIUM_FLAGS = ["--headless=new", "--no-sandbox", "--use-fake-device-for-media-stream=fps=30",
                  "--use-fake-ui-for-media-stream", "--allow-loopback-in-peer-connection",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--no-first-run"]


def log(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", file=sys.stderr, flush=True)


def reading(pid):
    """(resident MB, open descriptors, threads) of a process, or None once it is gone."""
    try:
        status = pathlib.Path(f"/proc/{pid}/status").read_text()
        fds = len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return None
    rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1)) / 1024
    threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
    return rss, fds, threads


def receiver_in(root):
    """The pid of the process named tavio in the tree under root (root itself, or the child of a
    wrapper such as heaptrack), or root when there is none yet."""
    tree, seen = [root], 0
    while seen < len(tree):
        pid = tree[seen]
        seen += 1
        try:
            if pathlib.Path(f"/proc/{pid}/comm").read_text().strip() == "tavio":
                return pid
            children = pathlib.Path(f"/proc/{pid}/task/{pid}/children").read_text().split()
        except OSError:
            continue
        tree.extend(int(c) for c in children)
    return root


class Sampler(threading.Thread):
    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.phase, self.samples, self.phones = pid, "start", [], 0
        self.lock = threading.Lock()

    def run(self):
        start = time.monotonic()
        while True:
            r = reading(self.pid)
            if r is None:
                return
            with self.lock:
                self.samples.append({"t": round(time.monotonic() - start, 1), "phase": self.phase,
                                     "phones": self.phones, "rss_mb": round(r[0], 1), "fds": r[1],
                                     "threads": r[2]})
            time.sleep(1)

    def of(self, phase, last=None):
        with self.lock:
            picked = [s for s in self.samples if s["phase"] == phase]
        return picked[-last:] if last else picked


class Phone:
    def __init__(self, out, number, url):
        self.port = 9400 + number % 100
        profile = out / f"phone-{number}-profile"
        profile.mkdir(parents=True)
        self.name = f"phone {number}"
        self.process = subprocess.Popen(
            ["/usr/bin/chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}",
             f"--remote-debugging-port={self.port}", url],
            stdout=open(out / f"phone-{number}.log", "w"), stderr=subprocess.STDOUT, start_new_session=True)

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        except ProcessLookupError:
            pass


async def all_at_720p(phones):
    readings = await asyncio.gather(*(cdp_stats.wait(p.port, "out", 5, 60, 3, open(os.devnull, "w"))
                                      for p in phones))
    for phone, r in zip(phones, readings):
        if not r.get("ramped"):
            log(f"{phone.name} did not reach 720p: {cdp_stats.describe(r, 'out')}")


def figures(samples):
    rss = [s["rss_mb"] for s in samples]
    return {"median_mb": round(statistics.median(rss), 1), "peak_mb": max(rss), "fds": samples[-1]["fds"],
            "threads": samples[-1]["threads"]}


def main():
    tavio, out, minutes, replace, cpus = sys.argv[1], pathlib.Path(sys.argv[2]), float(sys.argv[3]), \
        float(sys.argv[4]), sys.argv[5]
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    home = out / "tavio-home"
    for d in ("config", "run", "home", "sdk/platform-tools"):
        (home / d).mkdir(parents=True)
    (home / "run").chmod(0o700)
    adb = home / "sdk/platform-tools/adb"
    adb.write_text("#!/bin/sh\nexit 1\n")
    adb.chmod(0o755)
    env = dict(os.environ, XDG_CONFIG_HOME=str(home / "config"), XDG_RUNTIME_DIR=str(home / "run"),
               HOME=str(home / "home"), ANDROID_HOME=str(home / "sdk"),
               PATH=f"{home / 'sdk/platform-tools'}:{os.environ['PATH']}",
               DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={home / 'no-bus'}", QT_QPA_PLATFORM="offscreen")
    for key in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    receiver = subprocess.Popen(["taskset", "-c", cpus, tavio], env=env, stdout=open(out / "tavio.log", "w"),
                                stderr=subprocess.STDOUT)
    phones = []
    try:
        port = pin = None
        for _ in range(200):
            text = (out / "tavio.log").read_text()
            found = re.search(r"signalling server listening on port (\d+)", text)
            conf = home / "config/Tavio/Tavio.conf"
            pins = re.search(r"^pin=(\d{6})$", conf.read_text(), re.M) if conf.exists() else None
            if found and pins:
                port, pin = found.group(1), pins.group(1)
                break
            time.sleep(0.1)
        if not port:
            sys.exit("tavio did not start:\n" + (out / "tavio.log").read_text())
        pages = PageServer(HERE.parent.parent / "tests" / "support" / "phone")
        sampler = Sampler(receiver_in(receiver.pid))
        sampler.start()
        numbers = iter(range(1, 1_000_000))

        def connect(count):
            fresh = []
            for _ in range(count):
                n = next(numbers)
                url = pages.url(f"phone.html?port={port}&pin={pin}&device=soak-{n}&name=Soak%20{n}"
                                "&width=1280&height=720&codec=VP8")
                fresh.append(Phone(out, n, url))
            phones.extend(fresh)
            sampler.phones = len(phones)
            return fresh

        def leave(count):
            for phone in phones[:count]:
                phone.stop()
            del phones[:count]
            sampler.phones = len(phones)

        def hold(phase, seconds):
            sampler.phase = phase
            time.sleep(seconds)
            return figures(sampler.of(phase, last=10))

        log(f"tavio (pid {sampler.pid}, cores {cpus}) on port {port}; one phone connecting")
        sampler.phase = "ramp"
        asyncio.run(all_at_720p(connect(1)))
        one = hold("one phone", SETTLE)
        log(f"one phone: {one}")
        sampler.phase = "ramp"
        asyncio.run(all_at_720p(connect(3)))
        four = hold("four phones", SETTLE)
        four["peak_mb"] = max(s["rss_mb"] for s in sampler.of("four phones"))
        log(f"four phones: {four}")
        leave(3)
        back = hold("three left", SETTLE + 10)
        log(f"three left: {back}")

        sampler.phase = "ramp"
        asyncio.run(all_at_720p(connect(3)))
        sampler.phase = "churn"
        log(f"churn: {minutes:g} min, one phone replaced every {replace:g} s")
        end = time.monotonic() + minutes * 60
        replaced = 0
        while time.monotonic() < end:
            time.sleep(min(replace, max(0.0, end - time.monotonic())))
            if time.monotonic() >= end:
                break
            leave(1)
            connect(1)
            replaced += 1
            if replaced % 9 == 0:
                log(f"  {replaced} replaced: {sampler.of('churn', last=1)[0]}")
        churn = sampler.of("churn")
        leave(3)
        after = hold("after churn", SETTLE + 10)
        log(f"after the churn, one phone: {after}")

        def point(s):
            return {"rss_mb": s["rss_mb"], "fds": s["fds"], "threads": s["threads"]}
        report = {
            "one_phone": one, "four_phones": four, "three_left": back, "after_churn": after,
            "churn": {"minutes": minutes, "replaced": replaced, "start": point(churn[0]), "end": point(churn[-1]),
                      "peak": {k: max(s[k] for s in churn) for k in ("rss_mb", "fds", "threads")}},
            "ratios": {"four_phones_peak_to_250mb": round(four["peak_mb"] / TARGET_FOUR_PHONES_MB, 2),
                       "three_left_to_one_phone": round(back["median_mb"] / one["median_mb"], 3),
                       "after_churn_to_one_phone": round(after["median_mb"] / one["median_mb"], 3)},
        }
        (out / "samples.json").write_text(json.dumps({"report": report, "samples": sampler.samples}))
        print(json.dumps(report, indent=2))
        print(f"four phones: peak {four['peak_mb']} MB = {report['ratios']['four_phones_peak_to_250mb']}x the "
              f"{TARGET_FOUR_PHONES_MB} MB target; after they leave {back['median_mb']} MB = "
              f"{report['ratios']['three_left_to_one_phone']}x the one-phone {one['median_mb']} MB "
              f"(target {TARGET_RETURN}x); after the churn {report['ratios']['after_churn_to_one_phone']}x")
    finally:
        for phone in phones:
            phone.stop()
        receiver.terminate()
        try:
            receiver.wait(10)
        except subprocess.TimeoutExpired:
            receiver.kill()


if __name__ == "__main__":
    main()
