#!/usr/bin/env bash
# Orvane's file list as a screen reader sees it, with Qt's AT-SPI bridge on: a real X server (Xvfb
# on a free display), a private session bus, at-spi2-core's accessibility bus and
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. The reader is bench/accessibility_client.py (pyatspi): it
# registers for the events Orca listens to, finds the list, gives it the focus and reads it (row
# count, the texts of the rows on screen) before anything happens, and asks the list's table
# interface for its row count after events from the list and at least every 10 or 100 ms.
#
#  1. Orvane started with 30 rows, which the reader reads; then 10,000 more rows (100 folders of
#     100 files; empty files and one-page PDFs, whose page counts then fill the "Pages" column),
#     as "Open With" adds them: `orvane FOLDER` hands the folder to the running window. Measured:
#     the wall time from that start until the reader sees every row, against `find` over the same
#     tree, and the CPU time of Orvane (all its threads, from /proc/PID/stat) until then and in
#     all, 2 s later.
#  2. A run of 1,000 one-page PDFs in the window of bench_accessibility, started by the reader
#     pressing "Start Converting To PS", with the rows' status and without it (--without-status).
#  With --monitor also: the messages on the accessibility bus during one addition, by sender and
#  kind (dbus-monitor).
#
# Needs xvfb, dbus, at-spi2-core, and python3-pyatspi (Debian packages). Installs nothing;
# leaves nothing running.
#
# Usage: bench/accessibility.sh [build folder] [rounds] [--run-rounds=N] [--monitor]
#   build folder: where the project was built (default: build beside this script's folder);
#   rounds: of each measurement (default 3); --run-rounds: of the run's instead (0: no run).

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

# The wall time of `find` over the tree, in seconds: the median of three.
find_seconds() {
    local start end times=()
    for _ in 1 2 3; do
        start=$(date +%s%N)
        find "$1" -iname '*.pdf' >/dev/null
        end=$(date +%s%N)
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk 'NR == 2 { printf "%.4f", $1 / 1e9 }'
}

# Starts Orvane with 30 rows, has the reader read them, then opens the tree in it as "Open
# With" does (a second start hands the folder to the running window) and waits until the reader
# sees every row. Prints the reader's line, with the tree and find's time in front.
measure_add() {
    local tree=$1 poll=$2 round=$3
    local home
    home=$work/home-$round-$poll-$(basename "$tree")
    mkdir -p "$home"
    local find_s
    find_s=$(find_seconds "$tree")
    HOME=$home XDG_CONFIG_HOME=$home/.config "$orvane" "$work/first" >"$work/orvane.log" 2>&1 &
    local pid=$!
    local line status=0
    line=$(HOME=$home XDG_CONFIG_HOME=$home/.config "$python" "$client" --pid "$pid" \
        --poll "$poll" --first-rows "$first_rows" add "$orvane" "$tree" "$rows") || status=$?
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    ((status == 0)) || { echo "error: the reader gave up: $line" >&2; return 1; }
    echo "add tree=$(basename "$tree") poll_ms=$poll find_s=$find_s $line"
}

# One run of the 1,000 files in the benchmark's window, started by the reader's press of the
# button, with the rows' status ("with") or without it.
measure_run() {
    local mode=$1 poll=$2 round=$3
    local out=$work/out-$round-$mode ended=$work/ended-$round-$mode
    mkdir -p "$out"
    local flag=()
    [[ $mode == with ]] || flag=(--without-status)
    coproc subject { exec "$bench" --window "${flag[@]}" "$work/run-files" "$out" "$ended" 2>"$work/subject.log"; }
    # shellcheck disable=SC2154 # subject_PID comes with the coproc
    local pid=$subject_PID ready=
    read -r -t 60 ready <&"${subject[0]}" || true
    if [[ $ready != ready* ]]; then
        echo "error: the benchmark's window did not come up:" >&2
        cat "$work/subject.log" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    local line status=0
    line=$("$python" "$client" --pid "$pid" --poll "$poll" run "$run_rows" --ended "$ended") ||
        status=$?
    wait "$pid" 2>/dev/null || true
    rm -rf "$out"
    ((status == 0)) || { echo "error: the reader gave up: $line" >&2; return 1; }
    echo "run status=$mode poll_ms=$poll $line"
}

