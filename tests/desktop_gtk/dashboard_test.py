"""The dashboard's scan list through WebKit's WebDriver: the real program on a fixture home with
real items (Cursor caches, a pinned one, git worktrees, one with heavy build folders, one named
like markup), driven with real clicks and keys. Tests whose command the back end does not answer
yet skip with the command's name.

Usage: dashboard_test.py HOST WEBDRIVER, under with_display.sh (a virtual display and a session bus).
"""

import json
import os
import shutil
import subprocess
import sys
import time
import unittest

import desktop_harness as h
from long_report import item_name, long_report
import webdriver_test
from webdriver_test import (ELEMENT_KEY, KEY_CONTROL, KEY_DOWN, KEY_END, KEY_ENTER, KEY_ESCAPE,
                           KEY_HOME, KEY_NULL, KEY_SHIFT, KEY_TAB, KEY_UP, PageActions, ProgramSession,
                           show_report)

HOST = None
DRIVER = None
MARKUP_NAME = "<img src=x onerror=alert(1)>"


def git(cwd, *args):
    subprocess.run(["git", "-c", "user.email=t@example.invalid", "-c", "user.name=t", *args],
                   cwd=cwd, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=dict(os.environ, GIT_OPTIONAL_LOCKS="0"))


def build_home(home, orphan=False):
    """Cursor caches (one of them pinned) and a repository with two worktrees under a workspace
    root: one named like markup, one with a node_modules folder; with `orphan`, also the
    registration of a third whose folder is gone."""
    def write(relative, size):
        path = os.path.join(home.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"q" * size)
    write(".config/Cursor/Cache/data", 300_000)
    write(".config/Cursor/GPUCache/data", 70_000)
    write(".config/Cursor/logs/main.log", 5_000)
    work = os.path.join(home.home, "work")
    repo = os.path.join(work, "repo")
    os.makedirs(repo)
    git(repo, "init", "-q", "-b", "main")
    git(repo, "commit", "-q", "--allow-empty", "-m", "init")
    git(repo, "worktree", "add", "-q", os.path.join(work, MARKUP_NAME), "-b", "markup")
    git(repo, "worktree", "add", "-q", os.path.join(work, "heavy"), "-b", "heavy")
    write("work/heavy/node_modules/pkg/index.js", 200_000)
    if orphan:
        # Its folder deleted by hand: the registration stays behind in the repository.
        git(repo, "worktree", "add", "-q", os.path.join(work, "gone"), "-b", "gone")
        subprocess.run(["rm", "-rf", os.path.join(work, "gone")], check=True)
        # Gone long enough that git itself would prune it, so it is shown as safe to remove.
        registration = os.path.join(repo, ".git", "worktrees", "gone")
        old = time.time() - 120 * 24 * 3600
        # Every file of it, logs/HEAD among them: the newest one tells when it was last used.
        for folder, _, names in os.walk(registration):
            for name in names + [""]:
                os.utime(os.path.join(folder, name), (old, old))
    os.makedirs(os.path.dirname(home.settings_path), exist_ok=True)
    home.write_settings({"workspaceRoots": [work],
                         "pinnedPaths": [os.path.join(home.home, ".config/Cursor/logs")],
                         "staleHoursThreshold": 1, "language": "en"})


