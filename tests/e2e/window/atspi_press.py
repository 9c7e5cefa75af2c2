#!/usr/bin/env python3
"""Presses a button of a running application through its accessibility tree (AT-SPI), as a screen
reader's user would: for a window that no pointer or keyboard can reach, such as one on a
compositor without a seat. Prints the button's name and leaves with status 0 when it was pressed.

atspi_press.py APPLICATION BUTTON"""
import sys
import time

import pyatspi

APPLICATION, BUTTON = sys.argv[1], sys.argv[2]


def find_button():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APPLICATION:
            return pyatspi.findDescendant(
                app, lambda node: node is not None and node.getRoleName() == "push button" and node.name == BUTTON)
    return None


deadline = time.monotonic() + 30
button = find_button()
while button is None and time.monotonic() < deadline:
    time.sleep(0.5)
    button = find_button()
if button is None:
    sys.exit(f"no button {BUTTON!r} in {APPLICATION!r}")
action = button.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
if "Press" not in names or not action.doAction(names.index("Press")):
    sys.exit(f"{BUTTON!r} cannot be pressed (actions {names})")
print(button.name)
