#!/usr/bin/env python3
"""The settings panels as a user drives them: the built tavio on a private X server with one
Chromium phone that states rich capabilities, every panel worked with the pointer and keyboard only
(xdotool), its rows found by reading the panel (tesseract word boxes), and each control's effect
checked where it lands: the phone page posts the control messages it receives, the receiver stores
the output and settings in its config file, and a snapshot is decoded (PIL) for the output's size.

panels_test.py TAVIO PHONE_PAGE ARTIFACT_DIR

Screenshots of every panel with the phone connected, in English and in Turkish, are saved under
ARTIFACT_DIR."""
import difflib
import json
import re
import sys
import time
import unicodedata
from pathlib import Path

from PIL import Image, ImageChops

from window_session import (RAIL, RAIL_X, RAIL_Y, Reports, Session, bar_button, check,
                            finish, panel_open, pill_text, start_phone, stored_output, wait_for, words_in)

TAVIO, PHONE_PAGE, ARTIFACTS = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
PHONE = "panels-test"
# A phone with everything the camera, audio and image rows can offer.
CAPS = {
    "lenses": [{"id": "back-main", "facing": "back", "kind": "main"},
               {"id": "back-wide", "facing": "back", "kind": "ultraWide"},
               {"id": "front", "facing": "front", "kind": "main"}],
    "maxResolution": "p1080", "maxFps": 60, "torch": True, "zoom": [1, 8],
    "focusPoint": True, "focusLock": True, "manualFocus": True,
    "exposurePoint": True, "exposureLock": True, "exposureBias": [-2, 2], "iso": [50, 3200], "shutter": True,
    "whiteBalanceLock": True, "whiteBalanceKelvin": [2500, 8000],
    "codecs": ["h264", "vp8"], "stereoMic": True,
}

# The open side panel's content column (window coordinates): its cards 320 wide from x 820, rows
# with their text from x 836 and their trailing control ending 12 from the card's right edge.
PANEL_TEXT = (806, 16, 1150, 764)
CONTENT = (820, 1140)
SWITCH_X = 1108
DROPDOWN_X = 1110
# A slider's track spans the row less 16 on each side; its 16-pixel thumb travels inside it, and
# the track's centre line lies about 20 below the centre of its label's line.
SLIDER = (836, 1124)
SLIDER_BELOW_LABEL = 20
# A segmented choice's bar lies about 26 below the centre of its label's line.
SEGMENTS_BELOW_LABEL = 26
SCROLL_AT = (974, 420)
# Panels whose lower rows are photographed scrolled down as well.
LONG_PANELS = ("camera", "image", "effects", "general", "connection")


def plain(word):
    """A word as compared: lower case, without accents and punctuation ("×" reads as x)."""
    word = unicodedata.normalize("NFKD", word.replace("×", "x").replace("ı", "i")).lower()
    return re.sub(r"[^a-z0-9]", "", word)


def alike(read, wanted, exact=False):
    """The same word, or with OCR's slips (a letter or so of a long word misread)."""
    read, wanted = plain(read), plain(wanted)
    if read == wanted or exact:
        return read == wanted
    return (len(wanted) >= 4 and abs(len(read) - len(wanted)) <= 1
            and difflib.SequenceMatcher(None, read, wanted).ratio() >= 0.75)


def locate(words, phrase, region=None, last=False):
    """The box of the words of `phrase` read on one line left to right, inside region if given;
    the lowest such place with `last` (a segment and the row under it may share the text, as
    "Blur" does).
    Words read exactly are preferred to words read with slips."""
    for exact in (True, False):
        places = places_of(words, phrase.split(), region, exact)
        if places:
            return places[-1] if last else places[0]
    return None


def places_of(words, wanted, region, exact):
    places = []
    for text, box in words:
        if not alike(text, wanted[0], exact):
            continue
        boxes = [box]
        for part in wanted[1:]:
            last = boxes[-1]
            following = [b for t, b in words if alike(t, part, exact) and 0 <= b[0] - last[2] < 30
                         and abs((b[1] + b[3]) / 2 - (last[1] + last[3]) / 2) < 8]
            if not following:
                break
            boxes.append(following[0])
        if len(boxes) < len(wanted):
            continue
        found = (boxes[0][0], min(b[1] for b in boxes), boxes[-1][2], max(b[3] for b in boxes))
        if region is None or (region[0] <= found[0] and found[2] <= region[2] and region[1] <= found[1]
                              and found[3] <= region[3]):
            places.append(found)
    return sorted(places, key=lambda b: (b[1], b[0]))


