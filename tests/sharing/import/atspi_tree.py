#!/usr/bin/python3
# Prints, as one JSON array, the showing elements of the application with a process id: role,
# name, text (when it has a text interface) and screen rectangle, in tree order.
# Usage: atspi_tree.py <pid>
import json
import sys

import pyatspi


def visit(node, depth, out):
    if depth > 80 or node is None or len(out) > 5000:
        return
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING) and depth > 1:
            return
        entry = {"role": node.getRoleName(), "name": node.name or ""}
        try:
            text = node.queryText()
            entry["text"] = text.getText(0, text.characterCount)
        except Exception:
            pass
        try:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            entry["rect"] = [box.x, box.y, box.width, box.height]
        except Exception:
            entry["rect"] = [0, 0, 0, 0]
        out.append(entry)
        for i in range(node.childCount):
            visit(node.getChildAtIndex(i), depth + 1, out)
    except Exception:
        return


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
        visit(app, 0, out)
        print(json.dumps(out, ensure_ascii=False))
        sys.stdout.flush()
        return 0
    print("[]")
    return 1


if __name__ == "__main__":
    sys.exit(main())
