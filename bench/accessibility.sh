#!/usr/bin/env bash
# Runs bench_accessibility with Qt's AT-SPI bridge on: a real X server (Xvfb on a free display), a
# private session bus and the accessibility bus launched on it. Twice: with nobody listening, and
# with a stand-in screen reader registered for the events (bench_accessibility --listen), which is
# when the bridge actually sends them. Installs nothing; leaves nothing running.
#
# Usage: bench/accessibility.sh [build folder] [folders] [files per folder] [rounds]
#   build folder: where the project was built (default: build beside this script's folder); the
#   rest goes to the benchmark (100 100 3).

set -euo pipefail

launcher=${AT_SPI_BUS_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}

a11y_bus=

bus_daemon_call() {
    dbus-send --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"
}

# True while the process runs (an ended one waiting to be reaped does not count).
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    [[ ${stat##*) } != Z* ]]
}

# Ends the accessibility bus. The registry it started holds the display, so it must be gone
# before Xvfb is.
stop_a11y_bus() {
    [[ -n $a11y_bus ]] || return 0
    local address registry
    address=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p') || true
    # dbus-send says Hello only to a session bus.
    registry=$(DBUS_SESSION_BUS_ADDRESS=$address bus_daemon_call --session \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry \
        2>/dev/null | sed -n 's/^ *uint32 //p') || true
    kill "$a11y_bus" 2>/dev/null || true
    wait "$a11y_bus" 2>/dev/null || true
    [[ -n $registry ]] || return 0
    for _ in $(seq 50); do
        alive "$registry" || return 0
        sleep 0.1
    done
    kill "$registry" 2>/dev/null || true
}

# Runs inside the session bus: $1 the benchmark, the rest its arguments.
inside_session() {
    local bench=$1
    shift
    "$launcher" --launch-immediately &
    a11y_bus=$!
    trap stop_a11y_bus EXIT
    local tries=0
    until bus_daemon_call --session org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus \
        2>/dev/null | grep -q 'boolean true'; do
        if ((++tries > 100)); then
            echo "the accessibility bus did not come up" >&2
            return 1
        fi
        sleep 0.1
    done

    echo "== bridge on, nobody listening"
    "$bench" "$@"

    echo
    echo "== bridge on, a stand-in screen reader listening"
    coproc listener { "$bench" --listen; }
    # shellcheck disable=SC2154 # listener_PID comes with the coproc
    local from=${listener[0]} to=${listener[1]} pid=$listener_PID
    local ready=
    read -r -t 20 ready <&"$from" || true
    if [[ $ready != listening ]]; then
        echo "the stand-in screen reader did not start" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    local status=0
    "$bench" "$@" || status=$?
    # The end of its input ends it; it says how many events came.
    exec {to}>&-
    cat <&"$from"
    wait "$pid"
    return "$status"
}

if [[ ${1:-} == --inside-session ]]; then
    shift
    inside_session "$@"
    exit
fi

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
bench=$(cd "$build" && pwd)/bench/bench_accessibility

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
{ command -v dbus-run-session && command -v dbus-daemon && command -v dbus-send; } >/dev/null ||
    missing+=(dbus)
[[ -x $launcher ]] || missing+=(at-spi2-core)
if ((${#missing[@]})); then
    echo "missing: install the Debian packages: apt-get install ${missing[*]}" >&2
    exit 1
fi
if [[ ! -x $bench ]]; then
    echo "no $bench: build the target bench_accessibility first" >&2
    exit 1
fi

work=$(mktemp -d)
xvfb=
cleanup() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
if ! read -r -t 20 display <"$work/display"; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

mkdir -m 700 "$work/runtime"
export DISPLAY=:$display XDG_RUNTIME_DIR=$work/runtime AT_SPI_BUS_LAUNCHER=$launcher
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset NO_AT_BRIDGE

dbus-run-session -- "$here/$(basename "$0")" --inside-session "$bench" "$@"
