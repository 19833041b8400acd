"""Screenshots of the dashboard page for a person to look at: the real program through WebDriver,
a sample report handed to the page through its event bridge, at 1300, 1000, 800 and 600 px wide in
each language, the dialog and drawer states at each width in English, and the main view, the
X-Ray drawer and the settings view (its top and from its updates row on) at the smallest window (820x560) and at
1060x720 in each language.

Usage: page_screens.py HOST WEBDRIVER OUT_DIR [--sizes-only], under xvfb-run (a screen of at least 1400x1000)
and dbus-run-session. Not a test: it asserts nothing beyond the page answering.
"""

import base64
import json
import os
import sys

import desktop_harness as h
from webdriver_test import ProgramSession, scan_events, show_report

WIDTHS = [1300, 1000, 800, 600]
# The window's smallest size, and a common laptop one.
WINDOW_SIZES = [(820, 560), (1060, 720)]
LANGUAGES = [("EN", "en"), ("PT", "pt-BR"), ("ES", "es")]
HEIGHT = 860


def sample_report():
    """A report with every kind of row: worktrees with PR, dirty and diet badges, sessions,
    caches, history, a pinned and an active item, and two live sessions."""
    def item(id_, **fields):
        base = dict(id=id_, app="claude", appLabel="Claude", category="cache", sessionState="safe_cache",
                    riskLevel="safe_zero_loss", impactCode="cache_regenerable", name=id_,
                    path="/home/ana/.cache/" + id_, sizeBytes=1024 * 1024 * 12, lastModifiedEpoch=0,
                    ageHours=30.0, sessionId=None, sessionNote="", parentRepo=None, branch=None,
                    isDirty=None, isMerged=None, unpushedCommits=None, githubRepo=None, prNumber=None,
                    prState=None, prTitle=None, prUrl=None, heavyArtifactsBytes=0, isPinned=False,
                    isPermanentBranch=False, safeToAutoSelect=True, activeReason=None)
        base.update(fields)
        return base
    gib = 1024 ** 3
    items = [
        item("wt-login", app="git_workspace", appLabel="Git Workspace", category="worktree",
             sessionState="orphaned", riskLevel="safe_zero_loss", impactCode="pr_merged_clean",
             name="shop-app/feature-login", path="/home/ana/work/shop-app-worktrees/feature-login",
             sizeBytes=int(2.4 * gib), ageHours=400.0, branch="feature/login", isDirty=False,
             isMerged=True, githubRepo="ana/shop-app", prNumber=412, prState="merged",
             prTitle="Login with passkeys", prUrl="https://github.com/ana/shop-app/pull/412",
             heavyArtifactsBytes=int(1.9 * gib)),
        item("wt-cart", app="git_workspace", appLabel="Git Workspace", category="worktree",
             sessionState="needs_review", riskLevel="caution_backup", impactCode="dirty_worktree",
             name="shop-app/cart-rework", path="/home/ana/work/shop-app-worktrees/cart-rework",
             sizeBytes=int(1.1 * gib), ageHours=60.0, branch="cart-rework", isDirty=True,
             unpushedCommits=3, heavyArtifactsBytes=700 * 1024 * 1024, safeToAutoSelect=False),
        item("claude-cache", name="Claude statsig cache", sizeBytes=340 * 1024 * 1024, ageHours=0.4),
        item("cursor-logs", app="cursor", appLabel="Cursor", name="Cursor logs",
             path="/home/ana/.config/Cursor/logs", sizeBytes=88 * 1024 * 1024, ageHours=900.0),
        item("codex-hist", app="codex_chat_gpt", appLabel="Codex", category="archived_history",
             sessionState="inactive_session", riskLevel="history_old", impactCode="archived_history",
             name="rollout-2026-01.jsonl.zst", path="/home/ana/.codex/archived/rollout-2026-01.jsonl.zst",
             sizeBytes=45 * 1024 * 1024, ageHours=2000.0, safeToAutoSelect=False),
        item("hermes-snap", app="hermes", appLabel="Hermes", category="session_data",
             sessionState="needs_review", riskLevel="caution_backup", impactCode="hermes_snapshots",
             name="Hermes snapshots", path="/home/ana/.hermes/snapshots", sizeBytes=512 * 1024 * 1024,
             ageHours=170.0, safeToAutoSelect=False),
        item("anti-session", app="antigravity", appLabel="Antigravity", category="session_data",
             sessionState="active", riskLevel="protected_active", impactCode="app_live_runtime",
             name="Antigravity brain <img src=x onerror=alert(1)>",
             path="/home/ana/.gemini/antigravity/brain/7f3c", sizeBytes=20 * 1024 * 1024,
             ageHours=2.0, activeReason="PID 4242 is running", safeToAutoSelect=False),
        item("wt-main", app="git_workspace", appLabel="Git Workspace", category="worktree",
             sessionState="protected", riskLevel="protected_active", impactCode="permanent_branch",
             name="shop-app/main", path="/home/ana/work/shop-app", sizeBytes=900 * 1024 * 1024,
             ageHours=5.0, branch="main", isPermanentBranch=True, isPinned=True, safeToAutoSelect=False),
    ]
    apps = []
    for kind, label, running in [("claude", "Claude", True), ("cursor", "Cursor", False),
                                 ("antigravity", "Antigravity", True), ("codex_chat_gpt", "Codex", False),
                                 ("hermes", "Hermes", False), ("git_workspace", "Git Workspace", False)]:
        mine = [i for i in items if i["app"] == kind]
        apps.append(dict(app=kind, label=label, detectedPaths=["/home/ana/." + kind],
                         processRunning=running, activeSessionsCount=1 if running else 0,
                         totalItems=len(mine), reclaimableBytes=sum(i["sizeBytes"] for i in mine)))
    sessions = [
        dict(app="claude", appLabel="Claude", sessionId="5d2e-11aa", pid=3131, cwd="/home/ana/work/shop-app",
             name="refactor checkout", status="busy", isRunning=True),
        dict(app="antigravity", appLabel="Antigravity", sessionId="7f3c", pid=None, cwd=None, name=None,
             status="idle", isRunning=False),
    ]
    return dict(scannedAtEpoch=0, durationMs=842, apps=apps, activeSessions=sessions, items=items,
                totalReclaimableBytes=sum(i["sizeBytes"] for i in items),
                safeReclaimableBytes=int(2.8 * gib), dietReclaimableBytes=int(2.6 * gib),
                workspaceRoots=["/home/ana/work"], ghAvailable=True, ghUser="ana")


