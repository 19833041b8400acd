"""The desktop program's window and tray, end to end: under Xvfb with a private session bus
and a stand-in StatusNotifierWatcher, driven the way a window manager and a tray host would.

Usage: window_tray_test.py HOST PROGRAM, where HOST is quillmere-webdriver-host (the same
program, which can journal the events it sends to the page) and PROGRAM is quillmere.
"""

import json
import os
import stat
import sys
import unittest

import desktop_harness as h

HOST = None
PROGRAM = None

START_TOOLTIP = "Quillmere — monitorando sessões e caches"
MENU_LABELS = ["Abrir Painel", "Varrer Agora", "Sair"]


def is_shown():
    return bool(h.visible_windows("Quillmere"))


class DesktopTest(unittest.TestCase):
    """Starts programs in a fixture home with a watcher on the bus; stops them afterwards."""

    watch = True
    hold_registration = False

    def setUp(self):
        self.home = h.FixtureHome()
        self.addCleanup(self.home.close)
        self.watcher = h.Watcher(hold=self.hold_registration) if self.watch else None
        if self.watcher:
            self.addCleanup(self.watcher.stop)

    def start(self, binary, *args, journal=False, env=None):
        journal_path = os.path.join(self.home.root, "journal.txt") if journal else None
        extra = dict(env or {})
        if journal_path:
            extra["QUILLMERE_TEST_JOURNAL"] = journal_path
        program = h.Program([binary, *args], self.home.env(**extra), journal_path)
        self.addCleanup(program.stop)
        return program

    def start_with_tray(self, binary, *args, **kwargs):
        program = self.start(binary, *args, **kwargs)
        tray = h.Tray(program.pid)
        h.wait_until("the tray icon on the bus", tray.exported)
        # What the program decides on closing depends on the registration, so the tests start
        # once the tray host has it.
        h.wait_until("the tray host to list the icon", lambda: self.watcher.lists(program.pid))
        return program, tray

    def shown_window(self):
        """The program's window once it shows, and an X connection to it closed with the test."""
        window = h.wait_until("the window", lambda: h.visible_windows("Quillmere"))[0]
        x = h.XWindow(window)
        self.addCleanup(x.close)
        return window, x

    def close_to_tray(self, x, what="the window to hide"):
        """Asks the window manager's way to close the window; waits until it is hidden."""
        x.request_close()
        h.wait_until(what, lambda: not is_shown())

    def wait_for_scan(self, tray):
        """Until the initial scan is stored: the tooltip leaves its start text."""
        return h.wait_until("the first stored scan", lambda: tray.tooltip() != START_TOOLTIP
                            and tray.tooltip())


class WindowAndTrayTest(DesktopTest):

    def test_window_title_size_and_minimum(self):
        program, _ = self.start_with_tray(PROGRAM)
        windows = h.wait_until("the window", lambda: h.visible_windows("Quillmere"))
        self.assertEqual(len(windows), 1)
        self.assertEqual(h.window_name(windows[0]), "Quillmere")
        self.assertEqual(h.window_geometry(windows[0]), (1060, 720))
        x = h.XWindow(windows[0])
        self.addCleanup(x.close)
        self.assertEqual(x.min_size(), (820, 560))
        # The page as the shipped program renders it (in software), straight off the display.
        h.wait_until("the dashboard rendered in the window", lambda: h.shows_dashboard(x.colours()))
        self.assertTrue(program.running())

    def test_close_hides_and_open_brings_back(self):
        program, tray = self.start_with_tray(PROGRAM)
        window, x = self.shown_window()
        self.close_to_tray(x)
        # A program that had ended could not answer the click.
        tray.click("Abrir Painel")
        h.wait_until("the window to come back", is_shown)
        self.assertEqual(h.visible_windows("Quillmere"), [window], "the same window, not a new one")
        self.assertTrue(program.running(), "closing the window must not end the program")

    def test_activate_toggles_window(self):
        _, tray = self.start_with_tray(PROGRAM)
        h.wait_until("the window", is_shown)
        tray.activate()
        h.wait_until("the window to hide", lambda: not is_shown())
        tray.activate()
        h.wait_until("the window to show again", is_shown)

    def test_focus_reloads_settings_and_tells_the_page(self):
        program, _ = self.start_with_tray(HOST, journal=True)
        _, x = self.shown_window()
        settings = h.wait_until("settings.json", lambda: os.path.exists(self.home.settings_path)
                                and self.home.read_settings())
        settings["language"] = "es"
        settings["scanIntervalMinutes"] = 42
        self.home.write_settings(settings)

        def edited_settings_sent():
            for line in program.journal_lines():
                if line.startswith("event settings-updated "):
                    sent = json.loads(line[len("event settings-updated "):])
                    if sent["language"] == "es" and sent["scanIntervalMinutes"] == 42:
                        return sent
            return None

        x.focus()
        sent = h.wait_until("settings-updated with the edited file", edited_settings_sent)
        self.assertEqual(list(sent.keys())[:3], ["workspaceRoots", "pinnedPaths",
                                                 "scanIntervalMinutes"])

    def test_tooltip_and_menu(self):
        _, tray = self.start_with_tray(PROGRAM)
        props = tray.properties()
        self.assertEqual(props["Category"], "ApplicationStatus")
        self.assertFalse(props["ItemIsMenu"], "a left click must reach Activate")
        self.assertEqual(props["Menu"], "/MenuBar")
        width, height, pixels = props["IconPixmap"][0]
        self.assertEqual((width, height, len(pixels)), (32, 32, 32 * 32 * 4))

        tooltip = self.wait_for_scan(tray)
        self.assertEqual(tooltip, "Quillmere — 0 B recuperáveis (0 B seguros · 0 B em dieta)")

        menu = tray.menu()
        kinds = [props.get("type", "standard") for _, props in menu]
        labels = [props.get("label") for _, props in menu]
        self.assertEqual(kinds, ["standard", "separator", "standard", "standard", "separator",
                                 "standard"])
        self.assertEqual(labels[0], "Seguros: 0 B · Dieta: 0 B")
        self.assertEqual([labels[2], labels[3], labels[5]], MENU_LABELS)
        self.assertFalse(menu[0][1].get("enabled", True), "the status line is not clickable")
        for label, (_, props) in zip(labels, menu):
            if label in MENU_LABELS:
                self.assertTrue(props.get("enabled", True), label)

    def test_scan_item_runs_a_scan(self):
        program, tray = self.start_with_tray(HOST, journal=True)
        self.wait_for_scan(tray)
        count = lambda: sum(1 for l in program.journal_lines() if l.startswith("event scan-updated "))
        before = h.wait_until("the first scan-updated", count)
        tray.click("Varrer Agora")
        h.wait_until("a second scan-updated", lambda: count() > before)