def middle(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


class Panels:
    """The side panel driven through the window."""

    def __init__(self, s, reports):
        self.s, self.reports = s, reports
        self.read = []   # the words of the panel as last read

    def open(self, key):
        """Opens the panel `key` (closing and reopening it when it is already the open one)."""
        image = self.s.shot(f"opening-{key}", settle=0.3)
        if panel_open(image):
            # Which one is open is not known here: the rail button of another panel shows ours.
            self.s.click(RAIL_X, RAIL_Y[RAIL.index(key)])
            image = self.s.shot(f"opening-{key}")
            if not panel_open(image):
                self.s.click(RAIL_X, RAIL_Y[RAIL.index(key)])
        else:
            self.s.click(RAIL_X, RAIL_Y[RAIL.index(key)])
        self.scroll(-30)

    def scroll(self, clicks):
        """The mouse wheel over the panel: positive clicks scroll down."""
        px, py = self.s.place
        self.s.tool("mousemove", "--sync", str(px + SCROLL_AT[0]), str(py + SCROLL_AT[1]), "click", "--repeat",
                    str(abs(clicks)), "--delay", "40", "5" if clicks > 0 else "4")
        self.s.tool("mousemove", "--sync", "5", "5")
        time.sleep(0.6)

    def words(self, name):
        image = self.s.shot(name, settle=0.5)
        return image, words_in(self.s, image, PANEL_TEXT, scale=3)

    def find(self, phrase, room=40, name="panel", last=True):
        """Scrolls until the row labelled `phrase` is in view with `room` pixels below it; its
        label's box (the lowest of several unless `last` is false) and the picture it was read
        in, or None."""
        self.scroll(-30)
        for _ in range(10):
            image, words = self.words(name)
            self.read = words
            box = locate(words, phrase, (PANEL_TEXT[0], 60, PANEL_TEXT[2], PANEL_TEXT[3] - room), last)
            if box and self.settled(image, box):
                return image, box
            if not box:
                self.scroll(3)
        # A row too low for the room that the panel cannot scroll further up.
        box = locate(words, phrase, (PANEL_TEXT[0], 60, PANEL_TEXT[2], PANEL_TEXT[3]), last)
        if box:
            return image, box
        print(f"     (no row {phrase!r} found; read: {' '.join(t for t, _ in words)[:400]})")
        return None, None

    def settled(self, image, box):
        """Whether the row read in `image` is still where it was (the wheel's scrolling may still
        have been moving the panel when the picture was taken)."""
        around = (box[0] - 4, box[1] - 4, box[2] + 4, box[3] + 4)
        again = self.s.shot("panel-again", settle=0.3)
        return ImageChops.difference(image.crop(around), again.crop(around)).getbbox() is None

    def switch(self, label):
        image, box = self.find(label)
        if not check(box is not None, f"the {label!r} row is in the panel"):
            return False
        self.s.click(SWITCH_X, middle(box)[1])
        return True

    def slider(self, label, fraction, start=None):
        """Drags the slider under `label` from `start` (default: where it is pressed first, the
        track's middle) to `fraction` of its travel, as a hand would, in steps."""
        image, box = self.find(label, room=50)
        if not check(box is not None, f"the {label!r} slider is in the panel"):
            return False
        y = middle(box)[1] + SLIDER_BELOW_LABEL
        at = lambda f: round(SLIDER[0] + 8 + f * (SLIDER[1] - SLIDER[0] - 16))
        px, py = self.s.place
        x0, x1 = at(0.5 if start is None else start), at(fraction)
        self.s.tool("mousemove", "--sync", str(px + x0), str(py + y), "mousedown", "1")
        for step in range(1, 9):
            self.s.tool("mousemove", "--sync", str(px + x0 + (x1 - x0) * step // 8), str(py + y))
            time.sleep(0.05)
        self.s.tool("mouseup", "1")
        self.s.tool("mousemove", "--sync", "5", "5")
        return True

    def click_label(self, label):
        """A tap on a row or chip by its text."""
        image, box = self.find(label)
        if not check(box is not None, f"{label!r} is in the panel"):
            return False
        self.s.click(*middle(box))
        return True

    def dropdown(self, label, option, name, last=True):
        """Opens the drop-down on the row `label` and clicks `option` in its list, read where the
        panel's side of the window changed below the row when it opened (the list drops below
        its box, and the row is brought up far enough for it)."""
        before, box = self.find(label, room=300, last=last)
        if not check(box is not None, f"the {label!r} drop-down is in the panel"):
            return False
        y = self.dropdown_y(box)
        self.s.click(DROPDOWN_X, y)
        opened = self.s.shot(f"{name}-open")
        below = (PANEL_TEXT[0] - 12, box[3] + 2, opened.width, opened.height)
        changed = ImageChops.difference(before.crop(below), opened.crop(below)).convert("L").point(
            lambda v: 255 if v > 40 else 0).getbbox()
        if not check(changed is not None, f"the {label!r} drop-down opens its list (clicked at y {y}, label {box})"):
            return False
        area = (below[0] + changed[0], below[1] + changed[1], below[0] + changed[2], below[1] + changed[3])
        entry = locate(words_in(self.s, opened, area, scale=4), option)
        if not check(entry is not None, f"the {label!r} list offers {option!r}"):
            self.s.tool("key", "Escape")
            return False
        self.s.click(*middle(entry))
        return True

    def dropdown_y(self, label):
        """The height of the drop-down's box: on its row's right, level with the value it shows
        (which is centred on the row: lower than the label when a hint is under it)."""
        shown = [b for _, b in self.read if b[0] >= DROPDOWN_X - 150 and label[1] - 6 <= b[1] <= label[3] + 24]
        return middle(min(shown, key=lambda b: b[1]))[1] if shown else middle(label)[1]

    def choose(self, label, option, name, place=None):
        """Clicks the segment `option` of the segmented choice under `label`. Segments too small
        to read (such as "4×") are found by their place (index, count): equal parts of the bar."""
        image, box = self.find(label, room=50, name=name)
        if not check(box is not None, f"the {label!r} choice is in the panel"):
            return False
        band = (CONTENT[0], box[3], CONTENT[1], box[3] + 80)
        segment = locate(words_in(self.s, image, band, scale=4), option)
        if segment is None and place is not None:
            index, count = place
            width = SLIDER[1] - SLIDER[0] - 4
            self.s.click(round(SLIDER[0] + 2 + (index + 0.5) * width / count), middle(box)[1] + SEGMENTS_BELOW_LABEL)
            return True
        if not check(segment is not None, f"the {label!r} choice offers {option!r}"):
            return False
        self.s.click(*middle(segment))
        return True

    def patch(self, key, before):
        """The first control message about `key` the phone received after `before` messages."""
        def found():
            with self.reports.lock:
                later = self.reports.by_phone.get(PHONE, [])[before:]
            for report in later:
                if report["what"] == "control" and key in report["data"]:
                    return report["data"]
            return None
        return wait_for(found, 30)

    def received(self):
        with self.reports.lock:
            return len(self.reports.by_phone.get(PHONE, []))

    def patches(self, key, before):
        with self.reports.lock:
            later = self.reports.by_phone.get(PHONE, [])[before:]
        return [r["data"] for r in later if r["what"] == "control" and key in r["data"]]


def output(s):
    text = stored_output(s)
    try:
        return json.loads(text)
    except ValueError:
        return {}


def setting(s, key):
    found = re.search(rf"^{key}=(.*)$", s.conf.read_text(), re.M)
    return found.group(1) if found else None


def stored(s, predicate, timeout=30):
    """Waits for the stored output to satisfy predicate; the output as it then reads."""
    return wait_for(lambda: (lambda o: o if predicate(o) else None)(output(s)), timeout)


def camera_phase(p):
    """The phone's controls: a switch, a slider, a drop-down and a segmented choice each send the
    phone one key."""
    p.open("camera")
    p.s.shot("camera-en")
    n = p.received()
    if p.switch("Torch"):
        got = p.patch("torch", n)
        check(got == {"torch": True}, f"camera: the Torch switch sends the phone {{torch: true}} ({got})")

    n = p.received()
    if p.slider("Zoom", 0.5, start=0.0):
        got = p.patch("zoom", n)
        time.sleep(2)
        every = p.patches("zoom", n)
        ok = bool(every) and all(set(patch) == {"zoom"} and 1 <= patch["zoom"] <= 8 for patch in every)
        check(ok and got["zoom"] > 1, f"camera: the Zoom slider sends one-key zoom patches inside 1..8 ({every})")
        # Half way along a 1..8 track.
        check(bool(every) and abs(every[-1]["zoom"] - 4.5) < 0.3,
              f"camera: the zoom ends where the drag let go ({every[-1:] if every else None})")
    p.s.shot("camera-zoomed-en")

    n = p.received()
    if p.dropdown("Frame rate", "60", "camera-fps"):
        got = p.patch("fps", n)
        check(got == {"fps": 60}, f"camera: the Frame rate drop-down sends {{fps: 60}} ({got})")

    n = p.received()
    if p.dropdown("Lens", "ultraWide", "camera-lens"):
        got = p.patch("lensId", n)
        check(got == {"lensId": "back-wide"}, f"camera: the Lens drop-down sends {{lensId: back-wide}} ({got})")

    n = p.received()
    if p.choose("Orientation", "Portrait", "camera-orientation"):
        got = p.patch("landscape", n)
        check(got == {"landscape": False}, f"camera: the Orientation choice sends {{landscape: false}} ({got})")
    p.s.shot("camera-after-en")


def pictures(s):
    folder = Path(s.env["HOME"]) / "Pictures"
    return {f for f in folder.rglob("*") if f.is_file()} if folder.exists() else set()


def snapshot_size(s):
    """Presses the control bar's snapshot button; the size of the picture it saves under
    ~/Pictures, or None."""
    before = pictures(s)
    s.click(*bar_button("snapshot"))
    new = wait_for(lambda: [f for f in pictures(s) - before if f.suffix.lower() in (".png", ".jpg", ".jpeg")], 60)
    if not new:
        return None
    # Decoded once the writer is done with it.
    def decoded():
        try:
            with Image.open(new[0]) as picture:
                picture.load()
                return picture.size
        except OSError:
            return None
    return wait_for(decoded, 30)


def image_phase(p):
    s = p.s
    p.open("image")
    s.shot("image-en")
    first = snapshot_size(s)
    check(first is not None and first != (640, 360), f"image: the snapshot button saves a picture ({first})")

    # 640 x 360: a width the pipeline keeps as it is (it rounds widths down to a multiple of 4).
    if p.dropdown("Output size", "640 x 360", "image-size"):
        now = stored(s, lambda o: (o.get("width"), o.get("height")) == (640, 360))
        check(now is not None, f"image: choosing 640 x 360 stores it ({stored_output(s)[:120]})")
        # The pipeline takes the new size with its next frame; a snapshot taken before that
        # frame still has the old one.
        sizes = []
        wait_for(lambda: sizes.append(snapshot_size(s)) or sizes[-1] == (640, 360), 90)
        check(sizes and sizes[-1] == (640, 360), f"image: snapshots are then 640 x 360 ({first}, then {sizes})")
    if p.dropdown("Frame rate", "24", "image-fps"):
        check(stored(s, lambda o: o.get("fps") == 24) is not None, "image: choosing 24 frames a second stores it")
    if p.switch("Flip"):
        check(stored(s, lambda o: o.get("flip") is True) is not None, "image: the Flip switch stores flip on")
    if p.slider("Brightness", 0.85):
        now = stored(s, lambda o: o.get("adjust", {}).get("brightness", 0) > 0.3)
        check(now is not None, f"image: dragging Brightness stores a brighter picture ({stored_output(s)[:160]})")
    s.shot("image-adjusted-en")
    if p.click_label("Sepia"):
        check(stored(s, lambda o: o.get("adjust", {}).get("filter") == "sepia") is not None,
              "image: the Sepia chip stores the sepia look")
    if p.click_label("Reset"):
        now = stored(s, lambda o: o.get("adjust", {}).get("brightness", 1) == 0)
        check(now is not None, f"image: Reset sets the adjustments back to their defaults ({stored_output(s)[:160]})")
    if p.click_label("Save preset"):
        # The dialog opens in the middle of the window, titled like the row.
        dialog = s.shot("image-preset-dialog")
        check(locate(words_in(s, dialog, (400, 250, 840, 530)), "Save preset") is not None,
              "image: the preset dialog opens")
        s.tool("type", "--delay", "40", "Evening")
        s.tool("key", "Return")
        check(wait_for(lambda: "Evening" in (setting(s, "presets") or ""), 30),
              f"image: a preset named Evening is stored ({setting(s, 'presets')})")
        image, box = p.find("Evening")
        check(box is not None, "image: the Evening preset row appears")
    s.shot("image-after-en")


def segment_picture(image, box):
    return image.crop((CONTENT[0], box[3] + 4, CONTENT[1], box[3] + 40))


def effects_phase(p):
    s = p.s
    p.open("effects")
    s.shot("effects-en")
    if p.choose("Background", "Blur", "effects-blur"):
        check(stored(s, lambda o: o.get("background", {}).get("mode") == "blur") is not None,
              "effects: choosing Blur stores the blurred background")
        blur = output(s).get("background", {}).get("blur")
        # The blur slider is the row under the choice, titled like the choice's segment.
        if p.slider("Blur", 0.9):
            check(stored(s, lambda o: o.get("background", {}).get("blur") not in (None, blur)) is not None,
                  f"effects: the Blur slider stores a new strength (was {blur}, {stored_output(s)[:200]})")
        s.shot("effects-blur-en")
    if p.choose("Background", "Colour", "effects-colour"):
        check(stored(s, lambda o: o.get("background", {}).get("mode") == "color") is not None,
              "effects: choosing Colour stores a plain colour background")
        image = s.shot("effects-colour-en")
        green = swatch(image, (48, 209, 88))
        if check(green is not None, "effects: the colour swatches are drawn"):
            s.click(*green)
            check(stored(s, lambda o: "48" in json.dumps(o.get("background", {}).get("color"))
                         or "30d158" in json.dumps(o.get("background", {}).get("color")).lower()) is not None,
                  f"effects: the green swatch stores green ({output(s).get('background')})")
    if p.switch("Chroma key"):
        check(stored(s, lambda o: o.get("chroma", {}).get("enabled") is True) is not None,
              "effects: the Chroma key switch stores the key on")
    s.shot("effects-chroma-en")
    # The time-lapse factor is the recorder's, kept for this run only: the choice shows it.
    image, box = p.find("Time-lapse", room=50, name="effects-timelapse")
    if check(box is not None, "effects: the Time-lapse choice is in the panel"):
        before = segment_picture(image, box)
        if p.choose("Time-lapse", "4x", "effects-timelapse", place=(2, 6)):
            image, box = p.find("Time-lapse", room=50, name="effects-timelapse-4")
            check(box is not None and ImageChops.difference(before, segment_picture(image, box)).getbbox() is not None,
                  "effects: choosing 4x moves the Time-lapse choice's selection")
    s.shot("effects-after-en")


def swatch(image, colour):
    """The centre of the panel's patch of `colour`, if one is drawn."""
    x0, x1 = CONTENT
    points = [(x, y) for y in range(60, 760, 2) for x in range(x0, x1, 2)
              if all(abs(a - b) < 14 for a, b in zip(image.getpixel((x, y)), colour))]
    if len(points) < 20:
        return None
    return sum(x for x, _ in points) // len(points), sum(y for _, y in points) // len(points)


def audio_phase(p):
    p.open("audio")
    p.s.shot("audio-en")
    for label, key, value in (("Phone microphone muted", "micMuted", True), ("Stereo", "stereo", True)):
        n = p.received()
        if p.switch(label):
            got = p.patch(key, n)
            check(got == {key: value}, f"audio: the {label!r} switch sends {{{key}: {value}}} ({got})")
    n = p.received()
    if p.dropdown("Sample rate", "16 kHz", "audio-rate"):
        got = p.patch("sampleRate", n)
        check(got == {"sampleRate": 16000}, f"audio: the Sample rate drop-down sends {{sampleRate: 16000}} ({got})")
    p.s.shot("audio-after-en")


def general_phase(p):
    s = p.s
    p.open("general")
    s.shot("general-en")
    if p.dropdown("Preview", "Performance", "general-preview", last=False):
        check(wait_for(lambda: setting(s, "previewMode") == "performance", 30),
              f"general: choosing Performance stores the preview mode ({setting(s, 'previewMode')})")
    if p.switch("Keep running in the tray when closed"):
        check(wait_for(lambda: setting(s, "closeToTray") == "false", 30),
              f"general: the tray switch stores closeToTray off ({setting(s, 'closeToTray')})")
    s.shot("general-after-en")


def rail_tooltip(s, key, name):
    """The rail button's tooltip, read after hovering it."""
    px, py = s.place
    s.tool("mousemove", "--sync", str(px + RAIL_X), str(py + RAIL_Y[RAIL.index(key)]))
    image = s.shot(name, settle=2.0)
    s.tool("mousemove", "--sync", "5", "5")
    # Drawn above the button, centred on it (kept inside the window).
    y = RAIL_Y[RAIL.index(key)]
    return " ".join(text for text, _ in words_in(s, image, (RAIL_X - 160, y - 52, 1240, y - 18), scale=4))


def photograph_panels(p, suffix):
    for key in RAIL:
        p.open(key)
        p.s.shot(f"panel-{key}-{suffix}")
        if key in LONG_PANELS:
            p.scroll(8)
            p.s.shot(f"panel-{key}-{suffix}-lower")
            p.scroll(30)
            p.s.shot(f"panel-{key}-{suffix}-bottom")


def title(p):
    image, words = p.words("title")
    return " ".join(t for t, b in words if b[3] < 64)


def language_phase(p):
    """Turkish from the general panel at once, every panel photographed, and back to English."""
    s = p.s
    english_tip = rail_tooltip(s, "image", "tooltip-image-en")
    p.open("general")
    english_title = title(p)
    if not p.dropdown("Language", "Türkçe", "general-language"):
        return
    check(wait_for(lambda: setting(s, "language") == "tr", 30), "general: Türkçe stores language=tr")
    turkish_title = wait_for(lambda: (lambda t: t if t and plain(t) != plain(english_title) else None)(title(p)), 30)
    check(turkish_title is not None and alike(turkish_title, "Genel"),
          f"general: the panel title turns Turkish at once ({english_title!r} -> {turkish_title!r})")
    turkish_tip = rail_tooltip(s, "image", "tooltip-image-tr")
    check("Image" in english_tip and "Image" not in turkish_tip and turkish_tip != "",
          f"the rail's tooltips turn Turkish too ({english_tip!r} -> {turkish_tip!r})")
    photograph_panels(p, "tr")
    p.open("general")
    # "English" reads the same in both languages; its entry is found like any other.
    if p.dropdown("Dil", "English", "general-language-back"):
        check(wait_for(lambda: setting(s, "language") == "en", 30), "general: English stores language=en")
        back = wait_for(lambda: (lambda t: t if alike(t, "General") else None)(title(p)), 30)
        check(back is not None, f"general: the panel title reads General again ({back})")


def main():
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    s = Session(TAVIO, PHONE_PAGE, ARTIFACTS)
    try:
        s.start_x()
        s.start_tavio("panels")
        found = s.window()
        if not check(found is not None, "the window appears"):
            print(s.log())
            return
        _, s.place, _ = found
        check(wait_for(lambda: panel_open(s.shot("start", settle=0.3)), 60), "the side panel is open at start")
        conf = s.conf.read_text()
        pin = re.search(r"^pin=(\d{6})$", conf, re.M).group(1)
        port = re.search(r"listening on port (\d+)", s.log()).group(1)
        reports = Reports()
        start_phone(s, reports, port, pin, PHONE, "Panel Phone", CAPS)
        # Connected with frames flowing: the pill shows the picture's size and frame rate.
        text = wait_for(lambda: (lambda t: t if re.search(r"\d{3,4}\s*[x×]\s*\d{3,4}", t) else None)(
            pill_text(s, s.shot("connected", settle=0.3))), 150)
        if not check(text is not None, f"the phone connects and its picture arrives ({text})"):
            print(s.log()[-3000:])
            return
        p = Panels(s, reports)
        camera_phase(p)
        image_phase(p)
        effects_phase(p)
        audio_phase(p)
        general_phase(p)
        photograph_panels(p, "en")
        language_phase(p)
    finally:
        s.stop_all()


main()
# After main, so that a check that ends the run early still fails it.
finish(ARTIFACTS, "window panels")
