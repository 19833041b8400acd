"""Desktop start-up and memory, measured on the real program (not a test).

1. Start-up to window shown: from starting `quillmere` (not minimised) to its window "Quillmere"
   being mapped, and to the dashboard being painted in it; several runs on a warm machine.
2. Memory of the whole process tree (the program and WebKit's helpers) as anonymous and shared
   memory (Pss_Anon + Pss_Shmem of /proc/<pid>/smaps_rollup, shared pages split between the
   processes that map them): what the system gets back when it goes, unlike file pages, which
   stay in its file cache. Side by side: started with --minimized once the initial scan is
   stored, after a left click on the tray icon has shown the window and the page is painted, and
   after another click hid it for longer than the release delay (the view and WebKit's
   processes let go). Goal: back within 5 MB of the --minimized figure, WebKit's helpers gone.
   The resident size (VmRSS) is shown beside it for reference.
3. Showing the window again after that: from the click to the window mapped with a dark frame,
   to the page's frame painted (top bar on the dark background; goal 0.3 s), and to the list
   painted with the report's items (goal 1.5 s).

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
SETTLE_AFTER = 7.0  # after the release, for WebKit's processes to end and the heap to be trimmed
GOAL_EXTRA_MB = 5.0
# The list's rows carry the safe items' emerald badge; the top bar's figures show it as well once
# a report is painted.
EMERALD = (52, 211, 153)


def tree_memory_kib(pid):
    """{"name[pid]": (VmRSS, Pss_Anon + Pss_Shmem) in KiB} for `pid` and all its descendants."""
    private = h.private_memory_kib(pid)
    result = {}
    for name, kib in private.items():
        current = int(name[name.rindex("[") + 1:-1])
        try:
            with open("/proc/%d/status" % current) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except (FileNotFoundError, ProcessLookupError):
            continue
        result[name] = (int(fields.get("VmRSS", "0 kB").split()[0]), kib)
    return result


def show(label, memory):
    rss = sum(r for r, _ in memory.values())
    private = sum(p for _, p in memory.values())
    parts = ", ".join("%s %.1f" % (name, p / 1024) for name, (_, p) in sorted(memory.items()))
    print("  %-32s anon+shmem %6.1f MB  (RSS %6.1f MB; %s)" % (label, private / 1024, rss / 1024,
                                                              parts))
    return private / 1024


def dark_frame(colours):
    """The window shows the page's dark background and nothing light (no white frame)."""
    light = sum(1 for c in colours if min(c) > 190)
    return (11, 14, 20) in colours and light < len(colours) * 0.3


def list_painted(colours):
    return h.shows_dashboard(colours) and any(
        abs(r - EMERALD[0]) < 24 and abs(g - EMERALD[1]) < 24 and abs(b - EMERALD[2]) < 24
        for r, g, b in colours)


def build_items(home):
    """A few Cursor caches, so that the list has rows to paint."""
    for relative, size in ((".config/Cursor/Cache/data", 300_000),
                           (".config/Cursor/GPUCache/data", 70_000)):
        path = os.path.join(home.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"q" * size)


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
    build_items(home)
    watcher = h.Watcher()
    process = h.Program([program, "--minimized"], home.env())
    try:
        tray = h.Tray(process.pid)
        h.wait_until("the tray icon", tray.exported)
        h.wait_until("the initial scan", lambda: tray.tooltip() != START_TOOLTIP, timeout=60)
        time.sleep(1.0)
        minimized = show("--minimized, before first show", tree_memory_kib(process.pid))
        tray.activate()
        window = h.wait_until("the window", lambda: h.visible_windows("Quillmere"))[0]
        x = h.XWindow(window)
        h.wait_until("the list", lambda: list_painted(x.colours(step=4)), timeout=60)
        time.sleep(2.0)
        shown = show("shown, list painted", tree_memory_kib(process.pid))
        tray.activate()
        h.wait_until("the window to hide", lambda: not h.visible_windows("Quillmere"))
        time.sleep(RELEASE_DELAY)
        h.wait_until("WebKit's processes to end", lambda: not h.webkit_helpers(process.pid),
                     timeout=30)
        time.sleep(SETTLE_AFTER)
        after = tree_memory_kib(process.pid)
        released = show("hidden past the release delay", after)
        helpers = len(after) - 1
        print("  released: %.1f MB above --minimized (goal %.0f MB), %.1f MB below shown; "
              "WebKit's helpers %s" % (released - minimized, GOAL_EXTRA_MB, shown - released,
                                       "gone" if helpers == 0 else "left: %d" % helpers))
        started = time.monotonic()
        tray.activate()
        marks = {}

        def look():
            if not h.visible_windows("Quillmere"):
                return False
            colours = x.colours(step=4)
            now = time.monotonic() - started
            if dark_frame(colours):
                marks.setdefault("dark", now)
            if h.shows_dashboard(colours):
                marks.setdefault("frame", now)
            if list_painted(colours):
                marks.setdefault("list", now)
                return True
            return False
        h.wait_until("the list again", look, step=0.0, timeout=30)
        print("  shown again: window dark %.3f s, page frame painted %.3f s (goal 0.3 s), "
              "list painted %.3f s (goal 1.5 s)" % (marks.get("dark", float("nan")),
                                                    marks.get("frame", float("nan")),
                                                    marks["list"]))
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
