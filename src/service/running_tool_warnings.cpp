#include "service/running_tool_warnings.h"

#include <algorithm>
#include <string>

#include "cleanup/removal_guard.h"

namespace quillmere {
namespace {

bool tool_running(const ScanReport& report, AppKind app) {
  return std::any_of(report.apps.begin(), report.apps.end(), [&](const AppSummary& summary) {
    return summary.app == app && summary.processRunning;
  });
}

// A tool's own files are its environment; a worktree is when it is in use.
bool part_of_live_environment(const ScanItem& item) {
  return item.category != ItemCategory::kWorktree || is_in_use(item);
}

const ScanItem* find_item(const ScanReport& report, const std::string& id) {
  for (const ScanItem& item : report.items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace

void add_running_app_warnings(CleanupResult& result, const ScanReport& report) {
  for (const CleanupOutcome& outcome : result.outcomes) {
    if (!outcome.success) continue;
    const ScanItem* item = find_item(report, outcome.id);
    if (!item) continue;
    if (!tool_running(report, item->app) || !part_of_live_environment(*item)) continue;
    // Both warning texts name the path in parentheses; a bare substring test would let
    // "/x/wt-10" silence the warning of "/x/wt-1".
    std::string named = "(" + outcome.path + ")";
    bool already = std::any_of(result.warnings.begin(), result.warnings.end(),
                               [&](const std::string& w) { return w.find(named) != w.npos; });
    if (already) continue;
    result.warnings.push_back(item->appLabel + " was running while '" + item->name + "' " + named +
                              " was removed \u2014 part of the active environment may have been "
                              "deleted.");
  }
}

}  // namespace quillmere
