"""The dashboard page end to end through WebKit's WebDriver: the real program (the test host
with "--automation") serving its embedded page, the real commands and the real events.

Usage: webdriver_test.py HOST WEBDRIVER, under with_display.sh (a virtual display and a session bus). The WebDriver
client is plain HTTP from the standard library.
"""

import base64
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

import desktop_harness as h

HOST = None
DRIVER = None
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"
START_PAGE = "quillmere://app/index.html"


class WebDriverError(AssertionError):
    pass


class WebDriver:
    """A W3C WebDriver client for one session."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port
        self.session = None

    def request(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise WebDriverError("%s %s: %s" % (method, path, error.read().decode(errors="replace")))

    def ready(self):
        try:
            return self.request("GET", "/status", timeout=2).get("ready")
        except (OSError, WebDriverError):
            return False

    def start(self, binary, args):
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": args}}}}
        # Without the automation flag the session would hang: the time-out makes it a failure.
        self.session = self.request("POST", "/session", capabilities, timeout=60)["sessionId"]

    def call(self, method, path, body=None, timeout=30):
        return self.request(method, "/session/%s%s" % (self.session, path), body, timeout)

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def async_script(self, source, *args):
        return self.call("POST", "/execute/async", {"script": source, "args": list(args)})

    def find(self, css):
        found = self.call("POST", "/element", {"using": "css selector", "value": css})
        return found[ELEMENT_KEY]

    def text(self, css):
        return self.call("GET", "/element/%s/text" % self.find(css))

    def end(self):
        if self.session:
            self.call("DELETE", "")
            self.session = None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# WebDriver's key codes.
KEY_ENTER = "\ue007"
KEY_ESCAPE = "\ue00c"
KEY_TAB = "\ue004"
KEY_SHIFT = "\ue008"
KEY_CONTROL = "\ue009"
KEY_END = "\ue010"
KEY_HOME = "\ue011"
KEY_UP = "\ue013"
KEY_DOWN = "\ue015"
KEY_NULL = "\ue000"


class PageActions:
    """What the page tests do on the page through `self.driver`: scripts, clicks, keys, the
    toast, and asking whether the back end answers a command."""

    def js(self, source, *args):
        return self.driver.script(source, *args)

    def click(self, css):
        self.driver.call("POST", "/element/%s/click" % self.driver.find(css), {})

    def keys(self, css, text):
        self.driver.call("POST", "/element/%s/value" % self.driver.find(css), {"text": text})

    def toast(self):
        return self.js("const t = document.querySelector('[data-testid=toast] .toast-text');"
                       "return t ? t.textContent : null;")

    def command_answers(self, command, args):
        """False when the back end does not know `command` yet."""
        answer = self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            "window.webkit.messageHandlers.ipc.postMessage({cmd: arguments[0], args: arguments[1]})"
            ".then(() => done('ok'), e => done(String(e && e.message)));", command, args)
        return answer != "Command %s not found" % command

    def skip_without(self, command, args=None):
        if not self.command_answers(command, args or {}):
            self.skipTest("the back end does not answer %s yet" % command)


def page_idle(driver):
    """True once the page shows a report and runs no scan: its start-up load (the stored report,
    or the one scan it asks for when there is none) and any scan it asked for have ended."""
    return driver.script(
        "const button = document.querySelector('[data-testid=scan-button]');"
        "return !!document.querySelector('[data-testid=scan-line]') && !!button && !button.disabled;")


def scan_events(driver):
    """How many scan-updated events the page has been handed (counted from the first call)."""
    return driver.script(
        "if (window.__scanEvents === undefined) {"
        " window.__scanEvents = 0;"
        " const deliver = window.__quillmereEvent;"
        " window.__quillmereEvent = (name, payload) => {"
        "  if (name === 'scan-updated') window.__scanEvents += 1;"
        "  deliver(name, payload); };"
        "} return window.__scanEvents;")


def show_report(driver, report):
    """Hands the page `report` (a dict) as a scan's event. The program must run with
    "--hold-scans" (ProgramSession(..., hold_scans=True)), so that no scan of its own replaces
    the report; the page's own scans are waited for first."""
    count = str(len(report["items"]))

    def shown():
        return driver.script(
            "return document.querySelector('[data-tab=all] .tab-count')?.textContent;") == count

    # A scan the program started before (one answering a settings save, say) can still land
    # after the report on a slow machine and replace it: then the report is handed again, once
    # the page is idle.
    for attempt in range(3):
        h.wait_until("the page's own scans to end", lambda: page_idle(driver), timeout=60)
        driver.script("window.__quillmereEvent('scan-updated', arguments[0]); return null;",
                      json.dumps(report))
        try:
            h.wait_until("the report given", shown, timeout=20)
            return
        except AssertionError:
            if attempt == 2:
                raise


