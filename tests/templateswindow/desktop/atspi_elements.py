#!/usr/bin/python3
# Prints, as JSON lines, the showing, named elements of the application with a process id:
# role, name, screen rectangle, whether focused or selected, the text of text elements, and for
# buttons the roles and names of every element below them ("inner").
# Usage: atspi_elements.py <pid>
import json
import sys

import pyatspi


def walk(node, out, depth):
    if depth > 60:
        return
    try:
        states = node.getState()
        if states.contains(pyatspi.STATE_SHOWING) and node.name:
            try:
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                rect = [box.x, box.y, box.width, box.height]
            except Exception:
                rect = [0, 0, 0, 0]
            entry = {
                "role": node.getRoleName(),
                "name": node.name,
                "rect": rect,
                "focused": states.contains(pyatspi.STATE_FOCUSED),
                "selected": states.contains(pyatspi.STATE_SELECTED),
            }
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
                walk(child, out, depth + 1)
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


if __name__ == "__main__":
    main()
