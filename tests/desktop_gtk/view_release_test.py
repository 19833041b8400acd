"""The window gives its memory back: hidden for the release delay, it lets its web view and
WebKit's processes go, and the next show makes them again; calls still running then answer
nowhere, and the new page asks for what it missed. Let go, it holds about what a program started
--minimized that never made a view does: no graphics driver stays behind in it. Under Xvfb with
a private session bus and the stand-in StatusNotifierWatcher, on the test host, whose journal
records the window, the view, the page's calls and the events, and which can shorten the delay.

Usage: view_release_test.py HOST, where HOST is quillmere-webdriver-host.
"""

import os
import sys
import unittest

import desktop_harness as h

HOST = None
SHORT_DELAY = {"QUILLMERE_TEST_VIEW_RELEASE_MS": "200"}
START_TOOLTIP = "Quillmere — monitorando sessões e caches"
# Mesa's parts: its EGL vendor library, its DRI drivers and the LLVM they link.
MESA_LIBRARIES = ("libEGL_mesa", "_dri.so", "libgallium", "libLLVM")
GOAL_EXTRA_KIB = 5 * 1024


def mapped_files(pid):
    """The names of the files `pid` maps."""
    with open("/proc/%d/maps" % pid) as f:
        return {os.path.basename(fields[5]) for fields in (line.split() for line in f)
                if len(fields) > 5}


def is_shown():
    return bool(h.visible_windows("Quillmere"))


