#!/usr/bin/env python3
"""Writes the emoji table compiled into the program from Unicode's emoji test data.

One line per fully-qualified emoji in the data's order, skin-tone variants and components left
out: symbol, skin flag ("1" when a skin-tone modifier may follow), CLDR short name, aliases
(short codes, "-" between words) and search keys, separated by tabs.

usage: make-emoji-table.py emoji-test.txt out.cpp
"""
import sys
import unicodedata

# The widely used short codes of common emoji, by CLDR name. An emoji not listed gets its name
# as its alias, words joined by "-".
SHORT_CODES = {
    "grinning face": "grinning",
    "grinning face with big eyes": "smiley",
    "grinning face with smiling eyes": "smile",
    "beaming face with smiling eyes": "grin",
    "grinning squinting face": "laughing satisfied",
    "grinning face with sweat": "sweat-smile",
    "rolling on the floor laughing": "rofl",
    "face with tears of joy": "joy",
    "slightly smiling face": "slightly-smiling-face",
    "winking face": "wink",
    "smiling face with smiling eyes": "blush",
    "smiling face with halo": "innocent",
    "smiling face with hearts": "smiling-face-with-three-hearts",
    "smiling face with heart-eyes": "heart-eyes",
    "star-struck": "star-struck",
    "face blowing a kiss": "kissing-heart",
    "face savoring food": "yum",
    "face with tongue": "stuck-out-tongue",
    "winking face with tongue": "stuck-out-tongue-winking-eye",
    "thinking face": "thinking",
    "neutral face": "neutral-face",
    "expressionless face": "expressionless",
    "smirking face": "smirk",
    "unamused face": "unamused",
    "face with rolling eyes": "roll-eyes",
    "relieved face": "relieved",
    "pensive face": "pensive",
    "sleepy face": "sleepy",
    "sleeping face": "sleeping",
    "face with medical mask": "mask",
    "nauseated face": "nauseated-face",
    "hot face": "hot-face",
    "cold face": "cold-face",
    "exploding head": "exploding-head",
    "partying face": "partying-face",
    "smiling face with sunglasses": "sunglasses",
    "sunglasses": "dark-sunglasses",
    "keycap: #": "hash",
    "keycap: *": "asterisk",
    "nerd face": "nerd-face",
    "confused face": "confused",
    "worried face": "worried",
    "face with open mouth": "open-mouth",
    "astonished face": "astonished",
    "flushed face": "flushed",
    "pleading face": "pleading-face",
    "fearful face": "fearful",
    "anxious face with sweat": "cold-sweat",
    "crying face": "cry",
    "loudly crying face": "sob",
    "face screaming in fear": "scream",
    "confounded face": "confounded",
    "persevering face": "persevere",
    "disappointed face": "disappointed",
    "weary face": "weary",
    "tired face": "tired-face",
    "yawning face": "yawning-face",
    "face with steam from nose": "triumph",
    "enraged face": "rage pout",
    "angry face": "angry",
    "smiling face with horns": "smiling-imp",
    "skull": "skull",
    "pile of poo": "hankey poop shit",
    "clown face": "clown-face",
    "ghost": "ghost",
    "alien": "alien",
    "robot": "robot",
    "grinning cat": "smiley-cat",
    "cat with tears of joy": "joy-cat",
    "see-no-evil monkey": "see-no-evil",
    "red heart": "heart",
    "orange heart": "orange-heart",
    "yellow heart": "yellow-heart",
    "green heart": "green-heart",
    "blue heart": "blue-heart",
    "purple heart": "purple-heart",
    "black heart": "black-heart",
    "broken heart": "broken-heart",
    "sparkling heart": "sparkling-heart",
    "hundred points": "100",
    "collision": "boom collision",
    "waving hand": "wave",
    "raised hand": "hand raised-hand",
    "OK hand": "ok-hand",
    "victory hand": "v",
    "crossed fingers": "crossed-fingers",
    "thumbs up": "+1 thumbsup",
    "thumbs down": "-1 thumbsdown",
    "raised fist": "fist-raised fist",
    "clapping hands": "clap",
    "raising hands": "raised-hands",
    "folded hands": "pray",
    "flexed biceps": "muscle",
    "eyes": "eyes",
    "woman: red hair": "red-haired-woman",
    "man: red hair": "red-haired-man",
    "fire": "fire",
    "sparkles": "sparkles",
    "party popper": "tada",
    "wrapped gift": "gift",
    "birthday cake": "birthday",
    "rocket": "rocket",
    "star": "star",
    "glowing star": "star2",
    "sun": "sunny",
    "rainbow": "rainbow",
    "hot beverage": "coffee",
    "beer mug": "beer",
    "pizza": "pizza",
    "check mark button": "white-check-mark",
    "check mark": "heavy-check-mark",
    "cross mark": "x",
    "warning": "warning",
    "red question mark": "question",
    "light bulb": "bulb",
    "memo": "memo pencil",
    "calendar": "date",
    "hollow red circle": "o",
    "joystick": "joystick",
    "keycap: 10": "keycap-ten",
    "flag: United States": "us",
    "flag: United Kingdom": "gb uk",
    "flag: Germany": "de",
    "flag: France": "fr",
    "flag: Japan": "jp",
}

