#!/usr/bin/env python3
"""The window with the keyboard alone and through a screen reader's eyes: the built tavio on a
private X server with the accessibility bus (at-spi2-core) on a private session bus and a Chromium
phone. Only key presses (xdotool key) drive it; after each Tab the focused control is read back
through AT-SPI (pyatspi).

keyboard_test.py TAVIO PHONE_PAGE ARTIFACT_DIR

Checks: every button, switch, slider and drop-down in the accessible tree has a name, no two rail
buttons share one, the sliders' values are readable, the control bar's buttons are named by action
and state; Tab walks the rail, the open panel's rows and the control bar in that order, each focused
control with its focus ring; Ctrl+1…6 open the panels and Escape closes the open one; in the image
panel a switch (Space), a slider (arrows, Page Up) and a drop-down (Space, arrows, Enter) change the
stored output; Ctrl+Shift+S saves a snapshot, Ctrl+R starts and stops a recording (the button's name
says "Recording, …" meanwhile); the general panel's drop-down switches the window to Turkish and
its help line lists the shortcuts; F11 fills the screen and leaves it; Ctrl+Q quits in order.
Screenshots of the focus rings in English and Turkish are saved under ARTIFACT_DIR."""
import json
import os
import re
import subprocess
import sys
import time
from pathlib import Path

from gi.repository import GLib

from window_session import SCREEN, Reports, Session, check, finish, mean, start_phone, stored_output, wait_for

TAVIO, PHONE_PAGE, ARTIFACTS = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
PHONE = "keyboard-test"
RAIL_NAMES = ["Camera", "Image", "Effects", "Audio", "Connection", "General"]
# Qt's switch, as AT-SPI names its role: a button that can be checked.
SWITCH = "push button"
NAMED_ROLES = {"push button", "toggle button", "check box", "slider", "combo box", "radio button"}

pyatspi = None  # imported once the private session bus is in the environment


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tavio":
            return app
    return None


def showing(node):
    """The node's descendants that are on screen, depth first (hidden panels are left out)."""
    for child in node:
        if child is None:
            continue
        states = child.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            continue
        yield child
        yield from showing(child)


def visible(node):
    """The node's visible descendants, on screen or scrolled out of view."""
    for child in node:
        if child is not None and child.getState().contains(pyatspi.STATE_VISIBLE):
            yield child
            yield from visible(child)


def settled(read, attempts=5):
    """What `read` finds in the tree, read again when a node went away during the walk: panel rows
    are rebuilt as the statistics change."""
    for attempt in range(attempts):
        try:
            return read()
        except GLib.Error:
            if attempt == attempts - 1:
                raise
            time.sleep(0.2)


def controls(app):
    return settled(lambda: [(node.getRoleName(), node.name, node) for node in showing(app)
                            if node.getRoleName() in NAMED_ROLES])


def focused(app):
    """The focused control: the innermost focused node (the focus scopes round it count as focused
    too)."""
    def innermost():
        found = None
        for node in showing(app):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                found = node.getRoleName(), node.name
        return found
    return settled(innermost)


class Keys:
    """Key presses to the window, and what has the focus after each."""
    def __init__(self, s, app):
        self.s, self.app = s, app

    def press(self, *keys, settle=0.25):
        self.s.tool("key", "--delay", "60", *keys)
        time.sleep(settle)

    def tab(self, back=False):
        self.press("shift+Tab" if back else "Tab", settle=0.15)
        return wait_for(lambda: focused(self.app), 3)

    def tab_to(self, role, name_start, limit=60):
        """Tabs until a control of the role whose name starts so has the focus; the walk's names."""
        walked = []
        for _ in range(limit):
            now = self.tab()
            walked.append(now)
            if now and now[0] == role and now[1].startswith(name_start):
                return walked
        return None


def checked_rail(app):
    return settled(lambda: [name for role, name, node in controls(app) if role == "push button" and name in RAIL_NAMES
                            and node.getState().contains(pyatspi.STATE_CHECKED)])


def named_controls(app, where):
    """Checks the names of the controls on screen; the controls."""
    found = controls(app)
    unnamed = [(role, name) for role, name, _ in found if not name.strip()]
    check(len(found) > 5 and not unnamed,
          f"screen reader: {where}: all {len(found)} buttons, switches, sliders and drop-downs have names "
          f"(unnamed: {unnamed}; roles {sorted({role for role, _, _ in found})})")
    return found


