#!/usr/bin/env python3
"""Refuses unity batches in which one file's local names could meet another's.

A unity build compiles a batch of a target's sources as one translation unit, so what one file
keeps to itself (a helper in an unnamed namespace, a static function, a macro, a file-scope alias)
becomes visible to the files after it. Two helpers of one name then either fail to compile or,
worse, join one overload set and change which is called. This check reads every batch the build
generates (its Unity/unity_<name>_cxx.cxx files) and fails when, within a batch:
  - a file includes GLib's or X11's headers, or gives a using-directive (outside functions) that
    a file after it does not give too (so that no file sees a directive it did not write); files
    whose first include is one project header (a prelude) that brings every such header they
    bring may share a batch with each other, as each reads the same macros before its own code;
  - a file-local name of one file is also a name the other brings: a file-local name of its own,
    a free function it defines, a name of a using-declaration, or a name declared at namespace
    scope in a project header that only the other includes (an alias both declare alike in one
    scope is a redeclaration, allowed);
  - a file-local name of one file is a name declared at namespace scope in a project header the
    other includes (whether or not both do), and the other calls it unqualified: after the local
    one the call may bind to it or become ambiguous;
  - a file calls a name unqualified that its own headers declare, and a project header only a
    file before it includes declares it too (an overload set it never had alone);
  - two using-declarations take one name from different places;
  - a file qualifies names with a namespace name (`testing::`) that only the other opens;
  - a macro that a file defines (and does not #undef) appears as a word in another file.
A precompiled header that holds project headers is read as included first by every file of its
target (MoxelUnityPch.txt, written at configure time, names them), alone or batched; a file-local
name that one of its headers declares still meets the other files, as when only they include it.
The reading is lexical and conservative: it may refuse a batch that would have been fine, never
the reverse for the names it knows. The batches are made with the same test (group, at configure
time), so the build's check fails only when a source changed since: configure again.

Usage: UnityCheck.py <build folder> [<stamp>]   (exit status 1 and a report when refused)
       UnityCheck.py --group <listing> <out> <size>  (the batches made at configure time, see group)
       UnityCheck.py --files <a.cpp> <b.cpp> ...  (one batch given by hand)
"""
import glob
import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
KEYWORDS = set("""alignas alignof and asm auto bool break case catch char char8_t char16_t char32_t
class co_await co_return co_yield concept const consteval constexpr constinit const_cast continue
decltype default delete do double dynamic_cast else enum explicit export extern false float for
friend goto if inline int long mutable namespace new noexcept not nullptr operator or private
protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid
typename union unsigned using virtual void volatile wchar_t while final override""".split())


LEXEMES = re.compile(r"""(?P<include>^[ \t]*\#[ \t]*include[ \t]*"[^"\n]*")
    | (?P<line>//[^\n]*)
    | (?P<block>/\*.*?(?:\*/|\Z))
    | (?P<raw>(?<![A-Za-z0-9_])(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?(?:\)(?P=delim)"|\Z))
    | (?P<string>"(?:\\.|[^"\\\n])*(?:"|$))
    | (?P<char>(?<![A-Za-z0-9_])'(?:\\.|[^'\\\n])*(?:'|$))""", re.M | re.S | re.X)


def strip(text):
    """The text without comments, string and character literals (kept as empty quotes) but for
    the names of includes. Lines stay where they were: what spans lines leaves its line breaks."""
    def replace(m):
        if m.group("include"):
            return m.group(0)
        breaks = "\n" * m.group(0).count("\n")
        if m.group("line") or m.group("block"):
            return " " + breaks
        if m.group("raw") or m.group("string"):
            return '""' + breaks
        return "''"
    return LEXEMES.sub(replace, text)


def join_continued(text):
    """Continued lines joined, the text as long as before (a place in it is one in `text`)."""
    return re.sub(r"\\\n", "  ", text)


def line_of(text, place):
    return text.count("\n", 0, place) + 1


def macros(stripped):
    """Macros the file defines and leaves defined."""
    defined = {}
    for m in re.finditer(r"^[ \t]*#[ \t]*(define|undef)[ \t]+([A-Za-z_][A-Za-z0-9_]*)", stripped, re.M):
        if m.group(1) == "define":
            defined[m.group(2)] = True
        else:
            defined.pop(m.group(2), None)
    return set(defined)


