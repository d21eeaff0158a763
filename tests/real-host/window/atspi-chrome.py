#!/usr/bin/python3
"""The window's own widgets (everything outside the page's document) of the application with process id PID,
as AT-SPI exposes them.

Usage: atspi-chrome.py PID             prints [{"role", "name", "text", "states", "extents"}] as JSON, or null
                                        while the application is not on the accessibility bus yet
       atspi-chrome.py PID press NAME  does the first action of the showing widget named NAME; prints true or false
"""
import json
import sys

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def chrome(accessible, found, depth=0):
    if accessible.getRoleName() == "document web" or depth > 40:
        return
    try:
        text_interface = accessible.queryText()
        text = text_interface.getText(0, text_interface.characterCount)
    except NotImplementedError:
        text = ""
    try:
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        extents = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        extents = None
    found.append(
        {
            "node": accessible,
            "role": accessible.getRoleName(),
            "name": accessible.name or "",
            "text": text,
            "states": sorted(s.value_nick for s in accessible.getState().getStates()),
            "extents": extents,
        }
    )
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            chrome(child, found, depth + 1)


def main():
    app = application(int(sys.argv[1]))
    if app is None:
        print("null")
        return
    found = []
    chrome(app, found)
    if len(sys.argv) > 3 and sys.argv[2] == "press":
        for entry in found:
            if entry["name"] == sys.argv[3] and "showing" in entry["states"]:
                try:
                    entry["node"].queryAction().doAction(0)
                    print("true")
                    return
                except NotImplementedError:
                    continue
        print("false")
        return
    print(json.dumps([{k: v for k, v in entry.items() if k != "node"} for entry in found]))


main()
