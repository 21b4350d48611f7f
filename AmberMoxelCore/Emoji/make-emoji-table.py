#!/usr/bin/env python3
"""Writes the emoji table compiled into the program from Unicode's emoji test data and the gemoji list.

One line per fully-qualified emoji in the test data's order, skin-tone variants and components left
out, with five fields separated by tabs:
  symbol, skin flag ("1" when a skin-tone modifier may follow), CLDR short name,
  aliases (gemoji's short codes, "-" in place of "_"),
  keys (the words of the multi-word aliases, then gemoji's tags, then the words of the name; each
  once, at most eight; one-letter words, linking words and name words that are an alias left out).
An alias already given to an earlier row is not given again. An emoji that gemoji does not list, or
whose short codes are all taken, gets its name as its alias, words joined by "-".

usage: make-emoji-table.py emoji-test.txt gemoji.json out.cpp
"""
import json
import re
import sys
import unicodedata

LINKING = {"with", "of", "in", "the", "a", "an", "and", "on", "for", "at", "to", "by", "from", "or", "up"}
SKIN = range(0x1F3FB, 0x1F400)
SELECTOR = 0xFE0F
MOST_KEYS = 8
ALIAS = re.compile(r"[a-z0-9_-]+")


def ascii_words(text):
    folded = unicodedata.normalize("NFKD", text)
    folded = "".join(c for c in folded if not unicodedata.combining(c)).lower()
    return [w for w in re.split(r"[^a-z0-9]+", folded) if w]


def read_test_data(path):
    """The fully-qualified emoji in order as (code points, name), and the tone-less forms of the
    emoji that have skin-tone variants (without U+FE0F)."""
    rows, toned, group = [], set(), None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("# group:"):
                group = line.split(":", 1)[1].strip()
                continue
            if line.startswith("#") or not line.strip():
                continue
            points, rest = line.split(";", 1)
            status = rest.split("#", 1)[0].strip()
            cps = tuple(int(p, 16) for p in points.split())
            if any(c in SKIN for c in cps):
                toned.add(tuple(c for c in cps if c not in SKIN and c != SELECTOR))
                continue
            if status != "fully-qualified" or group == "Component":
                continue
            rows.append((cps, rest.split("#", 1)[1].strip().split(" ", 2)[2]))
    return rows, toned


def read_gemoji(path):
    """gemoji's records by their emoji without U+FE0F: (short codes, tags)."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    if not isinstance(data, list):
        raise SystemExit("make-emoji-table: %s is not a list of records" % path)
    found = {}
    for record in data:
        if not isinstance(record, dict) or not isinstance(record.get("emoji"), str):
            raise SystemExit("make-emoji-table: a record of %s has no emoji: %r" % (path, record))
        names = [n for n in record.get("names") or [] if isinstance(n, str)]
        tags = [t for t in record.get("tags") or [] if isinstance(t, str)]
        found.setdefault(record["emoji"].replace(chr(SELECTOR), ""), (names, tags))
    return found


def table_lines(rows, toned, gemoji):
    taken, lines = set(), []
    for cps, name in rows:
        symbol = "".join(chr(c) for c in cps)
        plain = tuple(c for c in cps if c != SELECTOR)
        skin = "1" if plain in toned else "0"
        codes, tags = gemoji.get(symbol.replace(chr(SELECTOR), ""), ([], []))
        aliases = []
        for code in codes:
            alias = code.lower().replace("_", "-")
            if ALIAS.fullmatch(alias) and alias not in taken and alias not in aliases:
                aliases.append(alias)
        if not aliases:
            alias = "-".join(ascii_words(name))
            if not alias or alias in taken:
                print("make-emoji-table: no free alias for " + name, file=sys.stderr)
                continue
            aliases = [alias]
        taken.update(aliases)
        keys = []
        for alias in aliases:
            if "-" in alias.strip("-"):
                keys += [w for w in alias.split("-") if w]
        keys += [w for tag in tags for w in ascii_words(tag)]
        keys += [w for w in ascii_words(name) if w not in LINKING and w not in aliases and not w.isdigit()]
        kept = []
        for key in keys:
            if len(key) >= 2 and key not in kept:
                kept.append(key)
        lines.append("\t".join([symbol, skin, name, " ".join(aliases), " ".join(kept[:MOST_KEYS])]) + "\n")
    return lines


def main(test_data, gemoji_path, out):
    rows, toned = read_test_data(test_data)
    lines = table_lines(rows, toned, read_gemoji(gemoji_path))
    with open(out, "w", encoding="utf-8") as f:
        f.write("// Written at build time from Unicode's emoji test data and the gemoji list; do not edit.\n")
        f.write('#include "Emoji/EmojiTable.h"\n\nnamespace moxel {\n\n')
        f.write("const char* const emojiTable =\n")
        for entry in lines:
            escaped = "".join("\\%03o" % b if b >= 0x80 or b < 0x20 or b in (0x22, 0x3F, 0x5C) else chr(b)
                              for b in entry.encode("utf-8"))
            f.write('    "' + escaped + '"\n')
        f.write(";\n\nconst int emojiTableRows = %d;\n\n}  // namespace moxel\n" % len(lines))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    main(sys.argv[1], sys.argv[2], sys.argv[3])
