#!/usr/bin/python3
# Prints, as one JSON line, the showing element of the application with a process id that has a
# name and a text interface: its text, caret offset and screen rectangle.
# Usage: atspi_text.py <pid> <name>
import json
import sys

import pyatspi


def has_text(node):
    try:
        node.queryText()
        return True
    except Exception:
        return False


def find(node, name, depth):
    if depth > 60 or node is None:
        return None
    try:
        if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING) and has_text(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), name, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def main():
    wanted, name = int(sys.argv[1]), sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != wanted:
                continue
        except Exception:
            continue
        node = find(app, name, 0)
        if node is None:
            print("no showing element named %s" % name)
            return 1
        out = {"role": node.getRoleName()}
        try:
            text = node.queryText()
            out["text"] = text.getText(0, text.characterCount)
            out["caret"] = text.caretOffset
        except Exception:
            pass
        try:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            out["rect"] = [box.x, box.y, box.width, box.height]
        except Exception:
            out["rect"] = [0, 0, 0, 0]
        print(json.dumps(out, ensure_ascii=False))
        sys.stdout.flush()
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