def accessible_tree(s, app):
    found = named_controls(app, "the camera panel and the stage")
    rail = [name for role, name, _ in found if role == "push button" and name in RAIL_NAMES]
    check(rail == RAIL_NAMES, f"screen reader: the rail's six buttons have six names ({rail})")
    bar = [name for role, name, _ in found if role == "push button" and name not in RAIL_NAMES]
    check({"Mute microphone", "Start recording", "Snapshot"} <= set(bar),
          f"screen reader: the control bar's buttons say what they do ({bar})")
    pill = settled(lambda: [node.name for node in showing(app) if node.getRoleName() == "label" and "Latency" in node.name])
    check(len(pill) == 1, f"screen reader: the status pill reads as one text ({pill})")


def slider_values(app):
    sliders = settled(lambda: [(name, node.queryValue()) for role, name, node in controls(app) if role == "slider"])
    values = [(name, value.currentValue, value.minimumValue, value.maximumValue) for name, value in sliders]
    check(len(sliders) >= 5 and all(low <= now <= high and low < high for _, now, low, high in values),
          f"screen reader: the values of the image panel's {len(sliders)} sliders in view are readable ({values[:4]} …)")


def tab_order(s, keys):
    # The first Tab reaches the rail's first button; the rest of the rail follows.
    walked = [keys.tab() for _ in range(6)]
    check([name for _, name in walked if _] == RAIL_NAMES, f"keyboard: Tab walks the rail first ({walked})")
    s.shot("focus-rail-general-en")
    # Then the camera panel's rows, then the control bar.
    rows = keys.tab_to("push button", "Virtual camera")
    check(rows is not None and len(rows) > 3 and all(role != "push button" or name not in RAIL_NAMES
                                                     for role, name in rows[:-1]),
          f"keyboard: after the rail, the open panel's rows, then the control bar ({rows})")
    s.shot("focus-control-bar-en")
    back = keys.tab(back=True)
    check(back == rows[-2], f"keyboard: Shift+Tab goes back to the panel's last control ({back})")


def panels_by_shortcut(s, keys, app):
    for number, name in enumerate(RAIL_NAMES, start=1):
        keys.press(f"ctrl+{number}", settle=0.5)
        check(wait_for(lambda: checked_rail(app) == [name], 5), f"keyboard: Ctrl+{number} opens {name}")
        if number > 1:
            named_controls(app, f"the {name} panel")
    keys.press("Escape", settle=0.6)
    check(wait_for(lambda: checked_rail(app) == [], 5), "keyboard: Escape closes the open panel")


def certificate(s, keys, app):
    """In browser pairing the connection panel's fingerprint line is a control: Enter copies it."""
    keys.press("ctrl+5", settle=0.5)
    walked = keys.tab_to("push button", "Your browser will warn")
    check(walked is not None, f"keyboard: Tab reaches the certificate's fingerprint ({walked and walked[-3:]})")
    if walked is None:
        return
    s.shot("focus-certificate-en")
    keys.press("Return", settle=0.5)
    copied = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=s.env, capture_output=True,
                            text=True, timeout=10).stdout.strip()
    check(re.fullmatch(r"([0-9A-F]{2}:){31}[0-9A-F]{2}", copied) is not None and copied in walked[-1][1],
          f"keyboard: Enter on it puts the whole fingerprint on the clipboard ({copied!r})")
    keys.press("Escape", settle=0.6)