class Screens:
    def __init__(self, driver, out_dir):
        self.driver = driver
        self.out_dir = out_dir
        self.sizes = []

    def js(self, source, *args):
        return self.driver.script(source, *args)

    def resize(self, width, height=HEIGHT):
        self.driver.call("POST", "/window/rect", {"width": width, "height": height})

    def shot(self, name):
        self.driver.async_script(
            "const done = arguments[arguments.length - 1];"
            "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        png = base64.b64decode(self.driver.call("GET", "/screenshot"))
        path = os.path.join(self.out_dir, name + ".png")
        with open(path, "wb") as f:
            f.write(png)
        width, height, _ = h.read_png(png)
        inner = self.js("return [window.innerWidth, document.documentElement.scrollWidth];")
        self.sizes.append((name, width, height, inner))

    def scan_events(self):
        return scan_events(self.driver)

    def language(self, button):
        self.js("for (const b of document.querySelectorAll('.lang-btn'))"
                " if (b.textContent === arguments[0]) b.click(); return null;", button)

    def tab(self, name):
        # Radix tabs switch on the mouse press, as a real click gives it.
        self.js("const tab = document.querySelector('[data-tab=' + arguments[0] + ']');"
                "tab.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0}));"
                "return null;", name)

    def press_escape(self):
        self.js("document.activeElement.dispatchEvent(new KeyboardEvent('keydown',"
                " {key: 'Escape', bubbles: true, cancelable: true})); return null;")


def main():
    host, webdriver, out_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    # "--sizes-only": only the smallest and the laptop window, in each language.
    widths = [] if "--sizes-only" in sys.argv[4:] else WIDTHS
    os.makedirs(out_dir, exist_ok=True)
    home = h.FixtureHome()
    session = None
    try:
        session = ProgramSession(webdriver, host, home.env(), hold_scans=True)
        driver = session.driver
        screens = Screens(driver, out_dir)
        h.wait_until("the page", lambda: screens.js("return !!document.querySelector('.topbar');"))
        # Once the settings are there, the click saves them, which runs a scan (one event).
        events = screens.scan_events()
        h.wait_until("the settings", lambda: (screens.language("EN") or True) and
                     screens.js("return document.documentElement.lang;") == "en")
        h.wait_until("the scan after the save", lambda: screens.scan_events() > events)
        report = sample_report()
        report["scannedAtEpoch"] = int(screens.js("return Math.floor(Date.now() / 1000) - 300;"))
        show_report(driver, report)
        screens.js("window.__quillmereEvent('auto-clean-completed', arguments[0]); return null;",
                   json.dumps(dict(timestampEpoch=1, succeeded=4, failed=0, totalFreedBytes=123456789,
                                   mode="recycle_bin", itemNames=["a"])))
        for button, code in (LANGUAGES if widths else []):
            # The file too: a reload of the settings (the window's focus) must keep the language.
            settings = home.read_settings()
            settings["language"] = code
            home.write_settings(settings)
            # Saving the language runs a scan of the (empty) home, whose report comes first.
            events = screens.scan_events()
            screens.language(button)
            h.wait_until("the scan after the save", lambda: screens.scan_events() > events)
            show_report(driver, report)
            for width in WIDTHS:
                screens.resize(width)
                screens.shot("main-%s-%d" % (code, width))
        if widths:
            settings = home.read_settings()
            settings["language"] = "en"
            home.write_settings(settings)
            events = screens.scan_events()
            screens.language("EN")
            h.wait_until("the scan after the save", lambda: screens.scan_events() > events)
            show_report(driver, report)
        for width in widths:
            screens.resize(width)
            screens.js("document.querySelector('[data-item-id=wt-cart]').click(); return null;")
            h.wait_until("the drawer", lambda: screens.js("return !!document.querySelector('[data-testid=xray]');"))
            screens.shot("xray-en-%d" % width)
            screens.js("document.querySelector('[data-preset=recommended]').click(); return null;")
            screens.js("document.querySelector('[data-testid=clean-button]').click(); return null;")
            h.wait_until("the dialog", lambda: screens.js("return !!document.querySelector('.modal');"))
            screens.shot("confirm-en-%d" % width)
            screens.press_escape()
            screens.press_escape()
            screens.tab("active")
            screens.shot("live-en-%d" % width)
            screens.tab("all")
        for button, code in LANGUAGES:
            settings = home.read_settings()
            settings["language"] = code
            home.write_settings(settings)
            events = screens.scan_events()
            screens.language(button)
            h.wait_until("the scan after the save", lambda: screens.scan_events() > events)
            show_report(driver, report)
            for width, height in WINDOW_SIZES:
                size = "%s-%dx%d" % (code, width, height)
                screens.resize(width, height)
                screens.shot("main-" + size)
                screens.js("document.querySelector('[data-item-id=wt-cart]').click(); return null;")
                h.wait_until("the drawer", lambda: screens.js("return !!document.querySelector('[data-testid=xray]');"))
                screens.shot("xray-" + size)
                screens.js("document.querySelector('[data-preset=recommended]').click(); return null;")
                screens.js("document.querySelector('[data-testid=clean-button]').click(); return null;")
                h.wait_until("the dialog", lambda: screens.js("return !!document.querySelector('.modal');"))
                screens.shot("confirm-" + size)
                screens.press_escape()
                screens.press_escape()
                screens.js("const c = document.querySelector('[data-testid=clear-selection]'); if (c) c.click();"
                           " return null;")
                screens.js("document.querySelector('[data-testid=settings-button]').click(); return null;")
                h.wait_until("the settings view", lambda: screens.js(
                    "return !!document.querySelector('[data-testid=settings-view]');"))
                screens.shot("settings-" + size)
                screens.js("document.querySelector('[data-testid=update-row]').scrollIntoView(); return null;")
                screens.shot("settings-updates-" + size)
                screens.js("document.querySelector('[data-testid=settings-button]').click(); return null;")
        for name, width, height, inner in screens.sizes:
            print("%s: %dx%d, page %s" % (name, width, height, inner))
    finally:
        if session:
            session.close()
        home.close()


if __name__ == "__main__":
    main()
