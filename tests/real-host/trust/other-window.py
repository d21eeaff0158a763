#!/usr/bin/python3
"""Another application's window, for tests of focus and of drops: a GTK 3 window titled TITLE whose
whole area is a drag source offering the URIs given (as text/uri-list), as a file manager or a
browser offers files and links.

Usage: other-window.py TITLE [URI...]
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

title, uris = sys.argv[1], sys.argv[2:]
window = Gtk.Window(title=title)
window.set_default_size(320, 240)
area = Gtk.EventBox()
area.add(Gtk.Label(label=title))
window.add(area)
if uris:
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
    area.drag_source_add_uri_targets()
    area.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
