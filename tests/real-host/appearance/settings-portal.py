#!/usr/bin/python3
"""A stand-in desktop portal on the session bus with only its Settings interface, as Debian 12's portal
(1.16) has it: Read wraps the value in a second variant, there is no ReadOne.

Answers the appearance's color-scheme (0 no preference, 1 dark, 2 light) and GNOME's high-contrast.
Reads commands from stdin, one a line, and announces each change with SettingChanged:
  scheme 0|1|2      contrast 0|1
  flood N           N color-scheme changes back to back, alternating dark and light (ending on light when N is
                    even), then high contrast on: the one state that no earlier moment of the flood had
  foreign scheme 0|1|2 DESTINATION
                    the same signal from another connection, which owns no portal name: once to everyone and once
                    to DESTINATION alone (a unique name); the portal's own setting stays
Prints "ready" once it owns its name, and "changed" after each command."""
import os
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
XML = f"""<node><interface name="{INTERFACE}">
  <method name="Read"><arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
    <arg type="v" name="value" direction="out"/></method>
  <method name="ReadAll"><arg type="as" name="namespaces" direction="in"/>
    <arg type="a{{sa{{sv}}}}" name="value" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s" name="namespace"/><arg type="s" name="key"/><arg type="v" name="value"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""

settings = {
    ("org.freedesktop.appearance", "color-scheme"): GLib.Variant("u", int(sys.argv[1]) if len(sys.argv) > 1 else 0),
    ("org.gnome.desktop.a11y.interface", "high-contrast"): GLib.Variant("b", False),
}
connection = None


def on_call(conn, sender, path, interface, method, params, invocation):
    if method == "Read":
        key = tuple(params.unpack())
        if key not in settings:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
            return
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", settings[key]),)))
    elif method == "ReadAll":
        wanted = params.unpack()[0]
        result = {}
        for (namespace, key), value in settings.items():
            if not wanted or namespace in wanted:
                result.setdefault(namespace, {})[key] = value
        invocation.return_value(GLib.Variant("(a{sa{sv}})", (result,)))


def on_property(conn, sender, path, interface, name):
    return GLib.Variant("u", 1)


KEYS = {"scheme": ("org.freedesktop.appearance", "color-scheme"),
        "contrast": ("org.gnome.desktop.a11y.interface", "high-contrast")}


def variant(what, value):
    return GLib.Variant("u", int(value)) if what == "scheme" else GLib.Variant("b", value == "1")


def announce(sender, key, value, destination=None):
    sender.emit_signal(destination, PATH, INTERFACE, "SettingChanged", GLib.Variant("(ssv)", (*key, value)))


def on_command(channel, condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if words[0] == "flood":
        key = KEYS["scheme"]
        for n in range(int(words[1])):
            settings[key] = variant("scheme", "1" if n % 2 == 0 else "2")
            announce(connection, key, settings[key])
        settings[KEYS["contrast"]] = variant("contrast", "1")
        announce(connection, KEYS["contrast"], settings[KEYS["contrast"]])
    elif words[0] == "foreign":
        _, what, value, destination = words
        other = Gio.DBusConnection.new_for_address_sync(
            Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        announce(other, KEYS[what], variant(what, value))
        announce(other, KEYS[what], variant(what, value), destination)
        other.flush_sync(None)
        other.close_sync(None)
    else:
        what, value = words
        settings[KEYS[what]] = variant(what, value)
        announce(connection, KEYS[what], settings[KEYS[what]])
    connection.flush_sync(None)
    print("changed", flush=True)
    return True


def on_bus(conn, name):
    global connection
    connection = conn
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object(PATH, info, on_call, on_property, None)


def on_name(conn, name):
    print("ready", flush=True)


def name_taken(connection, name):
    """Never queue behind another owner: a test that cannot own the name fails at once and says why."""
    print(f"{name}: another process owns this name on the session bus (or there is no bus), so this stand-in "
          "cannot serve it; the test's bus must activate no service of its own for it", file=sys.stderr, flush=True)
    os._exit(1)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus, on_name, name_taken)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, lambda ch, cond: on_command(sys.stdin, cond))
loop.run()
