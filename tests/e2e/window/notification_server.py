#!/usr/bin/env python3
"""A stand-in for a desktop's notification service: owns org.freedesktop.Notifications on the
session bus and writes every Notify call to OUT as one JSON line (app name, icon, summary, body,
actions, hints). The user's click is played too: a notification with an "open-folder" action has
it invoked half a second later. notification_server.py OUT"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

OUT = sys.argv[1]
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"
XML = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{{sv}}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>"""
last_id = 0


def on_call(connection, sender, path, interface, method, params, invocation):
    global last_id
    if method == "Notify":
        app, _, icon, summary, body, actions, hints, _ = params.unpack()
        last_id += 1
        with open(OUT, "a") as out:
            out.write(json.dumps({"id": last_id, "app": app, "icon": icon, "summary": summary, "body": body,
                                  "actions": actions, "hints": hints}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (last_id,)))
        if "open-folder" in actions[::2]:
            GLib.timeout_add(500, lambda ident=last_id: connection.emit_signal(
                None, PATH, INTERFACE, "ActionInvoked", GLib.Variant("(us)", (ident, "open-folder"))) and False)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "tavio tests", "1", "1.2")))
    else:
        invocation.return_value(None)


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    connection.register_object(PATH, node.interfaces[0], on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, INTERFACE, Gio.BusNameOwnerFlags.NONE, on_bus, None, None)
GLib.MainLoop().run()
