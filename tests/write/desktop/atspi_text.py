#!/usr/bin/python3
# Prints, as one JSON line, the showing element of the application with a process id that has a
# name and a text interface: its text, caret offset and screen rectangle.
# Usage: atspi_text.py <pid> <name> [--role ROLE] [--at OFFSET]
#   --role: any showing element of that role (no text interface needed); the name "*" takes any.
#   --at: also the screen rectangle of the character at OFFSET, as "char".
import argparse
import json
import sys

import pyatspi


def has_text(node):
    try:
        node.queryText()
        return True
    except Exception:
        return False


def matches(node, name, role):
    if not node.getState().contains(pyatspi.STATE_SHOWING):
        return False
    if role is None:
        return node.name == name and has_text(node)
    return node.getRoleName() == role and (name == "*" or node.name == name)


def find(node, name, depth, role=None):
    if depth > 60 or node is None:
        return None
    try:
        if matches(node, name, role):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), name, depth + 1, role)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("name")
    parser.add_argument("--role")
    parser.add_argument("--at", type=int)
    args = parser.parse_args()
    wanted, name = args.pid, args.name
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != wanted:
                continue
        except Exception:
            continue
        node = find(app, name, 0, args.role)
        if node is None:
            print("no showing element named %s" % name)
            return 1
        out = {"role": node.getRoleName(), "name": node.name}
        try:
            text = node.queryText()
            out["text"] = text.getText(0, text.characterCount)
            out["caret"] = text.caretOffset
            if args.at is not None:
                out["char"] = list(text.getCharacterExtents(args.at, pyatspi.DESKTOP_COORDS))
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
