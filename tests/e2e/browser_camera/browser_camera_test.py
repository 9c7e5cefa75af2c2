#!/usr/bin/python3
"""Tavio Camera in the applications people use, run inside with_camera_services.sh (private bus,
PipeWire, WirePlumber and the camera extension) in a private network namespace.

Starts what a desktop has around a browser's camera (an X server, xdg-desktop-portal with its
GTK backend, a camera permission for unsandboxed applications) and checks that headless Chromium
and Firefox ESR list "Tavio Camera" and draw its frames, first the extension's placeholder and
then a browser phone's picture through the receiver; that a V4L2 reader (ffmpeg under pw-v4l2)
reads it; and that every size GStreamer's device monitor lists really streams.

Usage: browser_camera_test.py TAVIO_BINARY PHONE_PAGE
"""
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "support"))
from page_server import PageServer  # noqa: E402
NODE = "tavio-camera"
SIGNALLING_PORT = 47800
# The extension's placeholder background, as RGB.
PLACEHOLDER = (11, 11, 15)

failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


def wait_for(what, predicate, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.1)
    print(f"timed out waiting for {what}", flush=True)
    return False


class Processes:
    """Everything started here, stopped (whole process groups) in reverse order."""

    def __init__(self, work):
        self.work = work
        self.started = []

    def start(self, name, args, env=None, **kwargs):
        log = open(self.work / f"{name}.log", "wb")
        p = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             start_new_session=True, **kwargs)
        self.started.append((name, p))
        return p

    def stop(self, p):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
                p.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()

    @staticmethod
    def group_alive(p):
        """Something of the process's group still runs (a browser may start itself anew)."""
        p.poll()
        try:
            os.killpg(p.pid, 0)
            return True
        except ProcessLookupError:
            return False

    def stop_all(self):
        for _, p in reversed(self.started):
            self.stop(p)

    def log(self, name):
        path = self.work / f"{name}.log"
        return path.read_text(errors="replace") if path.exists() else ""


class Reports:
    """The reader page's reports, by run, over HTTP on loopback (the page is served here too)."""

    def __init__(self, page=HERE / "reader.html"):
        self.lock = threading.Condition()
        self.runs = {}
        reports = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                body = Path(page).read_bytes()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", 0))
                data = json.loads(self.rfile.read(length) or b"{}")
                _, run, kind = self.path.split("/", 2)
                with reports.lock:
                    reports.runs.setdefault(run, []).append((kind, data))
                    reports.lock.notify_all()
                self.send_response(204)
                self.end_headers()

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, run, query):
        base = f"http://127.0.0.1:{self.server.server_address[1]}"
        return f"{base}/page.html?report={base}/{run}&{query}"

    def wait_done(self, run, timeout, alive=lambda: True):
        """The run's reports once the page says it is done, the time is up or `alive` fails."""
        end = time.monotonic() + timeout
        with self.lock:
            while not any(kind == "done" for kind, _ in self.runs.get(run, [])):
                left = end - time.monotonic()
                if left <= 0 or not alive():
                    break
                self.lock.wait(min(left, 1.0))
            return list(self.runs.get(run, []))