class DashboardSession(PageActions, unittest.TestCase):
    """One session on one fixture home per class; each test starts from a clean selection.
    Tests that change the home (removal, diet, pins) each get a class of their own, so the
    read-only tests always see the home as it was built."""

    # Start the program without scans of its own (a class that hands the page a report).
    hold_scans = False

    @classmethod
    def setUpClass(cls):
        cls.home = h.FixtureHome()
        build_home(cls.home, orphan=getattr(cls, "build_orphan", False))
        cls.session = None
        try:
            # The driver starts the program with its own environment: the fixture home.
            cls.session = ProgramSession(DRIVER, HOST, cls.program_env(), hold_scans=cls.hold_scans)
            cls.driver = cls.session.driver
            cls.program_pid = cls.session.program_pid
            cls.driver.call("POST", "/window/rect", {"width": 1300, "height": 860})
            if not cls._rows_shown():
                h.Tray(cls.program_pid).click("Varrer Agora")
            h.wait_until("the scanned rows", cls._rows_shown, timeout=60)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def program_env(cls):
        """The program's environment: the fixture home's."""
        return cls.home.env()

    @classmethod
    def _rows_shown(cls):
        return cls.driver.script("return document.querySelectorAll('.item-row').length;") >= 5

    @classmethod
    def tearDownClass(cls):
        if cls.session:
            cls.session.close()
        cls.home.close()

    # Helpers -----------------------------------------------------------------------------

    def setUp(self):
        self.js("for (const b of document.querySelectorAll('[data-testid=confirm-cancel]')) b.click();"
                "const clear = document.querySelector('[data-testid=clear-selection]');"
                "if (clear) clear.click();"
                "return null;")
        self.set_search("")
        self.choose_tab("all")
        h.wait_until("an empty selection", lambda: self.selected_names() == [])

    def active_keys(self, text):
        element = self.driver.call("GET", "/element/active")[ELEMENT_KEY]
        self.driver.call("POST", "/element/%s/value" % element, {"text": text})

    def row_css(self, name_part):
        index = self.js("const rows = [...document.querySelectorAll('.item-row')];"
                        "return rows.findIndex(r => r.getAttribute('aria-label').includes(arguments[0]));",
                        name_part)
        self.assertGreaterEqual(index, 0, "no row named like " + name_part)
        return ".item-row[data-row-index='%d']" % index

    def row_names(self):
        return self.js("return [...document.querySelectorAll('.item-row')].map(r => r.getAttribute('aria-label'));")

    def selected_names(self):
        return self.js("return [...document.querySelectorAll('.item-row[aria-pressed=true]')]"
                       ".map(r => r.getAttribute('aria-label'));")

    def focused_row(self):
        return self.js("const row = document.activeElement.closest('.item-row');"
                       "return row ? Number(row.dataset.rowIndex) : null;")

    def set_search(self, text):
        self.js("const input = document.querySelector('input[type=search]');"
                "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
                "set.call(input, arguments[0]); input.dispatchEvent(new Event('input', {bubbles: true}));"
                "return null;", text)

    def choose_tab(self, tab):
        self.click("[data-tab=%s]" % tab)

    def choose_language(self, button, code):
        """Presses a language button of the top bar (which saves the settings) and waits for the
        page to speak that language."""
        self.js("for (const b of document.querySelectorAll('.lang-btn'))"
                " if (b.textContent === arguments[0]) b.click(); return null;", button)
        h.wait_until("the page in " + code, lambda: self.js("return document.documentElement.lang;") == code)

    def rows_in_sight(self):
        """Names of the rows that lie wholly inside the list area and the window."""
        return self.js("const area = document.querySelector('.list-area');"
                       "if (!area) return [];"
                       "const box = area.getBoundingClientRect();"
                       "const bottom = Math.min(box.bottom, window.innerHeight);"
                       "return [...document.querySelectorAll('.item-row')].filter(r => {"
                       " const row = r.getBoundingClientRect();"
                       " return row.height > 0 && row.top >= box.top - 1 && row.bottom <= bottom + 1; })"
                       ".map(r => r.getAttribute('aria-label'));")

    # Tests -------------------------------------------------------------------------------


