"""The window gives its memory back: hidden for the release delay, it lets its web view and
WebKit's processes go, and the next show makes them again; calls still running then answer
nowhere, and the new page asks for what it missed. Under Xvfb with a private session bus and the
stand-in StatusNotifierWatcher, on the test host, whose journal records the window, the view,
the page's calls and the events, and which can shorten the delay.

Usage: view_release_test.py HOST, where HOST is quillmere-webdriver-host.
"""

import os
import sys
import unittest

import desktop_harness as h

HOST = None
SHORT_DELAY = {"QUILLMERE_TEST_VIEW_RELEASE_MS": "200"}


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
