"""A made-up scan report of any length, for the page's long-list test and benchmark: items of
every tool, category and risk, some worktrees with branches and heavy folders, some with pull
requests, some pinned or active (locked), sizes and ages spread out."""

CATEGORIES = ["worktree", "orphaned_git_meta", "session_data", "archived_history", "cache"]
RISKS = ["safe_zero_loss", "history_old", "caution_backup", "protected_active"]
APPS = [("claude", "Claude"), ("cursor", "Cursor"), ("antigravity", "Antigravity"),
        ("codex_chat_gpt", "Codex"), ("hermes", "Hermes"), ("git_workspace", "Git Workspace")]


def item_name(i):
    """The name of item `i`: unique, with its tool's label in it."""
    return "item %05d %s" % (i, APPS[i % len(APPS)][1])


def long_report(count):
    """The report, as the page receives it from a scan (a dict ready for JSON)."""
    items = []
    for i in range(count):
        app, label = APPS[i % len(APPS)]
        worktree = i % 5 == 0
        pr = i % 50 == 0
        items.append(dict(
            id="item-%05d" % i, app=app, appLabel=label, category=CATEGORIES[i % len(CATEGORIES)],
            sessionState="active" if i % 97 == 0 else "orphaned", riskLevel=RISKS[i % len(RISKS)],
            impactCode="cache_regenerable", name=item_name(i),
            path="/home/bench/work/project-%d/item-%05d" % (i % 40, i),
            sizeBytes=(i * 7919) % 900_000_000, lastModifiedEpoch=0,
            ageHours=float((i * 31) % 3000), sessionId=None, sessionNote="", parentRepo=None,
            branch="feature/branch-%d" % i if worktree else None,
            isDirty=(i % 10 == 0) if worktree else None, isMerged=None, unpushedCommits=None,
            githubRepo=None, prNumber=i if pr else None, prState="OPEN" if pr else None,
            prTitle="PR %d" % i if pr else None,
            prUrl="https://example.invalid/pr/%d" % i if pr else None,
            heavyArtifactsBytes=123_456 if worktree else 0, isPinned=i % 89 == 0,
            isPermanentBranch=False, safeToAutoSelect=i % 3 != 0, activeReason=None))
    apps = [dict(app=app, label=label, detectedPaths=[], processRunning=False,
                 activeSessionsCount=0, totalItems=count // len(APPS), reclaimableBytes=1)
            for app, label in APPS]
    return dict(scannedAtEpoch=0, durationMs=1, apps=apps, activeSessions=[], items=items,
                totalReclaimableBytes=1, safeReclaimableBytes=1, dietReclaimableBytes=1,
                workspaceRoots=[], ghAvailable=True, ghUser=None)
