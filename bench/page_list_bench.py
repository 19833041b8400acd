"""The dashboard's scan list with 5,000 items, measured in the real program's page (not a test).

The page gets a report of 5,000 items through its event bridge; each measure runs an action and
waits until the page has painted the result (two animation frames), timed inside the page with
performance.now(). Goal: filtering and selecting under 100 ms each.

Run through bench/run_page_list_bench.sh, which provides Xvfb, a private session bus, WebKit's
WebDriver and the build. Usage: page_list_bench.py HOST WEBDRIVER [RUNS]
"""

import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop_gtk"))
import desktop_harness as h  # noqa: E402
from webdriver_test import WebDriver, WebDriverError, free_port  # noqa: E402

ITEMS = 5000
GOAL_MS = 100.0

CATEGORIES = ["worktree", "orphaned_git_meta", "session_data", "archived_history", "cache"]
RISKS = ["safe_zero_loss", "history_old", "caution_backup", "protected_active"]
APPS = [("claude", "Claude"), ("cursor", "Cursor"), ("antigravity", "Antigravity"),
        ("codex_chat_gpt", "Codex"), ("hermes", "Hermes"), ("git_workspace", "Git Workspace")]


def big_report(count):
    items = []
    for i in range(count):
        app, label = APPS[i % len(APPS)]
        worktree = i % 5 == 0
        items.append(dict(
            id="item-%05d" % i, app=app, appLabel=label, category=CATEGORIES[i % len(CATEGORIES)],
            sessionState="active" if i % 97 == 0 else "orphaned", riskLevel=RISKS[i % len(RISKS)],
            impactCode="cache_regenerable", name="item %05d %s" % (i, label),
            path="/home/bench/work/project-%d/item-%05d" % (i % 40, i), sizeBytes=(i * 7919) % 900_000_000,
            lastModifiedEpoch=0, ageHours=float((i * 31) % 3000), sessionId=None, sessionNote="",
            parentRepo=None, branch="feature/branch-%d" % i if worktree else None,
            isDirty=(i % 10 == 0) if worktree else None, isMerged=None, unpushedCommits=None,
            githubRepo=None, prNumber=i if i % 50 == 0 else None, prState="OPEN" if i % 50 == 0 else None,
            prTitle="PR %d" % i if i % 50 == 0 else None,
            prUrl="https://example.invalid/pr/%d" % i if i % 50 == 0 else None,
            heavyArtifactsBytes=123_456 if worktree else 0, isPinned=i % 89 == 0,
            isPermanentBranch=False, safeToAutoSelect=i % 3 != 0, activeReason=None))
    apps = [dict(app=app, label=label, detectedPaths=[], processRunning=False, activeSessionsCount=0,
                 totalItems=count // len(APPS), reclaimableBytes=1) for app, label in APPS]
    return dict(scannedAtEpoch=0, durationMs=1, apps=apps, activeSessions=[], items=items,
                totalReclaimableBytes=1, safeReclaimableBytes=1, dietReclaimableBytes=1,
                workspaceRoots=[], ghAvailable=True, ghUser=None)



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

ACTIONS = [
    ("search matching every row (no row changes)", SEARCH % json.dumps("item"), SEARCH % json.dumps("")),
    ("search one keystroke (5,000 -> 1,000 rows)", SEARCH % json.dumps("claude"), SEARCH % json.dumps("")),
    ("search narrowing (1,000 -> 1 row)", SEARCH % json.dumps("item 00006 claude"), SEARCH % json.dumps("")),
    ("search cleared (-> 5,000 rows)", SEARCH % json.dumps(""), SEARCH % json.dumps("claude")),
    ("tab change (5,000 -> 1,000 rows)",
     "document.querySelector('[data-tab=caches]').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));",
     "document.querySelector('[data-tab=all]').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));"),
    ("toggle one row's checkbox", "document.querySelector('.item-row[data-row-index=\"1\"] .row-check').click();", ""),
    ("preset Deep (selects about 1,200)", "document.querySelector('[data-preset=deep]').click();",
     "const c = document.querySelector('[data-testid=clear-selection]'); if (c) c.click();"),
]


def main():
    host, webdriver = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    home = h.FixtureHome()
    port = free_port()
    driver_process = subprocess.Popen([webdriver, "--port=%d" % port], env=home.env(),
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, start_new_session=True)
    driver = WebDriver(port)
    try:
        h.wait_until("WebKitWebDriver", driver.ready)
        driver.start(host, ["--automation"])
        driver.call("POST", "/window/rect", {"width": 1300, "height": 860})
        h.wait_until("the page", lambda: driver.script("return !!document.querySelector('.topbar');"))
        payload = json.dumps(big_report(ITEMS))
        loaded = driver.async_script(timed("window.__quillmereEvent('scan-updated', arguments[0]);"), payload)[0]
        rows = driver.script("return document.querySelectorAll('.item-row').length;")
        print("report of %d items shown: %d rows in %.0f ms" % (ITEMS, rows, loaded))
        worst = 0.0
        for name, action, undo in ACTIONS:
            times, scripts = [], []
            for _ in range(runs):
                painted, script = driver.async_script(timed(action))
                times.append(painted)
                scripts.append(script)
                if undo:
                    driver.async_script(timed(undo))
            median = statistics.median(times)
            worst = max(worst, median)
            print("%-45s painted: median %6.1f ms, max %6.1f ms; of it script %6.1f ms (%d runs)"
                  % (name, median, max(times), statistics.median(scripts), runs))
        print("goal: under %.0f ms each: %s" % (GOAL_MS, "met" if worst < GOAL_MS else "NOT met"))
    finally:
        try:
            driver.end()
        except (OSError, WebDriverError):
            pass
        driver_process.kill()
        driver_process.wait(timeout=10)
        home.close()


if __name__ == "__main__":
    main()
