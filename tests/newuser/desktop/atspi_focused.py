#!/usr/bin/python3
# Prints, as one JSON line, the focused element of the application with a process id: its role
# name and name. Usage: atspi_focused.py <pid>
import json
import sys

import pyatspi


def focused(node, depth):
    if depth > 60 or node is None:
        return None
    try:
        states = node.getState()
        if states.contains(pyatspi.STATE_FOCUSED) and states.contains(pyatspi.STATE_SHOWING):
            return node
        for i in range(node.childCount):
            found = focused(node.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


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
        node = focused(app, 0)
        if node is None:
            print(json.dumps({}))
            return 0
        print(json.dumps({"role": node.getRoleName(), "name": node.name}, ensure_ascii=False))
        return 0
    print("no application with process id %d" % wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
