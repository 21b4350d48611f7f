#!/usr/bin/env python3
"""Turns the emoji list of the npm package gemoji (its index.js) into gemoji.json beside this script.

The package's index.js holds the list as one JavaScript array literal of records with the fields
emoji, names, tags, description and category, every string in single quotes without escapes. The
list is read as text, never run, and written as a JSON array with one record per line.

usage: import-gemoji.py package/index.js gemoji.json
"""
import json
import re
import sys


def records(source):
    start = source.index("export const gemoji = [")
    body = source[source.index("[", start):source.index("\n]\n", start) + 2]
    if re.search(r"\\|\"", body):
        raise SystemExit("import-gemoji: the list holds escapes or double quotes, which this reader does not take")
    body = re.sub(r"^(\s*)(\w+):", r'\1"\2":', body, flags=re.M)
    body = re.sub(r"'([^'\n]*)'", lambda m: json.dumps(m.group(1), ensure_ascii=False), body)
    data = json.loads(body)
    for record in data:
        if not isinstance(record.get("emoji"), str) or not isinstance(record.get("names"), list) \
                or not isinstance(record.get("tags"), list):
            raise SystemExit("import-gemoji: a record without emoji, names or tags: %r" % (record,))
    return data


def main(source, out):
    with open(source, encoding="utf-8") as f:
        data = records(f.read())
    lines = [json.dumps(record, ensure_ascii=False, separators=(",", ":")) for record in data]
    with open(out, "w", encoding="utf-8") as f:
        f.write("[\n" + ",\n".join(lines) + "\n]\n")
    print("import-gemoji: %d records" % len(data))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