def near(rgb, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def is_placeholder(sample):
    return all(near(c, PLACEHOLDER, 12) for c in sample["corners"])


def is_green(sample):
    n = len(sample["grid"])
    r, g, b = (sum(c[i] for c in sample["grid"]) / n for i in range(3))
    return g > 40 and g > 1.5 * r and g > 1.5 * b


def browser_command(browser, profile, url):
    """A headless browser that may use the camera without asking, opening `url`."""
    profile.mkdir()
    if browser == "chromium":
        return ["chromium", "--headless=new", "--no-sandbox", "--enable-features=WebRtcPipeWireCamera",
                "--use-fake-ui-for-media-stream", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--autoplay-policy=no-user-gesture-required",
                f"--user-data-dir={profile}", url]
    (profile / "user.js").write_text("\n".join(
        f'user_pref("{k}", {json.dumps(v)});' for k, v in {
            "media.webrtc.camera.allow-pipewire": True,
            "media.navigator.permission.disabled": True,
            "media.autoplay.default": 0,
            "browser.shell.checkDefaultBrowser": False,
            "datareporting.policy.dataSubmissionEnabled": False,
            "toolkit.telemetry.reportingpolicy.firstRun": False,
            "browser.startup.homepage_override.mstone": "ignore",
        }.items()) + "\n")
    return ["firefox-esr", "--headless", "--no-remote", "--profile", str(profile), url]


def read_in_browser(procs, reports, browser, run, steps, expect, min_frames, env, work):
    """Runs the reader page in one browser; checks every step's size, frame flow and picture."""
    attempts = ("", "-again", "-third")
    for attempt in attempts:
        url = reports.url(run + attempt, f"steps={','.join(steps)}")
        p = procs.start(run + attempt, browser_command(browser, work / f"profile-{run}{attempt}", url), env=env)
        events = reports.wait_done(run + attempt, 90 + 20 * len(steps), lambda: procs.group_alive(p))
        procs.stop(p)
        devices = next((d for k, d in events if k == "devices"), None)
        reported = {d.get("step") for k, d in events if k == "step"}
        if (devices is not None and all(step in reported for step in steps)) or attempt == attempts[-1]:
            break
        # A headless browser now and then crashes on its own before its page has reported every
        # step (Firefox's software compositor, and a race check in its PipeWire capture, both seen
        # here under load, twice in a row once): again, with the log shown.
        print(f"     {browser} ({run}) ended before reporting every step; again:\n{procs.log(run + attempt)[-1500:]}")
    run += attempt
    name = f"{browser} ({run})"
    for k, d in events:
        if k == "error":
            print(f"     {name} page error: {d}")
    if not check(devices is not None and any("Tavio Camera" in l for l in devices["labels"]),
                 f"{name} lists Tavio Camera (cameras: {devices and devices['labels']})"):
        print(procs.log(run)[-6000:])
        return
    results = {d["step"]: d for k, d in events if k == "step"}
    failed_before = len(failures)
    for step in steps:
        r = results.get(step)
        if not check(r is not None and "error" not in r, f"{name} {step}: opens the camera ({r and r.get('error')})"):
            continue
        size = step.replace("reopen:", "")
        if size != "default":
            check(f"{r['width']}x{r['height']}" == size, f"{name} {step}: frames are {r['width']}x{r['height']}")
        check(r["frames"] >= min_frames, f"{name} {step}: {r['frames']} frames drawn in 2 s")
        check(any(expect(s) for s in r["samples"]), f"{name} {step}: the expected picture "
              f"(corners {r['samples'][-1]['corners']}, grid centre {r['samples'][-1]['grid'][40]})")
    if len(failures) > failed_before:
        print(f"--- {run}.log\n{procs.log(run)[-4000:]}")


def v4l2_read(work, expect_rgb):
    """ffmpeg under pw-v4l2 reads 1280 x 720 frames of the camera. PipeWire's V4L2 layer takes the
    format the node last streamed (the node's current format, which outlives its readers) over
    the size asked for, so it is checked on a node no reader has used yet: the first offer."""
    out = work / "v4l2.rgb"
    # Every frame as it arrives: no frames repeated or dropped to keep a rate.
    r = subprocess.run(["pw-v4l2", "ffmpeg", "-hide_banner", "-f", "v4l2", "-video_size", "1280x720", "-i",
                        "/dev/video0", "-frames:v", "10", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                        "rgb24", "-y", str(out)], capture_output=True, text=True, timeout=60)
    frame = 1280 * 720 * 3
    data = out.read_bytes() if out.exists() else b""
    if not check(r.returncode == 0 and len(data) == 10 * frame,
                 f"pw-v4l2 ffmpeg reads ten 1280x720 frames (exit {r.returncode}, {len(data)} bytes) {r.stderr[-3000:]}"):
        return
    last = data[9 * frame:]
    corner = tuple(last[(2 * 1280 + 2) * 3:(2 * 1280 + 2) * 3 + 3])
    check(near(corner, expect_rgb, 12), f"pw-v4l2 ffmpeg: the placeholder's corner colour {corner}")


def device_monitor_sizes():
    """The (format, width, height) triples gst-device-monitor lists for Tavio Camera."""
    out = subprocess.run(["gst-device-monitor-1.0", "Video/Source"], capture_output=True, text=True,
                         timeout=30).stdout
    triples = []
    for block in out.split("Device found:"):
        if "Tavio Camera" not in block:
            continue
        for m in re.finditer(r"video/x-raw, format=(?:\(string\))?(\w+), width=(?:\(int\))?(\d+), height=(?:\(int\))?(\d+)", block):
            triples.append((m.group(1), int(m.group(2)), int(m.group(3))))
    return triples


def sizes_really_work():
    triples = device_monitor_sizes()
    check(len(triples) >= 10, f"gst-device-monitor lists Tavio Camera with {len(triples)} formats")
    check(("I420", 1280, 720) in triples, "gst-device-monitor lists I420 1280x720")
    for fmt, w, h in triples:
        r = subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"target-object={NODE}", "num-buffers=3", "!",
                            f"video/x-raw,format={fmt},width={w},height={h}", "!", "fakesink"],
                           capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, f"GStreamer reads the listed {fmt} {w}x{h} ({r.stderr.strip()[-300:]})")


