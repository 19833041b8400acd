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
   The resident size (VmRSS) is shown beside it for reference, and after the release the
   program's mappings that grew the most since --minimized, and the graphics libraries (Mesa)
   WebKit loaded into the program itself.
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


# The graphics stack WebKit may load into the program itself: libglvnd's dispatchers, Mesa's EGL
# vendor, its DRI driver and the LLVM it links. Their relocated data stays with the process.
GRAPHICS_LIBRARIES = ("libEGL_mesa", "libGLESv2", "libglapi", "swrast_dri", "libLLVM", "libgbm",
                      "libEGL.", "libGL.", "libGLX", "libGLdispatch", "libepoxy")
SHARED_MEMORY = ("/SYSV", "/memfd:", "/dev/shm/")


def memory_by_mapping_kib(pid):
    """{mapping name: KiB} of the process's memory no file backs, per mapped file or kind: the
    anonymous pages of each mapping (a library's relocated data, the heap, "[anon]"), and the
    proportional share of shared-memory segments (an X shared-memory pool, a memfd)."""
    result, name = {}, None
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                head = line.split(None, 5)
                if "-" in head[0] and not head[0].endswith(":"):
                    name = head[5].strip() if len(head) > 5 else "[anon]"
                elif head[0] == "Anonymous:" or (head[0] == "Pss:" and name.startswith(
                        SHARED_MEMORY)):
                    result[name] = result.get(name, 0) + int(head[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return result


def explain_growth(before, after, limit=6):
    """The mappings that grew the most from `before` to `after`, and the graphics libraries that
    are mapped now."""
    growth = sorted(((after.get(name, 0) - before.get(name, 0), name) for name in after),
                    reverse=True)
    print("  grew most since --minimized: " + ", ".join(
        "%s %+.1f MB" % (os.path.basename(name.replace(" (deleted)", "")) or name, kib / 1024)
        for kib, name in growth[:limit] if kib >= 64))
    graphics = sorted({os.path.basename(name) for name in after
                       if os.path.basename(name).startswith(GRAPHICS_LIBRARIES)})
    print("  graphics libraries in the program: %s" % (", ".join(graphics) or "none"))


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
        minimized_mappings = memory_by_mapping_kib(process.pid)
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
        explain_growth(minimized_mappings, memory_by_mapping_kib(process.pid))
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
