#!/bin/sh
# The desktop wrapper's slots: two desktops that may run on one processor run one after the
# other, and a suite's time limit stops it once it has its desktop.
#   desktop-slots-test.sh <run-desktop.sh>
set -eu
wrapper=$1
work=$(mktemp -d)
trap 'touch "$work/a.release" "$work/b.release"; wait; rm -rf "$work"' EXIT
# One processor of those this may run on; slots of this test's own.
cpu=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | cut -d, -f1 | cut -d- -f1)
export TMPDIR="$work"
unset MOXEL_DESKTOP_BOUND 2>/dev/null || true

fail() { echo "FAILED: $*" >&2; exit 1; }
# Waits (up to a minute) until the condition holds.
until_true() {
    tries=0
    while ! eval "$1"; do
        tries=$((tries + 1))
        [ "$tries" -lt 1200 ] || fail "never: $1"
        sleep 0.05
    done
}
desktop() {
    taskset -c "$cpu" "$wrapper" sh -c "touch '$work/$1.started'; until [ -e '$work/$1.release' ]; do sleep 0.05; done" \
        2>"$work/$1.err"
}

desktop a &
first=$!
until_true "[ -e '$work/a.started' ]"
desktop b &
second=$!
until_true "grep -q 'waiting for one of 1 desktop slots' '$work/b.err'"
[ ! -e "$work/b.started" ] || fail "the second desktop started while the first held the only slot"
touch "$work/a.release"
wait "$first" || fail "the first desktop's command failed"
until_true "[ -e '$work/b.started' ]"
touch "$work/b.release"
wait "$second" || fail "the second desktop's command failed"

# The limit: a command that would run for a minute is stopped after two seconds, and says so.
set +e
MOXEL_DESKTOP_BOUND=2 "$wrapper" sleep 60 2>"$work/bound.err"
status=$?
set -e
[ "$status" = 124 ] || fail "a suite past its limit ended with $status, not 124"
grep -q "ran past its limit of 2 s" "$work/bound.err" || fail "the limit was not told: $(cat "$work/bound.err")"
echo "desktop slots: one at a time on one processor; the limit stops a suite"
