#!/usr/bin/env bash
# Text Blaze date formats as the program writes them, against npm's moment (pinned in package-lock.json, installed
# with `npm ci` into the build folder). Skips (exit 77) where node or npm is absent.
#   check.sh <date writings program> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
writings=$1
work=$2
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "SKIPPED: node and npm are needed to compare the date writings with moment"
    exit 77
fi
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.installed-lock" 2>/dev/null; then
    (cd "$work" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
    cp "$here/package-lock.json" "$work/node_modules/.installed-lock"
fi
cp "$here/compare.js" "$work/"
"$writings" | (cd "$work" && node compare.js)
