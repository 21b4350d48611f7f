#!/usr/bin/env python3
"""The unity batch check (cmake/UnityCheck.py) on small files: pairs it must keep apart, pairs it
may join, and batches made so that files which meet land in different ones."""
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import UnityCheck  # noqa: E402

# (what, first file, second file, kept apart)
PAIRS = [
    ("helpers of one name in unnamed namespaces",
     "namespace {\nint width(long v) { return 1; }\n}\n",
     "namespace moxel {\nnamespace {\nint width(int v) { return 2; }\n}\n}\n", True),
    ("static helpers of one name",
     "static bool ready(const char*) { return true; }\n",
     "static bool ready(int) { return false; }\n", True),
    ("a local type and a local type",
     "namespace {\nstruct Row { int a; };\n}\n",
     "namespace {\nclass Row final {\n public:\n  int b;\n};\n}\n", True),
    ("a local alias and a local variable",
     "namespace {\nusing Input = int;\n}\n",
     "namespace {\nconst std::string Input = \"x\";\n}\n", True),
    ("a local helper and a free function of the other",
     "namespace {\nint parse(const char*) { return 0; }\n}\n",
     "namespace moxel {\nint parse(long v) { return 1; }\n}\n", True),
    ("an unscoped enum's enumerator",
     "namespace {\nenum Kind { Plain, Bold };\n}\n",
     "namespace {\nint Bold() { return 1; }\n}\n", True),
    ("a file-scope constant",
     "constexpr int limit = 3;\n",
     "namespace {\nint limit() { return 4; }\n}\n", True),
    ("a macro the other file uses as a word",
     "#define CHECK_ROW(x) (x > 0)\nint f() { return CHECK_ROW(1); }\n",
     "namespace {\nbool CHECK_ROW = false;\n}\nint g() { return CHECK_ROW; }\n", True),
    ("GLib's headers on both sides",
     "#include <glib.h>\n#include <QObject>\nint a() { return 0; }\n",
     "#include <glib.h>\nint b() { return 0; }\n", True),
    ("GLib's headers on one side only",
     "#include <glib.h>\nint a() { return 0; }\n",
     "#include <QObject>\nint b() { return 0; }\n", True),
    ("X11's headers on one side only",
     "#include <X11/Xlib.h>\nint a() { return 0; }\n",
     "int b() { return 0; }\n", True),
    ("X11's headers through a project header",
     "#include \"pairX11.h\"\nint a() { return 0; }\n",
     "int b() { return 0; }\n", True),
    ("X11's headers after one prelude on both sides",
     "#include \"pairPrelude.h\"\n#include <X11/Xlib.h>\nint a() { return 0; }\n",
     "#include \"pairPrelude.h\"\n#include \"pairX11.h\"\n#include <X11/Xutil.h>\nint b() { return 0; }\n", False),
    ("an X11 header the prelude does not bring",
     "#include \"pairPrelude.h\"\nint a() { return 0; }\n",
     "#include \"pairPrelude.h\"\n#include <X11/extensions/shape.h>\nint b() { return 0; }\n", True),
    ("a prelude that is not the first include",
     "#include \"pairPrelude.h\"\nint a() { return 0; }\n",
     "#include <QObject>\n#include \"pairPrelude.h\"\nint b() { return 0; }\n", True),
    ("a prelude on one side only",
     "#include \"pairPrelude.h\"\nint a() { return 0; }\n",
     "int b() { return 0; }\n", True),
    ("other using-directives",
     "using namespace moxel;\nint a() { return 0; }\n",
     "int b() { return 0; }\n", True),
    ("a local type and a using-declaration of the name",
     "namespace moxel {\nnamespace {\nusing addonstest::Rig;\n}\n}\n",
     "namespace moxel {\nnamespace {\nstruct Rig {};\n}\n}\n", True),
    ("a using-declaration and a type of one name from a header only the other includes",
     "#include \"pairRigs.h\"\nnamespace moxel {\nnamespace {\nusing pagetest::Rig;\n}\n}\n",
     "#include \"pairTabRig.h\"\nusing namespace moxel;\nusing namespace moxel::tabtest;\nvoid b() { Rig rig; }\n", True),
    ("one using-declaration in both files",
     "#include \"pairRigs.h\"\nnamespace moxel {\nnamespace {\nusing pagetest::Rig;\n}\n}\n",
     "#include \"pairRigs.h\"\n#include \"pairTabRig.h\"\nnamespace moxel {\nnamespace {\nusing pagetest::Rig;\n}\n}\n", False),
    ("a local helper and a function of a header only the other includes",
     "namespace {\nint settle(int) { return 0; }\n}\n",
     "#include \"pairSettle.h\"\nint b() { return 0; }\n", True),
    ("a local helper beside a header both include",
     "#include \"pairSettle.h\"\nnamespace {\nint settle(int) { return 0; }\n}\n",
     "#include \"pairSettle.h\"\nint b() { return 0; }\n", False),
    ("one using-declaration in both",
     "namespace {\nusing addonstest::Rig;\n}\n",
     "namespace {\nusing addonstest::Rig;\nusing ::testing::_;\n}\n", False),
    ("one declaration of several constants",
     "namespace {\nconstexpr int S = 1, C = 2, M = 3;\n}\n",
     "namespace {\nusing M = long;\n}\n", True),
    ("a qualifier that names a namespace only the other opens",
     "namespace moxel {\nvoid a() { testing::PrintToString(1); }\n}\n",
     "namespace moxel::testing {\nint rig() { return 0; }\n}\n", True),
    ("other using-enum-declarations",
     "using enum Finding::Kind;\nint a() { return 0; }\n",
     "using enum Section;\nint b() { return 0; }\n", True),
    ("a using-enum-declaration's enumerator and a local helper",
     "namespace moxel {\nnamespace {\nint spelling(int) { return 0; }\n}\n}\n",
     "#include \"pairSection.h\"\nnamespace moxel {\nnamespace {\nusing enum Section;\n}\n}\n", True),
    ("a using-enum-declaration's enumerator and a using-declaration of the name",
     "namespace moxel {\nnamespace {\nusing writetest::spelling;\n}\n}\n",
     "#include \"pairSection.h\"\nnamespace moxel {\nnamespace {\nusing enum Section;\n}\n}\n", True),
    ("a using-enum-declaration whose enumerators the other does not name",
     "namespace moxel {\nnamespace {\nint grammar(int) { return 0; }\n}\n}\n",
     "#include \"pairSection.h\"\nnamespace moxel {\nnamespace {\nusing enum Section;\n}\n}\n", False),
    ("a known using-enum-declaration before a file that names none of its enumerators",
     "#include \"pairSection.h\"\nnamespace moxel {\nnamespace {\nusing enum Section;\n}\n}\n",
     "namespace moxel {\nnamespace {\nint grammar(int) { return 0; }\n}\n}\n", False),
    ("a known using-enum-declaration before a file with a helper of an enumerator's name",
     "#include \"pairSection.h\"\nnamespace moxel {\nnamespace {\nusing enum Section;\n}\n}\n",
     "namespace moxel {\nnamespace {\nint spelling(int) { return 0; }\n}\n}\n", True),
    ("a using-declaration and a header only the other includes that calls the name",
     "#include \"pairClock.h\"\nnamespace moxel {\nnamespace {\nusing std::chrono::seconds;\n}\n}\n",
     "#include \"pairCalls.h\"\nint b() { return 0; }\n", True),
    ("a using-declaration and a header both include that calls the name",
     "#include \"pairCalls.h\"\nnamespace moxel {\nnamespace {\nusing std::chrono::seconds;\n}\n}\n",
     "#include \"pairCalls.h\"\nint b() { return 0; }\n", False),
    ("a local namespace alias",
     "namespace fs = std::filesystem;\n",
     "namespace {\nint fs() { return 0; }\n}\n", True),
    ("one namespace alias of one namespace in both",
     "namespace {\nnamespace fs = std::filesystem;\n}\n",
     "namespace {\nnamespace fs = std::filesystem;\nint b() { return 0; }\n}\n", False),
    ("one namespace alias of different namespaces",
     "namespace {\nnamespace fs = std::filesystem;\n}\n",
     "namespace {\nnamespace fs = boost::filesystem;\n}\n", True),
    ("one alias-declaration in one scope of both",
     "namespace moxel::test {\nnamespace {\nusing Input = KeyboardTap::Input;\n}\n}\n",
     "namespace moxel::test {\nnamespace {\nusing Input = KeyboardTap::Input;\nint b() { return 0; }\n}\n}\n",
     False),
    ("one alias-declaration in different scopes",
     "namespace moxel::test {\nnamespace {\nusing Input = KeyboardTap::Input;\n}\n}\n",
     "namespace {\nusing Input = KeyboardTap::Input;\n}\n", True),
    ("alias-declarations of one name for different types",
     "namespace {\nusing Input = KeyboardTap::Input;\n}\n",
     "namespace {\nusing Input = HoldWatcher::Input;\n}\n", True),
    ("a using-directive that the file after it gives too",
     "int a() { return 0; }\n",
     "using namespace moxel;\nint b() { return 0; }\n", False),
    ("a function the later file calls from its header, declared again in a header only the earlier includes",
     "#include \"pairWidth.h\"\nusing namespace moxel;\nint a() { return 0; }\n",
     "#include \"pairWidthToo.h\"\nusing namespace moxel;\nint b() { return width(3); }\n", True),
    ("a function the later file calls from a header both include",
     "#include \"pairWidth.h\"\nint a() { return 0; }\n",
     "#include \"pairWidth.h\"\nusing namespace moxel;\nint b() { return width(3); }\n", False),
    ("a using-directive inside a function",
     "using namespace moxel;\nvoid a() {\n  using namespace std::chrono;\n  (void)seconds(1);\n}\n",
     "using namespace moxel;\nint b() { return 0; }\n", False),
    ("a using-directive inside a named namespace",
     "namespace moxel {\nusing namespace test;\n}\n",
     "int b() { return 0; }\n", True),
    ("default arguments in braces",
     "namespace {\nint mark(int at, std::vector<int> fixes = {}, bool shown = true, std::string why = {}) "
     "{ return at; }\n}\n",
     "namespace {\nbool shown() { return true; }\nint why = 0;\n}\nvoid std_user() { std::string s; }\n", False),
    ("different local names",
     "namespace {\nint width(long v) { return 1; }\nstruct Row {};\n}\n",
     "namespace {\nint height(long v) { return 1; }\nstruct Column {};\n}\n", False),
    ("a macro undefined at the end of its file",
     "#define CHECK_ROW(x) (x > 0)\nint f() { return CHECK_ROW(1); }\n#undef CHECK_ROW\n",
     "int CHECK_ROW() { return 1; }\n", False),
    ("names inside bodies and members defined out of class",
     "namespace moxel {\nint Table::count() const { int total = 0; return total; }\n"
     "void run() { struct Step { int n; }; int total = 1; (void)total; }\n}\n",
     "namespace moxel {\nint Sheet::count() const { int total = 2; return total; }\n"
     "void walk() { struct Step { int m; }; }\n}\n", False),
    ("test macros, comments and strings",
     "TEST(Table, Counts) { EXPECT_EQ(1, 1); }\n// static int hidden() {}\n"
     "const char* a = \"namespace { int hidden(); }\";\n",
     "TEST(Sheet, Counts) { EXPECT_EQ(2, 2); }\n/* namespace { int hidden() {} } */\n", False),
    ("a local helper named like a function of a header both include, which the other calls",
     "#include \"pairSettle.h\"\nnamespace moxel {\nnamespace {\nint settle(int) { return 0; }\n}\n}\n",
     "#include \"pairSettle.h\"\nnamespace moxel {\nvoid b() { return settle(5); }\n}\n", True),
    ("a static helper named like a function of a header both include, called through another's",
     "#include \"pairRig.h\"\nusing namespace moxel;\nstatic int settle(int) { return 0; }\n",
     "#include \"pairRig.h\"\nusing namespace moxel;\nvoid b() { (void)settle (5); }\n", True),
    ("a local helper named like a function of a header both include, called qualified or as a member",
     "#include \"pairSettle.h\"\nnamespace moxel {\nnamespace {\nint settle(int) { return 0; }\n}\n}\n",
     "#include \"pairRig.h\"\nvoid b(Rig& rig, Rig* other) {\n  moxel::settle(5);\n  rig.settle(1);\n"
     "  other->settle(2);\n  moxel :: settle(3);\n}\n", False),
    ("a local helper named like a function of a header both include, and the other's variable of the name",
     "#include \"pairSettle.h\"\nnamespace moxel {\nnamespace {\nint settle(int) { return 0; }\n}\n}\n",
     "#include \"pairSettle.h\"\nnamespace moxel {\nvoid b() {\n  std::string settle(3, 'x');\n  (void)settle;\n}\n}\n",
     False),
    ("a header's function defined with a const return type, which the other takes by name and calls",
     "#include \"pairRow.h\"\nnamespace moxel {\nconst Row& row(int id) { static Row r; return r; }\n}\n",
     "#include \"pairRow.h\"\nusing moxel::row;\nint b() { return row(1).n; }\n", False),
    ("the same using-directives and chrono literals",
     "using namespace moxel;\nusing namespace std::chrono_literals;\nint a() { return 0; }\n",
     "using namespace moxel;\nint b() { return 0; }\n", False),
]


