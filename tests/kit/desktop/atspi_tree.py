#!/usr/bin/python3
# Prints the accessible tree of one application as JSON lines: depth, role name, name,
# description and states, read over AT-SPI. Usage: atspi_tree.py <application name>
import json
import sys

import pyatspi


def walk(node, depth, out):
    try:
        states = node.getState().getStates()
        entry = {
            "depth": depth,
            "role": node.getRoleName(),
            "name": node.name or "",
            "description": node.description or "",
            "checked": pyatspi.STATE_CHECKED in states,
            "selected": pyatspi.STATE_SELECTED in states,
        }
        out.append(entry)
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                walk(child, depth + 1, out)
    except Exception:
        pass


def main():
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == wanted:
            out = []
            walk(app, 0, out)
            for entry in out:
                print(json.dumps(entry, ensure_ascii=False))
            return 0
    print("no application named " + wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
