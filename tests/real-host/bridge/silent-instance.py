#!/usr/bin/python3
# A running instance that hangs: owns the application's name on the session bus, prints "open <URIs>" for
# each org.gtk.Application.Open it takes, and never answers one. Prints "ready" once it owns the name.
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


def on_bus(connection, name):
    connection.register_object("/com/rirozu/Control", INTERFACE, on_call, None, None)


Gio.bus_own_name(
    Gio.BusType.SESSION,
    "com.rirozu.Control",
    Gio.BusNameOwnerFlags.NONE,
    on_bus,
    lambda connection, name: print("ready", flush=True),
    lambda connection, name: sys.exit(1),
)
GLib.MainLoop().run()