def word_at(text, name):
    """Where `name` first stands as a whole word in `text` (0 when nowhere)."""
    at = text.find(name)
    while at >= 0:
        end = at + len(name)
        if (at == 0 or not (text[at - 1].isalnum() or text[at - 1] == "_")) and (
                end == len(text) or not (text[end].isalnum() or text[end] == "_")):
            return at
        at = text.find(name, at + 1)
    return 0


def declared_name(statement):
    """The name a namespace-scope statement declares, or None; and whether it is a function."""
    s = statement.strip()
    s = re.sub(r"^(template\s*<[^{;]*?>\s*)+", "", s)
    s = re.sub(r"\[\[[^\]]*\]\]", " ", s)
    if not s or s.startswith("#"):
        return [], False
    m = re.match(r"(?:typedef\b.*\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?$)", s, re.S)
    if m:
        return [m.group(1)], False
    m = re.match(r"using\s+([A-Za-z_]\w*)\s*=", s)
    if m:
        return [m.group(1)], False
    m = re.match(r"namespace\s+([A-Za-z_]\w*)\s*=", s)
    if m:
        return [m.group(1)], False
    if re.match(r"using\b", s) or re.match(r"namespace\b", s) or re.match(r"static_assert\b", s):
        return [], False
    m = re.match(r"(?:(?:static|inline|constexpr|const|volatile|extern|thread_local)\s+)*"
                 r"(class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:alignas\s*\([^)]*\)\s*)?([A-Za-z_]\w*)", s)
    if m:
        # `struct Foo bar;` or `enum Kind kind = ...` declares a variable, caught below as well.
        rest = s[m.end():]
        names = [m.group(2)]
        tail = re.match(r"\s*([A-Za-z_]\w*)\s*(?:[=;{(\[]|$)", rest)
        if tail and tail.group(1) not in ("final",):
            names.append(tail.group(1))
        return names, False
    # A function: the name before the first parenthesis at depth 0, not qualified.
    for i, c in enumerate(s):
        if c == "(":
            head = s[:i].rstrip()
            if re.search(r"\boperator\s*\S*$", head):
                return [], True
            m = re.search(r"(::\s*)?(~?[A-Za-z_]\w*)\s*$", head)
            if not m:
                return [], False
            name = m.group(2)
            if m.group(1) or name in KEYWORDS or name.startswith("~"):
                return [], False
            # An initialiser in parentheses (`Foo bar(1, 2);`) declares a variable `bar`; a macro
            # call at namespace scope (TEST(...), Q_DECLARE_METATYPE(...)) declares nothing we know.
            if name.isupper() or re.match(r"^[A-Z][A-Z0-9_]*$", name):
                return [], False
            before = head[: m.start(2)].strip()
            if not before:
                return [], False
            return [name], True
        if c in "={;":
            break
    m = re.search(r"([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?:=|\{|;|$)", s)
    if m and m.group(1) not in KEYWORDS:
        # Only a declaration with a type before the name.
        before = s[: m.start(1)].strip()
        if before and not before.endswith("::"):
            return [m.group(1)] + more_declarators(s[m.end(1):]), False
    return [], False


def more_declarators(rest):
    """The names after the first in `int a = 1, b = 2`: those after each comma outside brackets."""
    found = []
    depth = 0
    for i, c in enumerate(rest):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            m = re.match(r"\s*[*&\s]*([A-Za-z_]\w*)", rest[i + 1:])
            if m and m.group(1) not in KEYWORDS:
                found.append(m.group(1))
    return found


SEPARATORS = re.compile(r"[{};]")
USING_DECLARATION = re.compile(r"^using\s+(?:typename\s+)?((?:::)?(?:\w+::)+)(\w+)$")
def separators(text):
    """The braces and semicolons of `text` outside parentheses: one inside them (a default
    argument `= {}`, a lambda passed to a call) neither opens a scope nor ends a declaration."""
    depth = 0
    for m in re.finditer(r"[{};()]", text):
        c = m.group(0)
        if c == "(":
            depth += 1
        elif c == ")":
            depth = max(0, depth - 1)
        elif depth == 0:
            yield m


