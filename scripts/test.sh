#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
# Extra arguments go to ctest (e.g. scripts/test.sh -L platform).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MOXEL_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" test
"$root/scripts/build.sh" -DMOXEL_BUILD_TESTS=ON -DMOXEL_BUILD_BENCH=ON
# The real model server for the tests labelled "realserver" (built once per machine).
MOXEL_BUILD_DIR=$build "$root/scripts/llama-server.sh" "$build/model-host" >/dev/null
jobs=${MOXEL_JOBS:-$(nproc)}
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
