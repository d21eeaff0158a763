#!/usr/bin/python3
"""Prints the accessible tree of the application with process id PID, as AT-SPI exposes it, as JSON.

Usage: atspi-tree.py PID
Each node: {"role", "name", "states", "attributes", "text", "children"}; "text" is the node's own
text where it offers the text interface. Prints null while the application
is not on the accessibility bus yet.
"""
import json
import sys

import pyatspi

MAX_DEPTH = 60


def node(accessible, depth):
    states = accessible.getState().getStates()
    try:
        attributes = dict(a.split(":", 1) for a in accessible.getAttributes() if ":" in a)
    except Exception:
        attributes = {}
    try:
        text_interface = accessible.queryText()
        text = text_interface.getText(0, text_interface.characterCount)
    except NotImplementedError:
        text = ""
    children = []
    if depth < MAX_DEPTH:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                children.append(node(child, depth + 1))
    return {
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "states": sorted(s.value_nick for s in states),
        "attributes": attributes,
        "text": text,
        "children": children,
    }


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.get_process_id() == pid:
            print(json.dumps(node(app, 0)))
            return
    print("null")


main()
