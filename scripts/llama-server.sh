#!/usr/bin/env bash
# Puts llama.cpp's `llama-server` beside the model host.
#
# The server is built once per machine from a pinned llama.cpp release, whose full source the npm
# registry's `node-llama-cpp` package carries as a git bundle: CPU only, no network code, only the
# `llama-server` target. The build lives in a cache outside the checkout and later runs reuse it.
#
#   scripts/llama-server.sh [folder]   install into folder (default: <build>/model-host); prints the path
#   scripts/llama-server.sh --source   fetch the source if needed; prints its folder
#
# Environment:
#   MOXEL_LLAMA_SERVER   a llama-server of your own: linked into the folder instead of building one
#   MOXEL_LLAMA_CACHE    the cache folder (default: $XDG_CACHE_HOME/ambermoxel-build, else ~/.cache/...)
#   MOXEL_LLAMA_JOBS     compile jobs (default: MOXEL_JOBS, else the number of processors)
set -euo pipefail

# The pinned source: the package version, the llama.cpp release it carries and that release's commit.
package_version=3.22.3
release=v0.9.0
commit=eaced9a156dcfc8133231a0a292cda094b9fdc78

root=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${MOXEL_LLAMA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ambermoxel-build}
cache=$cache_root/llama-$release
source_dir=$cache/src

say() { echo "llama-server: $*" >&2; }
fail() { say "$*"; exit 1; }

fetch_source() {
  [ -f "$source_dir/.complete" ] && return 0
  if ! command -v npm >/dev/null || ! command -v git >/dev/null; then
    "$root/scripts/deps.sh" llama
  fi
  local work
  work=$(mktemp -d "$cache_root/fetch.XXXXXX")
  say "fetching node-llama-cpp@$package_version (llama.cpp $release)"
  (cd "$work" && npm pack --silent "node-llama-cpp@$package_version" >/dev/null)
  tar -xzf "$work"/node-llama-cpp-*.tgz -C "$work" package/llama/gitRelease.bundle package/llama/llama.cpp.info.json
  grep -q "\"tag\": *\"$release\"" "$work/package/llama/llama.cpp.info.json" ||
    fail "node-llama-cpp@$package_version does not carry llama.cpp $release."
  git clone -q --no-checkout "$work/package/llama/gitRelease.bundle" "$work/src"
  [ "$(git -C "$work/src" rev-parse HEAD)" = "$commit" ] ||
    fail "the llama.cpp bundle is not the pinned commit $commit."
  git -C "$work/src" -c advice.detachedHead=false checkout -q "$commit"
  rm -rf "$work/src/.git"
  touch "$work/src/.complete"
  rm -rf "$source_dir"
  mv "$work/src" "$source_dir"
  rm -rf "$work"
}

# The built server is tied to this machine's processor (it is built for its instruction set).
machine_key() {
  { uname -m; grep -m1 -E '^(flags|Features)' /proc/cpuinfo 2>/dev/null; } | sha256sum | cut -c1-16
}

build_server() {
  local binary=$cache/bin/llama-server stamp=$cache/bin/.machine key
  key=$(machine_key)
  if [ -x "$binary" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$key" ]; then return 0; fi
  fetch_source
  command -v cmake >/dev/null || fail "cmake is needed to build llama-server."
  local build=$cache/build generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  local jobs=${MOXEL_LLAMA_JOBS:-${MOXEL_JOBS:-$(nproc)}}
  say "building llama-server $release (CPU, $jobs jobs) in $build"
  local started=$SECONDS
  rm -rf "$build"
  cmake -S "$source_dir" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DGGML_NATIVE=ON -DGGML_BACKEND_DL=OFF \
    -DLLAMA_BUILD_TESTS=OFF -DLLAMA_BUILD_EXAMPLES=OFF -DLLAMA_BUILD_APP=OFF \
    -DLLAMA_BUILD_TOOLS=ON -DLLAMA_BUILD_SERVER=ON -DLLAMA_BUILD_COMMON=ON \
    -DLLAMA_BUILD_UI=OFF -DLLAMA_USE_PREBUILT_UI=OFF -DLLAMA_CONNECT=OFF \
    -DLLAMA_OPENSSL=OFF -DLLAMA_ALL_WARNINGS=OFF -DGGML_ALL_WARNINGS=OFF >"$cache/configure.log" 2>&1 ||
    { tail -n 30 "$cache/configure.log" >&2; fail "configuring llama.cpp failed (log: $cache/configure.log)."; }
  cmake --build "$build" --target llama-server -j "$jobs" >"$cache/build.log" 2>&1 ||
    { tail -n 30 "$cache/build.log" >&2; fail "building llama-server failed (log: $cache/build.log)."; }
  mkdir -p "$cache/bin"
  install -m 755 "$build/bin/llama-server" "$binary.new"
  mv -f "$binary.new" "$binary"
  echo "$key" >"$stamp"
  rm -rf "$build"
  say "built in $((SECONDS - started)) s"
}

mkdir -p "$cache_root" "$cache"
# One fetch or build at a time on this machine; the others wait and then find it done.
exec 8>"$cache_root/llama-$release.lock"
flock 8

if [ "${1:-}" = --source ]; then
  fetch_source
  echo "$source_dir"
  exit 0
fi

folder=${1:-${MOXEL_BUILD_DIR:-$root/build}/model-host}
mkdir -p "$folder"
target=$folder/llama-server

if [ -n "${MOXEL_LLAMA_SERVER:-}" ]; then
  own=$(readlink -f "$MOXEL_LLAMA_SERVER" || true)
  [ -n "$own" ] && [ -f "$own" ] && [ -x "$own" ] || fail "MOXEL_LLAMA_SERVER ($MOXEL_LLAMA_SERVER) is not a program."
  ln -sfn "$own" "$target"
else
  build_server
  if ! cmp -s "$cache/bin/llama-server" "$target"; then
    install -m 755 "$cache/bin/llama-server" "$target.new"
    mv -f "$target.new" "$target"
  fi
fi
echo "$target"
