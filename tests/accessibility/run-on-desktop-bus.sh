#!/bin/bash
# Runs a program as if in a desktop session with a screen reader's bus: a private X server on
# a free display, a private session bus, and the accessibility bus that at-spi-bus-launcher
# serves on it. Qt's accessibility bridge then answers on that bus, whatever the machine runs.
#
#   run-on-desktop-bus.sh PROGRAM [ARGUMENTS...]
#
# Each step that waits ends at a deadline; the program's exit status is the script's.
set -euo pipefail

if [[ "${1:-}" != --inside-session ]]; then
    work=$(mktemp -d)
    xvfb_pid=
    cleanup() {
        [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
        rm -rf "$work"
    }
    trap cleanup EXIT

    # Xvfb picks a display nobody uses and writes its number once it accepts clients.
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    if ! read -r -t 60 display <"$work/display" || [[ -z "$display" ]]; then
        echo "run-on-desktop-bus: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$display"
    # Nothing of a desktop session the script may run in leads elsewhere.
    unset XAUTHORITY AT_SPI_BUS_ADDRESS
    # The buses' sockets live in a folder of this run alone.
    export XDG_RUNTIME_DIR="$work"
    status=0
    dbus-run-session -- "$0" --inside-session "$@" || status=$?
    exit "$status"
fi
shift

# Asking for the accessibility bus's address starts at-spi-bus-launcher through the session bus's
# activation, as a desktop session does, and answers once the bus serves.
dbus-send --session --print-reply --reply-timeout=60000 --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null

export QT_QPA_PLATFORM=xcb
export QT_ACCESSIBILITY=1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec "$@"
