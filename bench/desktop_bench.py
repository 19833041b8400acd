"""Desktop start-up and memory, measured on the real program (not a test).

1. Start-up to window shown: from starting `quillmere` (not minimised) to its window "Quillmere"
   being mapped, and to the dashboard being painted in it; several runs on a warm machine.
2. Resident memory of the whole process tree (the program and WebKit's helpers), summing VmRSS:
   started with --minimized once the initial scan is stored, then after a left click on the tray
   icon has shown the window and the page is painted.

Run through bench/run_desktop_bench.sh, which provides Xvfb, a private session bus and the build.
Usage: desktop_bench.py PROGRAM [RUNS]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop_gtk"))
import desktop_harness as h  # noqa: E402

START_TOOLTIP = "Quillmere — monitorando sessões e caches"


def tree_rss_kib(pid):
    """{command: VmRSS in KiB} for `pid` and all its descendants."""
    result, pending = {}, [pid]
    while pending:
        current = pending.pop()
        try:
            with open("/proc/%d/status" % current) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            name = fields["Name"].strip()
            rss = int(fields.get("VmRSS", "0 kB").split()[0])
            result["%s[%d]" % (name, current)] = rss
            for task in os.listdir("/proc/%d/task" % current):
                with open("/proc/%d/task/%s/children" % (current, task)) as f:
                    pending.extend(int(child) for child in f.read().split())
        except (FileNotFoundError, ProcessLookupError):
            pass
    return result


def show(label, rss):
    total = sum(rss.values())
    parts = ", ".join("%s %.1f" % (name, kib / 1024) for name, kib in sorted(rss.items()))
    print("  %-34s %7.1f MB  (%s)" % (label, total / 1024, parts))


def startup_runs(program, runs):
    mapped, painted = [], []
    for _ in range(runs):
        home = h.FixtureHome()
        watcher = h.Watcher()
        started = time.monotonic()
        process = h.Program([program], home.env())
        try:
            window = h.wait_until("the window", lambda: h.visible_windows("Quillmere"),
                                  step=0.005)[0]
            mapped.append(time.monotonic() - started)
            x = h.XWindow(window)
            h.wait_until("the page", lambda: h.shows_dashboard(x.colours(step=8)), step=0.01)
            painted.append(time.monotonic() - started)
            x.close()
        finally:
            process.stop()
            watcher.stop()
            home.close()
    return mapped, painted


def memory(program):
    home = h.FixtureHome()
    watcher = h.Watcher()
    process = h.Program([program, "--minimized"], home.env())
    try:
        tray = h.Tray(process.pid)
        h.wait_until("the tray icon", tray.exported)
        h.wait_until("the initial scan", lambda: tray.tooltip() != START_TOOLTIP)
        time.sleep(1.0)
        before = tree_rss_kib(process.pid)
        tray.activate()
        window = h.wait_until("the window", lambda: h.visible_windows("Quillmere"))[0]
        x = h.XWindow(window)
        h.wait_until("the page", lambda: h.shows_dashboard(x.colours(step=8)))
        x.close()
        time.sleep(2.0)
        after = tree_rss_kib(process.pid)
        return before, after
    finally:
        process.stop()
        watcher.stop()
        home.close()


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("Start-up to window shown (%d runs, first one included):" % runs)
    mapped, painted = startup_runs(program, runs)
    for label, values in (("window mapped", mapped), ("dashboard painted", painted)):
        print("  %-18s median %.3f s, min %.3f s, max %.3f s" % (
            label, statistics.median(values), min(values), max(values)))
    print("Resident memory of the process tree (VmRSS):")
    before, after = memory(program)
    show("--minimized, before first show", before)
    show("after the window is first shown", after)


if __name__ == "__main__":
    main()
