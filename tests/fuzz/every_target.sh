#!/usr/bin/env bash
# Builds every fuzzing target with scripts/fuzz.sh, then runs each for $1 seconds from its
# seeds, two at a time (libFuzzer keeps one processor busy and the test is given two). Every
# target is the script's own list; each one's run is the script's own, as the README gives it.
set -euo pipefail
fuzz=$1
seconds=$2
read -r -a every < <(sed -n 's/^every=(\(.*\))$/\1/p' "$fuzz") || true
[ ${#every[@]} -gt 0 ] || { echo "no list of targets in $fuzz" >&2; exit 1; }
FUZZ_BUILD_ONLY=1 "$fuzz"
out=${FUZZ_BUILD_DIR:?}
first=() second=()
for i in "${!every[@]}"; do
    if ((i % 2 == 0)); then first+=("${every[$i]}"); else second+=("${every[$i]}"); fi
done
# The script writes its ninja file when it starts: the second lane starts once the first one
# is past that and running its targets.
"$fuzz" "$seconds" "${first[@]}" >"$out/lane-1.log" 2>&1 &
lane=$!
until grep -q '^== running' "$out/lane-1.log" 2>/dev/null || ! kill -0 "$lane" 2>/dev/null; do sleep 0.05; done
status=0
"$fuzz" "$seconds" "${second[@]}" >"$out/lane-2.log" 2>&1 || status=$?
wait "$lane" || status=$?
cat "$out/lane-1.log" "$out/lane-2.log"
exit "$status"
