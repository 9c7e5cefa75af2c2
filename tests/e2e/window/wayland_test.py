#!/usr/bin/env python3
"""The window on Wayland: the built tavio on a private headless weston (no seat: nothing can be
typed or clicked there). With no tray, --minimized runs headless: the terminal shows the pairing
code and no window comes up. Then with the desktop's tray stand-in on a private session bus: started with
--minimized it waits in the tray with no window on the output and runs on Qt's Wayland plug-in; a
second start (with a launcher's activation token) leaves at once and brings the window up: the
output's screenshot (weston-screenshooter) then shows the stage with a pairing QR code that
decodes to this receiver's link, and the camera panel open beside it (the panel every start opens).
With no seat, the rail's "General" button is pressed through the accessibility bus (AT-SPI, as a
screen reader would): the general panel opens, with its login switch.

wayland_test.py TAVIO PHONE_PAGE ARTIFACT_DIR"""
import re
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import numpy
from PIL import Image

from window_session import Session, check, finish, wait_for, words_in

TAVIO, PHONE_PAGE, ARTIFACTS = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
OUTPUT = (1600, 1000)


def start_weston(s):
    s.env["WAYLAND_DISPLAY"] = "tavio-test"
    s.env.pop("DISPLAY", None)
    s.procs.append(subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={OUTPUT[0]}", f"--height={OUTPUT[1]}",
         "--socket=tavio-test", "--debug", "--idle-time=0"], env=s.env, stdout=open(s.work / "weston.log", "w"),
        stderr=subprocess.STDOUT))
    socket = Path(s.env["XDG_RUNTIME_DIR"]) / "tavio-test"
    return check(wait_for(socket.exists, 30), "weston starts on its own socket")


def screenshot(s, name):
    """The whole output as weston sees it."""
    folder = s.work / "shots"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    subprocess.run(["weston-screenshooter"], cwd=folder, env=s.env, timeout=60, check=True)
    taken = next(folder.glob("wayland-screenshot-*.png"))
    path = ARTIFACTS / f"{name}.png"
    shutil.copy(taken, path)
    return path


def window_box(image):
    """The window: the rows and columns that are mostly dark on weston's light grey desktop (its
    dark top bar is one row of many, the desktop's pattern has only specks)."""
    dark = numpy.asarray(image.convert("L")) < 40
    rows = numpy.flatnonzero(dark.sum(axis=1) > dark.shape[1] * 0.6)
    columns = numpy.flatnonzero(dark[rows].sum(axis=0) > len(rows) * 0.6) if len(rows) else []
    if not len(rows) or not len(columns):
        return None
    return int(columns[0]), int(rows[0]), int(columns[-1]) + 1, int(rows[-1]) + 1


