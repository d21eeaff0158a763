#!/usr/bin/python3
"""Watches one pixel of an X window and prints its colour (#rrggbb) each time it changes, at once.
Usage: watch-pixel.py <window id> <x> <y>. Far quicker than capturing the whole window each time."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib  # noqa: E402

window_id, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
display = GdkX11.X11Display.get_default()
window = GdkX11.X11Window.foreign_new_for_display(display, window_id)
last = None


def poll():
    global last
    pixbuf = Gdk.pixbuf_get_from_window(window, x, y, 1, 1)
    if pixbuf is not None:
        colour = "#" + pixbuf.get_pixels()[:3].hex()
        if colour != last:
            last = colour
            print(colour, flush=True)
    return True


GLib.timeout_add(5, poll)
GLib.MainLoop().run()
