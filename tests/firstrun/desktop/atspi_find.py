#!/usr/bin/python3
# Prints, as JSON lines, the showing, named elements of the application with a process id: role
# name, name, description, whether enabled, focused and selected, and the screen rectangle; with
# --text also the text of text elements and, for buttons, the roles and names of every element
# below them ("inner"). Usage: atspi_find.py [--text] <pid>
import json
import sys

import pyatspi


def walk(node, out, depth, with_text):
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
            entry = {
                "role": node.getRoleName(),
                "name": node.name,
                "description": node.description or "",
                "enabled": states.contains(pyatspi.STATE_ENABLED),
                "focused": states.contains(pyatspi.STATE_FOCUSED),
                "selected": states.contains(pyatspi.STATE_SELECTED),
                "rect": rect,
            }
            if with_text:
                try:
                    text = node.queryText()
                    entry["text"] = text.getText(0, text.characterCount)
                except Exception:
                    pass
                if node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                    entry["inner"] = below(node, 0)
            out.append(entry)
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                walk(child, out, depth + 1, with_text)
    except Exception:
        pass


def below(node, depth):
    found = []
    if depth > 20:
        return found
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        try:
            found.append(child.getRoleName() + " " + (child.name or ""))
        except Exception:
            continue
        found.extend(below(child, depth + 1))
    return found


def main():
    args = sys.argv[1:]
    with_text = "--text" in args
    wanted = int([a for a in args if a != "--text"][0])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != wanted:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0, with_text)
        for entry in out:
            print(json.dumps(entry, ensure_ascii=False))
        return 0
    print("no application with process id %d" % wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
