#!/usr/bin/env bash
# Installs what the application needs, builds it and starts it in the current X11 session.
# Arguments go to the program (e.g. scripts/run.sh --background).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MOXEL_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" build
MOXEL_BUILD_DIR=$build "$root/scripts/build.sh" -DMOXEL_BUILD_TESTS=OFF -DMOXEL_BUILD_BENCH=OFF
# The built-in models' engine: llama-server beside the model host (built once per machine).
"$root/scripts/llama-server.sh" "$build/model-host" >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  echo "Amber Moxel is built ($build/AmberMoxel/ambermoxel) but needs an X11 session to run: DISPLAY is not set." >&2
  exit 1
fi
exec "$build/AmberMoxel/ambermoxel" "$@"