def panel_words(s, image, box):
    """The words OCR reads in the right half of the window below its title bar, top to bottom: the
    side panel's title first."""
    found = words_in(s, image, ((box[0] + box[2]) // 2, box[1] + 40, box[2], box[3]), scale=2)
    return [text for text, place in sorted(found, key=lambda word: (word[1][1] // 8, word[1][0]))]


def qr_links(path):
    result = subprocess.run(["zbarimg", "--quiet", "--raw", str(path)], capture_output=True, text=True)
    return result.stdout.split()


def headless_without_tray(s):
    """--minimized where no tray is: the receiver runs without a window, its terminal the interface."""
    log_path = s.work / "no-tray.log"
    proc = subprocess.Popen([TAVIO, "--minimized"], env=s.env, stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
    try:
        check(wait_for(lambda: re.search(r"^PIN: \d{3} \d{3}$", log_path.read_text(), re.M), 60),
              "started minimised without a tray, it runs headless: the terminal shows the PIN")
        check("running headless" in log_path.read_text(), "it says why it has no window")
        check(window_box(Image.open(screenshot(s, "minimized-no-tray")).convert("RGB")) is None,
              "no window is on the output")
    finally:
        proc.send_signal(signal.SIGINT)
        status = proc.wait(60)
    check(status == 0, f"it ends in order on Ctrl-C (status {status})")


def main():
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    s = Session(TAVIO, PHONE_PAGE, ARTIFACTS)
    try:
        if not start_weston(s):
            return
        headless_without_tray(s)
        s.start_tray_host()
        # The accessibility bus beside the session bus; Qt joins it without being asked.
        s.procs.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=s.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        s.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        log = open(s.work / "first.log", "w")
        first = subprocess.Popen([TAVIO, "--minimized"], env=s.env, stdout=log, stderr=subprocess.STDOUT)
        s.procs.append(first)
        s.log_path = s.work / "first.log"
        if not check(wait_for(lambda: "listening on port" in s.log(), 60), "the receiver starts under weston"):
            print(s.log()[-3000:])
            return
        maps = Path(f"/proc/{first.pid}/maps").read_text()
        check("/platforms/libqwayland" in maps and "/platforms/libqxcb" not in maps,
              "it draws on Qt's Wayland plug-in, not through X11")
        check(wait_for(lambda: s.items.exists() and s.items.read_text().strip(), 30),
              "its tray icon registers with the desktop's tray")

        hidden = screenshot(s, "minimized")
        check(qr_links(hidden) == [] and window_box(Image.open(hidden).convert("RGB")) is None,
              "started minimised, no window is on the output")

        conf = s.conf.read_text()
        pin = re.search(r"^pin=(\d{6})$", conf, re.M).group(1)
        port = re.search(r"listening on port (\d+)", s.log()).group(1)

        env = dict(s.env, XDG_ACTIVATION_TOKEN="launcher-token-1")
        second = subprocess.run([TAVIO], env=env, capture_output=True, text=True, timeout=60)
        check(second.returncode == 0 and "already running" in second.stdout,
              f"a second start leaves at once (status {second.returncode}: {second.stdout.strip()})")
        check(wait_for(lambda: "another start asked for the window with an activation token" in s.log(), 30),
              "the running receiver hears of it, with the launcher's token")

        def shown():
            path = screenshot(s, "raised")
            links = qr_links(path)
            return (path, links) if links else None
        found = wait_for(shown, 30)
        if not check(found is not None, "the second start brings the window onto the output"):
            print(s.log()[-3000:])
            return
        path, links = found
        check(any(link.startswith("tavio://") and f"pin={pin}" in link and f":{port}" in link for link in links),
              f"the stage's QR code decodes to this receiver's pairing link ({links})")

        image = Image.open(path).convert("RGB")
        window = window_box(image)
        check(window is not None and window[2] - window[0] >= 1240 and window[3] - window[1] >= 780,
              f"the window has at least its 1240 x 780 size on the output ({window})")
        words = [text for text, _ in words_in(s, image, window or (0, 0, image.width, image.height), scale=2)]
        panel = panel_words(s, image, window) if window else []
        check(panel[:1] == ["Camera"] and "phone" in panel and "connected" in panel,
              f"the camera panel is open beside the stage, with its \"No phone connected\" row ({panel[:20]})")
        check("Connect" in words and "PIN" in words, "the stage shows the waiting card with its PIN")

        pressed = subprocess.run(["/usr/bin/python3", str(Path(__file__).parent / "atspi_press.py"), "Tavio", "General"],
                                 env=s.env, capture_output=True, text=True, timeout=60)
        check(pressed.returncode == 0, f"the rail's General button is pressed over AT-SPI ({pressed.stderr.strip()})")

        def general_open():
            path = screenshot(s, "general-panel")
            image = Image.open(path).convert("RGB")
            box = window_box(image)
            words = panel_words(s, image, box) if box else []
            return words if words[:1] == ["General"] and "log" in words else None
        words = wait_for(general_open, 20)
        check(words is not None, f"the general panel replaces the camera panel, with \"Start Tavio when I log in\" "
                                 f"({(words or [])[:40]})")
        check(qr_links(ARTIFACTS / "general-panel.png") != [], "the stage still shows its QR code beside it")
        check(first.poll() is None, "the receiver is still running")
    finally:
        s.stop_all()


main()
# After main, so that a check that ends the run early still fails it.
finish(ARTIFACTS, "window on Wayland")
