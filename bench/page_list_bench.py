"""The dashboard's scan list with 5,000 items, and the views around it (opening Settings, going back,
a language click) with 3,000, measured in the real program's page (not a test).

The page gets a report of 5,000 items through its event bridge; each measure runs an action and
waits until the page has painted the result (two animation frames), timed inside the page with
performance.now(). Goal: filtering and selecting under 100 ms each.

The peer is the same page with a short list (50 items), measured in the same session, run by run
in turn with the long one: the ratio long/short says what the length of the list costs on this
machine, whatever its speed and load (near 1 means the length costs nothing). Goal for the views
around the list: at most 100 ms each with 3,000 items.

Run through bench/run_page_list_bench.sh, which provides Xvfb, a private session bus, WebKit's
WebDriver and the build. Usage: page_list_bench.py HOST WEBDRIVER [RUNS]
"""

import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop_gtk"))
import desktop_harness as h  # noqa: E402
from long_report import long_report  # noqa: E402
from webdriver_test import ProgramSession  # noqa: E402

ITEMS = 5000
PEER_ITEMS = 50
GOAL_MS = 100.0

def timed(action):
    """A WebDriver script that runs `action` and resolves with the milliseconds until two frames
    later, when the page has painted what the action changed. (The page's content policy allows
    no eval, so the action is spliced into the script's own text.)"""
    return ("const done = arguments[arguments.length - 1];"
            "const start = performance.now();"
            "{ %s }"
            "const script = performance.now() - start;"
            "requestAnimationFrame(() => requestAnimationFrame(() => done([performance.now() - start, script])));"
            % action)


SEARCH = """
const input = document.querySelector('input[type=search]');
const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
set.call(input, %s); input.dispatchEvent(new Event('input', {bubbles: true}));
"""

CLEAR = SEARCH % json.dumps("")
TAB = "document.querySelector('[data-tab=%s]').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));"
CLEAR_SELECTION = "const c = document.querySelector('[data-testid=clear-selection]'); if (c) c.click();"

# (name, set-up before, the timed action, clean-up after); the set-ups and clean-ups are not timed.
ACTIONS = [
    ("search matching every row (no row changes)", "", SEARCH % json.dumps("item"), CLEAR),
    ("search one keystroke (a sixth of the rows stay)", "", SEARCH % json.dumps("claude"), CLEAR),
    ("search narrowing (a sixth -> 1 row)", SEARCH % json.dumps("claude"), SEARCH % json.dumps("item 00006 claude"), CLEAR),
    ("search cleared (-> every row)", SEARCH % json.dumps("claude"), CLEAR, ""),
    ("tab change (-> a fifth of the rows)", "", TAB % "caches", TAB % "all"),
    ("toggle one row's checkbox", "", "document.querySelector('.item-row[data-row-index=\"1\"] .row-check').click();",
     CLEAR_SELECTION),
    ("preset Deep (selects about a quarter)", "", "document.querySelector('[data-preset=deep]').click();", CLEAR_SELECTION),
]

LOAD = "window.__quillmereEvent('scan-updated', arguments[0]);"

# The page's views around the list, measured on a report of VIEW_ITEMS items: (name, the timed
# action, what must hold once it has painted). A language click also saves the settings, which
# runs a scan of the (empty) home: the report is given again after it (not timed).
VIEW_ITEMS = 3000
SETTINGS_BUTTON = "document.querySelector('[data-testid=settings-button]').click();"
LANGUAGE = ("for (const b of document.querySelectorAll('.lang-btn'))"
            " if (b.textContent === %s) b.click();")
VIEW_ACTIONS = [
    ("open Settings", SETTINGS_BUTTON, "!!document.querySelector('[data-testid=settings-view]')"),
    ("Back to the list", SETTINGS_BUTTON, "!document.querySelector('[data-testid=settings-view]')"),
    ("language click (EN -> ES)", LANGUAGE % json.dumps("ES"), "document.documentElement.lang === 'es'"),
    ("language click (ES -> EN)", LANGUAGE % json.dumps("EN"), "document.documentElement.lang === 'en'"),
]
SCAN_EVENTS = ("if (window.__scanEvents === undefined) {"
               " window.__scanEvents = 0; const deliver = window.__quillmereEvent;"
               " window.__quillmereEvent = (name, payload) => {"
               "  if (name === 'scan-updated') window.__scanEvents += 1; deliver(name, payload); }; }"
               "return window.__scanEvents;")


