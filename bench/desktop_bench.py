"""Desktop start-up and memory, measured on the real program (not a test).

1. Start-up to window shown: from starting `quillmere` (not minimised) to its window "Quillmere"
   being mapped, and to the dashboard being painted in it; several runs on a warm machine.
2. Memory of the whole process tree (the program and WebKit's helpers), as resident size (VmRSS)
   and proportional size (Pss of /proc/<pid>/smaps_rollup, which splits shared pages between the
   processes that map them): started with --minimized once the initial scan is stored, after a
   left click on the tray icon has shown the window and the page is painted, and after another
   click hid it for longer than the release delay (the view and WebKit's processes let go, the
   code pages they used dropped). Goal: back within 10 MB of the --minimized figure.
3. Showing the window again after that: from the click to the page painted. Goal: 1.5 s.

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


RELEASE_DELAY = 60.0  # the shipped program's; see kViewReleaseDelay
PAGE_OUT_AFTER = 5.0  # after the release, when WebKit's processes have ended
GOAL_EXTRA_MB = 10.0


def tree_memory_kib(pid):
    """{command: (VmRSS, Pss) in KiB} for `pid` and all its descendants."""
    result = {}
    for current in [pid] + [child for child, _ in h.descendants(pid)]:
        try:
            with open("/proc/%d/status" % current) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            with open("/proc/%d/smaps_rollup" % current) as f:
                rollup = dict(line.split(":", 1) for line in f if line[0].isupper())
            name = fields["Name"].strip()
            rss = int(fields.get("VmRSS", "0 kB").split()[0])
            pss = int(rollup.get("Pss", "0 kB").split()[0])
            result["%s[%d]" % (name, current)] = (rss, pss)
        except (FileNotFoundError, ProcessLookupError):
            pass
    return result


def show(label, memory):
    rss = sum(r for r, _ in memory.values())
    pss = sum(p for _, p in memory.values())
    parts = ", ".join("%s %.1f" % (name, p / 1024) for name, (_, p) in sorted(memory.items()))
    print("  %-34s RSS %7.1f MB  PSS %7.1f MB  (PSS: %s)" % (label, rss / 1024, pss / 1024,
                                                             parts))
    return pss / 1024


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
        minimized = show("--minimized, before first show", tree_memory_kib(process.pid))
        tray.activate()
        window = h.wait_until("the window", lambda: h.visible_windows("Quillmere"))[0]
        x = h.XWindow(window)
        h.wait_until("the page", lambda: h.shows_dashboard(x.colours(step=8)))
        time.sleep(2.0)
        show("after the window is first shown", tree_memory_kib(process.pid))
        tray.activate()
        h.wait_until("the window to hide", lambda: not h.visible_windows("Quillmere"))
        time.sleep(RELEASE_DELAY)
        h.wait_until("WebKit's processes to end", lambda: not h.webkit_helpers(process.pid),
                     timeout=30)
        time.sleep(PAGE_OUT_AFTER + 2.0)
        released = show("hidden past the release delay", tree_memory_kib(process.pid))
        print("  back within %.1f MB of --minimized (goal %.0f MB)" % (released - minimized,
                                                                       GOAL_EXTRA_MB))
        started = time.monotonic()
        tray.activate()
        h.wait_until("the page again", lambda: h.visible_windows("Quillmere") and
                     h.shows_dashboard(x.colours(step=8)), step=0.01)
        print("  shown again: page painted in %.3f s (goal 1.5 s)" % (time.monotonic() - started))
        x.close()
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
    print("Memory of the process tree (load %.1f on %d cores):" % (os.getloadavg()[0],
                                                                   os.cpu_count()))
    memory(program)


if __name__ == "__main__":
    main()
