#!/usr/bin/python3
# Prints, as JSON, the accessibility tree that the application with process id argv[1]
# shows to screen readers over AT-SPI: per object its role name, name, description, the
# number of its value interface (null without one), whether it is checked and showing,
# the names of a table's row headers (null for no table), and its depth. Only showing
# objects are walked.
import json
import sys

import pyatspi


def value_of(acc):
    try:
        return acc.queryValue().currentValue
    except NotImplementedError:
        return None


def row_headers(acc):
    # What a reader says as it moves to each row of a table: its row header's name.
    try:
        table = acc.queryTable()
    except NotImplementedError:
        return None
    names = []
    for row in range(min(table.nRows, 100)):
        header = table.getRowHeader(row)
        names.append(header.name if header is not None else None)
    return names


def walk(acc, depth, out):
    if acc is None or depth > 60:
        return
    states = acc.getState()
    if not states.contains(pyatspi.STATE_SHOWING) and depth > 1:
        return
    out.append({
        "depth": depth,
        "role": acc.getRoleName(),
        "name": acc.name or "",
        "description": acc.description or "",
        "value": value_of(acc),
        "checked": states.contains(pyatspi.STATE_CHECKED),
        "focused": states.contains(pyatspi.STATE_FOCUSED),
        "row_headers": row_headers(acc),
    })
    for i in range(acc.childCount):
        walk(acc.getChildAtIndex(i), depth + 1, out)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            out = []
            walk(app, 0, out)
            json.dump(out, sys.stdout, ensure_ascii=False)
            return 0
    sys.stderr.write("no application with process id %d on the accessibility bus\n" % pid)
    return 1


if __name__ == "__main__":
    sys.exit(main())
