"""The dashboard's settings view through WebKit's WebDriver: the real program on a fixture home,
driven with real clicks and keys. Number fields, workspace roots and pins, the language select,
the history and support cards work on the page alone; tests whose command the back end does not
answer yet skip with the command's name.

Usage: settings_test.py HOST WEBDRIVER, under with_display.sh (a virtual display and a session bus).
"""

import json
import os
import shutil
import stat
import subprocess
import sys
import unittest

import desktop_harness as h
from page_screens import sample_report
from webdriver_test import (KEY_ENTER, KEY_ESCAPE, KEY_TAB, PageActions, ProgramSession, scan_events,
                           show_report)

HOST = None
DRIVER = None
MARKUP_ROOT = "/srv/<img src=x onerror=alert(1)>"

# A stand-in for the folder dialog: prints the first line of the answer file and succeeds, or
# fails without output (a cancelled dialog) when that file is missing.
PICKER = """#!/bin/sh
answer="$QUILLMERE_TEST_PICKER_ANSWER"
[ -f "$answer" ] || exit 1
head -n 1 "$answer"
"""


class SessionOnFixtureHome(PageActions, unittest.TestCase):
    """A class of tests sharing one program session on one fixture home (`cls.home`, made by the
    class before it starts the session); both end with the class."""

    @classmethod
    def start_session(cls, program, env, window_size=None, hold_scans=False):
        """Starts `program` under the driver with `env` and waits for the page's settings button;
        ends the session and the home again when that fails."""
        cls.session = None
        try:
            # The driver starts the program with its own environment: the fixture home.
            cls.session = ProgramSession(DRIVER, program, env, hold_scans=hold_scans)
            cls.driver = cls.session.driver
            cls.program_pid = cls.session.program_pid
            if window_size:
                width, height = window_size
                cls.driver.call("POST", "/window/rect", {"width": width, "height": height})
            h.wait_until("the settings button", lambda: cls.driver.script(
                "return !!document.querySelector('[data-testid=settings-button]');"))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "session", None):
            cls.session.close()
        cls.home.close()


