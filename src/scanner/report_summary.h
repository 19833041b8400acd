// Puts a scan's items into report order and condenses them into per-tool summaries and totals.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/scan_records.h"
#include "scanner/process_snapshot.h"

namespace quillmere {

// The order of the summaries in a report (not AppKind's declaration order).
inline constexpr AppKind kSummaryOrder[] = {AppKind::kClaude, AppKind::kAntigravity,
                                            AppKind::kCursor, AppKind::kCodexChatGpt,
                                            AppKind::kHermes, AppKind::kGitWorkspace};

// True for the states whose items may be reclaimed: orphaned, inactive_session, safe_cache and
// needs_review.
bool is_reclaimable(SessionState state);

// Stable sort: reclaimable items first, then larger sizeBytes first; ties keep their order.
void sort_scan_items(std::vector<ScanItem>& items);

// The items whose app is `app`, in list order. Pointers stay valid while `items` is unchanged.
std::vector<const ScanItem*> collect_items_of_app(const std::vector<ScanItem>& items, AppKind app);

// The three report totals.
struct ReportTotals {
  std::uint64_t totalReclaimableBytes = 0;  // sizes of reclaimable items
  std::uint64_t safeReclaimableBytes = 0;   // ... also safe_zero_loss, auto-selectable, unpinned
  std::uint64_t dietReclaimableBytes = 0;   // heavy bytes of reclaimable, unpinned items
};

ReportTotals compute_totals(const std::vector<ScanItem>& items);

// Six summaries in kSummaryOrder. `detected_paths` holds what the sources reported, per tool,
// in merge order; `repository_count` > 0 adds "{n} Git repositories scanned" to git_workspace.
std::vector<AppSummary> build_summaries(
    const std::vector<ScanItem>& items, const std::vector<ActiveSession>& sessions,
    const std::vector<std::pair<AppKind, std::vector<std::string>>>& detected_paths,
    const ProcessSnapshot& snapshot, std::uint64_t repository_count);

}  // namespace quillmere
