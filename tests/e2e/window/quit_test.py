#!/usr/bin/env python3
"""Quitting while recording: the built tavio on a private X server with the desktop's tray
stand-in and "close to tray" off, a Chromium phone streaming and a recording running; the window's
close button is pressed twice in a row and once more 100 ms later (an impatient user). The receiver must shut down once
and in order: exit status 0, the phone told "bye", and the movie finished (ffprobe reads a length,
ffprobe decodes every frame without an error, and no fragments of the interim movie are left).

quit_test.py TAVIO PHONE_PAGE ARTIFACT_DIR"""
import re
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

from window_session import Reports, Session, bar_button, check, finish, mean, start_phone, wait_for

TAVIO, PHONE_PAGE, ARTIFACTS = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
PHONE = "quit-test"


def boxes(data, start=0, end=None):
    """The MPEG-4 boxes between start and end: (type, offset of the content, end)."""
    end = len(data) if end is None else end
    found = []
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        header = 8
        if size == 1:
            size, header = struct.unpack(">Q", data[start + 8:start + 16])[0], 16
        elif size == 0:
            size = end - start
        if size < header:
            break
        found.append((kind.decode("latin-1"), start + header, start + size))
        start += size
    return found


def main():
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    s = Session(TAVIO, PHONE_PAGE, ARTIFACTS)
    try:
        s.start_x()
        s.start_tray_host()
        movies = s.work / "movies"
        config = s.work / "config"
        (config / "Tavio").mkdir(parents=True)
        (config / "user-dirs.dirs").write_text(f'XDG_VIDEOS_DIR="{movies}"\n')
        s.conf.write_text("[General]\ncloseToTray=false\n")
        proc = s.start_tavio("quit")
        found = s.window()
        if not check(found is not None, "the window appears"):
            print(s.log())
            return
        wid, s.place, _ = found
        check("tray unavailable" not in s.log(), "the receiver puts up its tray icon")

        conf = s.conf.read_text()
        pin = re.search(r"^pin=(\d{6})$", conf, re.M).group(1)
        port = re.search(r"listening on port (\d+)", s.log()).group(1)
        reports = Reports()
        start_phone(s, reports, port, pin, PHONE, "Quit Phone", {})

        # The stage shows the phone's picture: Chromium's fake camera is green.
        def picture_green():
            r, g, b = mean(s.shot("picture", settle=0.3), (350, 320, 450, 420))
            return g > r + 15 and g > b + 15
        if not check(wait_for(picture_green, 120), "the stage shows the phone's picture"):
            print(s.log()[-3000:])
            return

        s.click(*bar_button("record"))
        folder = movies / "Tavio"

        # The movie grows under a temporary name beside the one it is reserved under.
        def growing_movie():
            parts = list(folder.glob("*.mp4.*.part")) if folder.exists() else []
            return parts[0] if len(parts) == 1 and parts[0].stat().st_size > 50_000 else None
        part = wait_for(growing_movie, 60)
        movie = part.parent / (part.name.split(".mp4.")[0] + ".mp4") if part else None
        if not check(part is not None, "the record button starts a recording that grows"):
            print(s.log()[-3000:])
            return
        # A few seconds of movie.
        time.sleep(3)
        s.shot("recording")

        # The second press right behind the first, so that it surely finds the shutdown under way
        # (it may be over within 100 ms here), and a third 100 ms later.
        s.close_window(wid)
        s.close_window(wid)
        time.sleep(0.1)
        s.close_window(wid)
        try:
            status = proc.wait(120)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, f"three presses of the close button end the receiver in order (status {status})")
        log = s.log()
        if not check(log.count("tavio.host: shutting down") == 1 and "already shutting down" in log,
                     "the later presses found the shutdown under way and left it to run"):
            print(log[-3000:])
        check(reports.wait(PHONE, lambda what, data: what == "bye", timeout=10) is not None,
              "the phone was told bye")

        left = sorted(p.name for p in folder.iterdir())
        shutil.copy(movie, ARTIFACTS / "movie.mp4")
        check(left == [movie.name], f"only the finished movie is left in the folder ({left})")
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                str(movie)], capture_output=True, text=True)
        try:
            duration = float(probe.stdout.strip())
        except ValueError:
            duration = 0.0
        check(duration > 1.0, f"ffprobe reads the movie's length ({probe.stdout.strip()} {probe.stderr.strip()[-300:]})")
        # Every frame the movie lists decodes (the picture's timing follows the phone's frames, so
        # only decoding is asked of ffprobe, no re-timing).
        decode = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
                                 "-show_entries", "stream=nb_frames,nb_read_frames", "-of", "csv=p=0", str(movie)],
                                capture_output=True, text=True)
        frames = decode.stdout.strip().split(",")
        check(decode.returncode == 0 and decode.stderr.strip() == "" and len(frames) == 2 and frames[0] == frames[1]
              and int(frames[0]) > 0,
              f"the movie decodes to its last frame without an error (listed, decoded: {frames}; "
              f"{decode.stderr.strip()[-300:]})")
        data = movie.read_bytes()
        top = boxes(data)
        kinds = [kind for kind, _, _ in top]
        moov = next(((begin, end) for kind, begin, end in top if kind == "moov"), None)
        inside = [kind for kind, _, _ in boxes(data, *moov)] if moov else []
        check(moov is not None and "moof" not in kinds and "mvex" not in inside,
              f"the movie is an ordinary one, not the interim fragments (boxes {kinds[:8]}, moov {inside})")
    finally:
        s.stop_all()


main()
# After main, so that a check that ends the run early still fails it.
finish(ARTIFACTS, "window quit")