class DashboardViewTest(DashboardSession):
    """What the page shows and selects; nothing here changes the home."""

    def test_item_named_like_markup_shows_literally_and_runs_nothing(self):
        self.js("window.__alerted = false; window.alert = () => { window.__alerted = true; }; return null;")
        names = self.row_names()
        self.assertIn("repo / " + MARKUP_NAME, names)
        shown = self.js("return [...document.querySelectorAll('.row-name')].map(e => e.textContent);")
        self.assertIn("repo / " + MARKUP_NAME, shown)
        self.assertEqual(self.js("return document.querySelectorAll('#root img').length;"), 0)
        self.click(self.row_css(MARKUP_NAME))
        h.wait_until("the drawer", lambda: self.js("return !!document.querySelector('[data-testid=xray]');"))
        self.assertEqual(self.js("return document.querySelector('.xray-name').textContent;"),
                         "repo / " + MARKUP_NAME)
        self.assertEqual(self.js("return document.querySelectorAll('#root img').length;"), 0)
        self.assertFalse(self.js("return window.__alerted;"))
        self.keys(self.row_css(MARKUP_NAME), KEY_ESCAPE)
        h.wait_until("the drawer to close", lambda: not self.js("return !!document.querySelector('[data-testid=xray]');"))

    def test_locked_row_is_never_selected(self):
        pinned = self.row_css("Cursor logs")
        self.assertTrue(self.js("return document.querySelector(arguments[0] + ' .row-check').disabled;", pinned))
        self.js("document.querySelector(arguments[0] + ' .row-check').click(); return null;", pinned)
        self.keys(pinned, " ")
        self.keys(pinned, "x")
        self.assertEqual(self.selected_names(), [])
        for preset in ["express", "recommended", "deep"]:
            self.click("[data-preset=%s]" % preset)
            selected = self.selected_names()
            self.assertNotIn("Cursor logs", selected, preset)
            self.assertIn("Cursor GPUCache", selected, preset)
        free = self.row_css("Cursor GPUCache")
        self.keys(free, " ")
        self.assertNotIn("Cursor GPUCache", self.selected_names(), "Space toggles a free row")

    def test_preset_falls_back_across_tabs_with_a_toast(self):
        self.choose_tab("sessions")
        self.set_search("nothing matches this")
        self.click("[data-preset=express]")
        h.wait_until("the cross-tab toast", lambda: (self.toast() or "").startswith("Selected "))
        self.assertIn("across All tabs.", self.toast())
        self.assertEqual(self.js("return document.querySelector('input[type=search]').value;"), "")
        self.assertEqual(self.js("return document.querySelector('[data-tab=all]').dataset.state;"), "active")
        self.assertIn("Cursor Cache", self.selected_names())

    def test_filters_sorts_and_search(self):
        self.assertEqual(self.js("return document.querySelector('[data-tab=caches] .tab-count').textContent;"), "3")
        self.assertEqual(self.js("return document.querySelector('[data-tab=worktrees] .tab-count').textContent;"), "2")
        self.set_search("  GPUCACHE ")
        h.wait_until("the search", lambda: self.row_names() == ["Cursor GPUCache"])
        self.set_search("")
        self.choose_tab("worktrees")
        h.wait_until("the worktrees tab", lambda: len(self.row_names()) == 2)
        self.assertTrue(all(name.startswith("repo / ") for name in self.row_names()))
        self.choose_tab("all")
        sizes = self.js("return [...document.querySelectorAll('.item-row')].map(r => r.dataset.itemId);")
        self.assertEqual(len(sizes), 5)
        self.assertEqual(self.row_names()[0], "Cursor Cache", "largest first")
        self.js("const s = document.querySelector('select[aria-label=Sort]'); s.value = 'risk';"
                "s.dispatchEvent(new Event('change', {bubbles: true})); return null;")
        names = self.row_names()
        self.assertEqual(names[-1], "Cursor logs", "the protected item last in risk order")
        self.js("const s = document.querySelector('select[aria-label=Sort]'); s.value = 'size';"
                "s.dispatchEvent(new Event('change', {bubbles: true})); return null;")

    def test_keyboard_moves_between_rows(self):
        self.js("document.querySelector('.item-row[data-row-index=\\'2\\']').focus(); return null;")
        stops = self.js("return [...document.querySelectorAll('.item-row')]"
                        ".filter(r => r.tabIndex === 0).map(r => Number(r.dataset.rowIndex));")
        self.assertEqual(stops, [2], "one roving tab stop, on the focused row")
        self.keys(".item-row[data-row-index='0']", KEY_DOWN)
        self.assertEqual(self.focused_row(), 1)
        self.active_keys(KEY_END)
        self.assertEqual(self.focused_row(), 4)
        self.active_keys(KEY_DOWN)
        self.assertEqual(self.focused_row(), 4, "ArrowDown on the last row stays")
        self.active_keys(KEY_HOME)
        self.assertEqual(self.focused_row(), 0)
        self.active_keys(KEY_UP)
        self.assertEqual(self.focused_row(), 0)
        self.active_keys("x")
        self.assertEqual(self.selected_names(), ["Cursor Cache"])

    def test_rows_show_again_after_settings(self):
        # (way back to the main view, window size to set while the settings view is shown)
        cases = [
            ("the settings button", "[data-testid=settings-button]", None),
            ("Cancel", "[data-testid=settings-cancel]", None),
            ("Cancel after a resize", "[data-testid=settings-cancel]", (1060, 720)),
            ("the settings button after a resize", "[data-testid=settings-button]", (1300, 860)),
        ]
        for name, back, size in cases:
            self.click("[data-testid=settings-button]")
            h.wait_until("the settings view", lambda: self.js(
                "return !!document.querySelector('[data-testid=settings-view]');"))
            if size:
                self.driver.call("POST", "/window/rect", {"width": size[0], "height": size[1]})
            self.click(back)
            h.wait_until("the main view", lambda: self.js(
                "return !!document.querySelector('.list-area');"))
            try:
                h.wait_until("rows in sight", lambda: len(self.rows_in_sight()) >= 5, timeout=5)
            except AssertionError:
                self.fail("%s: the list shows %r while the tab says %s" % (
                    name, self.rows_in_sight(),
                    self.js("return document.querySelector('[data-tab=all] .tab-count').textContent;")))

    def test_smallest_window_shows_three_rows_and_the_drawer_in_every_language(self):
        self.driver.call("POST", "/window/rect", {"width": 820, "height": 560})
        self.addCleanup(self.driver.call, "POST", "/window/rect", {"width": 1300, "height": 860})
        self.addCleanup(self.choose_language, "EN", "en")
        for button, code in [("EN", "en"), ("PT", "pt-BR"), ("ES", "es")]:
            self.choose_language(button, code)
            h.wait_until("the smallest window", lambda: self.js("return window.innerHeight;") <= 560)
            try:
                h.wait_until("three rows in sight", lambda: len(self.rows_in_sight()) >= 3, timeout=5)
            except AssertionError:
                self.fail("%s: rows in sight %r" % (code, self.rows_in_sight()))
            self.click(self.row_css("Cursor Cache"))
            h.wait_until("the drawer", lambda: self.js("return !!document.querySelector('[data-testid=xray]');"))
            drawer = self.js(
                "const d = document.querySelector('[data-testid=xray]').getBoundingClientRect();"
                "const close = document.querySelector('[data-testid=xray] .xray-head button')"
                ".getBoundingClientRect();"
                "return {top: d.top, bottom: d.bottom, closeBottom: close.bottom,"
                " window: window.innerHeight};")
            self.assertGreaterEqual(drawer["bottom"] - drawer["top"], 240, "%s: %r" % (code, drawer))
            self.assertLessEqual(drawer["bottom"], drawer["window"] + 1, "%s: %r" % (code, drawer))
            self.assertGreaterEqual(drawer["top"], 0, "%s: %r" % (code, drawer))
            self.assertLessEqual(drawer["closeBottom"], drawer["bottom"], "%s: %r" % (code, drawer))
            self.keys(self.row_css("Cursor Cache"), KEY_ESCAPE)
            h.wait_until("the drawer to close", lambda: not self.js(
                "return !!document.querySelector('[data-testid=xray]');"))

    def test_confirm_dialog_focus_order_and_escape(self):
        row = ".item-row[data-row-index='0']"
        self.keys(row, " ")
        self.keys(row, KEY_CONTROL + KEY_ENTER + KEY_NULL)
        h.wait_until("the dialog", lambda: self.js("return !!document.querySelector('.modal');"))
        h.wait_until("Cancel to take the focus", lambda: self.js(
            "return document.activeElement.dataset.testid;") == "confirm-cancel")
        self.assertEqual(self.js("return document.getElementById('confirm-modal-title').textContent;"),
                         "Confirm Cleanup")
        self.assertEqual(self.js("return document.querySelector('.modal').getAttribute('aria-labelledby');"),
                         "confirm-modal-title")
        self.active_keys(KEY_TAB)
        self.assertEqual(self.js("return document.activeElement.dataset.testid;"), "confirm-ok")
        self.active_keys(KEY_TAB)
        self.assertEqual(self.js("return document.activeElement.dataset.testid;"), "confirm-cancel")
        self.active_keys(KEY_SHIFT + KEY_TAB + KEY_NULL)
        self.assertEqual(self.js("return document.activeElement.dataset.testid;"), "confirm-ok")
        self.active_keys(KEY_ESCAPE)
        h.wait_until("the dialog to close", lambda: not self.js("return !!document.querySelector('.modal');"))
        self.assertEqual(self.focused_row(), 0, "the focus returns to the row")
        self.assertEqual(self.selected_names(), ["Cursor Cache"], "Escape keeps the selection")


