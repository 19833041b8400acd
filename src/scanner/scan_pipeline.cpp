/*
 * Runs one complete scan and assembles its report, timings and git counts. Preparation supplies
 * the GitHub context, the process snapshot and the discovered repositories; the five sources then
 * add items, sessions, candidates and further repositories. Folder items are accepted before the
 * repositories are searched for worktrees, and the surviving checkouts are analysed, matched to
 * pull requests and classified. Sorting, summaries and totals come last, once the item list is
 * complete. A failed worker task ends the scan with an outcome that carries only an error text.
 */
#include "scanner/scan_pipeline.h"

#include <array>
#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "github/gh_cli.h"
#include "github/gh_context.h"
#include "scanner/antigravity_scanner.h"
#include "scanner/claude_scanner.h"
#include "scanner/codex_scanner.h"
#include "scanner/cursor_scanner.h"
#include "scanner/folder_item.h"
#include "scanner/hermes_scanner.h"
#include "scanner/pins.h"
#include "scanner/process_snapshot.h"
#include "scanner/pull_request_lookup.h"
#include "scanner/repo_discovery.h"
#include "scanner/repo_worktrees.h"
#include "scanner/report_summary.h"
#include "scanner/scan_acceptance.h"
#include "scanner/scan_roots.h"
#include "scanner/source_scan.h"
#include "scanner/worker_pool.h"
#include "scanner/worktree_classify.h"
#include "scanner/worktree_facts.h"

namespace quillmere {
namespace {

using Clock = std::chrono::steady_clock;

// The working state of one scan besides its accepted items and candidates; touched only by
// the scan's own thread.
struct ScanState {
  RepoSet repos;
  std::set<std::string> liveClaudeKeys;
  std::vector<std::pair<AppKind, std::vector<std::string>>> detectedPaths;
  std::vector<ActiveSession> sessions;
  std::vector<FolderCandidate> folderCandidates;

  ScanState() {
    // Creates an empty entry for each summarised tool up front, because add_detected_path only
    // appends to entries that exist.
    for (AppKind app : kSummaryOrder) detectedPaths.emplace_back(app, std::vector<std::string>{});
  }