class PendingRegistrationTest(DesktopTest):
    """The tray host has listed the icon but not yet answered the program's registration."""

    hold_registration = True

    def test_close_hides_while_the_registration_is_unanswered(self):
        program, tray = self.start_with_tray(PROGRAM)
        _, x = self.shown_window()
        self.close_to_tray(x)
        tray.activate()
        h.wait_until("the window to come back", is_shown)
        self.assertTrue(program.running(), "closing the window must not end the program")
        # Once answered, closing still hides.
        self.watcher.answer()
        self.close_to_tray(x, "the window to hide again")
        tray.activate()
        h.wait_until("the window to come back again", is_shown)
        self.assertEqual(program.stderr(), "", "the host accepted the icon: nothing to say")


class MinimizedStartTest(DesktopTest):

    def test_starts_hidden_and_activate_shows(self):
        program, tray = self.start_with_tray(HOST, "--minimized", journal=True)
        self.wait_for_scan(tray)
        self.assertFalse(is_shown())
        self.assertNotIn("window shown", program.journal_lines())
        self.assertEqual(program.stderr(), "", "a tray host was there: nothing to say")
        tray.activate()
        h.wait_until("the window", is_shown)

    def test_setting_starts_hidden_too(self):
        settings_dir = os.path.dirname(self.home.settings_path)
        os.makedirs(settings_dir)
        with open(self.home.settings_path, "w") as f:
            f.write('{"startMinimizedToTray": true}')
        _, tray = self.start_with_tray(HOST)
        self.wait_for_scan(tray)
        self.assertFalse(is_shown())


class NoTrayHostTest(DesktopTest):

    watch = False

    def test_runs_with_the_window_open_says_so_once_and_ends_on_close(self):
        program = self.start(PROGRAM, "--minimized")
        _, x = self.shown_window()
        self.assertTrue(program.running())
        # Hidden, it could never be shown again: closing it ends the program.
        x.request_close()
        self.assertEqual(program.process.wait(timeout=10), 0)
        # Counted once the program has ended, so a second warning cannot come after the count.
        lines = program.stderr().splitlines()
        self.assertEqual(len([l for l in lines if "no tray host" in l]), 1, lines)


class QuitTest(DesktopTest):

    def test_quit_during_a_scan_exits_zero(self):
        # A workspace repository with an agent worktree makes the scan ask git about it; the
        # git found first on PATH here never answers, so the scan stays busy.
        root = os.path.join(self.home.home, "Projects", "app")
        os.makedirs(os.path.join(root, ".git"))
        os.makedirs(os.path.join(root, ".claude", "worktrees", "feature"))
        bin_dir = os.path.join(self.home.root, "bin")
        os.makedirs(bin_dir)
        marker = os.path.join(self.home.root, "git-started")
        git = os.path.join(bin_dir, "git")
        with open(git, "w") as f:
            f.write('#!/bin/sh\necho $$ >> "%s"\nexec sleep 120\n' % marker)
        os.chmod(git, stat.S_IRWXU)
        path = bin_dir + os.pathsep + os.environ.get("PATH", "")

        program, tray = self.start_with_tray(PROGRAM, "--minimized", env={"PATH": path})
        h.wait_until("the scan to reach git", lambda: os.path.exists(marker))
        self.assertEqual(tray.tooltip(), START_TOOLTIP, "the scan must still be running")
        try:
            tray.click("Sair")
        except Exception:
            pass  # the process may end before its answer is read
        try:
            code = program.process.wait(timeout=10)
        finally:
            with open(marker) as f:
                for pid in f.read().split():
                    try:
                        os.kill(int(pid), 9)
                    except ProcessLookupError:
                        pass
        self.assertEqual(code, 0)


if __name__ == "__main__":
    HOST, PROGRAM = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