USING_DIRECTIVE = re.compile(r"^using\s+(namespace|enum)\s+([\w:]+)$")
NAMESPACE_ALIAS = re.compile(r"^namespace\s+(\w+)\s*=\s*((?:::)?\w+(?:::\w+)*)$")
ALIAS_DECLARATION = re.compile(r"^using\s+(\w+)\s*=\s*([^=]+)$")
# A function the file keeps to itself (or that only its own batch may define alike): `static`,
# `constexpr` or `consteval`. A `const` first is the return type's (`const Row& row(...)`), and
# names at namespace scope that are no functions count as local anyway.
STATIC = re.compile(r"^(template\s*<[^{;]*?>\s*)?(inline\s+)?(static|constexpr|consteval)\b")


def names(stripped, usings=None, declarations=False, spaces=None, aliases=None, directives=None,
          where=None):
    """(file-local names, free functions defined at namespace scope) of a file's text. The names
    that using-declarations bring in go to `usings` (name: what it names); with `declarations`,
    functions declared without a body count as free too (for headers). The names of the
    namespaces it opens go to `spaces`, its namespace aliases and alias-declarations to `aliases`
    (name: where and what it declares; still local names too), its using-directives outside
    bodies to `directives`, the line where each name is first declared to `where`."""
    local, free = set(), set()
    if usings is None:
        usings = {}
    if aliases is None:
        aliases = {}
    if directives is None:
        directives = set()
    if where is None:
        where = {}
    # As long as `stripped`, so that a place in one is the same place in the other.
    text = join_continued(stripped)
    text = re.sub(r"^[ \t]*#.*$", lambda m: " " * len(m.group(0)), text, flags=re.M)

    def declared(found, begin, end):
        for name in found:
            if name not in where:
                where[name] = line_of(stripped, begin + word_at(text[begin:end], name))
    # Scopes: 'anon' unnamed namespace, 'ns' named namespace, 'link' extern "C", 'body' the rest.
    stack = []
    scope = []

    def at_namespace_scope():
        return all(k in ("anon", "ns", "link") for k in stack)

    def in_anon():
        return "anon" in stack

    last = 0
    for m in separators(text):
        c = m.group(0)
        begin = last
        st = text[last:m.start()].strip()
        last = m.end()
        if c == "{":
            if not at_namespace_scope():
                stack.append("body")
            elif re.match(r"^(inline\s+)?namespace\s*$", st):
                stack.append("anon")
                scope.append("{}")
            elif re.match(r"^(inline\s+)?namespace\s+[\w:]+\s*$", st):
                stack.append("ns")
                scope.append(st.split("namespace", 1)[1].strip())
                if spaces is not None:
                    spaces.update(re.split(r"\s*::\s*", st.split("namespace", 1)[1].strip()))
            elif re.match(r'^extern\s*""\s*$', st):
                stack.append("link")
                scope.append("extern")
            else:
                found, is_function = declared_name(st + " {")
                declared(found, begin, m.start())
                static = STATIC.match(st)
                for name in found:
                    if in_anon() or static or not is_function:
                        local.add(name)
                    else:
                        free.add(name)
                stack.append("body")
        elif c == "}":
            if stack:
                if stack.pop() != "body":
                    scope.pop()
        elif at_namespace_scope():
            using = USING_DECLARATION.match(st)
            if using:
                usings[using.group(2)] = using.group(1) + using.group(2)
                continue
            directive = USING_DIRECTIVE.match(st)
            if directive:
                if not directive.group(2).endswith("literals"):
                    directives.add(directive.group(1) + " " + directive.group(2))
                continue
            alias = NAMESPACE_ALIAS.match(st) or ALIAS_DECLARATION.match(st)
            if alias:
                aliases[alias.group(1)] = ("::".join(scope), re.sub(r"\s+", " ", st))
            found, is_function = declared_name(st)
            declared(found, begin, m.start())
            static = STATIC.match(st)
            for name in found:
                if in_anon() or static or not is_function:
                    local.add(name)
                elif declarations:
                    free.add(name)
    return local, free


def enumerators(stripped, where=None):
    """Enumerators of unscoped enums in the file (they name themselves in the enclosing scope);
    the line of each goes to `where` unless it is there."""
    found = set()
    for m in re.finditer(r"\benum\s+(?!class\b|struct\b)(?:[A-Za-z_]\w*)?\s*(?::[^{;]*)?\{([^}]*)\}", stripped):
        place = m.start(1)
        for part in m.group(1).split(","):
            w = re.match(r"\s*([A-Za-z_]\w*)", part)
            if w:
                found.add(w.group(1))
                if where is not None and w.group(1) not in where:
                    where[w.group(1)] = line_of(stripped, place + w.start(1))
            place += len(part) + 1
    return found