def process_exists(pid):
    """True while `pid` runs; a process that has ended but is not yet reaped does not count."""
    fields = stat_fields(pid)
    return bool(fields) and fields[0] != "Z"


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (state, parent, group, ...), or
    None once the process is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None


def group_running(group):
    """True while a process of process group `group` runs (ended, unreaped ones do not count)."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = stat_fields(int(entry))
            if fields and fields[2] == str(group) and fields[0] != "Z":
                return True
    return False


def descendants(ancestor):
    """The running processes below `ancestor` (children, their children, ...) as a set of
    (pid, start time): the start time tells a process from a later one given the same pid."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = stat_fields(int(entry))
            if fields and fields[0] != "Z":
                children.setdefault(int(fields[1]), []).append((int(entry), fields[19]))
    found, pending = set(), [ancestor]
    while pending:
        for child in children.get(pending.pop(), []):
            if child not in found:
                found.add(child)
                pending.append(child[0])
    return found


def still_running(process):
    """True while the process (pid, start time) from descendants() runs."""
    fields = stat_fields(process[0])
    return bool(fields) and fields[0] != "Z" and fields[19] == process[1]


def item_pid_of_child(parent):
    """The pid of the process that owns a StatusNotifierItem name and was started by `parent`,
    or None: never the item of another session's program still on the bus."""
    def started_by_parent(pid):
        fields = stat_fields(pid)
        return bool(fields) and fields[1] == str(parent)
    return h.find_item_pid(started_by_parent)


class ProgramSession:
    """WebKitWebDriver on a free port with `env`, and the program `host` it starts with
    --automation (found through its tray item), and with --hold-scans when `hold_scans` (no
    initial or scheduled scan; what the page or the tray asks for still runs). close() ends the
    session, waits for the program to end with its last window (killing it after 30 s), then
    ends the driver's whole process group and every process started below the driver (the
    program's WebKit processes and whatever else they started, even one that left the group)
    and waits until none of it is left, so that no session outlives its class. What the driver
    and the program write to stderr (a sanitizer's report among it) goes to a file, shown on
    the test's stderr when it holds a sanitizer's finding."""

    def __init__(self, webdriver, host, env, hold_scans=False):
        port = free_port()
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([webdriver, "--port=%d" % port], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.log, start_new_session=True)
        self.driver = WebDriver(port)
        self.program_pid = None
        try:
            h.wait_until("WebKitWebDriver", self.driver.ready)
            self.driver.start(host, ["--automation"] + (["--hold-scans"] if hold_scans else []))
            self.program_pid = h.wait_until("the program's tray item",
                                            lambda: item_pid_of_child(self.process.pid))
        except BaseException:
            self.close()
            raise

    def close(self):
        # Taken while the program runs: once it ends, what it started is no longer below the
        # driver, and a helper that started a session of its own is not in the driver's group.
        started = descendants(self.process.pid)
        try:
            self.driver.end()
        except (OSError, WebDriverError):
            pass
        pid = self.program_pid
        try:
            if pid and process_exists(pid):
                # Under the sanitizers the program's exit (the leak check) takes a while.
                h.wait_until("the program to end with its last window",
                             lambda: not process_exists(pid), timeout=30)
        finally:
            started |= descendants(self.process.pid)
            # The driver leads its own group: the program, its WebKit processes and any helper
            # they started end with it; any of them that left the group is ended by its pid.
            try:
                os.killpg(self.process.pid, 9)
            except ProcessLookupError:
                pass
            for child in started:
                if still_running(child):
                    try:
                        os.kill(child[0], 9)
                    except ProcessLookupError:
                        pass
            self.process.wait(timeout=10)
            h.wait_until("the session's processes to be gone",
                         lambda: not group_running(self.process.pid) and
                         not any(still_running(child) for child in started), timeout=30)
            self._show_sanitizer_report()

    def _show_sanitizer_report(self):
        self.log.seek(0)
        text = self.log.read().decode(errors="replace")
        self.log.close()
        if "Sanitizer" in text or "runtime error:" in text:
            sys.stderr.write("stderr of the driver and the program:\n" + text + "\n")


