#!/usr/bin/env python3
"""Checks that every case of a test program is registered under exactly one area.

TestAreas.py PROGRAM FILTER...: each FILTER is one area's gtest filter (the suites its sources
declare). Fails, naming them, when a case matches no area's filter or more than one."""
import subprocess
import sys


def cases(program, gtest_filter=None):
    command = [program, "--gtest_list_tests"]
    if gtest_filter:
        command.append("--gtest_filter=" + gtest_filter)
    listing = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    found, suite = [], ""
    for line in listing.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            found.append(suite + line.split("#")[0].strip())
    return found


def main(argv):
    if len(argv) < 2:
        print("usage: TestAreas.py PROGRAM FILTER...", file=sys.stderr)
        return 2
    program, filters = argv[1], argv[2:]
    every = cases(program)
    areas = {}
    for index, gtest_filter in enumerate(filters):
        for case in cases(program, gtest_filter):
            areas.setdefault(case, []).append(index)
    missing = [case for case in every if case not in areas]
    twice = [case for case, found in areas.items() if len(found) > 1]
    for case in missing:
        print(f"{case}: in no area (its suite was not found in the area's sources)")
    for case in twice:
        print(f"{case}: in more than one area")
    print(f"{len(every)} cases, {len(areas)} under an area")
    return 1 if missing or twice else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