class DashboardTrashTest(DashboardSession):
    def test_confirm_moves_exactly_the_selected_items_to_the_trash(self):
        self.skip_without("delete_selected_items", {"itemIds": [], "mode": "recycle_bin"})
        self.keys(self.row_css("Cursor GPUCache"), " ")
        self.keys(self.row_css("Cursor Cache"), " ")
        self.click("[data-testid=clean-button]")
        h.wait_until("the dialog", lambda: self.js("return !!document.querySelector('.modal');"))
        self.click("[data-testid=confirm-ok]")
        h.wait_until("the result toast", lambda: (self.toast() or "").startswith("2 OK"), timeout=60)
        trashed = subprocess.run(["trash-list"], env=self.home.env(), capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL).stdout
        self.assertIn(os.path.join(self.home.home, ".config/Cursor/Cache"), trashed)
        self.assertIn(os.path.join(self.home.home, ".config/Cursor/GPUCache"), trashed)
        self.assertTrue(os.path.exists(os.path.join(self.home.home, ".config/Cursor/logs/main.log")))


class DashboardDietTest(DashboardSession):
    def test_one_click_diet_sends_only_heavy_worktrees(self):
        self.skip_without("diet_worktrees", {"itemIds": [], "mode": "recycle_bin"})
        self.click("[data-testid=one-click-diet]")
        h.wait_until("the diet dialog", lambda: self.js("return !!document.querySelector('.modal');"))
        self.assertEqual(self.selected_names(), ["repo / heavy"])
        self.click("[data-testid=confirm-ok]")
        h.wait_until("the diet toast", lambda: (self.toast() or "").startswith("1 OK"), timeout=60)
        heavy = os.path.join(self.home.home, "work", "heavy")
        self.assertFalse(os.path.exists(os.path.join(heavy, "node_modules")))
        self.assertTrue(os.path.exists(os.path.join(heavy, ".git")))