class DashboardPageTest(unittest.TestCase):
    """One WebDriver session shared by the tests; none of them changes what the others read."""

    @classmethod
    def setUpClass(cls):
        cls.home = h.FixtureHome()
        cls.session = None
        try:
            # The scans see one made-up process, Claude's, and never the machine's own.
            processes = os.path.join(cls.home.root, "processes")
            with open(processes, "w", encoding="utf-8") as f:
                f.write("claude\t/usr/local/bin/claude\t--resume\n")
            # The driver starts the program with its own environment: the fixture home.
            cls.session = ProgramSession(DRIVER, HOST,
                                         cls.home.env(QUILLMERE_TEST_PROCESSES=processes))
            cls.driver = cls.session.driver
            cls.program_pid = cls.session.program_pid
            h.wait_until("the page to render its heading", cls._heading)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def _heading(cls):
        try:
            return cls.driver.text("h1") == "Quillmere"
        except WebDriverError:
            return False

    @classmethod
    def tearDownClass(cls):
        if cls.session:
            cls.session.close()
        cls.home.close()

    def test_page_loads_from_the_embedded_files(self):
        self.assertEqual(self.driver.call("GET", "/url"), START_PAGE)
        self.assertEqual(self.driver.call("GET", "/title"), "Quillmere")
        loaded = self.driver.script(
            "const script = document.querySelector('script[type=module]');"
            "const sheet = document.querySelector('link[rel=stylesheet]');"
            "return [script.src, sheet.href, getComputedStyle(document.querySelector('h1')).color];")
        self.assertEqual(loaded, ["quillmere://app/assets/index.js",
                                  "quillmere://app/assets/index.css", "rgb(226, 232, 240)"])
        missing = self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch('/assets/missing.js').then(r => done('status ' + r.status),"
            " e => done('refused'));")
        self.assertEqual(missing, "refused")

    def test_invoke_round_trip(self):
        # The language buttons act only once the page holds the settings from get_settings.
        h.wait_until("the settings from get_settings", lambda: self._choose_language("ES") == "es")
        self.assertEqual(self.driver.text("[data-testid=settings-button]"), "Configuración")
        self._choose_language("EN")
        # The page saves the choice on its own; compare only once that save has landed in the
        # file and in the program's copy, or the answer may still hold the earlier choice.
        h.wait_until("the choice of English saved",
                     lambda: self.home.read_settings().get("language") == "en"
                     and self._settings_answer().get("language") == "en")
        answers = self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            "const ipc = window.webkit.messageHandlers.ipc;"
            "const settle = p => p.then(v => ['ok', v], e => ['error', e.message]);"
            "Promise.all([settle(ipc.postMessage({cmd: 'get_settings', args: {}})),"
            " settle(ipc.postMessage({cmd: 'Get_settings', args: {}})),"
            " settle(ipc.postMessage({cmd: 'get_settings'})),"
            " settle(ipc.postMessage({args: {}}))]).then(done);")
        self.assertEqual(answers[0][0], "ok")
        self.assertEqual(json.loads(answers[0][1]), self.home.read_settings())
        self.assertTrue(answers[0][1].startswith('{"workspaceRoots":'), answers[0][1])
        self.assertEqual(answers[1], ["error", "Command Get_settings not found"])
        self.assertEqual(answers[2][0], "ok", "args may be left out")
        self.assertEqual(answers[3], ["error", "invalid IPC message: `cmd` must be a string"])

    def _settings_answer(self):
        """The program's answer to get_settings, as a value."""
        answer = self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            "window.webkit.messageHandlers.ipc.postMessage({cmd: 'get_settings', args: {}})"
            ".then(done, () => done('{}'));")
        return json.loads(answer)

    def _choose_language(self, button):
        """Presses a language button; returns the document's language afterwards."""
        self.driver.script(
            "for (const b of document.querySelectorAll('.lang-btn'))"
            " if (b.textContent === arguments[0]) b.click();"
            "return null;", button)
        return self.driver.script("return document.documentElement.lang;")

    def test_event_reaches_the_page(self):
        # Counts the scan-updated events that the bridge hands to the page.
        self.driver.script(
            "if (!window.__scanEvents) {"
            " window.__scanEvents = 0;"
            " const deliver = window.__quillmereEvent;"
            " window.__quillmereEvent = (name, payload) => {"
            "  if (name === 'scan-updated') window.__scanEvents += 1;"
            "  deliver(name, payload); };"
            "} return null;")
        events = lambda: int(self.driver.script("return window.__scanEvents;"))
        before = events()
        h.Tray(self.program_pid).click("Varrer Agora")
        h.wait_until("scan-updated on the page", lambda: events() > before)
        line = h.wait_until("the report's scan line", lambda: self._scan_line())
        self.assertIn(" ms · ", line)
        self.assertIn("0", self.driver.text("[data-tab=all] .tab-count"))

    def test_scan_sees_only_the_processes_it_is_given(self):
        h.Tray(self.program_pid).click("Varrer Agora")
        h.wait_until("the report's scan line", lambda: self._scan_line())
        running = self.driver.script(
            "const cards = {};"
            "for (const card of document.querySelectorAll('.app-card'))"
            " cards[card.querySelector('.app-card-label').textContent] ="
            "  card.querySelector('.dot').classList.contains('dot-on');"
            "return cards;")
        self.assertTrue(running.pop("Claude"), running)
        self.assertEqual(set(running.values()), {False}, running)

    def _scan_line(self):
        try:
            return self.driver.text("[data-testid=scan-line]")
        except WebDriverError:
            return ""

    def test_navigation_away_is_refused(self):
        self.driver.script("window.location.href = 'http://127.0.0.1:9/'; return null;")
        opened = self.driver.script("return window.open('http://127.0.0.1:9/') === null;")
        time.sleep(0.5)
        self.assertTrue(opened)
        self.assertEqual(self.driver.call("GET", "/url"), START_PAGE)
        self.assertEqual(self.driver.text("h1"), "Quillmere")
        self.assertEqual(len(self.driver.call("GET", "/window/handles")), 1)

    def test_screenshot_shows_the_page(self):
        self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        png = base64.b64decode(self.driver.call("GET", "/screenshot"))
        width, height, rows = h.read_png(png)
        self.assertGreaterEqual((width, height), (1000, 600))
        colours = {pixel for row in rows[::4] for pixel in row[::4]}
        self.assertTrue(h.shows_dashboard(colours), "a blank or unrendered screenshot")

if __name__ == "__main__":
    HOST, DRIVER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
