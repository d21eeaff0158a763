#!/usr/bin/python3
"""Measures how long the host's main thread is held: calls a method that GtkApplication answers on its main thread
(org.gtk.Actions.List on com.rirozu.Control) every 10 ms, each as soon as the previous one is answered, until stdin
closes. Prints "ready" after the first answer, then at the end one JSON line: {"calls": n, "longestMs": ms}, the
longest round trip being the longest time the main thread answered nothing."""
import json
import select
import sys
import time

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def round_trip():
    started = time.monotonic()
    bus.call_sync("com.rirozu.Control", "/com/rirozu/Control", "org.gtk.Actions", "List", None,
                  GLib.VariantType("(as)"), Gio.DBusCallFlags.NO_AUTO_START, 120_000, None)
    return (time.monotonic() - started) * 1000


round_trip()
print("ready", flush=True)
calls, longest = 0, 0.0
while not (select.select([sys.stdin], [], [], 0)[0] and not sys.stdin.readline()):
    longest = max(longest, round_trip())
    calls += 1
    time.sleep(0.01)
print(json.dumps({"calls": calls, "longestMs": round(longest)}), flush=True)
