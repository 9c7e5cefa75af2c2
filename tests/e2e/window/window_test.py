#!/usr/bin/env python3
"""The Tavio window as a user sees it: the built tavio on a private X server (Xvfb, no window
manager and no tray), driven with the pointer (xdotool) and photographed (ImageMagick's import).

window_test.py TAVIO PHONE_PAGE ARTIFACT_DIR

Checks: the window's size, place and title; the side panel open on "Camera" at start; every rail
button opens its panel (and the open one closes it) with its button drawn selected in the accent
colour; a Chromium phone connecting shows the "Connected to" notice bar above the control bar and
its picture; the status pill's latency tooltip; the control bar's mirror, rotate, switch-camera and
torch buttons and a click on the picture reach the output or the phone (the phone page posts what it
receives to this script); a second phone adds phone buttons and pressing the second makes it the
shown one; at the smallest window size with three long-named phones and a recording, the pill keeps
clear of the phone buttons and the control bar stays on the stage; the connection panel's QR
code, PIN switch and rename dialog; a second start leaves at once and the first one hears of it;
closing the window with no tray quits the receiver; the window in Turkish; and with a tray (a stand-in for the desktop's StatusNotifier host on a private
session bus) the tray menu's entries, closing the window hiding it, the tray icon and a second
start each showing it again with the phone's picture moving, and the menu's Quit. Every screenshot
is saved under ARTIFACT_DIR."""
import re
import subprocess
import sys
import time
from pathlib import Path

from gi.repository import GLib
from PIL import ImageChops

from window_session import (ACCENT, NOTICE_BOTTOM, PANEL_BOX, PICTURE, PICTURE_H, PICTURE_W, RAIL, RAIL_X,
                            RAIL_Y, SCREEN, STAGE_SAMPLE, WINDOW, Reports, Session, bar_button, brightness, check,
                            finish, mean, panel_open, pill_text, selected_buttons, stage_right,
                            menu_entries, start_phone as start_rich_phone, stored_output, wait_for, words_in)

TAVIO, PHONE_PAGE, ARTIFACTS = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
# Places in the connection panel.
PAIR_WITH_APP = (923, 107)
PAIR_WITH_BROWSER = (1035, 107)
PIN_LINE_BOX = (830, 371, 1120, 399)
COMPUTER_NAME_ROW = (974, 449)
REQUIRE_PIN_SWITCH = (1108, 538)
# The phone buttons' row above the picture: the shown phone's label is drawn in the accent colour.
PHONE_ROW = (16, 26, 700, 44)


def start_phone(s, reports, port, pin, device, name):
    """A Chromium phone with a focus and exposure point and no lens list (so the switch-camera
    button shows)."""
    start_rich_phone(s, reports, port, pin, device, name, {"lenses": [], "focusPoint": True, "exposurePoint": True})


def accent_columns(image, box):
    """Columns of the box holding a pixel of about the accent colour."""
    x0, y0, x1, y1 = box
    columns = []
    for x in range(x0, x1):
        for y in range(y0, y1):
            p = image.getpixel((x, y))
            if abs(p[0] - ACCENT[0]) < 50 and abs(p[1] - ACCENT[1]) < 50 and abs(p[2] - ACCENT[2]) < 50:
                columns.append(x)
                break
    return columns


def white_columns(image, box):
    x0, y0, x1, y1 = box
    return [x for x in range(x0, x1) if any(min(image.getpixel((x, y))) > 200 for y in range(y0, y1))]


