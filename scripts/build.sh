#!/usr/bin/env bash
# Configures and builds everything into build/ (or $MOXEL_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MOXEL_BUILD_DIR:-$root/build}
jobs=${MOXEL_JOBS:-$(nproc)}
mkdir -p "$build"
# One build at a time in a build folder.
exec 9>"$build/.build-lock"
flock 9
# Compiles that use a precompiled header are cached only with these relaxations and
# -fpch-preprocess (CMakeLists.txt) (ccache, when present).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Paths inside the checkout are hashed relative to the build, so every checkout shares the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# Optimised without debug information unless asked (MOXEL_BUILD_TYPE=RelWithDebInfo or Debug).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${MOXEL_BUILD_TYPE:-Release}" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
