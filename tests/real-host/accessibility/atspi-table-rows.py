#!/usr/bin/python3
"""Counts the rows and cells of the table named NAME in the application with process id PID, as
AT-SPI exposes them, and prints {"rows", "cells", "lastCells"} as JSON (null: no such table yet).

Usage: atspi-table-rows.py PID NAME
Reads only roles, names and texts, so a table of thousands of cells is walked in seconds.
"""
import json
import sys

import pyatspi


def text_of(accessible):
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def find_table(accessible, name):
    if accessible.getRole() == pyatspi.ROLE_TABLE and accessible.name == name:
        return accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        found = child is not None and find_table(child, name)
        if found:
            return found
    return None


def count(table):
    rows, cells, last = 0, 0, []

    def visit(accessible):
        nonlocal rows, cells, last
        role = accessible.getRole()
        if role == pyatspi.ROLE_TABLE_ROW:
            rows += 1
            last = []
        elif role == pyatspi.ROLE_TABLE_CELL:
            cells += 1
            last.append(accessible.name or text_of(accessible))
            return
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                visit(child)

    visit(table)
    return {"rows": rows, "cells": cells, "lastCells": last}


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.get_process_id() == pid:
            table = find_table(app, name)
            print(json.dumps(count(table) if table else None))
            return
    print("null")


main()
