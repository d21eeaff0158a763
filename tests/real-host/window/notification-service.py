#!/usr/bin/python3
"""A stand-in desktop notification service: owns org.freedesktop.Notifications on the session bus and prints
one JSON line per call it receives ({"method", "args"}). On SIGUSR1 it reports a click on the latest
notification (the "default" action), as a notification daemon does when the user clicks it.

Usage: notification-service.py [--markup] [--gtk] [--log FILE]      (prints "ready" once it owns the name)
  --markup: advertises "body-markup", as servers that read the body as markup do
  --gtk: owns GNOME's org.gtk.Notifications instead and reports AddNotification and RemoveNotification
  --log FILE: appends the JSON lines to FILE, for a stand-in that the bus starts on demand
"""
import json
import os
import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""
GTK_INTERFACE = """
<node>
  <interface name="org.gtk.Notifications">
    <method name="AddNotification">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
    <method name="RemoveNotification"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""
GTK = "--gtk" in sys.argv[1:]
LOG = sys.argv[sys.argv.index("--log") + 1] if "--log" in sys.argv[1:] else None
PATH = "/org/freedesktop/Notifications"
state = {"next": 0, "latest": 0, "connection": None}
CAPABILITIES = ["body", "actions"] + (["body-markup"] if "--markup" in sys.argv[1:] else [])


def report(method, args):
    line = json.dumps({"method": method, "args": args})
    if LOG:
        with open(LOG, "a", encoding="utf8") as log:
            log.write(line + "\n")
    else:
        print(line, flush=True)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    args = parameters.unpack()
    if method == "GetCapabilities":
        report("GetCapabilities", {})
        invocation.return_value(GLib.Variant("(as)", (CAPABILITIES,)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "test", "1", "1.2")))
    elif method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = args
        state["next"] += 1
        number = replaces or state["next"]
        state["latest"] = number
        report("Notify", {"app": app, "replaces": replaces, "summary": summary, "body": body, "actions": actions,
                          "hints": {k: str(v) for k, v in hints.items()}, "id": number})
        invocation.return_value(GLib.Variant("(u)", (number,)))
    elif method == "CloseNotification":
        report("CloseNotification", {"id": args[0]})
        invocation.return_value(None)
    elif method == "AddNotification":
        app, number, notification = args
        report("AddNotification", {"app": app, "id": number, "summary": notification.get("title", ""),
                                   "body": notification.get("body", "")})
        invocation.return_value(None)
    elif method == "RemoveNotification":
        report("RemoveNotification", {"id": args[1]})
        invocation.return_value(None)


def click():
    connection = state["connection"]
    if connection and state["latest"]:
        connection.emit_signal(None, PATH, "org.freedesktop.Notifications", "ActionInvoked",
                               GLib.Variant("(us)", (state["latest"], "default")))
    return GLib.SOURCE_REMOVE


def on_bus(connection, name):
    state["connection"] = connection
    if GTK:
        info = Gio.DBusNodeInfo.new_for_xml(GTK_INTERFACE).interfaces[0]
        connection.register_object("/org/gtk/Notifications", info, on_call, None, None)
    else:
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        connection.register_object(PATH, info, on_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


def on_lost(connection, name):
    """Never queue behind another owner: a test that cannot own the name fails at once and says why."""
    print(f"{name}: another process owns this name on the session bus (or there is no bus), so this stand-in "
          "cannot serve it; the test's bus must activate no service of its own for it", file=sys.stderr, flush=True)
    os._exit(1)


Gio.bus_own_name(Gio.BusType.SESSION, "org.gtk.Notifications" if GTK else "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus, on_name, on_lost)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, lambda: click() or True)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
loop.run()