class DashboardPinTest(DashboardSession):
    def test_pin_survives_a_rescan(self):
        self.skip_without("toggle_pin_path", {"path": os.path.join(self.home.home, "no-such-path")})
        self.skip_without("scan_now", {})
        row = self.row_css("Cursor GPUCache")
        self.js("document.querySelector(arguments[0] + ' .icon-btn').click(); return null;", row)
        h.wait_until("the pin in the settings", lambda: os.path.join(
            self.home.home, ".config/Cursor/GPUCache") in self.home.read_settings()["pinnedPaths"], timeout=60)
        self.click("[data-testid=scan-button]")
        h.wait_until("the scan to end", lambda: not self.js(
            "return document.querySelector('[data-testid=scan-button]').disabled;"), timeout=60)
        row = self.row_css("Cursor GPUCache")
        self.assertTrue(self.js("return document.querySelector(arguments[0] + ' .row-check').disabled;", row))


class DashboardBusyTest(DashboardSession):
    """Controls whose command waits for a scan (pin, Save & Scan, Confirm) show at once that they
    work and take no second click until the answer. The program's git is a stand-in that, while
    the test holds it, waits before it runs the real git: every scan that reaches a repository
    then waits too, and so does the command that awaits that scan."""

    @classmethod
    def program_env(cls):
        cls.bin = os.path.join(cls.home.root, "bin")
        os.makedirs(cls.bin)
        cls.hold = os.path.join(cls.home.root, "hold-git")
        cls.held = os.path.join(cls.home.root, "git-held")
        cls.journal = os.path.join(cls.home.root, "journal")
        git_path = os.path.join(cls.bin, "git")
        with open(git_path, "w", encoding="utf-8") as f:
            f.write('#!/bin/sh\nif [ -e "%s" ]; then : > "%s"; while [ -e "%s" ]; do sleep 0.05; done; fi\n'
                    'exec "%s" "$@"\n' % (cls.hold, cls.held, cls.hold, shutil.which("git")))
        os.chmod(git_path, 0o700)
        return cls.home.env(PATH=cls.bin + os.pathsep + os.environ.get("PATH", ""),
                            QUILLMERE_TEST_JOURNAL=cls.journal)

    def calls(self, command):
        """How many calls of `command` the program has received so far. A round trip through
        the bridge first: the program takes the page's messages in order, so every call sent
        before it is in the journal."""
        self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            "window.webkit.messageHandlers.ipc.postMessage({cmd: 'get_last_scan', args: {}})"
            ".then(() => done(true), () => done(false));")
        with open(self.journal, encoding="utf-8") as f:
            return f.read().splitlines().count("call " + command)

    def state(self, css):
        """[disabled, spinning, text] of the control at `css`, or None when it is not shown."""
        return self.js("const e = document.querySelector(arguments[0]);"
                       "return e ? [e.disabled, !!e.querySelector('.spin'), e.textContent] : null;", css)

    def hold_git(self):
        open(self.hold, "w").close()
        self.addCleanup(self.release_git)

    def release_git(self):
        if os.path.exists(self.hold):
            os.remove(self.hold)
        if os.path.exists(self.held):
            os.remove(self.held)

    def test_work_shows_at_once_and_a_second_click_takes_no_effect(self):
        def answered(finished):
            # The page redraws as the answer lands; a script the driver could not run in that
            # moment is asked again. A page that stays unreachable still fails the wait.
            try:
                return finished()
            except webdriver_test.WebDriverError:
                return False

        pin_row = self.row_css("Cursor GPUCache")
        pin = pin_row + " .row-actions button:first-child"
        # (name, how to get there, the control, the command it starts, what shows when it is done)
        cases = [
            ("pin", lambda: None, pin, "toggle_pin_path",
             lambda: self.state(pin) is not None and not self.state(pin)[0]),
            ("Save & Scan", lambda: self.click("[data-testid=settings-button]"), "[data-testid=settings-save]",
             "save_app_settings", lambda: not self.js("return !!document.querySelector('[data-testid=settings-view]');")),
            ("Confirm", lambda: (self.keys(self.row_css("Cursor Cache"), " "), self.click("[data-testid=clean-button]")),
             "[data-testid=confirm-ok]", "delete_selected_items",
             lambda: (self.toast() or "").startswith("1 OK")),
        ]
        for name, prepare, control, command, finished in cases:
            prepare()
            idle = h.wait_until(name + " shown", lambda: self.state(control))
            self.assertEqual(idle[:2], [False, False], name)
            before = self.calls(command)
            self.hold_git()
            self.click(control)
            busy = self.state(control)
            self.assertEqual(busy[:2], [True, True], name + ": disabled, with a spinner, at once")
            self.click(control)
            h.wait_until(name + ": the scan waiting for git", lambda: os.path.exists(self.held), timeout=60)
            self.assertEqual(self.calls(command), before + 1, name + ": the second click sent nothing")
            self.assertEqual(self.state(control), busy, name + ": still working")
            self.release_git()
            h.wait_until(name + ": its answer", lambda: answered(finished), timeout=60)
            self.assertEqual(self.calls(command), before + 1, name)