def measure_views(driver, payload, times):
    """Shows the report `payload`, then runs each view action once, adding the painted and script
    milliseconds to `times[name]`."""
    driver.async_script(timed(LOAD), payload)
    for name, action, check in VIEW_ACTIONS:
        events = driver.script(SCAN_EVENTS)
        painted, script = driver.async_script(timed(action))
        if not driver.script("return " + check + ";"):
            raise AssertionError(name + ": the page did not change")
        times.setdefault(name, []).append((painted, script))
        if "language" in name:
            # The save's scan answers with the empty home's report: the long one comes back.
            h.wait_until("the scan after the language's save", lambda: driver.script(SCAN_EVENTS) > events,
                         timeout=60)
            driver.async_script(timed(LOAD), payload)


def measure_run(driver, payload, times):
    """Shows the report `payload`, then runs each action once (with its set-up and clean-up), adding the painted
    and script milliseconds to `times[name]`. Returns the milliseconds the report took to show."""
    loaded = driver.async_script(timed(LOAD), payload)[0]
    for name, before, action, after in ACTIONS:
        if before:
            driver.async_script(timed(before))
        painted, script = driver.async_script(timed(action))
        times.setdefault(name, []).append((painted, script))
        if after:
            driver.async_script(timed(after))
    return loaded


def main():
    host, webdriver = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    home = h.FixtureHome()
    session = None
    try:
        session = ProgramSession(webdriver, host, home.env())
        driver = session.driver
        driver.call("POST", "/window/rect", {"width": 1300, "height": 860})
        h.wait_until("the page", lambda: driver.script("return !!document.querySelector('.topbar');"))
        # The start-up scan of the empty home ends first, so it cannot replace the report given here.
        h.wait_until("the start-up scan", lambda: driver.script("return !!document.querySelector('[data-testid=scan-line]');"))
        long_payload = json.dumps(long_report(ITEMS))
        short_payload = json.dumps(long_report(PEER_ITEMS))
        view_payload = json.dumps(long_report(VIEW_ITEMS))
        # The language buttons act once the settings are loaded.
        h.wait_until("the settings", lambda: driver.script(
            (LANGUAGE % json.dumps("EN")) + "return document.documentElement.lang;") == "en")
        long_times, short_times, loads = {}, {}, []
        view_times, view_short_times = {}, {}
        for _ in range(runs):
            loads.append(measure_run(driver, long_payload, long_times))
            built = driver.script("return document.querySelectorAll('.item-row').length;")
            measure_run(driver, short_payload, short_times)
            measure_views(driver, view_payload, view_times)
            measure_views(driver, short_payload, view_short_times)
        print("report of %d items shown in %.0f ms (median of %d); rows built: %d"
              % (ITEMS, statistics.median(loads), runs, built))
        print("%-48s %21s %21s %7s" % ("", "%d items" % ITEMS, "peer: %d items" % PEER_ITEMS, "ratio"))
        worst = 0.0
        for name, *_ in ACTIONS:
            long_painted = statistics.median(t[0] for t in long_times[name])
            long_script = statistics.median(t[1] for t in long_times[name])
            short_painted = statistics.median(t[0] for t in short_times[name])
            worst = max(worst, long_painted)
            print("%-48s %7.1f ms (js %5.1f) %7.1f ms            %5.2f"
                  % (name, long_painted, long_script, short_painted, long_painted / max(short_painted, 1.0)))
        print("painted: median of %d runs until two frames after the action; js: the script part" % runs)
        print("goal: under %.0f ms each with %d items: %s"
              % (GOAL_MS, ITEMS, "met" if worst < GOAL_MS else "NOT met"))
        print()
        print("%-48s %21s %21s %7s" % ("", "%d items" % VIEW_ITEMS, "peer: %d items" % PEER_ITEMS, "ratio"))
        worst = 0.0
        for name, *_ in VIEW_ACTIONS:
            long_painted = statistics.median(t[0] for t in view_times[name])
            long_script = statistics.median(t[1] for t in view_times[name])
            short_painted = statistics.median(t[0] for t in view_short_times[name])
            worst = max(worst, long_painted)
            print("%-48s %7.1f ms (js %5.1f) %7.1f ms            %5.2f"
                  % (name, long_painted, long_script, short_painted, long_painted / max(short_painted, 1.0)))
        print("goal: at most %.0f ms each with %d items: %s"
              % (GOAL_MS, VIEW_ITEMS, "met" if worst <= GOAL_MS else "NOT met"))
    finally:
        if session:
            session.close()
        home.close()


if __name__ == "__main__":
    main()
