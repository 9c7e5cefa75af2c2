"""What the window tests share: a private X server (Xvfb) with the built tavio on it, driven with
the pointer and keyboard (xdotool) and photographed (ImageMagick's import); Chromium phones that post
what they receive to a small HTTP server (Reports); the window's fixed geometry; OCR (tesseract) of
parts of the window; and the ok / FAIL lines of the checks."""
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
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import quote

import gi
from PIL import Image, ImageOps
from Xlib import X, display as xdisplay, protocol

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from page_server import PageServer  # noqa: E402

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SCREEN = (1600, 1000)
WINDOW = (1240, 780)
ACCENT = (0x0A, 0x84, 0xFF)
RAIL = ["camera", "image", "effects", "audio", "connection", "general"]
# Rail geometry in window coordinates: 16 from the edges, a 6-pixel glass rim, 40-pixel buttons
# 6 apart.
RAIL_X = WINDOW[0] - 16 - 6 - 20
RAIL_Y = [16 + 6 + 20 + 46 * i for i in range(len(RAIL))]
PANEL_SAMPLE = (805, 600)   # inside the side panel when it is open, left of its content
# Below the waiting card and above the notice bar (a notice, such as the virtual camera failing to
# start, would brighten it): the page's gradient, as light as the panel's place.
STAGE_SAMPLE = (700, 650)


failures = []