class DashboardOrphanTest(DashboardSession):
    """A worktree whose folder was deleted leaves its registration behind: what the page says
    about it and about the permanent mode names what the program does, in every language."""

    TEXTS = [
        ("EN", "en", "Permanent Delete + worktree registration",
         "Orphaned metadata in .git/worktrees pointing to a deleted folder. Safe to remove this one "
         "registration: clean this item (or run git worktree remove on its path)."),
        ("PT", "pt-BR", "Exclusão Permanente + registro da worktree",
         "Metadado órfão em .git/worktrees apontando para pasta que não existe mais. Seguro remover só "
         "este registro: limpe este item (ou use git worktree remove no caminho dele)."),
        ("ES", "es", "Borrado Permanente + registro de la worktree",
         "Metadato huérfano en .git/worktrees apuntando a una carpeta eliminada. Seguro eliminar solo "
         "este registro: limpia este elemento (o usa git worktree remove en su ruta)."),
    ]

    @classmethod
    def setUpClass(cls):
        cls.build_orphan = True
        super().setUpClass()

    def test_permanent_mode_and_orphan_note_name_one_registration(self):
        self.addCleanup(self.choose_language, "EN", "en")
        h.wait_until("the orphaned registration", lambda: any(
            "gone" in name for name in self.row_names()), timeout=60)
        for button, code, mode, note in self.TEXTS:
            self.choose_language(button, code)
            options = self.js("return [...document.querySelectorAll('.bottom-bar select option')]"
                              ".map(o => [o.value, o.textContent]);")
            self.assertIn(["permanent", mode], options, code)
            row = self.row_css("gone")
            shown = self.js("return document.querySelector(arguments[0] + ' .row-note').textContent;", row)
            self.assertEqual(shown, note, code)
            self.assertNotIn("prune", shown, code)


