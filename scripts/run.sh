#!/usr/bin/env bash
# Installs what the application needs, builds it and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build
MOXEL_BUILD_DIR=${MOXEL_BUILD_DIR:-$root/build} "$root/scripts/build.sh" -DMOXEL_BUILD_TESTS=OFF -DMOXEL_BUILD_BENCH=OFF
echo "Amber Moxel's core library is built. The application itself is not part of this build yet."