def controls_phase(s, reports):
    """Mirror is on. Rotate, switch camera, torch and a click on the picture; then a second phone."""
    s.click(*bar_button("rotate"))
    check(wait_for(lambda: re.search(r'"rotation"\s*:\s*90', stored_output(s)), 20),
          f"the rotate button turns the output by 90 degrees ({stored_output(s)[:200]})")
    s.shot("one-phone-rotated")
    s.click(*bar_button("rotate"))
    s.click(*bar_button("rotate"))
    s.click(*bar_button("rotate"))
    check(wait_for(lambda: re.search(r'"rotation"\s*:\s*0\b', stored_output(s)), 20),
          "four presses of rotate turn the output all the way round")

    s.click(*bar_button("switchCamera"))
    check(reports.wait("window-test", lambda what, data: what == "action" and data.get("name") == "nextLens"),
          "the switch-camera button asks the phone for its next lens")
    s.click(*bar_button("torch"))
    torch = reports.wait("window-test", lambda what, data: what == "control" and "torch" in data)
    check(torch == {"torch": True}, f"the torch button sends the phone {{torch: true}} ({torch})")
    s.shot("one-phone-torch")

    # A click a quarter of the way across and half way down the mirrored picture focuses at
    # x = 0.75 (mirrored back), y = 0.5 of the phone's picture.
    s.click(PICTURE[0] + PICTURE_W // 4, PICTURE[1] + PICTURE_H // 2)
    focus = reports.wait("window-test", lambda what, data: what == "control" and "focusPoint" in data)
    ok = (focus is not None and abs(focus["focusPoint"][0] - 0.75) < 0.02 and abs(focus["focusPoint"][1] - 0.5) < 0.02
          and focus.get("focusMode") == "auto" and focus.get("exposurePoint") == focus["focusPoint"])
    check(ok, f"a click on the picture sends the mapped focus and exposure point ({focus})")


def two_phones_phase(s, reports, port, pin):
    """A second phone: one button per phone above the picture; pressing the second shows it."""
    start_phone(s, reports, port, pin, "window-test-2", "Second Phone")

    def two_buttons():
        image = s.shot("two-phones", settle=0.3)
        shown = accent_columns(image, PHONE_ROW)
        # The first phone's label in the accent colour, the second's in white beside it.
        if not shown or shown[0] > 60:
            return None
        beside = white_columns(image, (shown[-1] + 30, PHONE_ROW[1], shown[-1] + 250, PHONE_ROW[3]))
        return (image, shown) if len(beside) > 20 else None
    found = wait_for(two_buttons, 90)
    if not check(found is not None, "a second phone adds a button for each phone, the first drawn selected"):
        return
    image, shown = found
    s.click(shown[-1] + 100, (PHONE_ROW[1] + PHONE_ROW[3]) // 2)
    after = s.shot("two-phones-second-shown")
    now = accent_columns(after, PHONE_ROW)
    check(bool(now) and now[0] > shown[-1], f"pressing the second phone's button selects it ({now[:1]}, {shown[-1:]})")


def pill_tooltip(s):
    """Resting the pointer on the pill's latency shows the tooltip "Latency" under it. (The pill
    grows to the left as statistics arrive, moving the latency: found anew for each try.)"""
    px, py = s.place
    seen = []

    def shown():
        words = words_in(s, s.shot("pill-words", settle=0), (400, 18, 788, 52))
        latency = next((box for word, box in words if word.endswith("ms")), None)
        if latency is None:
            return False
        s.tool("mousemove", "--sync", str(px + (latency[0] + latency[2]) // 2), str(py + (latency[1] + latency[3]) // 2))
        below = [word for word, _ in words_in(s, s.shot("pill-latency-tooltip", settle=1.5), (400, 50, 800, 110))]
        s.tool("mousemove", "--sync", "5", "5")
        seen.append(below)
        return "Latency" in below
    check(wait_for(shown, 40), f"resting on the latency shows its tooltip ({seen[-3:]})")


def icon_drawn(image, key, window=WINDOW):
    """The control bar button shows its (white) icon."""
    x, y = bar_button(key, window)
    return sum(1 for p in image.crop((x - 12, y - 12, x + 12, y + 12)).getdata() if min(p) > 180) >= 8


def marked_columns(image, y, plain_y, x0, x1):
    """Columns of row y (between x0 and x1) that differ from the same column's row plain_y, which
    shows only the page or panel behind: the buttons' glass fill, rims and whatever is drawn on
    them. (The pill's own tint is too faint to count; its rim counts.)"""
    return [x for x in range(x0, x1)
            if sum(abs(a - b) for a, b in zip(image.getpixel((x, y)), image.getpixel((x, plain_y)))) > 24]


def stop_phones(s, devices):
    for proc in s.procs:
        if any(f"--user-data-dir={s.work / device}" in proc.args for device in devices) and proc.poll() is None:
            proc.terminate()
            proc.wait(20)


def narrow_phase(s, reports, port, pin, wid):
    """The smallest window (960 x 600) with the side panel open, three phones with 20-character
    names and a recording running: the status pill keeps clear of the phone buttons and the control
    bar stays on the stage."""
    stop_phones(s, ["window-test", "window-test-2"])
    phones = {f"narrow-{n}": f"Conference Room {n.title()}" for n in ("left", "back", "desk")}
    for device, name in phones.items():
        start_phone(s, reports, port, pin, device, name)
    connected = [reports.wait(device, lambda what, data: what == "connection" and data == "connected", 120)
                 for device in phones]
    if not check(all(connected), "three phones with 20-character names connect"):
        return
    small = (960, 600)
    s.tool("windowsize", str(wid), str(small[0]), str(small[1]))
    check(wait_for(lambda: s.window()[2] == small, 30), "the window takes its smallest size, 960 x 600")
    s.click(*bar_button("record", small))
    right = stage_right(small)
    # The top row's middle line, and the page just below it (above the picture area).
    row_y, row_plain = 16 + 19, 16 + 46

    def recording_shown():
        image = s.shot("narrow-recording", settle=0.5)
        red = [x for x in range(16, right) for y in range(row_y - 6, row_y + 6)
               if (lambda p: p[0] > 200 and p[1] < 110 and p[2] < 100)(image.getpixel((x, y)))]
        return (image, min(red)) if red else None
    found = wait_for(recording_shown, 60)
    if check(found is not None, "while recording the status pill starts with a red dot and REC"):
        image, dot = found
        # The pill's rim lies 13 left of its dot (10 of padding, 3 inside the icon); a gap of page
        # must separate it from the phone buttons, which must not reach under or over the pill.
        marked = marked_columns(image, row_y, row_plain, 16, dot - 2)
        rim = max((x for x in marked if x >= dot - 18), default=None)
        before = max((x for x in marked if rim is not None and x < rim - 1), default=None)
        check(marked and marked[0] <= 20, f"the phone buttons start at the stage's left edge ({marked[:1]})")
        check(rim is not None and before is not None and rim - before >= 6,
              f"the status pill (rim at {rim}) does not meet the phone buttons (ending at {before})")
        # The control bar's middle line against the 4 pixels of page under it: nothing of the bar
        # in the window's left margin or in the gap between the stage and the side panel.
        bar_y, bar_plain = small[1] - 16 - 8 - 27, small[1] - 16 - 3
        outside = marked_columns(image, bar_y, bar_plain, 0, 16) + marked_columns(image, bar_y, bar_plain, right + 1, right + 12)
        inside = marked_columns(image, bar_y, bar_plain, 16, right + 1)
        check(len(inside) > (right - 16) // 2 and not outside,
              f"the control bar stays on the stage (outside it: {outside[:5]}, {len(inside)} columns on it)")
    s.click(*bar_button("record", small))
    s.shot("narrow-stopped", settle=1)
    s.tool("windowsize", str(wid), str(WINDOW[0]), str(WINDOW[1]))
    check(wait_for(lambda: s.window()[2] == WINDOW, 30), "the window takes its first size again")
    stop_phones(s, phones)


def qr_in(s, image, name):
    path = s.work / f"{name}.png"
    image.save(path)
    return subprocess.run(["zbarimg", "--raw", "-q", str(path)], capture_output=True, text=True).stdout.strip()


def connection_phase(s, suffix, link):
    """The connection panel: its QR code is the pairing link (by default the one the waiting card
    shows beside it); screenshots for the eye."""
    s.click(RAIL_X, RAIL_Y[RAIL.index("connection")])
    image = s.shot(f"connection-panel-{suffix}")
    if link is None:
        link = qr_in(s, image.crop((0, 0, PANEL_BOX[0], WINDOW[1])), f"card-{suffix}")
    scan = qr_in(s, image.crop(PANEL_BOX), f"panel-{suffix}")
    check(scan != "" and scan == link, f"{suffix}: the connection panel's QR code reads as the pairing link ({scan})")
    browser_mode(s, suffix)
    # The rest of the panel (saved phones, statistics) scrolled into view, for the eye.
    px, py = s.place
    s.tool("mousemove", "--sync", str(px + 974), str(py + 500), "click", "--repeat", "10", "--delay", "50", "5")
    s.shot(f"connection-panel-{suffix}-lower")
    s.tool("mousemove", "--sync", str(px + 974), str(py + 500), "click", "--repeat", "10", "--delay", "50", "4")
    s.tool("mousemove", "--sync", "5", "5")
    time.sleep(0.5)
    return image


def stored_pairing_mode(s):
    found = re.search(r"^pairingMode=(.*)$", s.conf.read_text(), re.M)
    return found.group(1) if found else ""


def browser_opens_link(s, link):
    """Headless Chromium opens the browser link, trusting exactly the receiver's own certificate by
    its key (not every certificate), and gets the receiver's camera page."""
    certificate = s.work / "home" / ".local" / "share" / "Tavio" / "receiver-certificate.pem"
    spki = subprocess.run(
        "openssl x509 -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64",
        shell=True, input=certificate.read_bytes(), capture_output=True).stdout.decode().strip()
    dom = subprocess.run(
        ["chromium", "--headless=new", "--no-sandbox", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--no-first-run", f"--user-data-dir={s.work / 'link-browser'}",
         f"--ignore-certificate-errors-spki-list={spki}", "--dump-dom", link],
        env={k: v for k, v in s.env.items() if k != "DISPLAY"}, capture_output=True, text=True, timeout=120).stdout
    check('class="camera-page"' in dom and 'src="/camera.js"' in dom,
          f"Chromium opens {link} with the receiver's certificate pinned and gets its camera page")


def browser_mode(s, suffix):
    """"Browser" above the QR code: the code becomes the https link with the PIN in its fragment
    and the certificate line appears; the choice is stored, and "Phone app" brings the app's code
    back."""
    pin = re.search(r"^pin=(\d{6})$", s.conf.read_text(), re.M).group(1)
    s.click(*PAIR_WITH_BROWSER)
    check(wait_for(lambda: stored_pairing_mode(s) == "browser", 8), f"{suffix}: choosing Browser stores it")
    image = s.shot(f"connection-browser-{suffix}", settle=0.5)
    scan = qr_in(s, image.crop(PANEL_BOX), f"panel-browser-{suffix}")
    check(re.fullmatch(rf"https://127\.0\.0\.1:\d+/#pin={pin}", scan) is not None,
          f"{suffix}: in browser mode the QR code is the https link with the PIN fragment ({scan})")
    if suffix == "en" and scan:
        browser_opens_link(s, scan)
    s.click(*PAIR_WITH_APP)
    check(wait_for(lambda: stored_pairing_mode(s) == "app", 8), f"{suffix}: choosing Phone app stores it")
    time.sleep(0.5)
    scan = qr_in(s, s.shot(f"connection-app-again-{suffix}").crop(PANEL_BOX), f"panel-app-{suffix}")
    check(scan.startswith("tavio://"), f"{suffix}: Phone app shows the app's pairing link again ({scan})")


def receiver_name(s):
    found = re.search(r"^receiverName=(.*)$", s.conf.read_text(), re.M)
    return found.group(1) if found else ""


def toggle_require_pin(s, value):
    """Clicks the Require PIN switch until the stored value is `value` (the panel's rows are
    rebuilt with every statistics update, and a click that lands in a rebuild is lost)."""
    stored = lambda: re.search(rf"^requirePin={value}$", s.conf.read_text(), re.M)
    for _ in range(4):
        s.click(*REQUIRE_PIN_SWITCH)
        if wait_for(stored, 8):
            return True
    return False


def pin_switch_and_rename(s):
    """The open connection panel: Require PIN off and on again, then the rename dialog."""
    before = s.shot("connection-pin-on", settle=0.3)
    check(toggle_require_pin(s, "false"), "switching Require PIN off stores it")
    off = s.shot("connection-pin-off")
    check(ImageChops.difference(off.crop(PIN_LINE_BOX), before.crop(PIN_LINE_BOX)).getbbox() is not None,
          "the PIN line changes to No PIN needed")
    check(toggle_require_pin(s, "true"), "switching Require PIN on again stores it")

    renamed = False
    for attempt in range(3):
        s.click(*COMPUTER_NAME_ROW)
        s.shot("connection-rename-dialog")
        s.tool("key", "--clearmodifiers", "ctrl+a")
        s.tool("type", "--delay", "30", "Studio Desk")
        s.tool("key", "Return")
        renamed = wait_for(lambda: receiver_name(s) == "Studio Desk", 15)
        if renamed:
            break
    check(renamed, "the rename dialog renames the receiver")
    check(wait_for(lambda: s.log().count("listening on port") >= 2, 30), "renaming restarts the signalling server")
    s.shot("connection-renamed")


def picture_moves(s, name):
    """Two pictures of the stage 1 s apart differ (the fake camera's wedge turns): the live
    picture is drawn, not the last one frozen."""
    box = (PICTURE[0] + 20, PICTURE[1] + 20, PICTURE[0] + PICTURE_W - 20, PICTURE[1] + PICTURE_H - 20)
    first = s.shot(f"{name}-a").crop(box)
    second = s.shot(f"{name}-b", settle=1).crop(box)
    return ImageChops.difference(first, second).getbbox() is not None


def hide_to_tray(s, wid, proc):
    s.close_window(wid)
    check(wait_for(lambda: s.tool("search", "--onlyvisible", "--name", "^Tavio$").strip() == "", 30),
          "tray: closing the window hides it")
    time.sleep(1)
    check(proc.poll() is None, "tray: the receiver keeps running in the tray")


def tray_phase(s, reports):
    """The tray, where the desktop has one: its menu, close to tray, show (from the icon and from a
    second start) with a phone streaming, quit."""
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

    # A phone streams; the picture moves.
    pin = re.search(r"^pin=(\d{6})$", s.conf.read_text(), re.M).group(1)
    port = re.search(r"listening on port (\d+)", s.log()).group(1)
    start_phone(s, reports, port, pin, "tray-test", "Tray Phone")
    green = lambda: (lambda r, g, b: g > r + 15 and g > b + 15)(*mean(s.shot("tray-picture", 0.3), (350, 320, 450, 420)))
    check(wait_for(green, 120) and picture_moves(s, "tray-picture"), "tray: the phone's picture moves in the window")

    # Closing the window keeps the receiver in the tray ("closeToTray" is on when unset); the
    # live picture stops being drawn.
    hide_to_tray(s, wid, proc)
    # A click on the icon shows the window again, with the picture moving.
    connection.call_sync(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                         GLib.Variant("(ii)", (0, 0)), None, 0, 5000, None)
    check(s.window() is not None, "tray: a click on the icon shows the window again")
    s.shot("tray-shown-again")
    check(picture_moves(s, "tray-shown-again"), "tray: the picture moves again after the icon showed the window")

    # A second start shows the hidden window just as well, with the picture moving.
    hide_to_tray(s, wid, proc)
    second = subprocess.run([TAVIO], env=s.env, capture_output=True, text=True, timeout=60)
    check(second.returncode == 0 and "already running" in second.stdout,
          f"tray: a second start leaves at once ({second.returncode}: {second.stdout.strip()})")
    check(s.window() is not None, "tray: a second start shows the hidden window")
    check(picture_moves(s, "tray-second-start"), "tray: the picture moves again after a second start showed the window")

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
    s = Session(TAVIO, PHONE_PAGE, ARTIFACTS)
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
        reports = Reports()
        start_phone(s, reports, port, pin, "window-test", "Test Phone")
        bar_box = (WINDOW[0] // 2 - 150, NOTICE_BOTTOM - 30, WINDOW[0] // 2 + 150, NOTICE_BOTTOM - 10)

        def notice_shown():
            # The bar stays three seconds: look often.
            image = s.shot("one-phone", settle=0)
            r, g, b = mean(image, bar_box)
            # The message bar (#2C2C2E with white text) over the much darker page.
            return image if 35 < (r + g + b) / 3 < 120 else None
        notice = wait_for(notice_shown, 90)
        if not check(notice is not None, "a phone connecting shows the notice bar above the control bar"):
            print(s.log()[-3000:])
            print((s.work / "window-test.log").read_text()[-3000:])
        else:
            # The buttons under the notice (the right half of the bar) are still drawn.
            hidden = [key for key in ("mirror", "rotate", "switchCamera", "torch") if not icon_drawn(notice, key)]
            check(not hidden, f"the notice bar leaves the control bar uncovered (hidden: {hidden})")

        # The stage shows the phone's picture: Chromium's fake camera is green.
        def picture_green():
            image = s.shot("one-phone-picture", settle=0.3)
            r, g, b = mean(image, (350, 320, 450, 420))
            return image if g > r + 15 and g > b + 15 else None
        check(wait_for(picture_green, 120) is not None, "the stage shows the phone's (green) picture")
        # The pill: the phone's name, then the picture's size and frame rate once frames arrive.
        text = wait_for(lambda: (lambda t: t if re.search(r"\d{3,4}\s*[x×]\s*\d{3,4}\s*\S\s*\d+", t) else None)(
            pill_text(s, s.shot("one-phone-pill", settle=0.3))), 60)
        check(text is not None and "Test" in text, f"the status pill shows the phone, its picture size and frame rate ({text})")
        pill_tooltip(s)

        # The control bar's mirror button mirrors the picture: the fake camera's clock in the top
        # left moves to the top right. Nine 44-pixel buttons 8 apart on a bar centred under the
        # stage (16..788 with the side panel open); mirror is the sixth.
        def clock_side(image):
            def bright(box):
                return sum(1 for p in image.crop(box).getdata() if p[1] > 200 and p[0] < 150)
            left, right = bright((70, 176, 260, 200)), bright((544, 176, 734, 200))
            return "left" if left > 3 * right + 20 else "right" if right > 3 * left + 20 else None
        check(clock_side(s.shot("one-phone-controls")) == "left", "the picture's clock is at the top left")
        s.click(*bar_button("mirror"))
        check(wait_for(lambda: clock_side(s.shot("one-phone-mirrored", 0.3)) == "right", 30),
              "the mirror button mirrors the picture")
        controls_phase(s, reports)
        two_phones_phase(s, reports, port, pin)
        narrow_phase(s, reports, port, pin, wid)

        # A second start finds this receiver, asks for its window and leaves.
        second = subprocess.run([TAVIO], env=s.env, capture_output=True, text=True, timeout=60)
        check(second.returncode == 0 and "already running" in second.stdout,
              f"a second start leaves at once ({second.returncode}: {second.stdout.strip()} {second.stderr.strip()[-200:]})")
        check(wait_for(lambda: "another start asked for the window" in s.log(), 10),
              "the running receiver was asked to show its window")
        check(s.log().count("listening on port") == 1, "only one signalling server runs")

        connection_phase(s, "en", scan)
        pin_switch_and_rename(s)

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
            # Every other panel in Turkish, for the eye (the English ones are the rail-* pictures).
            for key, y in zip(RAIL, RAIL_Y):
                if key not in ("camera", "connection"):
                    s.click(RAIL_X, y)
                    s.shot(f"rail-{key}-tr")
            panel = connection_phase(s, "tr", None)
            card = qr_in(s, panel.crop((0, 0, PANEL_BOX[0], WINDOW[1])), "card-tr")
            check(card.startswith("tavio://127.0.0.1:") and "Studio" in card,
                  f"tr: the waiting card's code carries the new name ({card})")
            s.close_window(wid)
            check(wait_for(lambda: s.procs[-1].poll() is not None, 60), "the Turkish receiver quits")
        tray_phase(s, reports)
    finally:
        s.stop_all()


main()
# After main, so that a check that ends the run early still fails it.
finish(ARTIFACTS, "window")