# The live picture with the side panel open: the stage spans x 16..788 and y 16..764 of the
# window, the picture area leaves 56 above and 84 below, and a 16:9 output is centred in it.
PICTURE_W = 788 - 16
PICTURE_H = round(PICTURE_W * 9 / 16)
PICTURE = (16, 16 + 56 + (764 - 84 - 16 - 56 - PICTURE_H) // 2)
CONTROLS = ["virtualCamera", "record", "snapshot", "mute", "pause", "mirror", "rotate", "switchCamera", "torch"]


def stage_right(window=WINDOW):
    """The stage's right edge with the side panel open: the rail (52), the panel (360) and the
    margins and gaps between them (16 + 12 + 12) lie right of it."""
    return window[0] - 452


# The control bar, 54 high, sits 8 above the stage's bottom; the notice bar floats 8 above it.
NOTICE_BOTTOM = WINDOW[1] - 16 - 8 - 54 - 8
# The part of the window the open side panel covers.
PANEL_BOX = (794, 16, 1154, 764)


def bar_button(key, window=WINDOW):
    """A control bar button's centre while no button has a label, in a window of the given size
    with the side panel open: nine 44-pixel buttons 8 apart in a bar (5-pixel rim) centred under
    the stage."""
    left = (16 + stage_right(window)) // 2 - (9 * 44 + 8 * 8 + 10) // 2
    return left + 5 + 22 + 52 * CONTROLS.index(key), window[1] - 16 - 8 - 5 - 22


class Reports:
    """What the phone pages receive, posted to a small HTTP server on loopback, by phone."""
    def __init__(self):
        self.by_phone = {}
        self.lock = threading.Condition()
        reports = self

        class Handler(BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                with reports.lock:
                    reports.by_phone.setdefault(self.path.strip("/"), []).append(json.loads(body))
                    reports.lock.notify_all()
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, phone):
        return f"http://127.0.0.1:{self.server.server_address[1]}/{phone}"

    def wait(self, phone, predicate, timeout=30):
        """The data of the phone's first report that satisfies predicate(what, data), or None."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for report in self.by_phone.get(phone, []):
                    if predicate(report["what"], report["data"]):
                        return report["data"]
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(left)

    def clear(self, phone):
        with self.lock:
            self.by_phone[phone] = []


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
    """One test's private world: a temporary home, configuration and runtime directory, its X
    server, receivers, phones and helpers (all stopped by stop_all)."""
    def __init__(self, tavio, phone_page, artifacts):
        self.tavio, self.phone_page, self.artifacts = tavio, Path(phone_page).resolve(), Path(artifacts)
        # Served over HTTP: the receiver refuses the origin of a file:// page.
        self.pages = PageServer(self.phone_page.parent)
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

    def start_tavio(self, name, *args):
        log = open(self.work / f"{name}.log", "w")
        proc = subprocess.Popen([self.tavio, *args], env=self.env, stdout=log, stderr=subprocess.STDOUT)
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
        path = self.artifacts / f"{name}.png"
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
                proc.send_signal(signal.SIGINT if proc.args[0] == self.tavio else signal.SIGTERM)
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
    return brightness(image, PANEL_SAMPLE, radius=5) < brightness(image, STAGE_SAMPLE) - 6


def pin_and_port(s):
    """The PIN the running receiver stored and the port its log says it listens on."""
    pin = re.search(r"^pin=(\d{6})$", s.conf.read_text(), re.M).group(1)
    port = re.search(r"listening on port (\d+)", s.log()).group(1)
    return pin, port


def join_phone(s, device, name, caps=None):
    """Starts a Chromium phone on the running receiver; returns the reports it posts."""
    pin, port = pin_and_port(s)
    reports = Reports()
    start_phone(s, reports, port, pin, device, name, caps or {})
    return reports


def wait_for_green_picture(s, shot="picture"):
    """Waits until the stage shows Chromium's fake camera (green); prints the log if it never does."""
    def green():
        image = s.shot(shot, settle=0.3)
        r, g, b = mean(image, (350, 320, 450, 420))
        return image if g > r + 15 and g > b + 15 else None
    image = wait_for(green, 120)
    if not check(image is not None, "the stage shows the phone's (green) picture"):
        print(s.log()[-3000:])
    return image


def start_phone(s, reports, port, pin, device, name, caps):
    """A Chromium phone stating the capabilities `caps` that posts what it receives to `reports`
    under its device id."""
    query = (f"port={port}&codec=&device={device}&name={quote(name)}&pin={pin}&width=1280&height=720"
             f"&report={quote(reports.url(device), safe='')}&caps={quote(json.dumps(caps), safe='')}")
    s.procs.append(subprocess.Popen(
        ["chromium", "--headless=new", "--no-sandbox", "--use-fake-device-for-media-stream=fps=30",
         "--use-fake-ui-for-media-stream", "--allow-loopback-in-peer-connection", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run", f"--user-data-dir={s.work / device}",
         f"{s.pages.url(s.phone_page.name)}?{query}"], env={k: v for k, v in s.env.items() if k != "DISPLAY"},
        stdout=subprocess.DEVNULL, stderr=open(s.work / f"{device}.log", "w")))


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


def stored_output(s):
    """The output the user asked for, as the receiver stored it (its JSON text)."""
    match = re.search(r"^output=(.*)$", s.conf.read_text(), re.M)
    return match.group(1).replace('\\"', '"').strip('"') if match else ""


def dark_on_light(image, scale=4):
    """Light text on the window's dark glass, enlarged and inverted for OCR."""
    return ImageOps.invert(image.resize((image.width * scale, image.height * scale), Image.LANCZOS).convert("L"))


def pill_text(s, image):
    """The status pill read back with OCR (tesseract)."""
    dark_on_light(image.crop((400, 18, 788, 52))).save(s.work / "pill.png")
    return subprocess.run(["tesseract", str(s.work / "pill.png"), "-", "--psm", "7"], capture_output=True,
                          text=True).stdout.strip()


def words_in(s, image, box, scale=3):
    """The words OCR reads in the box of a window picture: (text, (x0, y0, x1, y1)) in window
    coordinates, in reading order."""
    x0, y0 = box[0], box[1]
    # Black on white: the light text (white or grey) as ink; the dark glass, the cards and the
    # accent-coloured highlights (darker than grey text) as paper.
    part = image.crop(box).convert("L")
    part.resize((part.width * scale, part.height * scale), Image.LANCZOS).point(
        lambda v: 0 if v > 120 else 255).save(s.work / "words.png")
    tsv = subprocess.run(["tesseract", str(s.work / "words.png"), "-", "--psm", "11", "tsv"], capture_output=True,
                         text=True).stdout
    found = []
    for line in tsv.splitlines()[1:]:
        cells = line.split("\t")
        if len(cells) < 12 or not cells[11].strip() or float(cells[10]) < 30:
            continue
        left, top, width, height = (int(cells[i]) for i in range(6, 10))
        found.append((cells[11].strip(), (x0 + left // scale, y0 + top // scale, x0 + (left + width) // scale,
                                          y0 + (top + height) // scale)))
    return found


def finish(artifacts, name):
    """Says how the run went and leaves with the matching status."""
    print(f"screenshots: {artifacts}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        raise SystemExit(1)
    print(f"{name}: ok")