# Which messages the accessibility bus carries while the rows come in, by sender and kind: who
# sends them (Orvane's bridge, the reader, the registry) and what they are.
monitor_add() {
    local address
    address=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | sed -n 's/^ *string "\(.*\)"$/\1/p')
    dbus-monitor --address "$address" >"$work/monitor.txt" 2>&1 &
    local monitor=$!
    sleep 0.5
    measure_add "$work/pdfs" 10 monitor >/dev/null
    kill "$monitor"
    wait "$monitor" 2>/dev/null || true
    echo "== messages on the accessibility bus from Orvane's start with 30 rows through the reader's"
    echo "reading to the end of one addition of one-page PDFs (poll 10 ms)"
    "$python" - "$work/monitor.txt" <<'PY'
import collections, re, sys
kinds = collections.Counter()
for line in open(sys.argv[1], errors="replace"):
    m = re.match(r"^(signal|method call|method return|error) .*?sender=(\S+).*?(?:interface=(\S+))?;? ?(?:member=(\S+))?$", line)
    if not m:
        continue
    kind, sender, interface, member = m.groups()
    kinds[(kind, sender, (interface or "").rstrip(";").split(".")[-1], (member or "").rstrip(";"))] += 1
print(f"{sum(kinds.values())} messages")
for (kind, sender, interface, member), n in kinds.most_common(15):
    print(f"{n:8d}  {kind:14s} from {sender:8s} {interface}.{member}")
PY
}

# Runs inside the session bus.
inside_session() {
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

    local results=$work/results.txt
    : >"$results"
    for ((round = 1; round <= rounds; ++round)); do
        for tree in "$work/empty" "$work/pdfs"; do
            for poll in 10 100; do
                measure_add "$tree" "$poll" "$round" | tee -a "$results"
            done
        done
    done
    for ((round = 1; round <= run_rounds; ++round)); do
        for mode in with without; do
            measure_run "$mode" 10 "$round" | tee -a "$results"
        done
    done
    ((monitor)) && monitor_add
    echo
    "$python" - "$results" "$rows" "$run_rows" <<'PY'
import statistics, sys
adds, runs = [], []
for line in open(sys.argv[1]):
    fields = line.split()
    values = dict(f.split("=", 1) for f in fields[1:] if "=" in f)
    (adds if fields[0] == "add" else runs).append(values)
med = statistics.median
if adds:
    print(f"== {sys.argv[2]} rows added to a list the reader has read (medians of {len(adds) // 4} rounds)")
    print(f"{'files':8s} {'poll':>5s} {'find s':>7s} {'seen s':>7s} {'x find':>7s} {'handover s':>10s} "
          f"{'after s':>7s} {'x find':>7s} {'CPU seen s':>10s} {'CPU total s':>11s} {'events':>6s}")
    for tree in ("empty", "pdfs"):
        for poll in ("10", "100"):
            rows = [a for a in adds if a["tree"] == tree and a["poll_ms"] == poll]
            if not rows:
                continue
            ratio = med(float(a["seen_s"]) / float(a["find_s"]) for a in rows)
            print(f"{tree:8s} {poll:>5s} {med(float(a['find_s']) for a in rows):7.3f} "
                  f"{med(float(a['seen_s']) for a in rows):7.3f} {ratio:7.2f} "
                  f"{med(float(a['handed_over_s']) for a in rows):10.3f} "
                  f"{med(float(a['seen_s']) - float(a['handed_over_s']) for a in rows):7.3f} "
                  f"{med((float(a['seen_s']) - float(a['handed_over_s'])) / float(a['find_s']) for a in rows):7.2f} "
                  f"{med(float(a['cpu_seen_s']) for a in rows):10.3f} "
                  f"{med(float(a['cpu_total_s']) for a in rows):11.3f} "
                  f"{med(int(a['events']) for a in rows):6.0f}")
    print("seen: from the start of `orvane FOLDER`; handover: until that start ended, its folder handed")
    print("to the window; after: from then until the reader saw every row. Goal: at most 3 x find")
    print("until the reader sees every row; at most 0.5 s of CPU.")
if runs:
    print()
    with_ = [float(r["run_s"]) for r in runs if r["status"] == "with"]
    without = [float(r["run_s"]) for r in runs if r["status"] == "without"]
    pairs = [float(a["run_s"]) / float(b["run_s"]) for a, b in zip(
        [r for r in runs if r["status"] == "with"], [r for r in runs if r["status"] == "without"])]
    cpu_with = [float(r["run_cpu_s"]) for r in runs if r["status"] == "with"]
    cpu_without = [float(r["run_cpu_s"]) for r in runs if r["status"] == "without"]
    print(f"== a run of {sys.argv[3]} one-page PDFs with the reader attached ({len(with_)} rounds each)")
    print(f"with the status:    median {med(with_):.3f} s (all: {', '.join(f'{v:.2f}' for v in with_)}), "
          f"CPU {med(cpu_with):.3f} s")
    print(f"without the status: median {med(without):.3f} s (all: {', '.join(f'{v:.2f}' for v in without)}), "
          f"CPU {med(cpu_without):.3f} s")
    print(f"with / without: {med(with_) / med(without):.3f} (medians), {med(pairs):.3f} (median of "
          f"the rounds' ratios); CPU {med(cpu_with) / med(cpu_without):.3f} (goal: at most 1.05)")
PY
}

