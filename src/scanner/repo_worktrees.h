// Finds one repository's Claude worktrees, linked worktrees and orphaned worktree registrations.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "git/git_budget.h"
#include "model/scan_records.h"
#include "scanner/scan_profile.h"
#include "scanner/source_scan.h"

namespace quillmere {

// What the repository pass found for one repository; each list in folder-listing order.
struct RepoScanResult {
  // One per folder in "<repo>/.claude/worktrees" (id prefix "repo-claude-wt").
  std::vector<WorktreeCandidate> claudeWorktrees;
  // One per registration in "<repo>/.git/worktrees" whose worktree folder exists ("git-wt").
  std::vector<WorktreeCandidate> linkedWorktrees;
  // One orphaned_git_meta item per registration whose worktree folder is gone
  // ("git-meta-orphan"); the item stands for the registration folder itself.
  std::vector<ScanItem> items;
};

// Scans `repo` for its worktrees. `live_claude_keys` are the path keys of the working folders
// of running Claude sessions (they make a candidate active); `scanned_at_epoch` is the scan's
// time base. A registration's "gitdir" target that is relative is resolved against the
// registration folder, as git does. A missing registration target gives an orphan item. It is
// safe_zero_loss and auto-selectable ("git_meta_orphan") only when nothing is lost that git
// would not drop itself: not locked, the newest of its "index", "HEAD", "logs/HEAD" and "gitdir"
// files (a missing one left out; none read: unknown) last modified at least the repository's
// gc.worktreePruneExpire before `scanned_at_epoch`, and its HEAD a branch that exists or a
// commit that a branch or remote-tracking ref contains. Otherwise - the worktree may live on a
// drive that is only unplugged, and its commits may be found nowhere else - and whenever git
// cannot answer, the item is caution_backup, never auto-selected ("git_meta_orphan_review").
// A registration whose worktree folder is there without any ".git" entry (a removal that
// stopped half-way) gives such an item too, always for review ("git_meta_orphan_review"), its
// note saying that the checkout was partly removed; one whose folder holds another checkout's
// ".git", or is no folder, gives nothing. Registrations without a readable UTF-8 "gitdir" are
// skipped. ".claude/worktrees" and
// ".git/worktrees" are listed only through real folders, and their entries that are links are
// skipped: nothing is reached through a link below the repository. Writes nothing; runs git
// (read-only queries) only for orphaned registrations, at most once for the repository's
// settings and once per such registration, all through one CheckoutGit of `repo` within
// `budget` (the scan's; without one, a budget of its own with the default limits): after a
// time-out the repository is asked nothing more, in this pass or a later one. Never fails (what
// cannot be read adds nothing). The repository's own checkout is never reported.
RepoScanResult scan_repo_worktrees(const std::string& repo,
                                   const std::set<std::string>& live_claude_keys,
                                   std::int64_t scanned_at_epoch, ScanCounters* counters = nullptr,
                                   GitBudget* budget = nullptr);

}  // namespace quillmere
