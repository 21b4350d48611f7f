#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
# Extra arguments go to ctest (e.g. scripts/test.sh -L platform).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MOXEL_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" test
# The real model server for the tests labelled "realserver" (built once per machine) builds
# beside the program: each build's last, long compiles leave processors free for the other.
MOXEL_BUILD_DIR=$build "$root/scripts/llama-server.sh" "$build/model-host" >/dev/null &
server=$!
"$root/scripts/build.sh" -DMOXEL_BUILD_TESTS=ON -DMOXEL_BUILD_BENCH=ON
wait "$server" || { echo "The real model server could not be built (scripts/llama-server.sh)." >&2; exit 1; }
jobs=${MOXEL_JOBS:-$(nproc)}
cd "$build"
rm -f Testing/Temporary/LastTestsFailed.log
# Each processor is two shares and has one desktop: a test takes two shares, a desktop suite one
# share and a desktop, the fuzzing test four (tests/CMakeLists.txt). Tests run at once as far as
# the shares go.
cat >ctest-resources.json <<EOF
{"version": {"major": 1, "minor": 0},
 "local": [{"shares": [{"id": "processors", "slots": $((2 * jobs))}],
            "desktops": [{"id": "desktops", "slots": $jobs}]}]}
EOF
ctest --output-on-failure -j "$((2 * jobs))" --resource-spec-file ctest-resources.json "$@" && exit 0
# The desktop suites drive real applications on a loaded machine. When only they failed, each
# failed one runs once more, alone, and must pass then; any other failure stands.
failed=$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log)
[ -n "$failed" ] || exit 1
desktop=$(ctest -N -L desktop | sed -n 's/^ *Test *#[0-9]*: //p')
for test in $failed; do
    grep -qxF "$test" <<<"$desktop" || exit 1
done
echo "Only desktop suites failed; running them once more: $(echo $failed)"
ctest --output-on-failure --rerun-failed
