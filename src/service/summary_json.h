// The short view of a scan for scripts and agents: totals, per-tool entries, sessions and the
// first 20 items, as a free JSON value (keys in ascending byte order at every depth).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/scan_records.h"

namespace quillmere {

// The most items a summary lists.
inline constexpr std::size_t kSummaryTopItems = 20;

// The hint given when the GitHub command-line tool did not answer with a login.
inline constexpr const char* kGhHint =
    "GitHub CLI (gh) not authenticated \u2014 PR merge status cannot be checked automatically; "
    "run 'gh auth login'.";

// Which caller the summary is for. The command-line form adds `appLabel` to every item,
// `topItemsCount`, `topItemsTruncated` and `truncated`, and writes per-tool entries with
// `appLabel` and `totalSizeBytes`; the agent form (the MCP server) carries the report's
// AppSummary records as they are.
enum class SummaryForm { kCommandLine, kAgent };

// `age_hours` rounded to one decimal, halves away from zero (12.35 -> 12.4, 2.25 -> 2.3,
// 0.04 -> 0.0); a JSON float, or null when the age or its product with 10 is not finite.
nlohmann::json rounded_age_hours(double age_hours);

// One item entry: ageHours, app (the label text), [appLabel], branch, category,
// heavyArtifactsBytes, id, impactCode, isDirty, name, path, prNumber, prState, riskLevel,
// safeToAutoSelect, sessionState, sizeBytes.
nlohmann::json item_json(const ScanItem& item, SummaryForm form);

// One command-line per-tool entry: the summary's fields, `appLabel` repeating `label`, and
// `totalSizeBytes`, the saturating sum of sizeBytes of every item of `items` of that tool
// whatever its state.
nlohmann::json app_summary_json(const AppSummary& summary, const std::vector<ScanItem>& items);

// The summary of `report` with the freed-space total `total_saved_bytes`. Pure; cannot fail.
nlohmann::json build_summary(const ScanReport& report, std::uint64_t total_saved_bytes,
                             SummaryForm form);

}  // namespace quillmere
