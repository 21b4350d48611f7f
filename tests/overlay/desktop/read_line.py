#!/usr/bin/python3
# Reads the suggestion line of one application over AT-SPI, as a screen reader would: for each
# static text named "Suggested continuation", one JSON line with its characters (through the
# text interface), its description and whether it is showing.
# Usage: read_line.py <application name>
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, out):
    if node is None:
        return
    try:
        if node.get_name() == "Suggested continuation" and node.get_role() == Atspi.Role.LABEL:
            text = "Text" in node.get_interfaces()
            states = node.get_state_set()
            out.append({
                "text": Atspi.Text.get_text(node, 0, -1) if text else None,
                "count": Atspi.Text.get_character_count(node) if text else -1,
                "description": node.get_description() or "",
                "showing": states.contains(Atspi.StateType.SHOWING),
            })
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), out)
    except Exception as error:  # a node gone while read
        print(error, file=sys.stderr)


def main():
    wanted = sys.argv[1]
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == wanted:
            out = []
            walk(app, out)
            for entry in out:
                print(json.dumps(entry, ensure_ascii=False))
            return 0
    print("no application named " + wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
