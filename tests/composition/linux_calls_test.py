#!/usr/bin/env python3
"""The Linux-call check on small objects: a feature calling a Linux function is found, a known
call passes, a known call that is gone is reported, and the composition root may call anything;
in a unity batch the call is told by the files the batch includes."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linux_calls  # noqa: E402


def compile_object(folder, name, source):
    os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
    cpp = os.path.join(folder, name + ".cpp")
    with open(cpp, "w", encoding="utf-8") as f:
        f.write(source)
    obj = os.path.join(folder, name + ".cpp.o")
    subprocess.run(["c++", "-c", cpp, "-o", obj], check=True)
    return obj


def main():
    with tempfile.TemporaryDirectory() as root:
        linux = compile_object(os.path.join(root, "L.dir"), "Linux/X11Thing",
                               "namespace moxel { int makeThing() { return 1; } }\n")
        feature = compile_object(os.path.join(root, "A.dir"), "Kit/UsesThing",
                                 "namespace moxel { int makeThing(); int use() { return makeThing(); } }\n")
        plain = compile_object(os.path.join(root, "A.dir"), "Kit/Plain",
                               "namespace moxel { int plain() { return 2; } }\n")
        shell = compile_object(os.path.join(root, "S.dir"), "Shell/Composition/Root",
                               "namespace moxel { int makeThing(); int root() { return makeThing(); } }\n")
        # A unity batch holding the calling file and another.
        unity_dir = os.path.join(root, "A.dir", "Unity")
        os.makedirs(unity_dir)
        unity_cxx = os.path.join(unity_dir, "unity_0_cxx.cxx")
        with open(unity_cxx, "w", encoding="utf-8") as f:
            f.write(f'#include "{os.path.join(root, "A.dir", "Kit", "UsesThing.cpp")}"\n'
                    f'#include "{os.path.join(root, "A.dir", "Kit", "Plain.cpp")}"\n')
        batch = unity_cxx + ".o"
        subprocess.run(["c++", "-c", unity_cxx, "-o", batch], check=True)
        call = ("Kit/UsesThing.cpp", "moxel::makeThing")
        cases = [
            # (features, known, faults expected)
            ([feature, plain, shell], set(), 1),
            ([feature, plain, shell], {call}, 0),
            ([plain, shell], {call}, 1),
            ([plain, shell], set(), 0),
            ([batch, shell], {call}, 0),
            ([batch, shell], set(), 1),
            ([batch, shell], {("Kit/Other.cpp", "moxel::makeThing")}, 2),
        ]
        failed = 0
        for features, known, expected in cases:
            faults = linux_calls.check([linux], features, [shell], known)
            if len(faults) != expected:
                failed += 1
                print(f"features {[linux_calls.source_of(f) for f in features]}, known {sorted(known)}: "
                      f"{len(faults)} fault(s), {expected} expected: {faults}")
        if failed:
            return 1
        print(f"{len(cases)} cases as expected")
        return 0


if __name__ == "__main__":
    sys.exit(main())
