#!/usr/bin/python3
"""A screen reader's view of Orvane's file list, for bench/accessibility.sh.

Behaves as Orca does towards a list that has the focus: registers for the events Orca listens to
(object:children-changed, object:state-changed, object:property-change, focus), finds the list
("PDF File(s)") in the program's accessibility tree, gives it the focus and reads it once (its row
count and the texts of the rows that are on screen). Then it has the program take new rows or
start a run, and measures how long until it sees the result through the list's table interface.
It asks for the row count whenever an event from the list came in since it last asked, and at the
latest every --poll milliseconds.

Commands (each prints one line of figures, key=value):
  add PROGRAM FOLDER ROWS   starts PROGRAM FOLDER, as "Open With" does, while the program
                            (--pid) runs, and waits until the list has ROWS more rows
  run ROWS --ended FILE     presses "Start Converting To PS" and waits until the subject has
                            written FILE (the run's wall and CPU time) at the run's end

Needs python3-pyatspi (Debian), run on the accessibility bus of a session (accessibility.sh).
"""

import argparse
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

LIST_NAME = "PDF File(s)"
START_CAPTION = "Start Converting To PS"
ORCA_EVENTS = (
    "object:children-changed",
    "object:state-changed",
    "object:property-change",
    "focus:",
)


def cpu_seconds(pid):
    """User and system time of every thread of the process, from /proc/<pid>/stat."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    # utime and stime are fields 14 and 15 of the line; [0] here is field 3.
    return (int(fields[11]) + int(fields[12])) / ticks


def find_application(pid, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.GError:
                continue
        time.sleep(0.1)
    return None


def find_list(app):
    """Breadth first, never into a table or list: their children are their rows."""
    queue = [app]
    while queue:
        node = queue.pop(0)
        try:
            role = node.getRole()
            if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE):
                if node.name == LIST_NAME:
                    return node
                continue
            queue.extend(child for child in node if child is not None)
        except GLib.GError:
            continue
    return None


def find_button(app, caption):
    queue = [app]
    while queue:
        node = queue.pop(0)
        try:
            role = node.getRole()
            if role == pyatspi.ROLE_PUSH_BUTTON and node.name == caption:
                return node
            if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE):
                continue
            queue.extend(child for child in node if child is not None)
        except GLib.GError:
            continue
    return None


class Reader:
    def __init__(self, table_object, poll_ms, detailed=False):
        self.detailed = detailed
        self.object = table_object
        self.table = table_object.queryTable()
        self.poll_ms = poll_ms
        self.events = {}
        self.list_events = 0
        self.dirty = False
        self.on_dirty = None
        self.asked = 0
        self.ask_seconds = 0.0
        pyatspi.Registry.registerEventListener(self.on_event, *ORCA_EVENTS)

    def on_event(self, event):
        source = event.source
        kind = event.type
        if self.detailed:
            try:
                kind += "@" + source.getRoleName().replace(" ", "-")
            except (GLib.GError, AttributeError):
                pass
        self.events[kind] = self.events.get(kind, 0) + 1
        try:
            if source == self.object or (source is not None and source.parent == self.object):
                self.list_events += 1
                if not self.dirty and self.on_dirty:
                    # Asked once the events that came together have all been taken in.
                    GLib.idle_add(self.on_dirty)
                self.dirty = True
        except GLib.GError:
            pass

    def rows(self):
        start = time.monotonic()
        count = self.table.nRows
        self.ask_seconds += time.monotonic() - start
        self.asked += 1
        return count

    def read_once(self):
        """Row count, columns and the texts of the rows on screen, as a screen reader reads a
        list that takes the focus."""
        try:
            self.object.queryComponent().grabFocus()
        except NotImplementedError:
            pass
        rows = self.rows()
        columns = self.table.nColumns
        texts = []
        extents = self.object.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for row in range(min(rows, 40)):
            cell = self.table.getAccessibleAt(row, 0)
            if cell is None:
                break
            box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if box.y >= extents.y + extents.height:
                break
            texts.append([self.table.getAccessibleAt(row, c).name for c in range(columns)])
        return rows, columns, texts

    def event_summary(self):
        return ",".join(f"{k}:{v}" for k, v in sorted(self.events.items())) or "none"

    def wait(self, done, timeout_s):
        """Runs the event loop until done() is true; returns False on timeout."""
        loop = GLib.MainLoop()
        result = {"ok": False}
        deadline = time.monotonic() + timeout_s

        def check():
            if done():
                result["ok"] = True
                loop.quit()
                return False
            if time.monotonic() > deadline:
                loop.quit()
                return False
            return True

        def on_dirty():
            self.dirty = False
            if loop.is_running():
                check()
            return False

        self.on_dirty = on_dirty
        GLib.timeout_add(self.poll_ms, check)
        loop.run()
        self.on_dirty = None
        return result["ok"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True, help="the subject's process id")
    parser.add_argument("--poll", type=int, default=100, help="ask at least every N ms")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--detailed", action="store_true", help="events by kind and role")
    parser.add_argument("--first-rows", type=int, default=0, help="rows to wait for before reading")
    sub = parser.add_subparsers(dest="command", required=True)
    add = sub.add_parser("add")
    add.add_argument("program")
    add.add_argument("folder")
    add.add_argument("rows", type=int)
    run = sub.add_parser("run")
    run.add_argument("rows", type=int)
    run.add_argument("--ended", required=True, help="a file the subject writes once the run ended")
    arguments = parser.parse_args()

    app = find_application(arguments.pid, 20)
    if app is None:
        print(f"error: no accessible application with pid {arguments.pid}", file=sys.stderr)
        return 1
    table_object = find_list(app)
    if table_object is None:
        print(f"error: no list named {LIST_NAME!r}", file=sys.stderr)
        return 1
    reader = Reader(table_object, arguments.poll, arguments.detailed)
    if not reader.wait(lambda: reader.rows() >= arguments.first_rows, 20):
        print(f"error: the list did not get {arguments.first_rows} rows", file=sys.stderr)
        return 1
    rows_before, columns, texts = reader.read_once()
    # Lets the focus and the reading settle, as a screen reader speaks before the user acts.
    reader.wait(lambda: False, 0.5)

    if arguments.command == "add":
        cpu_start = cpu_seconds(arguments.pid)
        events_start = dict(reader.events)
        list_events_start = reader.list_events
        start = time.monotonic()
        opener = subprocess.Popen([arguments.program, arguments.folder])
        handed = {}

        def all_seen():
            if "at" not in handed and opener.poll() is not None:
                handed["at"] = time.monotonic() - start
            return reader.rows() >= rows_before + arguments.rows

        ok = reader.wait(all_seen, arguments.timeout)
        seen = time.monotonic() - start
        opener.wait()
        handed.setdefault("at", time.monotonic() - start)
        cpu_seen = cpu_seconds(arguments.pid) - cpu_start
        # What the rows cost in all: until the program has been quiet for a while.
        reader.wait(lambda: False, 2.0)
        cpu_total = cpu_seconds(arguments.pid) - cpu_start
        events = sum(reader.events.values()) - sum(events_start.values())
        print(
            f"ok={int(ok)} rows_before={rows_before} columns={columns} visible_rows={len(texts)} "
            f"seen_s={seen:.3f} handed_over_s={handed['at']:.3f} cpu_seen_s={cpu_seen:.3f} "
            f"cpu_total_s={cpu_total:.3f} "
            f"events={events} list_events={reader.list_events - list_events_start} "
            f"asked={reader.asked} "
            f"ask_s={reader.ask_seconds:.3f} kinds={reader.event_summary()}"
        )
        return 0 if ok else 2

    button = find_button(app, START_CAPTION)
    if button is None:
        print(f"error: no button {START_CAPTION!r}", file=sys.stderr)
        return 1
    if rows_before != arguments.rows:
        print(f"error: the list has {rows_before} rows, not {arguments.rows}", file=sys.stderr)
        return 1
    cpu_start = cpu_seconds(arguments.pid)
    start = time.monotonic()
    button.queryAction().doAction(0)
    ok = reader.wait(lambda: os.path.exists(arguments.ended), arguments.timeout)
    wall = time.monotonic() - start
    told = ["0", "0", "0"]
    if ok:
        with open(arguments.ended, encoding="utf-8") as ended:
            told = ended.read().split()
    print(
        f"ok={int(ok)} rows={rows_before} run_s={told[0]} run_cpu_s={told[1]} boxes={told[2]} "
        f"seen_end_s={wall:.3f} "
        f"list_events={reader.list_events} asked={reader.asked} kinds={reader.event_summary()}"
    )
    return 0 if ok else 2


if __name__ == "__main__":
    sys.exit(main())