CALL = re.compile(r"(?<![\w$])([A-Za-z_]\w*)\s*\(")
# Words after which a name and a parenthesis are still a call (`return row(id)`).
BEFORE_CALL = set("""return co_return co_yield co_await throw case else do new delete sizeof
not and or""".split())


def unqualified_calls(stripped):
    """The names a file calls unqualified (not after `::`, `.` or `->`), with the line of the
    first such call. A name right after a type's name (`std::string text(3, 'x')`,
    `Row row(int)`) declares it and is no call; one after `>`, `*` or `&` may be either and
    counts."""
    found = {}
    for m in CALL.finditer(stripped):
        name = m.group(1)
        if name in found or name in KEYWORDS:
            continue
        before = stripped[max(0, m.start() - 64):m.start()].rstrip()
        if before.endswith(("::", ".", "->")):
            continue
        word = re.search(r"[A-Za-z_]\w*$", before)
        if word and word.group(0) not in BEFORE_CALL:
            continue
        found[name] = line_of(stripped, m.start())
    return found


SYSTEM_MACROS = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]((?:glib|gio/|gobject/|atspi/|at-spi-2.0/|gtk/|gdk/|atk/|libsecret/|jsc/|JavaScriptCore/|dbus/|X11/|xcb/|Linux/GLibSignalThread)[^>"]*)', re.M)
FIRST_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"][^>"]+[>"])', re.M)


_header_texts = {}


def header_text(path):
    """A project header's text without comments and strings, read once."""
    if path not in _header_texts:
        with open(path, encoding="utf-8", errors="replace") as f:
            _header_texts[path] = strip(f.read())
    return _header_texts[path]


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE_ROOTS = [os.path.join(ROOT, d) for d in ("AmberMoxel", "AmberMoxelCore", "tests")]
_heavy_headers = {}


def heavy_headers(path):
    """The GLib and X11 headers (and their kin) a project header includes itself."""
    if path not in _heavy_headers:
        _heavy_headers[path] = frozenset(SYSTEM_MACROS.findall(header_text(path)))
    return _heavy_headers[path]


def heavy_closure(stripped, here):
    """The GLib and X11 headers (and their kin) a file includes, itself or through a project
    header."""
    found = set(SYSTEM_MACROS.findall(stripped))
    for h in header_closure(stripped, here):
        found |= heavy_headers(h)
    return found


def project_includes(stripped, here):
    """The project headers a file includes in quotes, found as the compiler would."""
    found = []
    for name in re.findall(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', stripped, re.M):
        for base in [here] + INCLUDE_ROOTS:
            candidate = os.path.join(base, name)
            if os.path.isfile(candidate):
                found.append(os.path.normpath(candidate))
                break
    return found


_header_names = {}


def header_names(path):
    """The names a project header declares at namespace scope."""
    if path not in _header_names:
        text = header_text(path)
        usings = {}
        spaces = set()
        where = {}
        local, free = names(text, usings, declarations=True, spaces=spaces, where=where)
        _header_names[path] = local | free | set(usings) | enumerators(text, where)
        _header_spaces[path] = spaces
        _header_lines[path] = where
    return _header_names[path]


_header_spaces = {}
_header_lines = {}
_header_enums = {}

ENUM = re.compile(r"\benum\s+(?:class\s+|struct\s+)?([A-Za-z_]\w*)\s*(?::[^{;]*)?\{([^}]*)\}")


def header_enums(path):
    """The enumerators of each enum a project header defines, by the enum's name."""
    if path not in _header_enums:
        text = header_text(path)
        found = {}
        for m in ENUM.finditer(text):
            members = [w.group(1) for w in (re.match(r"\s*([A-Za-z_]\w*)", part) for part in m.group(2).split(",")) if w]
            found.setdefault(m.group(1), []).extend(members)
        _header_enums[path] = found
    return _header_enums[path]


def header_line(path, name):
    """The line where a project header declares `name` at namespace scope."""
    header_names(path)
    return _header_lines[path].get(name, 1)


def header_spaces(path):
    """The namespaces a project header opens."""
    header_names(path)
    return _header_spaces[path]


_header_calls = {}


def header_calls(path):
    """The names a project header calls unqualified, with the line of the first such call."""
    if path not in _header_calls:
        _header_calls[path] = unqualified_calls(header_text(path))
    return _header_calls[path]


def header_closure(stripped, here):
    """Every project header a file includes, directly or through another."""
    found = set()
    todo = project_includes(stripped, here)
    while todo:
        path = todo.pop()
        if path in found:
            continue
        found.add(path)
        todo.extend(header_includes(path))
    return found


_header_includes = {}


def header_includes(path):
    """The project headers a header includes itself."""
    if path not in _header_includes:
        _header_includes[path] = project_includes(header_text(path), os.path.dirname(path))
    return _header_includes[path]


def family(stripped, here=".", directives=()):
    """What a file brings that leaks into every file after it and cannot be told by name: GLib's
    and X11's headers (whose names meet Qt's keywords and common words, and which must come
    before or after Qt's in an order of the file's own) and the using-directives it gives outside
    bodies (one inside a function ends with it). A file with such headers compiles alone; other
    files share a batch only when each gives every directive of the files before it. A file
    whose first include is a project header bringing every such header the file brings belongs
    to that header's family (its path), whose files may share batches: each of them reads the
    same system headers, in the same order, before anything of its own, alone or batched."""
    brought = heavy_closure(stripped, here)
    heavy = bool(brought)
    first = FIRST_INCLUDE.search(stripped)
    if heavy and first and first.group(1).startswith('"'):
        prelude = project_includes(first.group(0).strip(), here)
        if prelude and brought <= heavy_closure(f'#include "{os.path.basename(prelude[0])}"',
                                                os.path.dirname(prelude[0])):
            heavy = prelude[0]
    return (heavy, tuple(sorted(directives)))


class Source:
    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8", errors="replace") as f:
            self.stripped = strip(f.read())
        self.macros = macros(join_continued(self.stripped))
        self.usings = {}
        self.spaces = set()
        self.aliases = {}
        directives = set()
        # The line where each of its names is declared.
        self.lines = {}
        self.local, self.free = names(self.stripped, self.usings, spaces=self.spaces,
                                      aliases=self.aliases, directives=directives, where=self.lines)
        self.local |= enumerators(self.stripped, self.lines)
        # `using enum E;` outside bodies declares each enumerator of E in its scope, as
        # using-declarations would (include() finds them in the file's headers).
        self.using_enums = sorted(d.split()[1].split("::")[-1] for d in directives if d.startswith("enum "))
        self.calls = unqualified_calls(self.stripped)
        self.headers = set()
        self.called_own = set()
        self.include(header_closure(self.stripped, os.path.dirname(path)))
        # Those it includes itself: a name of a header that only a precompiled header brings to
        # both files may still meet its own local name in the other's use (`Source` beside a
        # `using namespace moxel;`), as one that only the other file brings would.
        self.own_headers = set(self.headers)
        # Names this file qualifies others with (`testing::` in `testing::PrintToString`).
        self.qualifiers = set(re.findall(r"(?<![\w:])([A-Za-z_]\w*)\s*::", self.stripped))
        # A using-enum-declaration names the enumerators as using-declarations would: once its
        # enum is found in the file's headers they are checked by name, and it leaks nothing more
        # than they do. One whose enum is not known stays a directive of the file.
        known = {e for e in self.using_enums if any(e in header_enums(h) for h in self.headers)}
        self.family = family(self.stripped, os.path.dirname(path), {
            d for d in directives if not (d.startswith("enum ") and d.split()[1].split("::")[-1] in known)})
        self.words = set(IDENT.findall(re.sub(r"^[ \t]*#[ \t]*(define|undef)[ \t]+\w+", " ", self.stripped, flags=re.M)))

    def include(self, headers):
        """Counts `headers` among the project headers the file includes."""
        self.headers |= set(headers)
        # The names it calls unqualified that its own headers or itself declare.
        self.header_names = set().union(*(header_names(h) for h in self.headers))
        self.called_own = set(self.calls) & (self.header_names | self.local)
        for header in self.headers:
            self.spaces |= header_spaces(header)
            for enum in self.using_enums:
                for member in header_enums(header).get(enum, ()):
                    self.usings.setdefault(member, f"enum {enum}::{member}")


_cache = {}


def source(path):
    if path not in _cache:
        _cache[path] = Source(path)
    return _cache[path]


def check_batch(paths):
    """The faults of one batch, as lines."""
    faults = []
    files = [source(p) for p in paths if os.path.exists(p)]
    for a_index, a in enumerate(files):
        for b in files[a_index + 1:]:
            if (a.family[0] or b.family[0]) and not (isinstance(a.family[0], str) and a.family[0] == b.family[0]):
                faults.append(f"{a.path if a.family[0] else b.path} includes GLib's or X11's headers")
            elif not set(a.family[1]) <= set(b.family[1]):
                # A directive reaches every file after it: a later file must give it too.
                missing = ", ".join(sorted(set(a.family[1]) - set(b.family[1])))
                faults.append(f"{a.path} gives using-directives ({missing}) that {b.path}, after it, does not")
            for x, y in ((a, b), (b, a)):
                # What y brings that x did not see before: its own names and those of the
                # headers only it includes.
                # One alias declared alike in one scope by both files is a redeclaration of
                # the same: allowed, and it cannot change what either file names.
                same = {n for n, space in x.aliases.items() if y.aliases.get(n) == space}
                brought = (y.local - same) | y.free | set(y.usings)
                # The names of the headers y includes and x does not include itself (only needed
                # when one of x's local names is among the names of y's headers).
                beyond = set().union(*(header_names(h) for h in y.headers - x.own_headers)) \
                    if x.local & y.header_names else set()
                for name in sorted(x.local):
                    # A call y makes of a header's function (or type) may take x's local name
                    # instead, even when x includes the header too.
                    if name in y.calls and name in y.header_names and name not in brought:
                        declaring = sorted(h for h in y.headers if name in header_names(h))
                        faults.append(
                            f"{name}: local to {x.path}:{x.lines.get(name, 1)}, and {y.path}:"
                            f"{y.calls[name]} calls {name} unqualified, declared in "
                            f"{declaring[0]}:{header_line(declaring[0], name)}")
                    elif name in brought or name in beyond:
                        faults.append(f"{name}: local to {x.path}, also a name {y.path} brings")
                # A header that y includes and x does not is read after x's using-declarations, in
                # y's place: its unqualified calls may then find the name x brought
                # (`using std::chrono::seconds;` beside a header's call of its own `seconds`).
                # One that names a function of a namespace the header opens itself finds it there
                # first, as the header meant (`using moxel::test::sampleMoment;`).
                for name in sorted(x.usings):
                    space = {part for part in x.usings[name].split("::")[:-1] if part}
                    calling = sorted(h for h in y.own_headers - x.headers if name in header_calls(h)
                                     and not (space and space <= header_spaces(h)))
                    if calling:
                        faults.append(
                            f"{name}: {x.path} brings it with a using-declaration, and {calling[0]}:{header_calls(calling[0])[name]}, "
                            f"which only {y.path} includes, calls {name} unqualified")
                # A using-declaration at namespace scope brings its name to the files after it;
                # where the other file has the name from a header only it includes, a use of it
                # meets both.
                for name in sorted(x.usings):
                    if y.usings.get(name) == x.usings[name] or name not in y.header_names:
                        continue
                    declaring = sorted(h for h in y.headers - x.headers if name in header_names(h))
                    if declaring:
                        faults.append(
                            f"{name}: {x.path} brings it with a using-declaration, and {y.path} has "
                            f"it from {declaring[0]}:{header_line(declaring[0], name)}")
                # A namespace y opens that x does not know can take x's qualified names.
                for name in sorted(x.qualifiers & (y.spaces - x.spaces)):
                    faults.append(f"{name}:: in {x.path} may name a namespace {y.path} brings")
            # A header only the earlier file includes may declare, in a namespace the later file
            # looks into, another function of a name the later file calls unqualified and has
            # from its own headers: the call then meets an overload set it never had alone.
            only_a = a.headers - b.headers
            for name in sorted(b.called_own):
                declaring = sorted(h for h in only_a if name in header_names(h))
                if declaring:
                    faults.append(
                        f"{name}: {b.path}:{b.calls[name]} calls it unqualified and {a.path}, before "
                        f"it, brings another in {declaring[0]}:{header_line(declaring[0], name)}")
            for name in sorted(set(a.usings) & set(b.usings)):
                if a.usings[name] != b.usings[name]:
                    faults.append(f"{name}: {a.path} and {b.path} take it from different places")
            for x, y in ((a, b), (b, a)):
                for name in sorted(x.macros & (y.words | y.macros)):
                    faults.append(f"macro {name} of {x.path} is a word of {y.path}")
    return faults


def batches(build):
    """Each unity file of the build (those build.ninja names, when there is one), with the
    sources it includes."""
    ninja = os.path.join(build, "build.ninja")
    if os.path.exists(ninja):
        with open(ninja, encoding="utf-8", errors="replace") as f:
            text = f.read()
        units = sorted(set(re.findall(r"[^\s$:|]*/Unity/unity_\w+_cxx\.cxx", text)))
    else:
        units = sorted(glob.glob(os.path.join(build, "**", "Unity", "unity_*_cxx.cxx"), recursive=True))
    found = {}
    for unit in units:
        path = os.path.abspath(os.path.join(build, unit))
        if path in found or not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            found[path] = re.findall(r'^#include "([^"]+)"', f.read(), re.M)
    return found


def precompiled(build):
    """Counts the project headers of each target's precompiled header among the headers of each
    of its files (MoxelUnityPch.txt: lines "target<TAB>file of the header's includes<TAB>its
    sources", written at configure time)."""
    listing = os.path.join(build, "MoxelUnityPch.txt")
    if not os.path.exists(listing):
        return
    with open(listing, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3 or not os.path.exists(fields[1]):
                continue
            with open(fields[1], encoding="utf-8", errors="replace") as pch:
                headers = header_closure(strip(pch.read()), os.path.dirname(fields[1]))
            for path in fields[2].split(";"):
                if path and os.path.exists(path):
                    source(path).include(headers)


def directive_rank(path):
    """Where a source goes among its target's: by how many using-directives it gives, then which."""
    if not os.path.exists(path):
        return (0, ())
    directives = source(path).family[1]
    return (len(directives), directives)


def group(listing, out, size):
    """Batches for each target of `listing` (lines "target<TAB>source;source;..." or
    "target<TAB>size<TAB>source;...", a batch size of its own): each source joins the first batch
    of its target that has room and none of whose files it meets. Written to `out` as lines
    "source<TAB>batch", each batch's sources in the order they are to be compiled (the build
    orders the target's sources so): sources with fewer using-directives first, so that files
    with more can follow them. A source in several targets of the listing stays alone."""
    targets = []
    seen = {}
    precompiled(os.path.dirname(os.path.abspath(listing)))
    with open(listing, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            target, sources = fields[0], fields[-1]
            own = int(fields[1]) if len(fields) == 3 and fields[1].isdigit() and int(fields[1]) > 0 else size
            paths = [p for p in dict.fromkeys(sources.split(";")) if p]
            paths.sort(key=directive_rank)
            targets.append((target, own, paths))
            for p in paths:
                seen[p] = seen.get(p, 0) + 1
    lines = []
    for target, own, paths in targets:
        batches = []
        for p in paths:
            if seen[p] > 1 or not os.path.exists(p):
                continue
            for batch in batches:
                if len(batch) < own and not any(check_batch([q, p]) for q in batch):
                    batch.append(p)
                    break
            else:
                batches.append([p])
        for index, batch in enumerate(batches):
            if len(batch) > 1:
                for p in batch:
                    lines.append(f"{p}\t{target}_{index}")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--group":
        return group(argv[2], argv[3], int(argv[4]))
    if len(argv) > 1 and argv[1] == "--files":
        faults = check_batch(argv[2:])
        for fault in faults:
            print(fault)
        return 1 if faults else 0
    ninja = argv[1]
    report = []
    precompiled(ninja)
    units = batches(ninja)
    for unit, paths in units.items():
        faults = check_batch(paths)
        if faults:
            report.append(f"{unit}:\n  " + "\n  ".join(faults))
    if report:
        print("Unity batches whose files meet (configure again to make the batches anew, or take a "
              "file out with SKIP_UNITY_BUILD_INCLUSION):\n" + "\n".join(report), file=sys.stderr)
        return 1
    if len(argv) > 2:
        with open(argv[2], "w") as f:
            f.write(f"checked {len(units)} batches\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