LINKING = {"with", "of", "in", "the", "a", "an", "and", "on", "for", "at", "to", "by", "from", "or"}
SKIN = range(0x1F3FB, 0x1F400)


def ascii_words(text):
    folded = unicodedata.normalize("NFKD", text)
    folded = "".join(c for c in folded if not unicodedata.combining(c)).lower()
    words, word = [], ""
    for c in folded:
        if c.isascii() and c.isalnum():
            word += c
        else:
            if word:
                words.append(word)
            word = ""
    if word:
        words.append(word)
    return words


def main(source, out):
    rows, toned, group = [], set(), None
    for line in open(source, encoding="utf-8"):
        if line.startswith("# group:"):
            group = line.split(":", 1)[1].strip()
            continue
        if line.startswith("#") or not line.strip():
            continue
        points, rest = line.split(";", 1)
        status = rest.split("#", 1)[0].strip()
        cps = tuple(int(p, 16) for p in points.split())
        if any(c in SKIN for c in cps):
            base = tuple(c for c in cps if c not in SKIN)
            toned.add(tuple(c for c in base if c != 0xFE0F))
            continue
        if status != "fully-qualified" or group == "Component":
            continue
        name = rest.split("#", 1)[1].strip().split(" ", 2)[2]
        rows.append((cps, name))

    taken, lines = set(), []
    for cps, name in rows:
        symbol = "".join(chr(c) for c in cps)
        skin = "1" if tuple(c for c in cps if c != 0xFE0F) in toned else "0"
        aliases = SHORT_CODES.get(name, "-".join(ascii_words(name))).split()
        aliases = [a for a in aliases if a and a not in taken]
        if not aliases:
            print("make-emoji-table: no free alias for " + name, file=sys.stderr)
            continue
        taken.update(aliases)
        keys = []
        for alias in aliases:
            if "-" in alias:
                keys += [w for w in alias.split("-") if w]
        keys += ascii_words(name)
        seen, kept = set(), []
        for key in keys:
            if len(key) < 2 or key in LINKING or key in aliases or key in seen:
                continue
            seen.add(key)
            kept.append(key)
        lines.append("\t".join([symbol, skin, name, " ".join(aliases), " ".join(kept[:8])]) + "\n")

    with open(out, "w", encoding="utf-8") as f:
        f.write("// Written at build time from Unicode's emoji test data; do not edit.\n")
        f.write('#include "Emoji/EmojiTable.h"\n\nnamespace moxel {\n\n')
        f.write("const char* const emojiTable =\n")
        for entry in lines:
            escaped = "".join("\\%03o" % b if b >= 0x80 or b < 0x20 or b in (0x22, 0x3F, 0x5C) else chr(b)
                              for b in entry.encode("utf-8"))
            f.write('    "' + escaped + '"\n')
        f.write(";\n\nconst int emojiTableRows = %d;\n\n}  // namespace moxel\n" % len(lines))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