class DashboardLongListTest(DashboardSession):
    """A report of 3,000 items given to the page as a scan's event: only the rows in and near
    sight are built, yet every row is reachable by keys, scrolling and search, in the right
    order, and a preset selects rows that were never built."""

    COUNT = 3000
    hold_scans = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.report = long_report(cls.COUNT)
        # The size order: largest first, then the older, then report order.
        cls.order = [item["name"] for item in sorted(
            cls.report["items"], key=lambda item: (-item["sizeBytes"], -item["ageHours"]))]
        show_report(cls.driver, cls.report)

    def built_rows(self):
        """[index, name, top, bottom] of every built row, in page order."""
        return self.js("return [...document.querySelectorAll('.item-row')].map(r => {"
                       "const box = r.getBoundingClientRect();"
                       "return [Number(r.dataset.rowIndex), r.getAttribute('aria-label'), box.top, box.bottom]; });")

    def assert_rows_in_order(self, rows):
        for (index, name, top, _), previous in zip(rows, [None] + rows[:-1]):
            self.assertEqual(name, self.order[index], "row %d" % index)
            if previous is not None:
                self.assertGreater(index, previous[0])
                self.assertGreaterEqual(top, previous[3], "row %d overlaps the one above" % index)

    def row_in_sight(self, index):
        return self.js("const row = document.querySelector(`.item-row[data-row-index='${arguments[0]}']`);"
                       "const area = document.querySelector('.list-area').getBoundingClientRect();"
                       "if (!row) return false; const box = row.getBoundingClientRect();"
                       "return box.top >= area.top - 1 && box.bottom <= area.bottom + 1;", index)

    def test_builds_only_rows_near_sight_in_a_list_as_tall_as_all_rows(self):
        rows = self.built_rows()
        self.assertLess(len(rows), 100)
        self.assert_rows_in_order(rows)
        height = self.js("return document.querySelector('[data-testid=item-list]').offsetHeight;")
        self.assertGreater(height, self.COUNT * 60)
        self.js("const area = document.querySelector('.list-area');"
                "area.scrollTop = area.scrollHeight / 2; return null;")
        h.wait_until("rows in the middle", lambda: any(
            1000 < index < 2000 for index, *_ in self.built_rows()))
        self.assert_rows_in_order(self.built_rows())
        self.js("const area = document.querySelector('.list-area');"
                "area.scrollTop = area.scrollHeight; return null;")
        h.wait_until("the last row", lambda: self.row_in_sight(self.COUNT - 1))
        self.assert_rows_in_order(self.built_rows())

    def test_keys_reach_every_row_and_the_tab_stop_stays_built(self):
        self.js("document.querySelector('.list-area').scrollTop = 0; return null;")
        h.wait_until("the top rows", lambda: self.row_in_sight(0))
        self.js("document.querySelector('.item-row[data-row-index=\\'0\\']').focus(); return null;")
        self.active_keys(KEY_END)
        h.wait_until("the last row focused", lambda: self.focused_row() == self.COUNT - 1)
        self.assertEqual(self.js("return document.activeElement.closest('.item-row').getAttribute('aria-label');"),
                         self.order[-1])
        self.assertTrue(self.row_in_sight(self.COUNT - 1))
        self.active_keys(KEY_UP)
        h.wait_until("the row above", lambda: self.focused_row() == self.COUNT - 2)
        # Scrolled back to the top, the focused row stays built: the list keeps its tab stop.
        self.js("document.querySelector('.list-area').scrollTop = 0; return null;")
        h.wait_until("the top rows", lambda: self.row_in_sight(0))
        stops = self.js("return [...document.querySelectorAll('.item-row')]"
                        ".filter(r => r.tabIndex === 0).map(r => Number(r.dataset.rowIndex));")
        self.assertEqual(stops, [self.COUNT - 2])
        self.active_keys(KEY_HOME)
        h.wait_until("the first row focused", lambda: self.focused_row() == 0)

    def test_settings_and_back_leave_the_list_as_it_was(self):
        # Scrolled into the middle, with every built row marked: opening Settings and going back
        # must not build the list again, so the same rows are there, at the same scroll place.
        self.js("const area = document.querySelector('.list-area');"
                "area.scrollTop = area.scrollHeight / 2; return null;")
        h.wait_until("rows in the middle", lambda: any(
            1000 < index < 2000 for index, *_ in self.built_rows()))
        self.js("for (const row of document.querySelectorAll('.item-row')) row.__marked = true; return null;")
        before = self.js("return [document.querySelector('.list-area').scrollTop,"
                         " [...document.querySelectorAll('.item-row')].map(r => r.dataset.rowIndex)];")
        self.click("[data-testid=settings-button]")
        h.wait_until("the settings view", lambda: self.js(
            "return !!document.querySelector('[data-testid=settings-view]');"))
        self.click("[data-testid=settings-button]")
        h.wait_until("the list again", lambda: not self.js(
            "return !!document.querySelector('[data-testid=settings-view]');"))
        after = self.js("return [document.querySelector('.list-area').scrollTop,"
                        " [...document.querySelectorAll('.item-row')].map(r => r.dataset.rowIndex)];")
        self.assertEqual(after, before)
        self.assertTrue(self.js("return [...document.querySelectorAll('.item-row')].every(r => r.__marked);"),
                        "the rows were built again")

    def test_search_finds_a_row_far_down(self):
        last = self.order[-1]
        self.set_search(last.upper())
        h.wait_until("one row", lambda: self.row_names() == [last])
        self.set_search(item_name(self.COUNT - 1))
        h.wait_until("the report's last item", lambda: self.row_names() == [item_name(self.COUNT - 1)])

    def test_preset_selects_rows_never_built(self):
        deep = [item for item in self.report["items"]
                if not item["isPinned"] and item["sessionState"] != "active"
                and (item["riskLevel"] == "safe_zero_loss"
                     or (item["riskLevel"] == "history_old" and item["ageHours"] >= 720))]
        self.click("[data-preset=deep]")
        h.wait_until("the selection", lambda: self.js(
            "const c = document.querySelector('[data-testid=clear-selection]');"
            "return c ? c.textContent : null;") == "Clear (%d)" % len(deep))
        self.assertGreater(len(deep), len(self.built_rows()))


if __name__ == "__main__":
    HOST, DRIVER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