def camera_shows_green(timeout):
    """Waits until a GStreamer reader of the camera sees the phone's green picture."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        r = subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"target-object={NODE}", "num-buffers=1", "!",
                            "video/x-raw,format=BGRx,width=640,height=360", "!", "videoconvert", "!",
                            "video/x-raw,format=RGB", "!", "fdsink"], capture_output=True, timeout=60)
        data = r.stdout
        if len(data) == 640 * 360 * 3:
            pixels = [data[i:i + 3] for i in range(0, len(data), 3 * 97)]
            sample = {"grid": [list(p) for p in pixels]}
            if is_green(sample):
                return True
        time.sleep(1)
    return False


def start_desktop(procs, env):
    """An X server and xdg-desktop-portal with its GTK backend, and the camera allowed."""
    display = None
    for n in range(90, 120):
        if not Path(f"/tmp/.X11-unix/X{n}").exists() and not Path(f"/tmp/.X{n}-lock").exists():
            display = f":{n}"
            break
    procs.start("xvfb", ["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"], env=env)
    if not wait_for("Xvfb", lambda: Path(f"/tmp/.X11-unix/X{display[1:]}").exists()):
        return False
    desktop = dict(env, DISPLAY=display, XDG_CURRENT_DESKTOP="GNOME", GTK_USE_PORTAL="0")

    def bus_has(name):
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                            "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name],
                           capture_output=True, text=True, env=env)
        return "true" in r.stdout

    # The backend first: a portal that finds no backend has no camera dialog and fails every call.
    procs.start("portal-gtk", ["/usr/libexec/xdg-desktop-portal-gtk", "--replace"], env=desktop)
    if not wait_for("the portal backend", lambda: bus_has("org.freedesktop.impl.portal.desktop.gtk")):
        return False
    procs.start("portal", ["/usr/libexec/xdg-desktop-portal", "--replace"], env=desktop)
    if not wait_for("the portal", lambda: bus_has("org.freedesktop.portal.Desktop")):
        return False
    # Unsandboxed applications have the empty application id; without this entry a dialog waits.
    r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore",
                        "--object-path", "/org/freedesktop/impl/portal/PermissionStore", "--method",
                        "org.freedesktop.impl.portal.PermissionStore.SetPermission", "devices", "true", "camera", "",
                        "['yes']"], capture_output=True, text=True, env=env)
    return check(r.returncode == 0, f"camera permission stored ({r.stderr.strip()})")


def start_receiver(procs, work, tavio, env):
    """The tavio executable with fresh settings; returns its PIN once it serves phones."""
    fake_bin = work / "bin"
    fake_bin.mkdir()
    adb = fake_bin / "adb"
    adb.write_text("#!/bin/sh\n[ \"$1\" = devices ] && echo 'List of devices attached'\nexit 0\n")
    adb.chmod(0o755)
    receiver_env = dict(env, XDG_CONFIG_HOME=str(work / "config"), PATH=f"{fake_bin}:{env['PATH']}",
                        ANDROID_HOME=str(work / "no-sdk"), DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={work}/no-bus")
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        receiver_env.pop(key, None)
    procs.start("tavio", [tavio], env=receiver_env)
    if not wait_for("the signalling server", lambda: "signalling server listening" in procs.log("tavio"), 60):
        return None
    conf = work / "config" / "Tavio" / "Tavio.conf"
    m = re.search(r"^pin=(\d{6})$", conf.read_text(), re.M) if conf.exists() else None
    return m.group(1) if m else None


def main():
    tavio, phone_page = sys.argv[1], sys.argv[2]
    work = Path(tempfile.mkdtemp(prefix="tavio-browsers-"))
    procs = Processes(work)
    env = dict(os.environ)
    reports = Reports()
    steps = ["default", "1280x720", "1920x1080", "reopen:640x360"]
    try:
        if not start_desktop(procs, env):
            raise SystemExit(1)
        # The extension's own picture while no app pushes frames.
        # A V4L2 reader first: it takes the size the node last streamed (see v4l2_read).
        v4l2_read(work, PLACEHOLDER)
        # It comes five times a second: at least half of that must be drawn.
        for browser in ("chromium", "firefox"):
            read_in_browser(procs, reports, browser, f"{browser}-placeholder", steps, is_placeholder, 5, env, work)
        sizes_really_work()

        # A phone's picture through the receiver.
        pin = start_receiver(procs, work, tavio, env)
        if check(pin is not None, "the receiver serves phones"):
            phone_profile = work / "phone-profile"
            # Served over HTTP: the receiver refuses the origin of a file:// page.
            phone_pages = PageServer(Path(phone_page).resolve().parent)
            query = f"port={SIGNALLING_PORT}&codec=&device=browsers&name=Phone&pin={pin}&width=1280&height=720"
            procs.start("phone", ["chromium", "--headless=new", "--no-sandbox",
                                  "--use-fake-device-for-media-stream=fps=30", "--use-fake-ui-for-media-stream",
                                  "--allow-loopback-in-peer-connection", "--disable-background-networking",
                                  "--disable-component-update", "--disable-sync", "--no-first-run",
                                  f"--user-data-dir={phone_profile}",
                                  f"{phone_pages.url(Path(phone_page).name)}?{query}"], env=env)
            for browser in ("chromium", "firefox"):
                # The phone sends 30 a second once its link has ramped up; a loaded machine shows fewer.
                read_in_browser(procs, reports, browser, f"{browser}-phone", steps, is_green, 10, env, work)
    finally:
        procs.stop_all()
        reports.server.shutdown()
        if failures:
            for name in ("portal", "portal-gtk", "tavio"):
                print(f"--- {name}.log\n{procs.log(name)[-2000:]}")
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failures" if failures else "all passed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
