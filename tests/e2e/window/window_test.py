#!/usr/bin/env python3
"""The Tavio window as a user sees it: the built tavio on a private X server (Xvfb, no window
manager and no tray), driven with the pointer (xdotool) and photographed (ImageMagick's import).

window_test.py TAVIO PHONE_PAGE ARTIFACT_DIR

Checks: the window's size, place and title; the side panel open on "Camera" at start; every rail
button opens its panel (and the open one closes it) with its button drawn selected in the accent
colour; a Chromium phone connecting shows the "Connected to" notice bar; a second start leaves at
once and the first one hears of it; closing the window with no tray quits the receiver; the
window in Turkish; and with a tray (a stand-in for the desktop's StatusNotifier host on a private
session bus) the tray menu's entries, closing the window hiding it, the tray icon showing it again
and the menu's Quit. Every screenshot is saved under ARTIFACT_DIR."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import gi
from PIL import Image, ImageChops
from Xlib import X, display as xdisplay, protocol

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

TAVIO, PHONE_PAGE, ARTIFACTS = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
SCREEN = (1600, 1000)
WINDOW = (1240, 780)
ACCENT = (0x0A, 0x84, 0xFF)
RAIL = ["camera", "image", "effects", "audio", "connection", "general"]
# Rail geometry in window coordinates: 16 from the edges, a 6-pixel glass rim, 40-pixel buttons
# 6 apart.
RAIL_X = WINDOW[0] - 16 - 6 - 20
RAIL_Y = [16 + 6 + 20 + 46 * i for i in range(len(RAIL))]
PANEL_SAMPLE = (980, 420)   # inside the side panel when it is open
STAGE_SAMPLE = (700, 700)   # below the waiting card: the page's gradient, as light as the panel's place

failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(0.2)
    return None


class Session:
    def __init__(self):
        self.work = Path(tempfile.mkdtemp())
        self.procs = []
        env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(key, None)
        run = self.work / "run"
        run.mkdir(mode=0o700)
        (self.work / "home").mkdir()
        # A fake adb with no devices, and no system bus: nothing leaves the machine.
        sdk = self.work / "sdk" / "platform-tools"
        sdk.mkdir(parents=True)
        (sdk / "adb").write_text('#!/bin/sh\n[ "$1" = devices ] && echo "List of devices attached"\nexit 0\n')
        (sdk / "adb").chmod(0o755)
        env.update(XDG_CONFIG_HOME=str(self.work / "config"), XDG_RUNTIME_DIR=str(run), HOME=str(self.work / "home"),
                   ANDROID_HOME=str(self.work / "sdk"), PATH=f"{sdk}:{env['PATH']}",
                   DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={self.work / 'no-bus'}", LANG="en_US.UTF-8")
        self.env = env
        self.conf = self.work / "config" / "Tavio" / "Tavio.conf"

    def start_x(self):
        # A display number nobody holds (lock files are shared with the host's X servers).
        number = next(n for n in range(90, 200) if not Path(f"/tmp/.X{n}-lock").exists())
        xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
                                stderr=subprocess.DEVNULL)
        self.procs.append(xvfb)
        self.env["DISPLAY"] = f":{number}"
        check(wait_for(lambda: Path(f"/tmp/.X11-unix/X{number}").exists(), 30), "the X server starts")
        self.x = wait_for(lambda: self.connect(number), 30)

    @staticmethod
    def connect(number):
        try:
            return xdisplay.Display(f":{number}")
        except Exception:
            return None

    def start_tavio(self, name):
        log = open(self.work / f"{name}.log", "w")
        proc = subprocess.Popen([TAVIO], env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self.procs.append(proc)
        self.log_path = self.work / f"{name}.log"
        ok = wait_for(lambda: "listening on port" in self.log_path.read_text(), 60)
        check(ok, f"{name}: the receiver starts")
        return proc

    def log(self):
        return self.log_path.read_text()

    def tool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=60).stdout

    def window(self):
        """The receiver's top-level window: titled "Tavio" and mapped."""
        def find():
            for wid in self.tool("search", "--onlyvisible", "--name", "^Tavio$").split():
                geometry = self.tool("getwindowgeometry", wid)
                size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
                place = re.search(r"Position: (\d+),(\d+)", geometry)
                if size and int(size.group(1)) > 100:
                    return int(wid), tuple(map(int, place.groups())), tuple(map(int, size.groups()))
            return None
        return wait_for(find, 60)

    def shot(self, name, settle=0.8):
        # Let animations (280 ms panel, 200 ms buttons) settle before the picture.
        time.sleep(settle)
        path = ARTIFACTS / f"{name}.png"
        subprocess.run(["import", "-window", "root", str(self.work / "root.png")], env=self.env, check=True, timeout=60)
        x, y = self.place
        image = Image.open(self.work / "root.png").convert("RGB").crop((x, y, x + WINDOW[0], y + WINDOW[1]))
        image.save(path)
        return image

    def click(self, x, y):
        px, py = self.place
        self.tool("mousemove", "--sync", str(px + x), str(py + y), "click", "1")
        # Away from the button, so that no tooltip covers the next picture.
        self.tool("mousemove", "--sync", "5", "5")

    def close_window(self, wid):
        """The window manager's close: WM_DELETE_WINDOW sent to the window."""
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        window = self.x.create_resource_object("window", wid)
        event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()

    def start_tray_host(self):
        """A private session bus with a stand-in tray host; returns the connection to that bus."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        self.procs.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self.items = self.work / "tray-items"
        self.procs.append(subprocess.Popen(["/usr/bin/python3", str(Path(__file__).parent / "tray_host.py"),
                                            str(self.items)], env=self.env))
        connection = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        check(wait_for(lambda: self.has_name(connection, "org.kde.StatusNotifierWatcher"), 30), "the tray host is up")
        return connection

    @staticmethod
    def has_name(connection, name):
        reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner", GLib.Variant("(s)", (name,)), None, 0, 5000, None)
        return reply.unpack()[0]

    def stop_all(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGINT if proc.args[0] == TAVIO else signal.SIGTERM)
                try:
                    proc.wait(20)
                except subprocess.TimeoutExpired:
                    proc.kill()
        pid_file = self.work / "run" / "tavio-camera.pid"
        if pid_file.exists():
            try:
                os.kill(int(pid_file.read_text().strip()), signal.SIGTERM)
            except (ValueError, ProcessLookupError):
                pass
        shutil.rmtree(self.work, ignore_errors=True)


def mean(image, box):
    region = image.crop(box)
    pixels = list(region.getdata())
    return tuple(sum(p[i] for p in pixels) / len(pixels) for i in range(3))


def brightness(image, point, radius=20):
    x, y = point
    r, g, b = mean(image, (x - radius, y - radius, x + radius, y + radius))
    return (r + g + b) / 3


def accent_pixels(image, centre):
    """Pixels of about the accent colour inside a rail button."""
    x, y = centre
    count = 0
    for p in image.crop((x - 18, y - 18, x + 18, y + 18)).getdata():
        if abs(p[0] - ACCENT[0]) < 50 and abs(p[1] - ACCENT[1]) < 50 and abs(p[2] - ACCENT[2]) < 50:
            count += 1
    return count


def selected_buttons(image):
    return [key for key, y in zip(RAIL, RAIL_Y) if accent_pixels(image, (RAIL_X, y)) >= 8]


def panel_open(image):
    # The panel's backdrop is 72 % black over the gradient: clearly darker than the stage.
    return brightness(image, PANEL_SAMPLE) < brightness(image, STAGE_SAMPLE) - 6


def menu_entries(connection, item):
    """The tray menu as the desktop reads it: (id, label or "--" for a separator, toggle state)."""
    menu = connection.call_sync(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), None, 0, 5000,
                                None).unpack()[0]
    layout = connection.call_sync(item, menu, "com.canonical.dbusmenu", "GetLayout",
                                  GLib.Variant("(iias)", (0, -1, ["label", "type", "toggle-state"])), None, 0, 5000,
                                  None).unpack()[1]
    entries = []
    for child in layout[2]:
        ident, props, _ = child
        label = "--" if props.get("type") == "separator" else props.get("label", "").replace("&", "")
        entries.append((ident, label, props.get("toggle-state")))
    return menu, entries


def tray_phase(s):
    """The tray, where the desktop has one: its menu, close to tray, show, quit."""
    # Back to the system's language (English here).
    s.conf.write_text(re.sub(r"^language=.*\n", "", s.conf.read_text(), flags=re.M))
    connection = s.start_tray_host()
    proc = s.start_tavio("tray")
    found = s.window()
    if not check(found is not None, "tray: the window appears"):
        return
    wid, s.place, _ = found
    check("tray unavailable" not in s.log(), "tray: the receiver puts up its tray icon")
    item = wait_for(lambda: s.items.exists() and s.items.read_text().split(), 30)
    if not check(item, "tray: the icon registered with the desktop's tray"):
        return
    item = item[0]
    menu, entries = menu_entries(connection, item)
    labels = [label for _, label, _ in entries]
    check(labels == ["Show Tavio", "--", "Virtual camera", "Record", "Snapshot", "--", "Quit"],
          f"tray: the menu reads {labels}")

    # Closing the window keeps the receiver in the tray ("closeToTray" is on when unset).
    s.close_window(wid)
    check(wait_for(lambda: s.tool("search", "--onlyvisible", "--name", "^Tavio$").strip() == "", 30),
          "tray: closing the window hides it")
    time.sleep(1)
    check(proc.poll() is None, "tray: the receiver keeps running in the tray")
    # A click on the icon shows the window again.
    connection.call_sync(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                         GLib.Variant("(ii)", (0, 0)), None, 0, 5000, None)
    check(s.window() is not None, "tray: a click on the icon shows the window again")
    s.shot("tray-shown-again")

    # The menu's Quit ends the receiver in order.
    quit_id = next(ident for ident, label, _ in entries if label == "Quit")
    connection.call_sync(item, menu, "com.canonical.dbusmenu", "Event",
                         GLib.Variant("(isvu)", (quit_id, "clicked", GLib.Variant("s", ""), 0)), None, 0, 5000, None)
    try:
        status = proc.wait(60)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, f"tray: Quit ends the receiver (status {status})")
    check("shutting down" in s.log(), "tray: the receiver shut down in order")


def main():
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    s = Session()
    try:
        s.start_x()
        first = s.start_tavio("first")
        found = s.window()
        if not check(found is not None, "the window appears"):
            print(s.log())
            return
        wid, s.place, size = found
        check(size == WINDOW, f"the window is 1240 x 780 (got {size})")
        expected = ((SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2)
        check(abs(s.place[0] - expected[0]) <= 2 and abs(s.place[1] - expected[1]) <= 2,
              f"the window is centred on the screen ({s.place})")
        check("tray unavailable" in s.log(), "no tray on this desktop is said on the terminal")

        # The first frame may take a while on a loaded machine.
        home = wait_for(lambda: (lambda image: image if panel_open(image) or brightness(image, STAGE_SAMPLE) > 5 else None)(
            s.shot("home-no-phone")), 60)
        check(panel_open(home), "the side panel is open at start")
        check(selected_buttons(home) == ["camera"], f"the camera button is selected at start ({selected_buttons(home)})")
        english_title = home.crop((800, 20, 1150, 70))

        # The waiting card's code is the pairing link (only loopback here: it names 127.0.0.1).
        conf = s.conf.read_text()
        pin = re.search(r"^pin=(\d{6})$", conf, re.M).group(1)
        receiver_id = re.search(r"^receiverId=(\S+)$", conf, re.M).group(1)
        port = re.search(r"listening on port (\d+)", s.log()).group(1)
        scan = subprocess.run(["zbarimg", "--raw", "-q", str(ARTIFACTS / "home-no-phone.png")], capture_output=True,
                              text=True).stdout.strip()
        check(scan.startswith(f"tavio://127.0.0.1:{port}?pin={pin}&name=") and scan.endswith(f"&id={receiver_id}"),
              f"the waiting card's QR code reads as the pairing link ({scan})")

        # The open panel's button closes it; every other button opens its own panel.
        s.click(RAIL_X, RAIL_Y[0])
        closed = s.shot("rail-camera-closes")
        check(not panel_open(closed), "pressing the open panel's button closes the side panel")
        check(selected_buttons(closed) == [], f"no button is selected with the panel closed ({selected_buttons(closed)})")
        for key, y in zip(RAIL[1:], RAIL_Y[1:]):
            s.click(RAIL_X, y)
            image = s.shot(f"rail-{key}")
            check(panel_open(image), f"the {key} button opens the side panel")
            check(selected_buttons(image) == [key], f"the {key} button is drawn selected ({selected_buttons(image)})")
        s.click(RAIL_X, RAIL_Y[0])

        # A phone connects: the stage is there and the notice bar says so.
        profile = s.work / "phone-profile"
        query = f"port={port}&codec=&device=window-test&name=Test+Phone&pin={pin}&width=1280&height=720"
        s.procs.append(subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--use-fake-device-for-media-stream=fps=30",
             "--use-fake-ui-for-media-stream", "--allow-loopback-in-peer-connection", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run", f"--user-data-dir={profile}",
             f"file://{PHONE_PAGE}?{query}"], env={k: v for k, v in s.env.items() if k != "DISPLAY"}, stdout=subprocess.DEVNULL, stderr=open(s.work / "phone.log", "w")))
        bar_box = (WINDOW[0] // 2 - 150, WINDOW[1] - 24 - 30, WINDOW[0] // 2 + 150, WINDOW[1] - 24 - 10)

        def notice_shown():
            # The bar stays three seconds: look often.
            image = s.shot("one-phone", settle=0)
            r, g, b = mean(image, bar_box)
            # The message bar (#2C2C2E with white text) over the much darker page.
            return image if 35 < (r + g + b) / 3 < 120 else None
        if not check(wait_for(notice_shown, 90) is not None, "a phone connecting shows the notice bar"):
            print(s.log()[-3000:])
            print((s.work / "phone.log").read_text()[-3000:])

        # The stage shows the phone's picture: Chromium's fake camera is green.
        def picture_green():
            image = s.shot("one-phone-picture", settle=0.3)
            r, g, b = mean(image, (350, 320, 450, 420))
            return image if g > r + 15 and g > b + 15 else None
        check(wait_for(picture_green, 120) is not None, "the stage shows the phone's (green) picture")

        # The control bar's mirror button mirrors the picture: the fake camera's clock in the top
        # left moves to the top right. Nine 44-pixel buttons 8 apart on a bar centred under the
        # stage (16..788 with the side panel open); mirror is the sixth.
        def clock_side(image):
            def bright(box):
                return sum(1 for p in image.crop(box).getdata() if p[1] > 200 and p[0] < 150)
            left, right = bright((70, 176, 260, 200)), bright((544, 176, 734, 200))
            return "left" if left > 3 * right + 20 else "right" if right > 3 * left + 20 else None
        check(clock_side(s.shot("one-phone-controls")) == "left", "the picture's clock is at the top left")
        bar_left = (16 + 788) // 2 - (9 * 44 + 8 * 8 + 10) // 2
        s.click(bar_left + 5 + 22 + 52 * 5, WINDOW[1] - 16 - 8 - 5 - 22)
        check(wait_for(lambda: clock_side(s.shot("one-phone-mirrored", 0.3)) == "right", 30),
              "the mirror button mirrors the picture")

        # A second start finds this receiver, asks for its window and leaves.
        second = subprocess.run([TAVIO], env=s.env, capture_output=True, text=True, timeout=60)
        check(second.returncode == 0 and "already running" in second.stdout,
              f"a second start leaves at once ({second.returncode}: {second.stdout.strip()} {second.stderr.strip()[-200:]})")
        check(wait_for(lambda: "another start asked for the window" in s.log(), 10),
              "the running receiver was asked to show its window")
        check(s.log().count("listening on port") == 1, "only one signalling server runs")

        # Without a tray, closing the window quits: nobody could reach a hidden receiver.
        s.close_window(wid)
        try:
            status = first.wait(60)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, f"closing the window without a tray quits the receiver (status {status})")
        check("shutting down" in s.log(), "the receiver shut down in order")

        # In Turkish.
        s.conf.write_text(re.sub(r"^\[General\]\n", "[General]\nlanguage=tr\n", s.conf.read_text(), flags=re.M))
        s.start_tavio("turkish")
        found = s.window()
        if check(found is not None, "the window appears again"):
            wid, s.place, size = found
            turkish = s.shot("home-tr")
            check(panel_open(turkish), "the Turkish window opens on its camera panel")
            title = turkish.crop((800, 20, 1150, 70))
            check(ImageChops.difference(title, english_title).getbbox() is not None,
                  "the panel title reads differently in Turkish")
            s.close_window(wid)
            check(wait_for(lambda: s.procs[-1].poll() is not None, 60), "the Turkish receiver quits")
        tray_phase(s)
    finally:
        s.stop_all()
    print(f"screenshots: {ARTIFACTS}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print("window: ok")


main()
