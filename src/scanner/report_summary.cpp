/*
 * Ranks scan items for display and adds up their sizes, per tool and for the whole report.
 * Ranking, totals and summaries share one test of which session states count as reclaimable, so
 * they agree on what can be freed. Apart from the sort, which reorders the caller's list in place,
 * the functions only read their input.
 */
#include "scanner/report_summary.h"

#include <algorithm>

namespace quillmere {

bool is_reclaimable(SessionState state) {
  switch (state) {
    case SessionState::kOrphaned:
    case SessionState::kInactiveSession:
    case SessionState::kSafeCache:
    case SessionState::kNeedsReview:
      return true;
    case SessionState::kActive:
    case SessionState::kProtected:
      return false;
  }
  // Reached only by a value outside the listed states, which then counts as not reclaimable.
  return false;
}

void sort_scan_items(std::vector<ScanItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const ScanItem& a, const ScanItem& b) {
    const bool ra = is_reclaimable(a.sessionState);
    const bool rb = is_reclaimable(b.sessionState);
    // Reclaimability outranks size: a reclaimable 1-byte item sorts before an active 10 GB one.
    if (ra != rb) return ra;
    return a.sizeBytes > b.sizeBytes;
  });
}

std::vector<const ScanItem*> collect_items_of_app(const std::vector<ScanItem>& items, AppKind app) {
  std::vector<const ScanItem*> out;
  for (const auto& item : items) {
    // Takes the address of the list's own element, so the loop variable has to stay a reference.
    if (item.app == app) out.push_back(&item);
  }
  return out;
}

ReportTotals compute_totals(const std::vector<ScanItem>& items) {
  ReportTotals t;
  for (const auto& item : items) {
    if (!is_reclaimable(item.sessionState)) continue;
    t.totalReclaimableBytes += item.sizeBytes;
    if (item.riskLevel == RiskLevel::kSafeZeroLoss && item.safeToAutoSelect && !item.isPinned) {
      t.safeReclaimableBytes += item.sizeBytes;
    }
    // Independent of the risk level: an unpinned caution item of 100 bytes with 40 heavy bytes
    // adds 100 to the total, 0 to safe and 40 to diet. Pinned, it would add only the 100.
    if (!item.isPinned) t.dietReclaimableBytes += item.heavyArtifactsBytes;
  }
  return t;
}

std::vector<AppSummary> build_summaries(
    const std::vector<ScanItem>& items, const std::vector<ActiveSession>& sessions,
    const std::vector<std::pair<AppKind, std::vector<std::string>>>& detected_paths,
    const ProcessSnapshot& snapshot, std::uint64_t repository_count) {
  std::vector<AppSummary> out;
  for (AppKind app : kSummaryOrder) {
    AppSummary s;
    s.app = app;
    s.label = std::string(app_label(app));
    for (const auto& [kind, paths] : detected_paths) {
      if (kind == app) s.detectedPaths.insert(s.detectedPaths.end(), paths.begin(), paths.end());
    }
    if (app == AppKind::kGitWorkspace && repository_count > 0) {
      s.detectedPaths.push_back(std::to_string(repository_count) + " Git repositories scanned");
    }
    s.processRunning = snapshot.is_running(app);
    for (const auto& session : sessions) {
      if (session.app == app && session.isRunning) ++s.activeSessionsCount;
    }
    for (const ScanItem* item : collect_items_of_app(items, app)) {
      ++s.totalItems;
      // Pins are not looked at here, so a pinned item still counts.
      if (is_reclaimable(item->sessionState)) s.reclaimableBytes += item->sizeBytes;
    }
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace quillmere