def image_panel(s, keys, app):
    keys.press("ctrl+2", settle=0.6)
    slider_values(app)
    # Output size, frame rate, fit, flip: the frame rate's drop-down opens with Space.
    walked = keys.tab_to("combo box", "Frame rate")
    if check(walked is not None, "keyboard: Tab reaches the image panel's frame rate"):
        shown = int(walked[-1][1].split(", ")[1])
        keys.press("space", settle=0.6)
        s.shot("image-dropdown-open-en")
        keys.press("Down", "Return", settle=0.8)
        fps = wait_for(lambda: output(s).get("fps") not in (None, shown) and output(s)["fps"], 5)
        check(fps and focused(app) == ("combo box", f"Frame rate, {fps}"),
              f"keyboard: Space, Down and Enter choose another frame rate, stored and named ({shown} -> {fps}, "
              f"{focused(app)})")
        # Escape closes the open list, not the panel, and chooses nothing.
        keys.press("space", settle=0.6)
        keys.press("Escape", settle=0.6)
        check(checked_rail(app) == ["Image"] and output(s).get("fps") == fps
              and focused(app) == ("combo box", f"Frame rate, {fps}"),
              f"keyboard: Escape closes the open drop-down, the panel staying open ({checked_rail(app)}, {focused(app)})")
    walked = keys.tab_to(SWITCH, "Flip")
    if check(walked, f"keyboard: Tab reaches Flip ({focused(app)})"):
        switch = next(node for role, name, node in controls(app) if role == SWITCH and name == "Flip")
        keys.press("space", settle=0.6)
        check(wait_for(lambda: output(s).get("flip") is True, 5)
              and wait_for(lambda: switch.getState().contains(pyatspi.STATE_CHECKED), 5),
              "keyboard: Space turns the Flip switch on, stored and read as checked")
        s.shot("focus-switch-en")
    walked = keys.tab_to("slider", "Brightness")
    if check(walked is not None, "keyboard: Tab reaches the Brightness slider"):
        slider = next(node for role, name, node in controls(app) if role == "slider" and name.startswith("Brightness"))
        keys.press("Right", settle=0.5)
        one = slider.queryValue().currentValue
        keys.press("Prior", settle=0.5)
        page = slider.queryValue().currentValue
        check(abs(one - 0.02) < 1e-6 and abs(page - 0.22) < 1e-6,
              f"keyboard: Right moves Brightness a step, Page Up a tenth (read back {one}, {page})")
        stored = wait_for(lambda: abs(output(s).get("adjust", {}).get("brightness", 0) - 0.22) < 1e-6, 5)
        check(stored, f"keyboard: the slider's value is stored ({stored_output(s)[:200]})")
        check(focused(app) == ("slider", "Brightness, 22"), f"screen reader: the slider's name carries its value "
                                                            f"({focused(app)})")
        s.shot("focus-slider-en")


def output(s):
    try:
        return json.loads(stored_output(s))
    except ValueError:
        return {}


def pictures(s):
    folder = Path(s.env["HOME"]) / "Pictures"
    return {f for f in folder.rglob("*") if f.is_file()} if folder.exists() else set()


def snapshot_and_recording(s, keys, app):
    before = pictures(s)
    keys.press("ctrl+shift+s")
    check(wait_for(lambda: [f for f in pictures(s) - before if f.suffix in (".png", ".jpg")], 30),
          "keyboard: Ctrl+Shift+S saves a snapshot")
    # Screen readers speak a notice because it appears as an alert with its text as its name.
    alerts = wait_for(lambda: settled(lambda: [node.name for node in showing(app)
                                               if node.getRoleName() == "alert" and node.name]), 10)
    check(alerts and any(name.startswith("Snapshot saved") for name in alerts),
          f"screen reader: the notice appears as an alert ({alerts})")
    movies = s.work / "movies" / "Tavio"
    keys.press("ctrl+r")
    named = wait_for(lambda: [name for role, name, _ in controls(app) if name.startswith("Recording, 00:0")], 20)
    check(named, f"keyboard: Ctrl+R starts a recording, its button named by its time ({named})")
    time.sleep(2)
    keys.press("ctrl+r")
    check(wait_for(lambda: movies.exists() and [m for m in movies.glob("*.mp4") if m.stat().st_size > 10_000], 60),
          "keyboard: Ctrl+R again stops it and the movie is saved")


