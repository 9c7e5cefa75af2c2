#!/usr/bin/env python3
"""The translation check on small made-up trees: which uses of a key it finds in C++ and QML, and
that it fails for a key with no English text and for a translation that lacks or leaves one
unfinished. check_translations_test.py CHECKER"""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECKER = sys.argv[1]


def ts(messages, language):
    """A .ts file: (id, source, translation or None for unfinished)."""
    body = "".join(
        f'<message id="{key}"><source>{source}</source>'
        + (f"<translation>{text}</translation>" if text is not None else '<translation type="unfinished"/>')
        + "</message>" for key, source, text in messages)
    return f'<?xml version="1.0" encoding="utf-8"?><!DOCTYPE TS><TS version="2.1" language="{language}">' \
           f"<context><name></name>{body}</context></TS>"


ENGLISH = [("camera", "Camera", None), ("pin", "PIN", None)]
TURKISH = [("camera", "Camera", "Kamera"), ("pin", "PIN", "PIN kodu")]
CASES = [
    # (what, files {path: text}, Turkish messages, expected status, expected words in the output)
    ("keys in use all have texts",
     {"src/a.cpp": 'x = strings.t(QStringLiteral("camera"));\nconst auto t = f;\nt("pin");\n',
      "ui/A.qml": "Text { text: root.strings.texts.camera }\n"}, TURKISH, 0, []),
    ("a literal that is only part of the key is no key",
     {"src/a.cpp": 's.t(QStringLiteral("filter_") + name);\n'}, TURKISH, 0, []),
    ("tests are not the interface", {"tests/a_test.cpp": 's.t(QStringLiteral("noSuchKey"));\n'}, TURKISH, 0, []),
    ("C++ lookup of a key with no English text",
     {"src/a.cpp": 's.t(QLatin1String("noSuchKey"), args);\n'}, TURKISH, 1, ['"noSuchKey" has no English text']),
    ("a notice with no English text",
     {"src/a.cpp": 'post({QStringLiteral("lostNotice"), {}, true, std::nullopt});\n'}, TURKISH, 1,
     ['"lostNotice" has no English text']),
    ("QML binding to a key with no English text",
     {"ui/A.qml": "Text { text: card.strings.texts.missingTitle }\n"}, TURKISH, 1,
     ['"missingTitle" has no English text']),
    ("QML call with a key with no English text",
     {"ui/A.qml": 'Text { text: strings.t("missingLine") }\n'}, TURKISH, 1, ['"missingLine" has no English text']),
    ("the Turkish file lacks a key", {}, TURKISH[:1], 1, ['"pin" is not translated']),
    ("the Turkish file leaves a key unfinished", {}, [TURKISH[0], ("pin", "PIN", None)], 1,
     ['"pin" is not translated']),
]

failures = 0
for what, files, turkish, status, words in CASES:
    with tempfile.TemporaryDirectory() as work:
        root = Path(work) / "code"
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        root.mkdir(exist_ok=True)
        (Path(work) / "en.ts").write_text(ts(ENGLISH, "en"))
        (Path(work) / "tr.ts").write_text(ts(turkish, "tr"))
        stamp = Path(work) / "stamp"
        run = subprocess.run(["/usr/bin/python3", CHECKER, str(stamp), str(Path(work) / "en.ts"),
                              str(Path(work) / "tr.ts"), "--", str(root)], capture_output=True, text=True)
        ok = run.returncode == status and all(word in run.stderr for word in words) and stamp.exists() == (status == 0)
        print(("ok   " if ok else "FAIL ") + what + ("" if ok else f" (status {run.returncode}: {run.stderr})"))
        failures += not ok
sys.exit(1 if failures else 0)
