#!/usr/bin/env bash
# Builds the fuzzing targets of fuzz/ with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a while from its seed corpus.
#   scripts/fuzz.sh                 build and run every target for 60 s
#   scripts/fuzz.sh 600 token       run only `token`, for 600 s
#   FUZZ_BUILD_ONLY=1 scripts/fuzz.sh
# Findings (crash-*, leak-*, timeout-*) are written to build-fuzz/findings/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings stream token envelope vcard feed scriptvalues scriptengine propertylist miniyaml csvimport alfredarchive teamanswers stylepaste)

command -v clang++ >/dev/null || { echo "clang++ is needed (apt-get install clang)"; exit 1; }
mkdir -p "$out"
core=$root/AmberMoxelCore
# Each target with the few core sources it reads.
declare -A sources=(
    [settings]="Platform/FilePreferences.cpp Platform/JSONNesting.cpp Platform/Preferences.cpp Platform/PrivateFiles.cpp Platform/Base64.cpp Platform/Log.cpp"
    [stream]="Completion/StreamFormat.cpp Completion/ModelErrors.cpp"
    [token]="Security/SignedToken.cpp Platform/Base64.cpp"
    [envelope]="Library/SignedFile.cpp Security/SignedToken.cpp Platform/Base64.cpp Platform/Preferences.cpp Platform/Log.cpp"
    [vcard]="Linux/VCardContactCards.cpp Platform/Base64.cpp Platform/Preferences.cpp Platform/Log.cpp"
    [feed]="Updater/Appcast.cpp"
    [scriptvalues]=""
    [scriptengine]="Linux/JavaScriptCoreEngine.cpp"
    [propertylist]="Imports/PropertyList.cpp Imports/ImportStop.cpp Platform/Base64.cpp Platform/Graphemes.cpp"
    [miniyaml]="Imports/MiniYAML.cpp Imports/ImportStop.cpp Imports/ImportText.cpp Platform/Graphemes.cpp"
    [csvimport]="Imports/CsvImport.cpp Imports/ImportStop.cpp Imports/ImportWriter.cpp Imports/ImportText.cpp Platform/Graphemes.cpp Extensions/IcuPattern.cpp Text/TemplateText.cpp Text/SearchText.cpp Text/IcuLocale.cpp"
    [alfredarchive]="Imports/AlfredCollection.cpp Imports/ImportStop.cpp"
    [teamanswers]="Team/TeamServiceClient.cpp Platform/JSONNesting.cpp Platform/HTTPStreaming.cpp Platform/LocalServerRoutes.cpp"
    [stylepaste]="../AmberMoxel/YourDetails/PastedHtml.cpp"
)
# Further compile and link flags of a target. JavaScriptCore is built without type information,
# so the vptr check would take its shared counters (bound to our copies) for foreign objects.
declare -A extra=(
    [scriptengine]="$(pkg-config --cflags --libs javascriptcoregtk-4.1 2>/dev/null || true) -fno-sanitize=vptr"
    [alfredarchive]="-larchive"
    [stylepaste]="-I$root/AmberMoxel -fPIC $(pkg-config --cflags --libs Qt6Gui 2>/dev/null || true)"
)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$core" -DMOXEL_FUZZING)
libs=(-licuuc -licui18n -licudata -lcrypto -pthread)

for target in "${targets[@]}"; do
    files=("$root/fuzz/$target.cpp")
    for source in ${sources[$target]}; do files+=("$core/$source"); done
    echo "== building $target"
    # shellcheck disable=SC2086  # the extra flags are words
    clang++ "${flags[@]}" "${files[@]}" ${extra[$target]:-} "${libs[@]}" -o "$out/fuzz-$target"
done
[ -z "${FUZZ_BUILD_ONLY:-}" ] || exit 0

for target in "${targets[@]}"; do
    corpus=$out/corpus/$target
    findings=$out/findings/$target
    mkdir -p "$corpus" "$findings"
    echo "== running $target for ${seconds}s"
    # The seeds stay as they are in the tree; new inputs go to the build folder's corpus.
    "$out/fuzz-$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$target" \
        2>&1 | tail -n 25
done