def turkish(s, keys, app):
    keys.press("ctrl+6", settle=0.6)
    walked = keys.tab_to("combo box", "Language")
    if not check(walked is not None, "keyboard: Tab reaches the language drop-down"):
        return
    # System default, Türkçe, English: Türkçe is the next one down.
    keys.press("space", settle=0.5)
    keys.press("Down", "Return", settle=1.0)
    check(wait_for(lambda: checked_rail(app) == [] and "Genel" in [n for _, n, _ in controls(app)], 5),
          "keyboard: the language drop-down switches the window to Turkish")
    help_line = [node.name for node in visible(app) if node.getRoleName() == "label" and "Ctrl+1" in node.name]
    check(help_line and all(key in help_line[0] for key in ("Ctrl+1…6", "Ctrl+Shift+S", "Ctrl+R", "F11", "Esc", "Ctrl+Q")),
          f"keyboard: the general panel's help line lists the shortcuts ({help_line})")
    s.shot("focus-language-tr")
    keys.tab()
    s.shot("focus-next-tr")
    keys.press("ctrl+2", settle=0.6)
    check(keys.tab_to("slider", "Parlaklık"), f"keyboard: Tab reaches Parlaklık ({focused(app)})")
    s.shot("focus-slider-tr")
    check(keys.tab_to("push button", "Sanal kamera"), f"keyboard: Tab reaches the control bar ({focused(app)})")
    s.shot("focus-control-bar-tr")


def full_screen(s, keys, app):
    # Full screen is the window manager's to give: one starts now, the window already up.
    s.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=s.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL))
    time.sleep(1.5)
    s.tool("windowactivate", "--sync", str(s.wid))

    def size():
        return re.search(r"Geometry: (\d+x\d+)", s.tool("getwindowgeometry", str(s.wid))).group(1)
    keys.press("F11")
    check(wait_for(lambda: size() == f"{SCREEN[0]}x{SCREEN[1]}", 5), f"keyboard: F11 fills the screen ({size()})")
    keys.press("F11")
    check(wait_for(lambda: size() == "1240x780", 5), f"keyboard: F11 again gives the window back its size ({size()})")


def main():
    global pyatspi
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    s = Session(TAVIO, PHONE_PAGE, ARTIFACTS)
    try:
        s.start_x()
        s.start_tray_host()
        s.procs.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=s.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        s.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = s.env["DBUS_SESSION_BUS_ADDRESS"]
        import pyatspi as atspi
        pyatspi = atspi
        movies = s.work / "movies"
        (s.work / "config" / "Tavio").mkdir(parents=True)
        (s.work / "config" / "user-dirs.dirs").write_text(f'XDG_VIDEOS_DIR="{movies}"\n')
        # Ctrl+Q is to quit, not to hide the window in the tray; browser pairing shows the
        # certificate's fingerprint line.
        s.conf.write_text("[General]\ncloseToTray=false\npairingMode=browser\n")
        proc = s.start_tavio("keyboard")
        found = s.window()
        if not check(found is not None, "the window appears"):
            print(s.log())
            return
        s.wid, s.place, _ = found
        app = wait_for(application, 30)
        if not check(app is not None, "the window is on the accessibility bus"):
            return
        conf = s.conf.read_text()
        pin = re.search(r"^pin=(\d{6})$", conf, re.M).group(1)
        port = re.search(r"listening on port (\d+)", s.log()).group(1)
        reports = Reports()
        start_phone(s, reports, port, pin, PHONE, "Keyboard Phone", {})

        def picture_green():
            r, g, b = mean(s.shot("picture", settle=0.3), (350, 320, 450, 420))
            return g > r + 15 and g > b + 15
        if not check(wait_for(picture_green, 120), "the stage shows the phone's picture"):
            print(s.log()[-3000:])
            return
        # Keys go to the focused window.
        s.tool("windowactivate", "--sync", str(s.wid))
        s.tool("windowfocus", "--sync", str(s.wid))
        keys = Keys(s, app)
        started = time.monotonic()
        accessible_tree(s, app)
        print(f"{time.monotonic() - started:.1f} s", flush=True)
        for step in (tab_order, panels_by_shortcut, certificate, image_panel, snapshot_and_recording, turkish):
            step(s, keys, app) if step is not tab_order else step(s, keys)
            print(f"{time.monotonic() - started:.1f} s after {step.__name__}", flush=True)
        full_screen(s, keys, app)
        keys.press("ctrl+q")
        try:
            status = proc.wait(60)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, f"keyboard: Ctrl+Q quits in order (status {status})")
        print(f"keyboard and screen reader checks took {time.monotonic() - started:.0f} s")
    finally:
        s.stop_all()


main()
# After main, so that a check that ends the run early still fails it.
finish(ARTIFACTS, "window keyboard")
