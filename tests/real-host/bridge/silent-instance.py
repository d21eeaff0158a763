#!/usr/bin/python3
# A running instance that hangs: owns the application's name on the session bus, prints "open <URIs>" for
# each org.gtk.Application.Open it takes, and never answers one. Prints "ready" once it owns the name.
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='org.gtk.Application'><method name='Open'>"
    "<arg type='as' direction='in'/><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
    "</method></interface></node>"
).interfaces[0]
# Kept, so that no call is answered or dropped.
pending = []


def on_call(connection, sender, path, interface, method, parameters, invocation):
    pending.append(invocation)
    print("open", " ".join(parameters.unpack()[0]), flush=True)


def name_taken(connection, name):
    """Never queue behind another owner: a test that cannot own the name fails at once and says why."""
    print(f"{name}: another process owns this name on the session bus (or there is no bus), so this stand-in "
          "cannot serve it; the test's bus must activate no service of its own for it", file=sys.stderr, flush=True)
    os._exit(1)


def on_bus(connection, name):
    connection.register_object("/com/rirozu/Control", INTERFACE, on_call, None, None)


Gio.bus_own_name(
    Gio.BusType.SESSION,
    "com.rirozu.Control",
    Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
    on_bus,
    lambda connection, name: print("ready", flush=True),
    name_taken,
)
GLib.MainLoop().run()