class SettingsViewTest(SessionOnFixtureHome):
    """One session on one fixture home; each test starts from the settings file on disk, with the
    settings view open."""

    @classmethod
    def setUpClass(cls):
        cls.home = h.FixtureHome()
        cls.work = os.path.join(cls.home.home, "work")
        os.makedirs(cls.work)
        cls.bin = os.path.join(cls.home.root, "bin")
        os.makedirs(cls.bin)
        picker = os.path.join(cls.bin, "zenity")
        with open(picker, "w", encoding="utf-8") as f:
            f.write(PICKER)
        os.chmod(picker, stat.S_IRWXU)
        cls.picker_answer = os.path.join(cls.home.root, "picker-answer")
        os.makedirs(os.path.dirname(cls.home.settings_path), exist_ok=True)
        cls.write_initial_settings()
        env = cls.home.env(PATH=cls.bin + os.pathsep + os.environ.get("PATH", ""),
                           QUILLMERE_TEST_PICKER_ANSWER=cls.picker_answer)
        cls.start_session(HOST, env, window_size=(1100, 860))

    @classmethod
    def write_initial_settings(cls):
        cls.home.write_settings({
            "workspaceRoots": [cls.work, "/dup", "/DUP", "/dup", MARKUP_ROOT],
            "pinnedPaths": ["/pinned/one", "/pinned/two"],
            "language": "en",
            "scanIntervalMinutes": 15,
            "totalTrashedBytes": 1000,
            "totalFreedDiskBytes": 2000,
        })

    def setUp(self):
        # The window's focus reloads the settings, which drops every unsaved edit of earlier tests.
        self.write_initial_settings()
        if os.path.exists(self.picker_answer):
            os.remove(self.picker_answer)
        if self.view_open():
            self.click("[data-testid=settings-cancel]")
        self.js("window.dispatchEvent(new Event('focus')); return null;")
        h.wait_until("the reloaded settings", lambda: self.js(
            "return document.documentElement.lang;") == "en")
        self.js("const close = document.querySelector('[data-testid=toast] button[aria-label=Cancel]');"
                "if (close) close.click(); return null;")
        self.click("[data-testid=settings-button]")
        h.wait_until("the settings view", self.view_open)
        h.wait_until("the reloaded roots", lambda: self.roots() == [
            self.work, "/dup", "/DUP", "/dup", MARKUP_ROOT])
        # The root input keeps its text while the page lives: each test starts with it empty.
        self.set_value("[data-testid=root-input]", "")

    # Helpers -----------------------------------------------------------------------------

    def view_open(self):
        return self.js("return !!document.querySelector('[data-testid=settings-view]');")

    def set_value(self, css, text):
        """Puts `text` into a field at once, as a paste does, and tells the page."""
        self.js("const input = document.querySelector(arguments[0]);"
                "const proto = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype"
                " : HTMLInputElement.prototype;"
                "Object.getOwnPropertyDescriptor(proto, 'value').set.call(input, arguments[1]);"
                "input.dispatchEvent(new Event('input', {bubbles: true})); return null;", css, text)

    def value(self, css):
        return self.js("return document.querySelector(arguments[0]).value;", css)

    def roots(self):
        return self.js("return [...document.querySelectorAll('[data-testid=workspace-roots] .settings-path')]"
                       ".map(e => e.textContent);")

    def pins(self):
        return self.js("return [...document.querySelectorAll('[data-testid=pinned-paths] .settings-path')]"
                       ".map(e => e.textContent);")

    def call(self, command, args=None):
        """Calls a command as the page does: ["ok", answer] or ["error", text]."""
        return self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            "window.webkit.messageHandlers.ipc.postMessage({cmd: arguments[0], args: arguments[1]})"
            ".then(v => done(['ok', v]), e => done(['error', String(e && e.message)]));",
            command, args or {})

    def build_services(self):
        """What this build offers: {"supportService": bool, "updateFeed": bool}."""
        answer = self.call("get_build_services")
        self.assertEqual(answer[0], "ok", answer)
        return json.loads(answer[1])

    def choose_language(self, code):
        """Chooses a language in the view's select (an edit; nothing is saved)."""
        self.js("const s = document.querySelector('#settings-language'); s.value = arguments[0];"
                "s.dispatchEvent(new Event('change', {bubbles: true})); return null;", code)
        h.wait_until("the page in " + code, lambda: self.js("return document.documentElement.lang;") == code)

    def save_and_wait(self):
        self.click("[data-testid=settings-save]")
        h.wait_until("the view to close after saving", lambda: not self.view_open(), timeout=90)

    # Tests on the page alone -------------------------------------------------------------

    def test_number_fields_coerce_what_is_typed(self):
        cases = [
            ("interval cleared", "scanIntervalMinutes", "", "15"),
            ("interval zero", "scanIntervalMinutes", "0", "15"),
            ("interval negative", "scanIntervalMinutes", "-3", "1"),
            ("interval above the stepper", "scanIntervalMinutes", "5000", "5000"),
            ("hours cleared", "staleHoursThreshold", "", "24"),
            ("alert cleared", "alertThresholdGb", "", "0"),
            ("alert negative", "alertThresholdGb", "-1", "0"),
            ("alert half", "alertThresholdGb", "2.5", "2.5"),
            ("days zero", "autoCleanCacheDays", "0", "7"),
        ]
        for name, field, typed, shown in cases:
            css = "#settings-%s" % field
            self.set_value(css, typed)
            h.wait_until(name, lambda: self.value(css) == shown)
        self.assertEqual(self.js("return document.querySelector('#settings-scanIntervalMinutes').max;"), "1440")
        self.assertEqual(self.js("return document.querySelector('#settings-alertThresholdGb').step;"), "0.5")

    def test_every_field_has_a_label(self):
        labels = self.js("return [...document.querySelectorAll('.settings-field')].map(f => {"
                         "  const control = f.querySelector('input, select');"
                         "  const label = document.querySelector('label[for=\"' + control.id + '\"]');"
                         "  return label ? label.textContent : null; });")
        self.assertEqual(labels, ["Interface Language", "Auto-scan interval (minutes)",
                                  "Minimum age for stale session (hours)",
                                  "Desktop notification alert threshold (safe GB)",
                                  "Auto-clean safe caches older than (days)"])
        switches = self.js("return [...document.querySelectorAll('.settings-switch')]"
                           ".map(s => s.querySelector('input[type=checkbox]') !== null);")
        self.assertEqual(switches, [True] * 5)
        self.assertEqual(self.js("return document.querySelector('#support-kind-select').value;"), "bug")
        self.assertEqual(self.js("return document.querySelector('[data-testid=support-email]')"
                                 ".getAttribute('aria-label');"), "Your reply email (optional)")

    def test_adding_and_removing_roots(self):
        self.keys("[data-testid=root-input]", "  /srv/new root  " + KEY_ENTER)
        h.wait_until("the trimmed root", lambda: self.roots()[-1] == "/srv/new root")
        self.assertEqual(self.value("[data-testid=root-input]"), "")
        self.keys("[data-testid=root-input]", " /srv/new root")
        self.click("[data-testid=root-add]")
        h.wait_until("the input to empty", lambda: self.value("[data-testid=root-input]") == "")
        self.assertEqual(self.roots().count("/srv/new root"), 1, "a listed root is not added twice")
        self.keys("[data-testid=root-input]", "   " + KEY_ENTER)
        self.assertEqual(self.value("[data-testid=root-input]"), "   ", "blanks only add nothing")
        remove = "[data-testid=workspace-roots] button[aria-label='\u2715 /dup']"
        self.click(remove)
        h.wait_until("every /dup to go", lambda: "/dup" not in self.roots())
        self.assertIn("/DUP", self.roots(), "a root in other letter case stays")

    def test_root_that_is_not_absolute_is_refused_in_the_users_language(self):
        placeholder = self.js("return document.querySelector('[data-testid=root-input]').placeholder;")
        self.assertTrue(placeholder.startswith("/"), placeholder)
        refusals = {
            "en": '"%s" is not an absolute path: a workspace root starts with /.',
            "pt-BR": '"%s" não é um caminho absoluto: uma pasta de trabalho começa com /.',
            "es": '"%s" no es una ruta absoluta: una carpeta de trabajo empieza por /.',
        }
        # (name, language, text, typed or pasted)
        cases = [
            ("a drive path typed", "en", "D:\\Projects", True),
            ("a relative path pasted", "pt-BR", "work/app", False),
            ("a home shorthand typed", "es", "~/code", True),
        ]
        before = self.roots()
        for name, code, text, typed in cases:
            self.choose_language(code)
            if typed:
                self.keys("[data-testid=root-input]", text + KEY_ENTER)
            else:
                self.set_value("[data-testid=root-input]", text)
                self.click("[data-testid=root-add]")
            shown = h.wait_until("the refusal", lambda: self.js(
                "const e = document.querySelector('[data-testid=root-error]');"
                "return e ? e.textContent : null;"))
            self.assertEqual(shown, refusals[code] % text, name)
            self.assertEqual(self.roots(), before, name)
            self.assertEqual(self.value("[data-testid=root-input]"), text, name + ": the input keeps it")
            self.set_value("[data-testid=root-input]", "")
        # Typing again clears the refusal; an absolute path is added.
        self.keys("[data-testid=root-input]", "/srv/absolute" + KEY_ENTER)
        h.wait_until("the absolute root", lambda: self.roots()[-1:] == ["/srv/absolute"])
        self.assertFalse(self.js("return !!document.querySelector('[data-testid=root-error]');"))

    def test_back_end_refuses_a_new_root_that_is_not_absolute(self):
        stored = self.home.read_settings()
        # (name, roots sent, error expected)
        cases = [
            ("a new relative root", stored["workspaceRoots"] + ["rel/dir"],
             "Workspace root is not an absolute path: rel/dir"),
            ("a new drive path", ["D:\\Projects"], "Workspace root is not an absolute path: D:\\Projects"),
        ]
        for name, roots, error in cases:
            sent = dict(stored, workspaceRoots=roots)
            self.assertEqual(self.call("save_app_settings", {"settings": sent}), ["error", error], name)
            self.assertEqual(self.home.read_settings(), stored, name + ": nothing saved")

    def test_removing_pins_hides_the_card_when_empty(self):
        self.assertEqual(self.pins(), ["/pinned/one", "/pinned/two"])
        for path in ["/pinned/one", "/pinned/two"]:
            self.click("[data-testid=pinned-paths] button[title='Unpin (remove protection): %s']" % path)
        h.wait_until("the pinned card to go", lambda: not self.js(
            "return !!document.querySelector('[data-testid=pinned-paths]');"))

    def test_root_named_like_markup_shows_literally(self):
        self.js("window.__alerted = false; window.alert = () => { window.__alerted = true; }; return null;")
        self.assertIn(MARKUP_ROOT, self.roots())
        self.assertEqual(self.js("return document.querySelectorAll('#root img').length;"), 0)
        self.assertFalse(self.js("return window.__alerted;"))

    def test_language_select_changes_the_page_at_once_and_cancel_drops_it(self):
        self.js("const s = document.querySelector('#settings-language'); s.value = 'es';"
                "s.dispatchEvent(new Event('change', {bubbles: true})); return null;")
        h.wait_until("the Spanish page", lambda: self.js("return document.documentElement.lang;") == "es")
        save_text = self.js("return document.querySelector('[data-testid=settings-save]').textContent;")
        self.assertNotEqual(save_text, "Save & Scan")
        self.click("[data-testid=settings-cancel]")
        h.wait_until("the view to close", lambda: not self.view_open())
        self.assertEqual(self.js("return document.documentElement.lang;"), "en", "Cancel drops the edit")
        self.assertEqual(self.home.read_settings()["language"], "en", "nothing saved")

    def test_leaving_without_saving_drops_the_edits_and_a_language_click_saves_only_the_language(self):
        # (how the view is left, the language button pressed afterwards, its code)
        cases = [
            ("Cancel", "ES", "es"),
            ("Back", "PT", "pt-BR"),
            ("Escape", "EN", "en"),
        ]
        leave = {
            "Cancel": lambda: self.click("[data-testid=settings-cancel]"),
            "Back": lambda: self.click("[data-testid=settings-button]"),
            "Escape": lambda: self.keys("[data-testid=root-input]", KEY_ESCAPE),
        }
        for how, button, code in cases:
            if not self.view_open():
                self.click("[data-testid=settings-button]")
                h.wait_until("the settings view", self.view_open)
            before = self.home.read_settings()
            answer = self.call("get_settings")
            self.assertEqual(answer[0], "ok", answer)
            loaded = json.loads(answer[1])
            self.keys("[data-testid=root-input]", "/srv/cancelled" + KEY_ENTER)
            h.wait_until("the added root", lambda: "/srv/cancelled" in self.roots())
            self.set_value("#settings-scanIntervalMinutes", "42")
            self.keys("[data-testid=root-input]", "/srv/typed")
            leave[how]()
            h.wait_until(how + " to close the view", lambda: not self.view_open())
            self.assertEqual(self.home.read_settings(), before, how + ": nothing saved")
            self.click("[data-testid=settings-button]")
            h.wait_until("the settings view", self.view_open)
            self.assertNotIn("/srv/cancelled", self.roots(), how + ": the added root is gone")
            self.assertEqual(self.value("#settings-scanIntervalMinutes"), "15", how)
            self.assertEqual(self.value("[data-testid=root-input]"), "", how + ": the typed text is gone")
            self.js("for (const b of document.querySelectorAll('.lang-btn'))"
                    " if (b.textContent === arguments[0]) b.click(); return null;", button)
            h.wait_until(how + ": the language saved",
                         lambda: self.home.read_settings()["language"] == code, timeout=30)
            self.assertEqual(self.home.read_settings(), dict(loaded, language=code),
                             how + ": only the language saved")
            # An edit made after the click is not saved by it either.
            self.set_value("#settings-scanIntervalMinutes", "77")
            self.js("for (const b of document.querySelectorAll('.lang-btn'))"
                    " if (b.textContent === 'EN') b.click(); return null;")
            h.wait_until(how + ": English saved", lambda: self.home.read_settings()["language"] == "en",
                         timeout=30)
            self.assertEqual(self.home.read_settings()["scanIntervalMinutes"], 15, how)
            self.click("[data-testid=settings-cancel]")
            h.wait_until("the view to close", lambda: not self.view_open())

    def test_unsaved_edits_survive_a_reload(self):
        self.keys("[data-testid=root-input]", "/srv/kept" + KEY_ENTER)
        h.wait_until("the added root", lambda: "/srv/kept" in self.roots())
        self.set_value("#settings-scanIntervalMinutes", "42")
        # Meanwhile another writer changes a field the user has not touched.
        changed = self.home.read_settings()
        changed["staleHoursThreshold"] = 99
        changed["totalTrashedBytes"] = 123456
        self.home.write_settings(changed)
        # The window goes to another program and comes back: the page reloads on its focus and
        # the program sends the settings it reloaded from the file.
        self.js("window.dispatchEvent(new Event('focus')); return null;")
        self.js("window.__quillmereEvent('settings-updated', arguments[0]); return null;",
                json.dumps(changed))
        h.wait_until("the untouched field from the file",
                     lambda: self.value("#settings-staleHoursThreshold") == "99")
        self.assertIn("/srv/kept", self.roots(), "the added root stays")
        self.assertEqual(self.value("#settings-scanIntervalMinutes"), "42", "the typed number stays")
        self.assertNotIn("/srv/kept", self.home.read_settings()["workspaceRoots"], "nothing saved")
        # With the view closed, a reload replaces the copy as before.
        self.click("[data-testid=settings-cancel]")
        self.js("window.dispatchEvent(new Event('focus')); return null;")
        self.click("[data-testid=settings-button]")
        h.wait_until("the settings view", self.view_open)
        h.wait_until("the file's roots", lambda: "/srv/kept" not in self.roots())
        self.assertEqual(self.value("#settings-scanIntervalMinutes"), "15")

    def test_history_card_without_runs(self):
        # The fixture home has no history file, so the back end answers an empty history.
        self.assertEqual(self.js("return document.querySelector('[data-testid=history-card] .settings-dim')"
                                 ".textContent;"), "No automatic cleanups recorded yet.")

    def test_send_needs_five_characters_after_trimming(self):
        if not self.build_services()["supportService"]:
            self.skipTest("this build has no support service: Send stays disabled")
        send = "[data-testid=support-send]"
        self.assertTrue(self.js("return document.querySelector(arguments[0]).disabled;", send))
        self.keys("[data-testid=support-message]", "  abcd   ")
        self.assertTrue(self.js("return document.querySelector(arguments[0]).disabled;", send))
        self.keys("[data-testid=support-message]", "e")
        h.wait_until("Send to enable", lambda: not self.js(
            "return document.querySelector(arguments[0]).disabled;", send))

    def test_support_form_starts_afresh_each_time_the_view_opens(self):
        self.keys("[data-testid=support-message]", "something happened")
        self.click("[data-testid=settings-cancel]")
        self.click("[data-testid=settings-button]")
        h.wait_until("the settings view", self.view_open)
        self.assertEqual(self.value("[data-testid=support-message]"), "")

    # Tests that need the back end's commands ---------------------------------------------

    def test_save_writes_the_file_rescans_and_keeps_counters_raised_meanwhile(self):
        self.skip_without("save_app_settings", {"settings": self.home.read_settings()})
        self.write_initial_settings()
        self.keys("[data-testid=root-input]", "/srv/saved" + KEY_ENTER)
        self.set_value("#settings-scanIntervalMinutes", "42")
        # Another writer raises the counters while the view is open.
        raised = self.home.read_settings()
        raised.update(totalTrashedBytes=5000, totalFreedDiskBytes=7000)
        self.home.write_settings(raised)
        self.save_and_wait()
        saved = self.home.read_settings()
        self.assertIn("/srv/saved", saved["workspaceRoots"])
        self.assertEqual(saved["scanIntervalMinutes"], 42)
        self.assertGreaterEqual(saved["totalTrashedBytes"], 5000)
        self.assertGreaterEqual(saved["totalFreedDiskBytes"], 7000)
        h.wait_until("the rescan's report", lambda: self.js(
            "return !!document.querySelector('[data-testid=scan-line]');"), timeout=90)

    def test_browse_adds_the_picked_folder_once(self):
        self.skip_without("pick_workspace_folder")
        # The probe above ran the stand-in without an answer: a cancelled dialog.
        picked = os.path.join(self.home.home, "picked folder")
        with open(self.picker_answer, "w", encoding="utf-8") as f:
            f.write(picked + "\n")
        self.click("[data-testid=root-browse]")
        h.wait_until("the picked root", lambda: self.roots()[-1:] == [picked], timeout=30)
        self.click("[data-testid=root-browse]")
        self.assertIsNone(self.toast())
        os.remove(self.picker_answer)
        self.click("[data-testid=root-browse]")
        self.assertEqual(self.roots().count(picked), 1)

    def test_launch_on_startup_creates_and_removes_the_autostart_entry(self):
        self.skip_without("save_app_settings", {"settings": self.home.read_settings()})
        self.write_initial_settings()
        entry = os.path.join(self.home.config, "autostart", "quillmere.desktop")
        self.click("input[data-field=launchOnStartup]")
        self.save_and_wait()
        self.assertTrue(os.path.isfile(entry))
        validate = shutil.which("desktop-file-validate")
        if validate:
            result = subprocess.run([validate, entry], capture_output=True, text=True,
                                    stdin=subprocess.DEVNULL)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("[Desktop Entry]", text)
        self.assertIn("Exec=", text)
        self.click("[data-testid=settings-button]")
        h.wait_until("the settings view", self.view_open)
        self.click("input[data-field=launchOnStartup]")
        self.save_and_wait()
        self.assertFalse(os.path.exists(entry))

    def test_build_without_services_says_so_up_front_and_sends_nothing(self):
        services = self.build_services()
        if services["updateFeed"] and services["supportService"]:
            self.skipTest("this build has both an update feed and a support service")
        texts = {
            "en": ("This build has no update feed; checking for updates is off.",
                   "This build has no support service: tickets cannot be sent from here."),
            "pt-BR": ("Esta versão não tem canal de atualizações; a verificação está desligada.",
                      "Esta versão não tem serviço de suporte: não é possível enviar tickets daqui."),
            "es": ("Esta versión no tiene canal de actualizaciones; la comprobación está desactivada.",
                   "Esta versión no tiene servicio de soporte: no se pueden enviar tickets desde aquí."),
        }
        self.keys("[data-testid=support-message]", "The list froze after a scan")
        for code, (no_feed, no_support) in texts.items():
            self.choose_language(code)
            if not services["updateFeed"]:
                self.assertEqual(self.js("return document.querySelector('[data-testid=update-unavailable]')"
                                         ".textContent;"), no_feed, code)
                self.assertTrue(self.js("return document.querySelector('[data-testid=update-check]')"
                                        ".disabled;"), code)
            if not services["supportService"]:
                self.assertEqual(self.js("return document.querySelector('[data-testid=support-unavailable]')"
                                         ".textContent;"), no_support, code)
                self.assertTrue(self.js("return document.querySelector('[data-testid=support-send]')"
                                        ".disabled;"), code)
        self.click("[data-testid=support-send]")
        self.click("[data-testid=update-check]")
        self.assertIsNone(self.toast(), "nothing was sent or asked")
        self.assertEqual(self.value("[data-testid=support-message]"), "The list froze after a scan")

    def test_update_check_answers_and_frees_the_button(self):
        self.skip_without("check_for_update")
        if not self.build_services()["updateFeed"]:
            self.skipTest("this build has no update feed")
        self.click("[data-testid=update-check]")
        h.wait_until("the check to end", lambda: not self.js(
            "return document.querySelector('[data-testid=update-check]').disabled;"), timeout=60)
        offered = self.js("return !!document.querySelector('[data-testid=update-install]');")
        self.assertTrue(offered or self.toast(), "an install button or a toast")

    def test_support_ticket_round_trip(self):
        self.skip_without("get_support_diagnostics_preview")
        self.click("[data-testid=support-diagnostics]")
        h.wait_until("the preview", lambda: self.js(
            "return !!document.querySelector('[data-testid=support-preview] pre');"))
        preview = json.loads(self.js("return document.querySelector('[data-testid=support-preview] pre')"
                                     ".textContent;"))
        self.assertIsInstance(preview, dict)
        self.assertNotIn(self.home.home, json.dumps(preview), "no file paths in the diagnostics")
        self.click("[data-testid=support-diagnostics]")
        h.wait_until("the preview to go", lambda: not self.js(
            "return !!document.querySelector('[data-testid=support-preview]');"))
        if not self.build_services()["supportService"]:
            self.skipTest("this build has no support service")
        self.skip_without("submit_support_ticket", {"kind": "bug", "message": "", "email": None,
                                                    "includeDiagnostics": False})
        self.keys("[data-testid=support-email]", "me@example.invalid")
        self.keys("[data-testid=support-message]", "The list froze after a scan")
        self.click("[data-testid=support-send]")
        h.wait_until("the ticket's answer", self.toast, timeout=60)
        h.wait_until("Send to come back", lambda: self.js(
            "return document.querySelector('[data-testid=support-send]').textContent;") == "Send Ticket")
        if self.toast().startswith("Ticket sent ("):
            self.assertEqual(self.value("[data-testid=support-message]"), "")
        self.assertEqual(self.value("[data-testid=support-email]"), "me@example.invalid")

    def test_agent_card_copies_and_its_command_runs_in_sh(self):
        self.skip_without("get_agent_integration_info")
        h.wait_until("the agent card", lambda: self.js(
            "return !!document.querySelector('[data-testid=agent-card]');"))
        mcp = json.loads(self.js("return document.querySelector('[data-testid=agent-mcp-json]').textContent;"))
        self.assertIsInstance(mcp, dict)
        self.click("[data-testid=copy-mcp]")
        h.wait_until("the copied toast", lambda: self.toast() == "MCP config copied!")
        command = self.js("return document.querySelector('[data-testid=agent-cli]').textContent;")
        result = subprocess.run(["sh", "-c", command], env=self.home.env(), capture_output=True,
                                text=True, stdin=subprocess.DEVNULL, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIsInstance(json.loads(result.stdout), dict)


class MissingDesktopProgramsTest(SessionOnFixtureHome):
    """A desktop without zenity, kdialog, gio and xdg-open (an empty PATH): each hand-over to the
    desktop says which program is missing and what to do instead, in the page's language."""

    @classmethod
    def setUpClass(cls):
        cls.home = h.FixtureHome()
        cls.bin = os.path.join(cls.home.root, "empty-bin")
        os.makedirs(cls.bin)
        cls.start_session(HOST, cls.home.env(PATH=cls.bin), window_size=(1100, 860), hold_scans=True)

    def test_each_hand_over_names_the_missing_program(self):
        report = sample_report()
        item = report["items"][0]
        texts = {
            "en": {
                "browse": "No folder dialog is installed (zenity or kdialog). Type the folder's path"
                          " in the box and press Add, or install zenity or kdialog.",
                "folder": "xdg-open is not installed, so no file manager can be opened. Install"
                          " xdg-utils, or open the folder yourself: " + item["path"],
                "pr": "xdg-open is not installed, so no browser can be opened. Install xdg-utils,"
                      " or open the address yourself: " + item["prUrl"],
                "trash": "Neither gio nor xdg-open is installed, so the Trash cannot be shown."
                         " Install xdg-utils, or open the Trash in your file manager.",
            },
            "pt-BR": {
                "browse": "Nenhum seletor de pastas está instalado (zenity ou kdialog). Digite o"
                          " caminho da pasta no campo e clique em Adicionar, ou instale o zenity"
                          " ou o kdialog.",
                "folder": "O xdg-open não está instalado, então nenhum gerenciador de arquivos pode"
                          " ser aberto. Instale o xdg-utils ou abra a pasta você mesmo: " + item["path"],
                "pr": "O xdg-open não está instalado, então nenhum navegador pode ser aberto."
                      " Instale o xdg-utils ou abra o endereço você mesmo: " + item["prUrl"],
                "trash": "Nem o gio nem o xdg-open estão instalados, então a Lixeira não pode ser"
                         " mostrada. Instale o xdg-utils ou abra a Lixeira no gerenciador de arquivos.",
            },
            "es": {
                "browse": "No hay ningún selector de carpetas instalado (zenity o kdialog). Escribe"
                          " la ruta de la carpeta en el campo y pulsa Agregar, o instala zenity o"
                          " kdialog.",
                "folder": "xdg-open no está instalado, así que no se puede abrir ningún gestor de"
                          " archivos. Instala xdg-utils o abre la carpeta tú mismo: " + item["path"],
                "pr": "xdg-open no está instalado, así que no se puede abrir ningún navegador."
                      " Instala xdg-utils o abre la dirección tú mismo: " + item["prUrl"],
                "trash": "Ni gio ni xdg-open están instalados, así que no se puede mostrar la"
                         " Papelera. Instala xdg-utils o abre la Papelera en tu gestor de archivos.",
            },
        }
        buttons = {"en": "EN", "pt-BR": "PT", "es": "ES"}
        row = "[data-item-id='%s']" % item["id"]
        for code, expected in texts.items():
            # A language click saves the settings, and the program answers a save with a scan
            # of its own: the sample report is handed over once that scan has landed, or it
            # would replace the report.
            events = scan_events(self.driver)
            self.js("for (const b of document.querySelectorAll('.lang-btn'))"
                    " if (b.textContent === arguments[0]) b.click(); return null;", buttons[code])
            h.wait_until("the page in " + code, lambda: self.js(
                "return document.documentElement.lang;") == code)
            h.wait_until("the scan after the save", lambda: scan_events(self.driver) > events,
                         timeout=60)
            show_report(self.driver, report)
            shown = {}
            shown["folder"] = self.toast_after(lambda: self.click(row + " .row-actions button:last-child"))
            shown["pr"] = self.toast_after(lambda: self.click(row + " .badge-button"))
            self.js("window.__quillmereEvent('auto-clean-completed', arguments[0]); return null;",
                    json.dumps(dict(timestampEpoch=1, succeeded=1, failed=0, totalFreedBytes=1,
                                    mode="recycle_bin", itemNames=["a"])))
            announced = h.wait_until("the auto-clean toast", self.toast)
            self.click("[data-testid=toast] .btn-small")
            shown["trash"] = h.wait_until("the Trash's error", lambda: self.toast() != announced and self.toast())
            self.click("[data-testid=settings-button]")
            shown["browse"] = self.toast_after(lambda: self.click("[data-testid=root-browse]"))
            self.click("[data-testid=settings-cancel]")
            self.assertEqual(shown, expected, code)


    def toast_after(self, action):
        """Closes the toast on screen, runs `action` and returns the text of the toast it shows."""
        self.js("const close = document.querySelector('[data-testid=toast] button:last-child');"
                "if (close) close.click(); return null;")
        h.wait_until("no toast", lambda: self.toast() is None)
        action()
        return h.wait_until("a toast", self.toast, timeout=30)


class ManagedInstallTest(SessionOnFixtureHome):
    """A copy of the program with a package's marker beside it: a package manager updates it,
    and the updates row says so in every language, naming no other system's store."""

    @classmethod
    def setUpClass(cls):
        cls.home = h.FixtureHome()
        folder = os.path.join(cls.home.root, "managed")
        os.makedirs(folder)
        cls.program = os.path.join(folder, os.path.basename(HOST))
        shutil.copy2(HOST, cls.program)
        open(os.path.join(folder, ".msix-store"), "w").close()
        cls.start_session(cls.program, cls.home.env())

    def test_updates_row_names_the_package_manager(self):
        texts = {
            "EN": ("en", "Updates for this installation come from Flatpak or your system's package manager."),
            "PT": ("pt-BR", "As atualizações desta instalação vêm do Flatpak ou do gerenciador de pacotes do sistema."),
            "ES": ("es", "Las actualizaciones de esta instalación llegan por Flatpak o el gestor de paquetes del sistema."),
        }
        h.wait_until("the agent info", lambda: self.js(
            "return document.querySelector('[data-testid=settings-button]') !== null;"))
        self.click("[data-testid=settings-button]")
        h.wait_until("the updates row", lambda: self.js(
            "return !!document.querySelector('[data-testid=update-row] .settings-desc');"))
        for button, (code, text) in texts.items():
            self.js("for (const b of document.querySelectorAll('.lang-btn'))"
                    " if (b.textContent === arguments[0]) b.click(); return null;", button)
            h.wait_until("the page in " + code, lambda: self.js("return document.documentElement.lang;") == code)
            shown = self.js("return document.querySelector('[data-testid=update-row]').textContent;")
            self.assertEqual(shown, text, code)
            self.assertNotIn("Microsoft", shown, code)
            self.assertFalse(self.js("return !!document.querySelector('[data-testid=update-check]');"), code)


if __name__ == "__main__":
    HOST, DRIVER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
