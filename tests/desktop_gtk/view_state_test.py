"""The page comes back as the user left it: the window's own view, driven through WebKit's
WebDriver, is given a tab, a search, a selection, an open X-Ray drawer and unsaved settings
edits (a language chosen and a root typed); the window is hidden past a short release delay, so
that its view goes, and shown again: the new view's page shows all of it. The real program on a
fixture home with Cursor caches.

Usage: view_state_test.py HOST WEBDRIVER, under with_display.sh (a virtual display and a session bus).
"""

import os
import sys
import unittest

import desktop_harness as h
from webdriver_test import PageActions, ProgramSession

HOST = None
DRIVER = None


def build_home(home):
    for relative, size in ((".config/Cursor/Cache/data", 300_000),
                           (".config/Cursor/GPUCache/data", 70_000),
                           (".config/Cursor/logs/main.log", 5_000)):
        path = os.path.join(home.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"q" * size)


class ViewStateTest(PageActions, unittest.TestCase):

    def setUp(self):
        self.home = h.FixtureHome()
        self.addCleanup(self.home.close)
        build_home(self.home)
        self.journal = os.path.join(self.home.root, "journal.txt")
        env = self.home.env(QUILLMERE_TEST_VIEW_RELEASE_MS="300",
                            QUILLMERE_TEST_JOURNAL=self.journal)
        self.session = ProgramSession(DRIVER, HOST, env)
        self.addCleanup(self.session.close)
        self.driver = self.session.driver
        self.tray = h.Tray(self.session.program_pid)
        h.wait_until("the tray icon", self.tray.exported)

    def journal_lines(self):
        if not os.path.exists(self.journal):
            return []
        with open(self.journal, encoding="utf-8") as f:
            return f.read().splitlines()

    def show_main_window(self, known):
        """Shows the window "main" from the tray and drives its view, a window of the session
        not among `known`; waits for its report."""
        self.tray.activate()
        handle = h.wait_until("the window's view in the session", lambda: [
            w for w in self.driver.call("GET", "/window/handles") if w not in known])[0]
        self.driver.call("POST", "/window", {"handle": handle})
        h.wait_until("the report", lambda: self.js(
            "return !!document.querySelector('[data-testid=scan-line]');"), timeout=60)
        return handle

    def set_input(self, css, text):
        self.js("const input = document.querySelector(arguments[0]);"
                "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
                "set.call(input, arguments[1]); input.dispatchEvent(new Event('input', {bubbles: true}));"
                "return null;", css, text)

    def row(self, name):
        index = self.js("return [...document.querySelectorAll('.item-row')]"
                        ".findIndex(r => r.getAttribute('aria-label') === arguments[0]);", name)
        self.assertGreaterEqual(index, 0, "no row " + name)
        return ".item-row[data-row-index='%d']" % index

    def main_view(self):
        return self.js(
            "return {tab: document.querySelector('[data-tab][aria-selected=true]')?.dataset.tab,"
            " search: document.querySelector('input[type=search]').value,"
            " rows: [...document.querySelectorAll('.item-row')].map(r => r.getAttribute('aria-label')),"
            " selected: [...document.querySelectorAll('.item-row[aria-pressed=true]')]"
            "   .map(r => r.getAttribute('aria-label')),"
            " drawer: document.querySelector('[data-testid=xray] .xray-name')?.textContent ?? null};")

    def settings_view(self):
        return self.js(
            "const view = document.querySelector('[data-testid=settings-view]');"
            "return view && {language: document.querySelector('#settings-language').value,"
            " root: document.querySelector('[data-testid=root-input]').value,"
            " lang: document.documentElement.lang};")

    def test_page_comes_back_as_it_was_left(self):
        known = self.driver.call("GET", "/window/handles")
        first = self.show_main_window(known)
        h.wait_until("the rows", lambda: len(self.main_view()["rows"]) >= 2, timeout=60)
        self.click("[data-tab=caches]")
        self.set_input("input[type=search]", "cache")
        h.wait_until("the search", lambda: self.main_view()["search"] == "cache")
        self.click(self.row("Cursor GPUCache") + " input[type=checkbox]")
        self.click(self.row("Cursor Cache"))
        left = h.wait_until("the selection and the drawer", lambda: (
            lambda view: view["selected"] == ["Cursor GPUCache"] and view["drawer"] and view)(
                self.main_view()))
        self.assertEqual(left["drawer"], "Cursor Cache")
        self.assertEqual(left["tab"], "caches")

        self.click("[data-testid=settings-button]")
        h.wait_until("the settings view", self.settings_view)
        self.js("const s = document.querySelector('#settings-language'); s.value = 'es';"
                "s.dispatchEvent(new Event('change', {bubbles: true})); return null;")
        self.set_input("[data-testid=root-input]", "/srv/not-yet-added")
        edits = {"language": "es", "root": "/srv/not-yet-added", "lang": "es"}
        h.wait_until("the edits", lambda: self.settings_view() == edits)

        self.tray.activate()
        h.wait_until("the view released", lambda: "view released" in self.journal_lines())
        self.show_main_window(known + [first])
        self.assertEqual(self.settings_view(), edits, "settings open with the unsaved edits")
        self.assertNotEqual(self.home.read_settings().get("language"), "es", "still not saved")

        self.click("[data-testid=settings-cancel]")
        back = h.wait_until("the main view", lambda: not self.settings_view() and (
            lambda view: view["drawer"] and view)(self.main_view()))
        self.assertEqual(back, left)


if __name__ == "__main__":
    HOST, DRIVER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
