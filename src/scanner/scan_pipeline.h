// One complete scan of the machine: every source, the repositories, git facts, pull requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "git/git_budget.h"
#include "model/scan_records.h"
#include "platform/known_folders.h"
#include "scanner/process_snapshot.h"
#include "scanner/scan_profile.h"

namespace quillmere {

// What a scan is told beyond the machine's folders.
struct ScanOptions {
  // Folders below which repositories are looked for; each is reported back as given.
  // Default: none (no repository discovery).
  std::vector<std::string> workspaceRoots;
  // Paths whose items come out pinned (matched by path key), as entered. Default: none.
  std::vector<std::string> pinnedPaths;
  // Age in hours from which an item counts as stale. Default: 24.
  std::uint64_t staleHoursThreshold = 24;
  // Ask the GitHub command-line tool for the login and pull requests; when false no gh is
  // started. Default: true.
  bool githubIntegrationEnabled = true;
  // Each git run of the scan is killed after this long; the checkout or repository it asked
  // about is then asked nothing more (a repository's linked worktrees neither), whichever pass
  // asks, and its git facts are unknown. Default: kGitTimeout (300 s).
  std::chrono::milliseconds gitRunTimeout = kGitTimeout;
  // When set, the time limit of each git run by the folder it runs in, in place of
  // gitRunTimeout (tests). Default: empty.
  GitBudget::RunLimit gitRunLimit;
  // Every git run of the scan (the repository pass, worktree inspection and the lookups of
  // either) ends within this long of the scan's first git run; queries that would come later
  // are not run and leave their facts unknown, so however many checkouts make git wait, the scan
  // waits at most this long for git. Default: kGitTimeout (300 s).
  std::chrono::milliseconds gitTimeBudget = kGitTimeout;
  // The running processes the scan judges activity by, asked once as the scan starts.
  // Default (empty): the machine's own process list (capture_processes).
  std::function<ProcessSnapshot()> captureProcesses;
  // The scan's "now" in Unix seconds, asked once as the scan starts; ages and scannedAtEpoch
  // count from it. Default (empty): the system clock.
  std::function<std::int64_t()> unixNow;
};

// A finished scan, or why it could not finish.
struct ScanOutcome {
  std::optional<ScanReport> report;  // set on success
  ScanProfile profile;               // filled on success
  GitBudgetCounts git;               // the scan's git runs, time-outs and refusals, every pass
  std::string error;                 // set when an internal fault stopped a phase or a pool
  bool ok() const { return report.has_value(); }
};

// Scans the machine below `folders` with the options' workspace roots, pins, stale threshold and
// GitHub switch. Blocking; only reads. Missing folders and failing or timed-out git/gh runs only
// leave facts out (git within the options' time limits); the scan fails (no report, `error` set)
// only when one of its threads hits an internal fault. Each call counts its own profile, so scans
// may run side by side.
ScanOutcome scan_environment(const ScanOptions& options, const platform::KnownFolders& folders);

}  // namespace quillmere