if [[ ${1:-} == --inside-session ]]; then
    shift
    inside_session "$@"
    exit
fi

here=$(cd "$(dirname "$0")" && pwd)
monitor=0
arguments=()
run_rounds=
for argument in "$@"; do
    if [[ $argument == --monitor ]]; then
        monitor=1
    elif [[ $argument == --run-rounds=* ]]; then
        run_rounds=${argument#--run-rounds=}
    else
        arguments+=("$argument")
    fi
done
build=$(cd "${arguments[0]:-$here/../build}" && pwd)
rounds=${arguments[1]:-3}
run_rounds=${run_rounds:-$rounds}
bench=$build/bench/bench_accessibility
orvane=$build/orvane
client=$here/accessibility_client.py
# Debian's python3, where python3-pyatspi lives, whatever python3 comes first in PATH.
python=/usr/bin/python3
rows=10000
run_rows=1000
first_rows=30

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
{ command -v dbus-run-session && command -v dbus-daemon && command -v dbus-send &&
    command -v dbus-monitor; } >/dev/null || missing+=(dbus)
[[ -x $launcher ]] || missing+=(at-spi2-core)
"$python" -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if ((${#missing[@]})); then
    echo "missing: install the Debian packages: apt-get install ${missing[*]}" >&2
    exit 1
fi
for built in "$bench" "$orvane"; do
    if [[ ! -x $built ]]; then
        echo "no $built: build the project first" >&2
        exit 1
    fi
done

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

# The trees: 100 folders of 100 files, empty or hard links to one one-page PDF; and 1,000
# one-page PDFs for the run.
"$bench" --make-pdfs "$work/run-files" "$run_rows"
mkdir "$work/first"
for ((file = 0; file < first_rows; ++file)); do
    ln "$work/run-files/file0.pdf" "$work/first/letter$file.pdf"
done
for ((folder = 0; folder < rows / 100; ++folder)); do
    mkdir -p "$work/empty/folder$folder" "$work/pdfs/folder$folder"
    for ((file = 0; file < 100; ++file)); do
        : >"$work/empty/folder$folder/file$file.pdf"
        ln "$work/run-files/file0.pdf" "$work/pdfs/folder$folder/file$file.pdf"
    done
done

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
export work rounds run_rounds monitor bench orvane client python rows run_rows first_rows
unset NO_AT_BRIDGE

dbus-run-session -- "$here/$(basename "$0")" --inside-session
