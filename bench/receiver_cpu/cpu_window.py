"""Measures CPU time (user + system, all threads) of processes over a wall-clock window and prints
it as JSON, in ms of CPU per second of wall time.

  cpu_window.py SECONDS NAME=PID ...    one process
  cpu_window.py SECONDS NAME=PID+ ...   the process and all its descendants

Trees are rescanned every second: a process born during the window counts from zero, one that ends
counts up to its last reading (at most a second of it is lost). Each figure is broken down: a single
process by thread name, a tree by Chromium process type."""
import json
import os
import re
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def stat(path):
    """(parent, cpu ticks, start time, command name) of a process or thread, or None once it is gone."""
    try:
        with open(f"{path}/stat") as f:
            text = f.read()
    except OSError:
        return None
    # The command name may hold spaces and parentheses: fields are counted after its last ')'.
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[1]), int(fields[11]) + int(fields[12]), int(fields[19]), text[text.index("(") + 1:text.rindex(")")]


def kind(pid):
    """A Chromium process's --type, "browser" for the one without, else the command name."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            command = f.read()
    except OSError:
        return "?"
    # Chromium's zygote children rewrite their command line into one space-separated string.
    found = re.search(rb"--type=([^\0 ]+)", command)
    if found:
        return found.group(1).decode()
    program = command.split(b"\0")[0].split(b" ")[0]
    return "browser" if program.endswith(b"chromium") else program.decode(errors="replace").rsplit("/", 1)[-1]


kinds = {}


def tree(root):
    """{(pid, start time, process type): cpu ticks} for root and every descendant."""
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            found = stat(f"/proc/{entry}")
            if found:
                table[int(entry)] = found
    if root not in table:
        return {}
    children = {}
    for pid, (parent, _, _, _) in table.items():
        children.setdefault(parent, []).append(pid)
    result, todo = {}, [root]
    while todo:
        pid = todo.pop()
        _, ticks, start, _ = table[pid]
        if (pid, start) not in kinds:
            kinds[(pid, start)] = kind(pid)
        result[(pid, start, kinds[(pid, start)])] = ticks
        todo.extend(children.get(pid, []))
    return result


def single(pid):
    """{(thread id, start time, thread name): cpu ticks} for every thread of the process, and the
    process's own total under the name None: it keeps the time of threads that have ended."""
    result = {}
    found = stat(f"/proc/{pid}")
    if found:
        result[(pid, found[2], None)] = found[1]
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return result
    for thread in threads:
        found = stat(f"/proc/{pid}/task/{thread}")
        if found:
            result[(int(thread), found[2], found[3])] = found[1]
    return result


def snapshot(targets):
    return {name: (tree(pid) if whole else single(pid)) for name, (pid, whole) in targets.items()}


def main():
    seconds = float(sys.argv[1])
    targets = {}
    for target in sys.argv[2:]:
        name, pid = target.split("=")
        targets[name] = (int(pid.rstrip("+")), pid.endswith("+"))

    began = time.monotonic()
    first = snapshot(targets)
    last = {name: dict(seen) for name, seen in first.items()}
    while time.monotonic() - began < seconds:
        time.sleep(min(1.0, max(0.0, seconds - (time.monotonic() - began))))
        for name, seen in snapshot(targets).items():
            last[name].update(seen)
    wall = time.monotonic() - began

    def rate(ticks):
        return round(ticks * 1000 / TICK / wall, 1)

    result = {"wall": round(wall, 3)}
    for name, (_, whole) in targets.items():
        start = first[name]
        parts = {}
        for key, value in last[name].items():
            parts[key[2]] = parts.get(key[2], 0) + value - start.get(key, 0)
        total = sum(parts.values()) if whole else parts.pop(None, 0)
        members = [key for key in last[name] if key[2] is not None]
        result[name] = {
            "ms_per_s": rate(total),
            "processes" if whole else "threads": len(members),
            "born": len([key for key in members if key not in start]),
            "parts": {part: rate(ticks) for part, ticks in sorted(parts.items(), key=lambda p: -p[1]) if ticks},
        }
    print(json.dumps(result))


if __name__ == "__main__":
    main()
