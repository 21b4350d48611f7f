#!/usr/bin/python3
# Prints, as JSON lines, the showing elements of the application with a process id: role name,
# name, description, whether enabled and focused, and the screen rectangle. Usage: atspi_find.py <pid>
import json
import sys

import pyatspi


def walk(node, out, depth):
    if depth > 60:
        return
    try:
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
        try:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            rect = [box.x, box.y, box.width, box.height]
        except Exception:
            rect = [0, 0, 0, 0]
        if showing and node.name:
            out.append({
                "role": node.getRoleName(),
                "name": node.name,
                "description": node.description or "",
                "enabled": states.contains(pyatspi.STATE_ENABLED),
                "focused": states.contains(pyatspi.STATE_FOCUSED),
                "rect": rect,
            })
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                walk(child, out, depth + 1)
    except Exception:
        pass


def main():
    wanted = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != wanted:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        for entry in out:
            print(json.dumps(entry, ensure_ascii=False))
        return 0
    print("no application with process id %d" % wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
