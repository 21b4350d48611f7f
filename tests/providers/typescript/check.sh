#!/usr/bin/env bash
# Type-checks the program's request bodies against the providers' official client libraries
# (versions pinned in package-lock.json, installed from the npm registry with `npm ci` into the
# build folder). Skips (exit 77) where node or npm is absent.
#   check.sh <bodies program> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bodies=$1
work=$2
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "SKIPPED: node and npm are needed to check the request bodies against the client libraries"
    exit 77
fi
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.installed-lock" 2>/dev/null; then
    (cd "$work" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
    cp "$here/package-lock.json" "$work/node_modules/.installed-lock"
fi
"$bodies" > "$work/bodies.ts"
cat > "$work/tsconfig.json" <<'JSON'
{
  "compilerOptions": {
    "strict": true, "noEmit": true, "target": "es2022", "module": "nodenext",
    "moduleResolution": "nodenext", "skipLibCheck": true, "types": []
  },
  "files": ["bodies.ts"]
}
JSON
cd "$work"
node node_modules/typescript/bin/tsc -p tsconfig.json
echo "every request body checks against the client libraries"