# (what, first file, second file, what the report names: {a} and {b} stand for the files' paths)
REPORTS = [
    ("a local helper and the other's unqualified call of a header's function",
     "#include \"pairSettle.h\"\n/* Waits\n   a while. */\nnamespace moxel {\nnamespace {\n"
     "int settle(int) { return 0; }\n}\n}\n",
     "#include \"pairSettle.h\"\nnamespace moxel {\nconst char* note = R\"(\n)\";\nvoid b() {\n  settle(5);\n}\n}\n",
     ["settle", "{a}:6", "{b}:6", "pairSettle.h:3"]),
]


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        write(folder, "pairX11.h", "#pragma once\n#include <X11/Xlib.h>\n")
        write(folder, "pairPrelude.h", "#pragma once\n#include <QWindow>\n#include <X11/Xlib.h>\n#include <X11/Xutil.h>\n")
        write(folder, "pairSettle.h", "#pragma once\nnamespace moxel {\nvoid settle(long ms);\n}\n")
        write(folder, "pairRow.h", "#pragma once\nnamespace moxel {\nstruct Row { int n; };\nconst Row& row(int id);\n}\n")
        write(folder, "pairWidth.h", "#pragma once\nnamespace moxel {\nint width(long v);\n}\n")
        write(folder, "pairWidthToo.h", "#pragma once\nnamespace moxel {\nint width(int v);\n}\n")
        write(folder, "pairRigs.h", "#pragma once\nnamespace moxel::pagetest {\nstruct Rig {};\n}\n")
        write(folder, "pairClock.h", "#pragma once\nnamespace moxel {\nlong seconds(long);\n}\n")
        write(folder, "pairCalls.h", "#pragma once\n#include \"pairClock.h\"\nnamespace moxel {\n"
              "inline long half(long v) { return seconds(v) / 2; }\n}\n")
        write(folder, "pairSection.h", "#pragma once\nnamespace moxel {\nenum class Section { status, spelling };\n}\n")
        write(folder, "pairTabRig.h", "#pragma once\nnamespace moxel::tabtest {\nstruct Rig {};\n}\n")
        write(folder, "pairRig.h", "#pragma once\n#include \"pairSettle.h\"\nstruct Rig {\n  void settle(int);\n};\n")
        for index, (what, first, second, apart) in enumerate(PAIRS):
            a = write(folder, f"pair{index}a.cpp", first)
            b = write(folder, f"pair{index}b.cpp", second)
            faults = UnityCheck.check_batch([a, b])
            if bool(faults) != apart:
                failed += 1
                print(f"{what}: {'kept apart' if faults else 'joined'}, expected "
                      f"{'apart' if apart else 'joined'} {faults}")
        for index, (what, first, second, named) in enumerate(REPORTS):
            a = write(folder, f"report{index}a.cpp", first)
            b = write(folder, f"report{index}b.cpp", second)
            faults = UnityCheck.check_batch([a, b])
            wanted = [n.format(a=a, b=b) for n in named]
            if not any(all(n in fault for n in wanted) for fault in faults):
                failed += 1
                print(f"{what}: no fault names {wanted}: {faults}")
        # Batches: the two files that meet go to different batches, the third joins the first.
        a = write(folder, "A.cpp", "namespace {\nint row() { return 1; }\n}\n")
        b = write(folder, "B.cpp", "namespace {\nint row() { return 2; }\n}\n")
        c = write(folder, "C.cpp", "namespace {\nint column() { return 3; }\n}\n")
        alone = write(folder, "D.cpp", "namespace {\nint cell() { return 4; }\n}\n")
        out = os.path.join(folder, "batches.txt")
        # Batches of up to eight; then a target's own size, two files at most per batch.
        listings = [("batches", f"target_one\t{a};{b};{c}\ntarget_two\t{alone}\n"),
                    ("batches of two", f"target_one\t2\t{a};{c};{alone}\n")]
        for index, (what, text) in enumerate(listings):
            UnityCheck.group(write(folder, f"listing{index}.txt", text), out, 8)
            with open(out, encoding="utf-8") as f:
                batches = dict(line.split("\t") for line in f.read().split("\n") if line)
            expected = {a: "target_one_0", c: "target_one_0"}
            if batches != expected:
                failed += 1
                print(f"{what} {batches}, expected {expected}")
        # A file giving a using-directive joins a batch after the files that give none, whatever
        # their order in the target.
        e = write(folder, "E.cpp", "using namespace moxel;\nint e() { return 5; }\n")
        f = write(folder, "F.cpp", "int f() { return 6; }\n")
        UnityCheck.group(write(folder, "listing_order.txt", f"target_three\t{e};{f}\n"), out, 8)
        with open(out, encoding="utf-8") as lines:
            order = [line.split("\t") for line in lines.read().split("\n") if line]
        if order != [[f, "target_three_0"], [e, "target_three_0"]]:
            failed += 1
            print(f"a file with a using-directive before one without: {order}, expected one batch, "
                  "the file without first")
        # A target's precompiled header counts as included first by each of its files: a header
        # it holds is no header only one file of a batch brings, but a file-local name that it
        # declares still keeps its file apart from the others.
        pch_folder = os.path.join(folder, "pch")
        os.makedirs(pch_folder)
        held = write(pch_folder, "held.hxx", f'#include "{folder}/pairWidthToo.h"\n#include "{folder}/pairSettle.h"\n'
                     f'#include "{folder}/pairRigs.h"\n')
        too = write(pch_folder, "Too.cpp", f'#include "{folder}/pairWidthToo.h"\nint too() {{ return 0; }}\n')
        calls = write(pch_folder, "Calls.cpp", f'#include "{folder}/pairWidth.h"\nnamespace moxel {{\nint calls() {{ return width(5); }}\n}}\n')
        helper = write(pch_folder, "Helper.cpp", "namespace moxel {\nnamespace {\nint settle(int) { return 0; }\n}\n}\n")
        settles = write(pch_folder, "Settles.cpp", "namespace moxel {\nvoid b() { settle(5); }\n}\n")
        # A local type of one file beside a type of the header that the other names through a
        # using-directive: ambiguous in one batch, whichever files include the header.
        rig = write(pch_folder, "LocalRig.cpp", "namespace {\nstruct Rig {};\n}\n")
        rigs = write(pch_folder, "NamesRig.cpp", "using namespace moxel::pagetest;\nvoid c() { Rig rig; }\n")
        if not UnityCheck.check_batch([too, calls]) or UnityCheck.check_batch([helper, settles]):
            failed += 1
            print("without a precompiled header: the width overloads joined or the settle helper kept apart")
        held_files = f"{too};{calls};{helper};{settles};{rig};{rigs}"
        write(pch_folder, "MoxelUnityPch.txt", f"held_target\t{held}\t{held_files}\n")
        pch_out = os.path.join(pch_folder, "batches.txt")
        UnityCheck.group(write(pch_folder, "listing.txt", f"held_target\t{held_files}\n"), pch_out, 8)
        with open(pch_out, encoding="utf-8") as f:
            batches = dict(line.split("\t") for line in f.read().split("\n") if line)
        if (batches.get(too) != batches.get(calls) or batches.get(helper) == batches.get(settles)
                or batches.get(rig) == batches.get(rigs)):
            failed += 1
            print(f"after a precompiled header: {batches}, expected Too and Calls in one batch, "
                  "Helper and Settles apart, LocalRig and NamesRig apart")

        # The build's check refuses a generated batch whose files meet.
        unity = os.path.join(folder, "t.dir", "Unity")
        os.makedirs(unity)
        write(unity, "unity_t_0_cxx.cxx", f'#include "{a}"\n#include "{b}"\n')
        if UnityCheck.main(["UnityCheck.py", folder]) != 1:
            failed += 1
            print("a generated batch holding two helpers named row passed the check")
        write(unity, "unity_t_0_cxx.cxx", f'#include "{a}"\n#include "{c}"\n')
        if UnityCheck.main(["UnityCheck.py", folder]) != 0:
            failed += 1
            print("a generated batch of files that do not meet was refused")
    if failed:
        return 1
    print(f"{len(PAIRS)} pairs and the batches as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