  // Text for a tool without an entry in detectedPaths is dropped.
  void add_detected_path(AppKind app, std::string text) {
    for (auto& [kind, paths] : detectedPaths) {
      if (kind == app) {
        paths.push_back(std::move(text));
        return;
      }
    }
  }
};

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::array<SourceScanResult, 5> run_sources(const SourceContext& c) {
  const ScanRoots& r = c.roots;
  // The order of these callbacks fixes the array positions: run_scan reads the timings as 0
  // Claude, 1 Antigravity, 2 Cursor, 3 Codex and 4 Hermes.
  return scan_sources_concurrently(
      [&] {
        return scan_claude(r.home, r.localData, r.claudeDesktopRoaming, r.claudeDesktopLogs,
                           c.snapshot, c.staleHours, c.scannedAt, c.counters);
      },
      [&] {
        return scan_antigravity(r.home, r.antigravityApps, c.snapshot, c.staleHours, c.scannedAt,
                                c.counters);
      },
      [&] {
        return scan_cursor(r.home, r.cursorApps, r.cursorAgentStores, c.snapshot, c.staleHours,
                           c.scannedAt, c.counters);
      },
      [&] { return scan_codex(r.home, r.localData, r.chatGptApps, c.snapshot, c.scannedAt); },
      [&] { return scan_hermes(r.home, r.localData, r.hermesRoots, c.snapshot); });
}

ScanOutcome run_scan(const ScanOptions& options, const platform::KnownFolders& folders) {
  // This scan's own counters; every thread that adds to them has ended before they are read.
  ScanCounters counters;
  const Clock::time_point started = Clock::now();
  // Read once and passed to each pass, so all ages in the report share one time base. Durations
  // use the steady clock instead, which changes to the system time do not disturb.
  const std::int64_t now = options.unixNow ? options.unixNow() : unix_now();

  ScanState state;
  ScanProfile profile;
  const double stale_hours = static_cast<double>(options.staleHoursThreshold);
  ScanAcceptance accepted(pinned_key_set(options.pinnedPaths));
  // Every git run of the scan, in whichever pass, shares this budget; its time starts with the
  // first of them.
  GitBudget::RunLimit run_limit = options.gitRunLimit;
  if (!run_limit) {
    // Without a caller's rule, each git run gets the same timeout whatever its argument. The value
    // is copied into the closure, which then does not depend on options.
    run_limit = [timeout = options.gitRunTimeout](const std::string&) { return timeout; };
  }
  GitBudget git_budget(std::move(run_limit), options.gitTimeBudget);

  SourceContext context;
  context.roots = build_scan_roots(folders);
  context.staleHours = stale_hours;
  context.scannedAt = now;
  context.counters = &counters;

  auto prepared = run_scan_preparation(
      [&] { return detect_gh_cli(options.githubIntegrationEnabled); },
      [&] { return options.captureProcesses ? options.captureProcesses() : capture_processes(); },
      [&] { return discover_repos_in_roots(options.workspaceRoots); });
  GhContext gh = std::move(prepared.gh);
  // Has to be in place before run_sources, whose scanners read the snapshot from this context.
  context.snapshot = std::move(prepared.processes);
  state.repos = std::move(prepared.repos.repos);
  profile.ghDetectMs = prepared.ghDetectMs;
  profile.processCaptureMs = prepared.processCaptureMs;
  profile.workspaceDiscoveryMs = prepared.repos.elapsedMs;

  std::array<SourceScanResult, 5> sources = run_sources(context);
  profile.claudeMs = sources[0].elapsedMs;
  profile.antigravityMs = sources[1].elapsedMs;
  profile.cursorMs = sources[2].elapsedMs;
  profile.codexMs = sources[3].elapsedMs;
  profile.hermesMs = sources[4].elapsedMs;

  for (SourceScanResult& source : sources) {
    for (FolderCandidate& candidate : source.folderCandidates) {
      state.folderCandidates.push_back(std::move(candidate));
    }
    // Merged by resolved path, so a repository that both discovery and a source report is scanned
    // once.
    for (const std::string& repo : source.parentRepos) add_resolved_repo(state.repos, repo);
    // The keys of all sources are gathered before the repository pass starts, since that pass uses
    // them to mark worktrees active.
    state.liveClaudeKeys.insert(source.liveClaudeCwdKeys.begin(), source.liveClaudeCwdKeys.end());
    for (ActiveSession& session : source.activeSessions)
      state.sessions.push_back(std::move(session));
    for (auto& [app, text] : source.detectedPaths) state.add_detected_path(app, std::move(text));
  }

  // Folder candidates are measured before de-duplication: a duplicate is measured, then dropped.
  std::vector<std::optional<ScanItem>> folder_items =
      run_scan_workers(state.folderCandidates, [&](const FolderCandidate& candidate) {
        return build_folder_item(candidate, context.snapshot, now, &counters);
      });
  // Runs before accept_worktrees, so a source or folder item takes precedence over a checkout with
  // the same path key.
  accepted.accept_finished_items(sources, folder_items);

  const Clock::time_point worktrees_started = Clock::now();
  // The worker call takes a list, so the set is copied out, in path component order. Later
  // additions to state.repos would not be scanned.
  const std::vector<std::string> repo_list(state.repos.begin(), state.repos.end());
  std::vector<RepoScanResult> repo_results =
      run_scan_workers(repo_list, [&](const std::string& repo) {
        return scan_repo_worktrees(repo, state.liveClaudeKeys, now, &counters, &git_budget);
      });

  accepted.accept_worktrees(sources, repo_results);

  // Only candidates that survived de-duplication are analysed, which saves the git work for
  // repeated folders.
  std::vector<WorktreeFacts> facts =
      run_scan_workers(accepted.worktree_candidates(), [&](const WorktreeCandidate& candidate) {
        return analyze_worktree(candidate, &counters, &git_budget);
      });

  // Collects the query keys of all facts and fetches ahead of the loop that looks up pull requests
  // one worktree at a time.
  prefetch_pull_requests_profiled(gh, pr_query_keys(facts), counters);

  for (const WorktreeFacts& fact : facts) {
    std::optional<GhPr> pr;
    // Without a usable gh or a known GitHub repository, pr stays empty and the worktree is
    // classified without pull request data.
    if (gh.available && fact.githubRepo) {
      pr = lookup_pull_request(gh, fact.githubRepo, fact.branch, fact.headSha);
    }
    accepted.add_worktree_item(classify_worktree(fact, pr, stale_hours, now));
  }
  // Covers the repository pass, the analysis, the pull request fetch and the classification.
  profile.workspaceWorktreesMs = elapsed_ms(Clock::now() - worktrees_started);

  // Sorted only after the last add_worktree_item, which would otherwise append behind the ordered
  // items.
  sort_scan_items(accepted.items());
  ScanReport report;
  report.apps = build_summaries(accepted.items(), state.sessions, state.detectedPaths,
                                context.snapshot, state.repos.size());
  const ReportTotals totals = compute_totals(accepted.items());
  // Taken after the summaries and totals, so the report's duration includes them but not the
  // copying into the report below.
  profile.totalMs = elapsed_ms(Clock::now() - started);

  read_scan_counters(counters, profile);
  // The item count, like the summaries and totals, has to be taken before the list is moved into
  // the report further down.
  profile.totalItems = accepted.items().size();
  profile.discoveredRepos = state.repos.size();

  report.scannedAtEpoch = now;
  report.durationMs = profile.totalMs;
  report.activeSessions = std::move(state.sessions);
  report.items = std::move(accepted.items());
  report.totalReclaimableBytes = totals.totalReclaimableBytes;
  report.safeReclaimableBytes = totals.safeReclaimableBytes;
  report.dietReclaimableBytes = totals.dietReclaimableBytes;
  report.workspaceRoots = options.workspaceRoots;
  report.ghAvailable = gh.available;
  report.ghUser = gh.login;

  ScanOutcome outcome;
  outcome.report = std::move(report);
  outcome.profile = profile;
  outcome.git = git_budget.counts();
  return outcome;
}

}  // namespace

ScanOutcome scan_environment(const ScanOptions& options, const platform::KnownFolders& folders) {
  try {
    return run_scan(options, folders);
  } catch (const ScanTaskFailure& failure) {
    ScanOutcome outcome;
    outcome.error = failure.what();
    return outcome;
  }
}

}  // namespace quillmere
