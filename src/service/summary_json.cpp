/*
 * Turns a finished scan report into a short JSON value in one of two forms. build_summary drives
 * the rest: it cuts the item list, builds one entry per shown item and one per tool, counts the
 * running sessions, then puts these on top of fields copied from the report. The agent form is the
 * base, and the command-line form only adds keys to it. No state is kept between calls, and the
 * report is only read.
 */
#include "service/summary_json.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <string>

#include "model/saturating.h"
#include "model/scan_json.h"

namespace quillmere {
namespace {

// The item fields every summary entry shows as the scan writes them; the command-line form adds
// appLabel. The entry's ageHours and app are its own.
constexpr std::string_view kItemFields[] = {"branch",       "category",   "heavyArtifactsBytes",
                                            "id",           "impactCode", "isDirty",
                                            "name",         "path",       "prNumber",
                                            "prState",      "riskLevel",  "safeToAutoSelect",
                                            "sessionState", "sizeBytes",  "appLabel"};
// Drops the last of the 15 names, leaving 14, so appLabel has to stay at the end of kItemFields.
constexpr std::size_t kAgentItemFields = std::size(kItemFields) - 1;

// The report fields the summary shows as the scan writes them.
constexpr std::string_view kReportFields[] = {
    "activeSessions", "dietReclaimableBytes", "durationMs",     "ghAvailable",
    "ghUser",         "safeReclaimableBytes", "scannedAtEpoch", "totalReclaimableBytes"};

}  // namespace

nlohmann::json rounded_age_hours(double age_hours) {
  double tenths = age_hours * 10.0;
  // A finite age can still overflow here: 1e308 times 10 is infinite and gives null.
  if (!std::isfinite(tenths)) return nullptr;
  double rounded = std::round(tenths) / 10.0;
  if (!std::isfinite(rounded)) return nullptr;
  return rounded;
}

nlohmann::json item_json(const ScanItem& item, SummaryForm form) {
  const std::span<const std::string_view> fields(kItemFields);
  nlohmann::json entry = scan_item_part_to_value(
      item, form == SummaryForm::kCommandLine ? fields : fields.first(kAgentItemFields));
  entry["ageHours"] = rounded_age_hours(item.ageHours);
  entry["app"] = item.appLabel;
  return entry;
}

nlohmann::json app_summary_json(const AppSummary& summary, const std::vector<ScanItem>& items) {
  std::uint64_t total_size = 0;
  for (const ScanItem& item : items) {
    // Walks the whole item list again for each tool; a sum too large for 64 bits stays at the
    // maximum instead of wrapping to a small number.
    if (item.app == summary.app) total_size = saturating_add(total_size, item.sizeBytes);
  }
  nlohmann::json entry = app_summary_to_value(summary);
  entry["appLabel"] = summary.label;
  entry["totalSizeBytes"] = total_size;
  return entry;
}

nlohmann::json build_summary(const ScanReport& report, std::uint64_t total_saved_bytes,
                             SummaryForm form) {
  const bool cli = form == SummaryForm::kCommandLine;
  std::size_t shown = std::min(kSummaryTopItems, report.items.size());
  nlohmann::json top_items = nlohmann::json::array();
  // Takes items in report order, so whoever fills the report decides which ones make the cut.
  for (std::size_t i = 0; i < shown; ++i) top_items.push_back(item_json(report.items[i], form));

  nlohmann::json apps = nlohmann::json::array();
  for (const AppSummary& summary : report.apps) {
    apps.push_back(cli ? app_summary_json(summary, report.items) : app_summary_to_value(summary));
  }

  std::uint64_t running = 0;
  for (const ActiveSession& session : report.activeSessions) {
    // Counts running sessions only: three listed sessions with one running give 1.
    if (session.isRunning) ++running;
  }

  nlohmann::json summary = scan_report_part_to_value(report, kReportFields);
  summary["activeSessionsCount"] = running;
  summary["apps"] = std::move(apps);
  // Both arms are wrapped as JSON values, since a bare nullptr beside kGhHint would become a null
  // char pointer instead of a JSON null.
  summary["ghHint"] = report.ghAvailable ? nlohmann::json(nullptr) : nlohmann::json(kGhHint);
  summary["topItems"] = std::move(top_items);
  summary["totalItemsCount"] = static_cast<std::uint64_t>(report.items.size());
  summary["totalSavedBytes"] = total_saved_bytes;
  if (cli) {
    // With 25 items 20 are shown and this is true; with exactly 20 it is false.
    bool truncated = shown < report.items.size();
    summary["topItemsCount"] = static_cast<std::uint64_t>(shown);
    summary["topItemsTruncated"] = truncated;
    summary["truncated"] = truncated;
  }
  return summary;
}

}  // namespace quillmere
