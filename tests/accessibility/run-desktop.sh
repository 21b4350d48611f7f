#!/bin/sh
# Runs a command on a desktop of its own: a private D-Bus session, an Xvfb display and the
# accessibility bus with accessibility switched on. Everything started here is stopped on exit.
#   run-desktop.sh <program> [arguments...]
set -eu

if [ "${MOXEL_DESKTOP_INNER:-}" != 1 ]; then
    export MOXEL_DESKTOP_INNER=1
    # A desktop slot first: at most as many desktops at once as the processors this may run on
    # (desktops pinned to other processors have slots of their own). The slot is a lock on fd 9,
    # held until the session below ends; what the session starts gets no copy of it.
    slots=$(nproc)
    cpus=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '_')
    slot_dir=${TMPDIR:-/tmp}/moxel-desktop-slots-$(id -u)-${cpus:-all}
    mkdir -p "$slot_dir"
    waited=0
    while :; do
        slot=0
        while [ "$slot" -lt "$slots" ]; do
            exec 9>"$slot_dir/$slot"
            flock -n 9 && break 2
            slot=$((slot + 1))
        done
        exec 9>&-
        [ "$waited" = 0 ] && echo "run-desktop.sh: waiting for one of $slots desktop slots" >&2
        waited=1
        sleep "0.$(od -An -N1 -tu1 /dev/urandom | tr -d ' ')"
    done
    # The suite's time limit runs from here.
    bound=
    [ -n "${MOXEL_DESKTOP_BOUND:-}" ] && bound="timeout -k 10 $MOXEL_DESKTOP_BOUND"
    # -noreset: without it the server resets whenever its last client leaves, and a connection
    # opened during the reset is refused (short-lived connections of a test then fail at random).
    $bound dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$0" "$@" &
    session=$!
    # A stop asked of this script goes on to the session, which is then waited for.
    trap 'kill -TERM "$session" 2>/dev/null' TERM INT
    set +e
    wait "$session"
    status=$?
    while kill -0 "$session" 2>/dev/null; do
        wait "$session"
        status=$?
    done
    if [ -n "$bound" ] && [ "$status" = 124 ]; then
        echo "run-desktop.sh: the suite ran past its limit of $MOXEL_DESKTOP_BOUND s and was stopped" >&2
    fi
    exit "$status"
fi
exec 9>&-

launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || launcher=/usr/lib/at-spi2-core/at-spi-bus-launcher

export GSETTINGS_BACKEND=memory
export NO_AT_BRIDGE=0
export GTK_MODULES=gail:atk-bridge
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
export QT_QPA_PLATFORM=xcb
unset AT_SPI_BUS_ADDRESS 2>/dev/null || true

"$launcher" --launch-immediately &
launcher_pid=$!
program_pid=
wm_pid=

cleanup() {
    status=$?
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
    kill "$launcher_pid" 2>/dev/null || true
    wait "$launcher_pid" 2>/dev/null || true
    exit $status
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The launcher owns org.a11y.Bus once it is ready.
gdbus wait --session --timeout 20 org.a11y.Bus
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null

# A window manager when the suite asks for one (MOXEL_DESKTOP_WM=openbox): applications
# then get their windows framed, placed and focused as on a user's desktop.
if [ -n "${MOXEL_DESKTOP_WM:-}" ]; then
    "$MOXEL_DESKTOP_WM" >/dev/null 2>&1 &
    wm_pid=$!
    # Up once it has claimed the screen's window manager selection.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
fi

"$@" &
program_pid=$!
set +e
wait "$program_pid"
result=$?
set -e
program_pid=
exit $result