class ViewReleaseTest(unittest.TestCase):

    def setUp(self):
        self.home = h.FixtureHome()
        self.addCleanup(self.home.close)
        self.watcher = h.Watcher()
        self.addCleanup(self.watcher.stop)

    def start(self, env=None, painted=True):
        """The host with a tray icon and its window shown, with the page painted in it unless
        `painted` is false (a page waiting for its first scan looks otherwise)."""
        journal = os.path.join(self.home.root, "journal.txt")
        extra = dict(env or {}, QUILLMERE_TEST_JOURNAL=journal)
        program = h.Program([HOST], self.home.env(**extra), journal)
        self.addCleanup(program.stop)
        tray = h.Tray(program.pid)
        h.wait_until("the tray icon on the bus", tray.exported)
        window = h.wait_until("the window", lambda: h.visible_windows("Quillmere"))[0]
        x = h.XWindow(window)
        self.addCleanup(x.close)
        if painted:
            h.wait_until("the page", lambda: h.shows_dashboard(x.colours(step=8)))
        return program, tray, window, x

    def hide_until_released(self, program, tray):
        tray.activate()
        h.wait_until("the view released", lambda: "view released" in program.journal_lines())
        h.wait_until("WebKit's processes to end", lambda: not h.webkit_helpers(program.pid))

    def test_hidden_window_lets_the_view_go_and_show_makes_it_again(self):
        program, tray, window, x = self.start(SHORT_DELAY)
        h.wait_until("WebKit's processes", lambda: h.webkit_helpers(program.pid))
        shown = h.private_memory_kib(program.pid)
        self.hide_until_released(program, tray)
        self.assertTrue(program.running())
        # What the release gives back is memory no file backs: the page's own process and
        # WebKit's are gone from the tree, and their anonymous and shared memory with them.
        released = h.private_memory_kib(program.pid)
        self.assertEqual(len(released), 1, released)
        # At least half of what WebKit's processes held is given back (measured against the
        # program's own figure, which a sanitizer's shadow memory inflates).
        helpers = sum(shown.values()) - shown.get(next(iter(released)), 0)
        self.assertLess(sum(released.values()), sum(shown.values()) - helpers / 2,
                        (shown, released))

        tray.activate()
        h.wait_until("the page again", lambda: is_shown() and h.shows_dashboard(x.colours(step=8)))
        self.assertEqual(h.visible_windows("Quillmere"), [window], "the same window, not a new one")
        self.assertTrue(h.webkit_helpers(program.pid))
        lines = program.journal_lines()
        self.assertEqual(lines.count("view made"), 2, lines)
        self.assertEqual(lines.count("view released"), 1, lines)
        self.assertEqual(program.stderr(), "")

    def test_released_window_holds_about_what_a_never_shown_one_does(self):
        journal = os.path.join(self.home.root, "journal.txt")
        env = self.home.env(QUILLMERE_TEST_JOURNAL=journal, **SHORT_DELAY)
        program = h.Program([HOST, "--minimized"], env, journal)
        self.addCleanup(program.stop)
        tray = h.Tray(program.pid)
        h.wait_until("the tray icon on the bus", tray.exported)
        h.wait_until("the initial scan", lambda: tray.tooltip() != START_TOOLTIP, timeout=60)
        minimized = h.private_memory_kib(program.pid)
        self.assertEqual(len(minimized), 1, minimized)

        tray.activate()
        window = h.wait_until("the window", lambda: h.visible_windows("Quillmere"))[0]
        x = h.XWindow(window)
        self.addCleanup(x.close)
        h.wait_until("the page", lambda: h.shows_dashboard(x.colours(step=8)))
        # The page renders in WebKit's own process; Mesa, and the relocated LLVM that comes with
        # it, would stay in this one for good once loaded.
        mesa = sorted(name for name in mapped_files(program.pid)
                      if any(part in name for part in MESA_LIBRARIES))
        self.assertEqual(mesa, [], "Mesa loaded into the program itself")

        self.hide_until_released(program, tray)
        if any("asan" in name for name in mapped_files(program.pid)):
            self.skipTest("a sanitizer's allocator keeps what is freed in quarantine")
        # The heap is trimmed again once WebKit's processes have ended: the figure is waited for.
        bound = sum(minimized.values()) + GOAL_EXTRA_KIB
        released = {}

        def back_within_goal():
            released.clear()
            released.update(h.private_memory_kib(program.pid))
            return sum(released.values()) <= bound
        try:
            h.wait_until("the memory back within 5 MB of the --minimized figure",
                         back_within_goal, timeout=30)
        except AssertionError:
            self.fail("released %s, started --minimized %s (KiB)" % (released, minimized))
        self.assertEqual(program.stderr(), "")

    def test_showing_within_the_delay_keeps_the_view(self):
        program, tray, _, _ = self.start()  # the shipped delay, 60 s
        helpers = sorted(h.wait_until("WebKit's processes", lambda: h.webkit_helpers(program.pid)))
        tray.activate()
        h.wait_until("the window to hide", lambda: not is_shown())
        tray.activate()
        h.wait_until("the window to show again", is_shown)
        lines = program.journal_lines()
        self.assertEqual(lines.count("view made"), 1, lines)
        self.assertNotIn("view released", lines)
        self.assertEqual(sorted(h.webkit_helpers(program.pid)), helpers)

    def test_command_answered_after_the_release_goes_nowhere(self):
        path, marker = h.blocking_git(self.home)
        self.addCleanup(h.release_git, marker)
        program, tray, _, x = self.start(dict(SHORT_DELAY, PATH=path), painted=False)
        # The page found no stored report and waits for the scan that git holds up.
        h.wait_until("the page's scan", lambda: "call scan_now" in program.journal_lines())
        self.hide_until_released(program, tray)
        self.assertNotIn("answer scan_now", program.journal_lines())

        h.release_git(marker)
        h.wait_until("the scan's answer", lambda: "answer scan_now" in program.journal_lines())
        h.wait_until("the scan's event", lambda: any(
            line.startswith("event scan-updated ") for line in program.journal_lines()))
        self.assertTrue(program.running())

        # The new page asks for the state it missed: the report stored meanwhile.
        tray.activate()
        h.wait_until("the page again", lambda: is_shown() and h.shows_dashboard(x.colours(step=8)))

        def second_page_loaded():
            lines = program.journal_lines()
            after = lines[len(lines) - lines[::-1].index("view made"):]
            return "answer get_last_scan" in after and after
        after = h.wait_until("the new page's start-up", second_page_loaded)
        self.assertNotIn("call scan_now", after, "the stored report is shown, no new scan")
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    HOST = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
