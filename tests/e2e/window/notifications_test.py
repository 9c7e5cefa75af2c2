#!/usr/bin/env python3
"""Desktop notifications: the built tavio on a private X server and session bus with the tray and
a notification service played by stand-ins (tray_host.py, notification_server.py), and an
xdg-open that writes down what it is asked to open. Started in the tray, a Chromium phone
connecting gives one notification under the desktop entry's name and icon; a recording started
and stopped from the tray menu gives "Recording saved" with the action that opens its folder, and
the stand-in's click on it has that folder opened. Once the window is shown (a second start), a
phone connecting shows the notice bar and no notification. With the general panel's switch turned
off, a phone connecting while the window is hidden again gives none either.

notifications_test.py TAVIO PHONE_PAGE ARTIFACT_DIR"""
import json
import re
import subprocess
import sys
import time
from pathlib import Path

from gi.repository import GLib

from window_session import (NOTICE_BOTTOM, PANEL_BOX, RAIL, RAIL_X, RAIL_Y, Reports, Session, check, finish,
                            menu_entries, stage_right, start_phone, wait_for, words_in)

TAVIO, PHONE_PAGE, ARTIFACTS = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
HERE = Path(__file__).resolve().parent
PHONE_HELLO = HERE.parent / "phone_hello.py"
# The switches' column in the side panel.
SWITCH_X = 1108


def calls(path):
    return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []


def click_menu(connection, item, label):
    menu, entries = menu_entries(connection, item)
    ident = next((ident for ident, text, _ in entries if text == label), None)
    if ident is None:
        return False
    connection.call_sync(item, menu, "com.canonical.dbusmenu", "Event",
                         GLib.Variant("(isvu)", (ident, "clicked", GLib.Variant("s", ""), 0)), None, 0, 5000, None)
    return True


def main():
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    s = Session(TAVIO, PHONE_PAGE, ARTIFACTS)
    try:
        s.start_x()
        connection = s.start_tray_host()
        recorded = s.work / "notifications.jsonl"
        s.procs.append(subprocess.Popen(["/usr/bin/python3", str(HERE / "notification_server.py"), str(recorded)],
                                        env=s.env))
        check(wait_for(lambda: s.has_name(connection, "org.freedesktop.Notifications"), 30),
              "the notification service is up")
        opened = s.work / "opened"
        opener = Path(s.env["ANDROID_HOME"]) / "platform-tools" / "xdg-open"
        opener.write_text(f'#!/bin/sh\necho "$@" >> "{opened}"\n')
        opener.chmod(0o755)
        movies = s.work / "movies"
        (s.work / "config" / "Tavio").mkdir(parents=True)
        (s.work / "config" / "user-dirs.dirs").write_text(f'XDG_VIDEOS_DIR="{movies}"\n')

        proc = s.start_tavio("notify", "--minimized")
        item = wait_for(lambda: s.items.exists() and s.items.read_text().split(), 30)
        if not check(item, "the receiver waits in the tray"):
            print(s.log())
            return
        item = item[0]
        pin = re.search(r"^pin=(\d{6})$", s.conf.read_text(), re.M).group(1)
        port = re.search(r"listening on port (\d+)", s.log()).group(1)

        # Hidden window: the phone's arrival reaches the desktop, once.
        reports = Reports()
        start_phone(s, reports, port, pin, "notify-phone", "Notify Phone", {})
        first = wait_for(lambda: calls(recorded), 60)
        time.sleep(2)
        got = calls(recorded)
        check(first and len(got) == 1, f"a phone connecting while the window is hidden gives one notification ({got})")
        if got:
            note = got[0]
            check(note["summary"] == "Connected to Notify Phone" and note["actions"] == [],
                  f"it says which phone connected ({note['summary']!r}, actions {note['actions']})")
            check(note["app"] == "Tavio" and note["icon"] == "tavio"
                  and note["hints"].get("desktop-entry") == "app.tavio.desktop",
                  f"under the desktop entry's name and icon ({note['app']}, {note['icon']}, {note['hints']})")

        # A recording from the tray menu: its notification opens the movie's folder.
        check(click_menu(connection, item, "Record"), "the tray menu starts a recording")
        folder = movies / "Tavio"
        check(wait_for(lambda: folder.exists() and any(p.stat().st_size > 50_000 for p in folder.glob("*.part")), 60),
              "the movie grows")
        check(wait_for(lambda: click_menu(connection, item, "Stop recording"), 10), "the tray menu stops it")
        saved = wait_for(lambda: next((c for c in calls(recorded) if c["summary"] == "Recording saved"), None), 60)
        if check(saved is not None, "a saved recording is notified"):
            movie = saved["body"]
            check(Path(movie).parent == folder and Path(movie).exists() and saved["actions"] == ["open-folder",
                                                                                                "Open folder"],
                  f"with the movie's path and an action to open its folder ({movie}, {saved['actions']})")
            check(wait_for(lambda: opened.exists() and opened.read_text().split("\n")[0] in
                           (str(folder), folder.as_uri()), 10),
                  f"the notification's action opens the folder ({opened.read_text() if opened.exists() else '-'})")

        # The window shown: notices stay in its notice bar.
        before = len(calls(recorded))
        subprocess.run([TAVIO], env=s.env, capture_output=True, timeout=60)
        found = s.window()
        if not check(found is not None, "a second start shows the window"):
            return
        s.place = found[1]
        ready = s.work / "hello-ready"
        hello = subprocess.Popen(["/usr/bin/python3", str(PHONE_HELLO), port, pin, str(ready)], env=s.env,
                                 stdout=subprocess.DEVNULL)
        s.procs.append(hello)
        check(wait_for(ready.exists, 30), "a second phone connects")
        bar = (16, NOTICE_BOTTOM - 44, stage_right(), NOTICE_BOTTOM)
        shown = wait_for(lambda: "Connected" in [w for w, _ in words_in(s, s.shot("notice-bar", settle=0.2), bar)], 10)
        check(shown, "with the window shown the notice bar says the phone connected")
        time.sleep(2)
        after = calls(recorded)[before:]
        check(after == [], f"and no notification goes to the desktop ({after})")

        # The general panel's switch off, the window hidden again: the next phone is not notified.
        s.click(RAIL_X, RAIL_Y[RAIL.index("general")])
        words = words_in(s, s.shot("general"), PANEL_BOX)
        row = next((box for word, box in words if word == "Notify"), None)
        if check(row is not None, "the general panel has the notifications switch"):
            s.click(SWITCH_X, (row[1] + row[3]) // 2)
        check(wait_for(lambda: "desktopNotifications=false" in s.conf.read_text(), 10),
              "the switch stores notifications off")
        s.shot("general-notifications-off")
        hello.terminate()
        hello.wait(10)
        time.sleep(1)
        s.close_window(found[0])
        check(wait_for(lambda: not s.tool("search", "--onlyvisible", "--name", "^Tavio$").split(), 10),
              "the close button hides the window to the tray")
        before = len(calls(recorded))
        ready.unlink()
        s.procs.append(subprocess.Popen(["/usr/bin/python3", str(PHONE_HELLO), port, pin, str(ready)], env=s.env,
                                        stdout=subprocess.DEVNULL))
        check(wait_for(ready.exists, 30), "a phone connects again")
        time.sleep(3)
        after = calls(recorded)[before:]
        check(after == [], f"with the switch off, no notification goes to the desktop ({after})")
        check(proc.poll() is None, "the receiver still runs")
    finally:
        s.stop_all()


main()
# After main, so that a check that ends the run early still fails it.
finish(ARTIFACTS, "notifications")
