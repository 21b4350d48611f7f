#!/usr/bin/env python3
"""Fails when feature code needs a function that only the Linux layers define.

Usage: linux_calls.py [--known <file>] --linux <objects...> --features <objects...> [--skip <objects...>]
The strong definitions (T, D, B, R) of the Linux objects are matched against the undefined
symbols of the feature objects (an object of a unity batch stands for the files its generated
source includes). Objects given after --skip (the composition root) are left out,
and so are the core's platform defaults (the seams' first-touch defaults). A call listed in the
known file ("<folder>/<file>.cpp <function>") is allowed; a listed call that is gone is a fault.
"""
import os
import re
import subprocess
import sys


def symbols(path, undefined):
    args = ["nm", "-C", "--undefined-only" if undefined else "--defined-only", path]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    found = set()
    for line in out.splitlines():
        if undefined:
            parts = line.split(None, 1)
            if len(parts) == 2 and parts[0] == "U":
                found.add(parts[1])
        else:
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1] in ("T", "D", "B", "R"):
                found.add(parts[2])
    return found


def source_of(path):
    """The source an object was built from, from its folder: "Kit/SymbolIcon.cpp"."""
    tail = path.split(".dir/", 1)[-1]
    return tail[:-2] if tail.endswith(".o") else tail


def sources_of(path):
    """The sources of an object: its own, or for a unity batch ("Unity/unity_<n>_cxx.cxx.o") the
    files its generated source includes, as absolute paths."""
    source = path[:-2] if path.endswith(".o") else path
    if "/Unity/unity_" in path and os.path.exists(source):
        with open(source, encoding="utf-8") as f:
            return re.findall(r'^#include "([^"]+)"', f.read(), re.M)
    return [source_of(path)]


def is_source(path, name):
    """Whether `path` (an object's source, perhaps absolute) is the known list's `name`."""
    return path == name or path.endswith("/" + name)


def function_of(symbol):
    """A demangled symbol without its arguments and ABI tags."""
    name = symbol.split("(", 1)[0]
    return re.sub(r"\[abi:[^\]]*\]", "", name)


def arguments(argv):
    groups = {"--known": [], "--linux": [], "--features": [], "--skip": []}
    current = None
    for arg in argv:
        if arg in groups:
            current = groups[arg]
        elif current is not None and arg:
            current.extend(arg.split(";"))
    # Object lists may carry precompiled headers beside the objects.
    for group in ("--linux", "--features", "--skip"):
        groups[group] = [os.path.normpath(path) for path in groups[group] if path.endswith(".o")]
    return groups


def read_known(paths):
    known = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    source, function = line.split(None, 1)
                    known.add((source, function.strip()))
    return known


def check(linux, features, skip, known):
    defined = {}
    for path in linux:
        for name in symbols(path, False):
            defined.setdefault(name, path)
    left_out = set(linux) | set(skip)
    found = set()
    faults = []
    for path in features:
        if path in left_out:
            continue
        for name in sorted(symbols(path, True)):
            if name not in defined or name.startswith("moxel::platform_defaults::"):
                continue
            function = function_of(name)
            sources = sources_of(path)
            calls = {(source, f) for source, f in known
                     if f == function and any(is_source(p, source) for p in sources)}
            found |= calls
            if not calls:
                where = " or ".join(sources)
                faults.append(f"{where} calls {name}, defined in {' or '.join(sources_of(defined[name]))}")
    for source, function in sorted(known - found):
        faults.append(f"{source} no longer calls {function}: take it off the known list")
    return faults


def main():
    groups = arguments(sys.argv[1:])
    if not groups["--linux"] or not groups["--features"]:
        print("linux_calls.py: give --linux and --features objects", file=sys.stderr)
        return 2
    faults = check(groups["--linux"], groups["--features"], groups["--skip"], read_known(groups["--known"]))
    for fault in faults:
        print(fault)
    if faults:
        print("Feature code reaches the Linux layers: make the object in Shell/Composition and hand it "
              "to the feature at construction.")
        return 1
    print(f"{len(groups['--features'])} feature objects: no call into the Linux layers beyond the known list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
