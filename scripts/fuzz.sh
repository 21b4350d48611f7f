#!/usr/bin/env bash
# Builds the fuzzing targets of fuzz/ with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a while from its seed corpus.
#   scripts/fuzz.sh                 build and run every target for 60 s
#   scripts/fuzz.sh 600 token       run only `token`, for 600 s
#   FUZZ_BUILD_ONLY=1 scripts/fuzz.sh
# Findings (crash-*, leak-*, timeout-*) are written to build-fuzz/findings/<target>/.
# The build is a ninja file of its own in the build folder ($FUZZ_BUILD_DIR): each core source
# compiles once for every target that reads it, and only what changed compiles again.
# FUZZ_JOBS bounds the compiles at once (all processors unless set).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
every=(settings stream token envelope vcard feed scriptvalues scriptengine propertylist miniyaml csvimport alfredarchive teamanswers stylepaste)
[ ${#targets[@]} -gt 0 ] || targets=("${every[@]}")

command -v clang++ >/dev/null || { echo "clang++ is needed (apt-get install clang)"; exit 1; }
command -v ninja >/dev/null || { echo "ninja is needed (apt-get install ninja-build)"; exit 1; }
[ -f "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-$(uname -m).a" ] ||
    { echo "clang's libFuzzer is needed (apt-get install libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev)"; exit 1; }
mkdir -p "$out"
# Each target with the few sources it reads (from AmberMoxelCore/ unless the path says otherwise).
declare -A sources=(
    [settings]="Platform/FilePreferences.cpp Platform/JSONNesting.cpp Platform/JSONText.cpp Platform/Preferences.cpp Platform/PrivateFiles.cpp Platform/Base64.cpp Platform/Log.cpp"
    [stream]="Completion/StreamFormat.cpp Completion/ModelErrors.cpp Platform/JSONText.cpp"
    [token]="Security/SignedToken.cpp Platform/Base64.cpp"
    [envelope]="Library/SignedFile.cpp Security/SignedToken.cpp Platform/Base64.cpp Platform/JSONText.cpp Platform/Preferences.cpp Settings/StoredCodecs.cpp Platform/Log.cpp"
    [vcard]="Linux/VCardContactCards.cpp Platform/Base64.cpp Platform/Preferences.cpp Settings/StoredCodecs.cpp Platform/Log.cpp"
    [feed]="Updater/Appcast.cpp"
    [scriptvalues]=""
    [scriptengine]="Linux/JavaScriptCoreEngine.cpp Linux/JavaScriptCoreOnDemand.cpp"
    [propertylist]="Imports/PropertyList.cpp Imports/ImportStop.cpp Platform/Base64.cpp Platform/Graphemes.cpp"
    [miniyaml]="Imports/MiniYAML.cpp Imports/ImportStop.cpp Imports/ImportText.cpp Platform/Graphemes.cpp Platform/JSONText.cpp"
    [csvimport]="Imports/CsvImport.cpp Imports/ImportStop.cpp Imports/ImportWriter.cpp Imports/ImportText.cpp Platform/Graphemes.cpp Platform/JSONText.cpp Extensions/IcuPattern.cpp Text/TemplateText.cpp Text/SearchText.cpp Text/IcuLocale.cpp"
    [alfredarchive]="Imports/AlfredCollection.cpp Imports/ImportStop.cpp"
    [teamanswers]="Team/TeamServiceClient.cpp Platform/JSONNesting.cpp Platform/JSONText.cpp Platform/HTTPStreaming.cpp Platform/LocalServerRoutes.cpp"
    [stylepaste]="../AmberMoxel/YourDetails/PastedHtml.cpp"
)
# Further compile flags of a target's sources (which then compile for that target alone), and
# further libraries. JavaScriptCore is built without type information, so the vptr check would
# take its shared counters (bound to our copies) for foreign objects. Its library is linked, so
# it is loaded with the fuzzer rather than with the first context as the program loads it
# (Linux/JavaScriptCoreOnDemand.cpp finds it loaded): the leak checker cannot read the thread
# storage of a library loaded later, and its check at the end would stop the run.
declare -A cflags=(
    [scriptengine]="$(pkg-config --cflags javascriptcoregtk-4.1 2>/dev/null || true) -fno-sanitize=vptr"
    [stylepaste]="-I$root/AmberMoxel -fPIC $(pkg-config --cflags Qt6Gui 2>/dev/null || true)"
)
declare -A libs=(
    [scriptengine]="$(pkg-config --libs javascriptcoregtk-4.1 2>/dev/null || true)"
    [alfredarchive]="-larchive"
    [stylepaste]="$(pkg-config --libs Qt6Gui 2>/dev/null || true)"
)
compiler=clang++
command -v ccache >/dev/null && compiler="ccache clang++"
# The debug information names the checkout as "." rather than its folder: a compile cache then
# serves every checkout (it keeps the folder a compile ran in apart only where that folder goes into
# the object).
common=(-std=c++20 -O1 -g -fdebug-prefix-map="$root"=. -fno-omit-frame-pointer -fno-sanitize-recover=undefined
        -I"$root/AmberMoxelCore" -DMOXEL_FUZZING)

# The ninja file, written whole (ninja reads it again only when it changed).
ninja_file=$out/build.ninja
{
    echo "# Made by scripts/fuzz.sh."
    echo "compiler = $compiler"
    echo "common = ${common[*]}"
    echo "rule compile"
    echo "  command = \$compiler -MD -MF \$out.d \$common -fsanitize=fuzzer-no-link,address,undefined \$flags -c \$in -o \$out"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "  description = compiling \$in"
    echo "rule link"
    echo "  command = clang++ -fsanitize=fuzzer,address,undefined \$in \$libs -licuuc -licui18n -licudata -lcrypto -pthread -o \$out"
    echo "  description = linking \$out"
    declare -A compiled=()
    for target in "${every[@]}"; do
        # Sources with the target's own flags compile apart from everyone else's.
        flavour=common
        [ -z "${cflags[$target]:-}" ] || flavour=$target
        objects=()
        for source in "fuzz/$target.cpp" ${sources[$target]}; do
            case $source in fuzz/*) ;; ../*) source=${source#../} ;; *) source=AmberMoxelCore/$source ;; esac
            object=objects/$flavour/${source%.cpp}.o
            objects+=("$object")
            [ -z "${compiled[$object]:-}" ] || continue
            compiled[$object]=1
            echo "build $object: compile $root/$source"
            echo "  flags = ${cflags[$target]:-}"
        done
        echo "build fuzz-$target: link ${objects[*]}"
        echo "  libs = ${libs[$target]:-}"
    done
} >"$ninja_file.new"
if cmp -s "$ninja_file.new" "$ninja_file"; then rm "$ninja_file.new"; else mv "$ninja_file.new" "$ninja_file"; fi
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
built=()
for target in "${targets[@]}"; do built+=("fuzz-$target"); done
ninja -C "$out" -j "${FUZZ_JOBS:-$(nproc)}" "${built[@]}"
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
