#!/usr/bin/env python3
"""Fails when a text key the interface uses has no English text, or a translation lacks a key.

The keys in use are read from the code: the string-table lookups of C++ (`t("key")`,
`t(QStringLiteral("key"))` and the like), the notices it posts (`post({QStringLiteral("key")`) and
QML's `strings.texts.key` / `strings.t("key")`. The English texts are the messages lupdate found
in the code (ENGLISH_TS); each translation must translate every one of them and every key in use,
with no translation left unfinished or empty.

check_translations.py STAMP ENGLISH_TS TRANSLATION_TS... -- SOURCE_DIR..."""
import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

WRAPPED = r'(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)\(\s*'
USES = {
    # A whole argument only: a literal that is part of a longer expression is no key.
    ".cpp": [re.compile(r'\bt\(\s*(?:' + WRAPPED + r'"([A-Za-z_]\w*)"\s*\)|"([A-Za-z_]\w*)")\s*[,)]'),
             re.compile(r'\bpost\(\{\s*' + WRAPPED + r'"([A-Za-z_]\w*)"')],
    ".qml": [re.compile(r'\bstrings\.texts\.([A-Za-z_]\w*)'), re.compile(r'\bstrings\.t\(\s*"([A-Za-z_]\w*)"')],
}
USES[".h"] = USES[".cpp"]


def keys_in_use(roots):
    """key -> the first file:line using it."""
    used = {}
    for root in roots:
        for path in sorted(Path(root).rglob("*")):
            patterns = USES.get(path.suffix)
            if not patterns or "tests" in path.relative_to(root).parts:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                for pattern in patterns:
                    for match in pattern.finditer(line):
                        used.setdefault(next(group for group in match.groups() if group), f"{path}:{number}")
    return used


def messages(ts):
    """id -> (source text, translation text or None when unfinished or empty)."""
    found = {}
    for message in ElementTree.parse(ts).getroot().iter("message"):
        translation = message.find("translation")
        done = translation is not None and translation.get("type") is None and (translation.text or "")
        found[message.get("id")] = (message.findtext("source") or "", translation.text if done else None)
    return found


def main(argv):
    split = argv.index("--")
    stamp, english_ts, translations, roots = argv[1], argv[2], argv[3:split], argv[split + 1:]
    english = {key for key, (source, _) in messages(english_ts).items() if source}
    used = keys_in_use(roots)
    problems = [f"{where}: key \"{key}\" has no English text" for key, where in sorted(used.items())
                if key not in english]
    for ts in translations:
        translated = {key for key, (_, text) in messages(ts).items() if text}
        for key in sorted(english | set(used)):
            if key not in translated:
                problems.append(f"{ts}: key \"{key}\" is not translated")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        print("Texts: add an English text in lumacast_ui/src/tavio_strings.cpp, run "
              "`cmake --build build --target update_translations` and translate the new keys.", file=sys.stderr)
        return 1
    Path(stamp).write_text(f"{len(used)} keys in use, {len(english)} English texts\n")
    return 0


sys.exit(main(sys.argv))
