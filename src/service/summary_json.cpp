#include "service/summary_json.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "json/value_writer.h"
#include "model/saturating.h"
#include "model/scan_json.h"

namespace quillmere {
namespace {

nlohmann::json wire(std::string_view name) {
  return std::string(name);
}

using json::optional_value;

}  // namespace

nlohmann::json rounded_age_hours(double age_hours) {
  double tenths = age_hours * 10.0;
  if (!std::isfinite(tenths)) return nullptr;
  double rounded = std::round(tenths) / 10.0;
  if (!std::isfinite(rounded)) return nullptr;
  return rounded;
}

nlohmann::json item_json(const ScanItem& item, SummaryForm form) {
  nlohmann::json entry = nlohmann::json::object();
  entry["ageHours"] = rounded_age_hours(item.ageHours);
  entry["app"] = item.appLabel;
  if (form == SummaryForm::kCommandLine) entry["appLabel"] = item.appLabel;
  entry["branch"] = optional_value(item.branch);
  entry["category"] = wire(wire_name(item.category));
  entry["heavyArtifactsBytes"] = item.heavyArtifactsBytes;
  entry["id"] = item.id;
  entry["impactCode"] = item.impactCode;
  entry["isDirty"] = optional_value(item.isDirty);
  entry["name"] = item.name;
  entry["path"] = item.path;
  entry["prNumber"] = optional_value(item.prNumber);
  entry["prState"] = optional_value(item.prState);
  entry["riskLevel"] = wire(wire_name(item.riskLevel));
  entry["safeToAutoSelect"] = item.safeToAutoSelect;
  entry["sessionState"] = wire(wire_name(item.sessionState));
  entry["sizeBytes"] = item.sizeBytes;
  return entry;
}

nlohmann::json app_summary_json(const AppSummary& summary, const std::vector<ScanItem>& items) {
  std::uint64_t total_size = 0;
  for (const ScanItem& item : items) {
    if (item.app == summary.app) total_size = saturating_add(total_size, item.sizeBytes);
  }
  nlohmann::json entry = nlohmann::json::object();
  entry["activeSessionsCount"] = summary.activeSessionsCount;
  entry["app"] = wire(wire_name(summary.app));
  entry["appLabel"] = summary.label;
  entry["detectedPaths"] = summary.detectedPaths;
  entry["label"] = summary.label;
  entry["processRunning"] = summary.processRunning;
  entry["reclaimableBytes"] = summary.reclaimableBytes;
  entry["totalItems"] = summary.totalItems;
  entry["totalSizeBytes"] = total_size;
  return entry;
}

nlohmann::json build_summary(const ScanReport& report, std::uint64_t total_saved_bytes,
                             SummaryForm form) {
  const bool cli = form == SummaryForm::kCommandLine;
  std::size_t shown = std::min(kSummaryTopItems, report.items.size());
  nlohmann::json top_items = nlohmann::json::array();
  for (std::size_t i = 0; i < shown; ++i) top_items.push_back(item_json(report.items[i], form));

  nlohmann::json apps = nlohmann::json::array();
  for (const AppSummary& summary : report.apps) {
    apps.push_back(cli ? app_summary_json(summary, report.items) : app_summary_to_value(summary));
  }

  nlohmann::json sessions = nlohmann::json::array();
  std::uint64_t running = 0;
  for (const ActiveSession& session : report.activeSessions) {
    if (session.isRunning) ++running;
    sessions.push_back(active_session_to_value(session));
  }

  nlohmann::json summary = nlohmann::json::object();
  summary["activeSessions"] = std::move(sessions);
  summary["activeSessionsCount"] = running;
  summary["apps"] = std::move(apps);
  summary["dietReclaimableBytes"] = report.dietReclaimableBytes;
  summary["durationMs"] = report.durationMs;
  summary["ghAvailable"] = report.ghAvailable;
  summary["ghHint"] = report.ghAvailable ? nlohmann::json(nullptr) : nlohmann::json(kGhHint);
  summary["ghUser"] = optional_value(report.ghUser);
  summary["safeReclaimableBytes"] = report.safeReclaimableBytes;
  summary["scannedAtEpoch"] = report.scannedAtEpoch;
  summary["topItems"] = std::move(top_items);
  summary["totalItemsCount"] = static_cast<std::uint64_t>(report.items.size());
  summary["totalReclaimableBytes"] = report.totalReclaimableBytes;
  summary["totalSavedBytes"] = total_saved_bytes;
  if (cli) {
    bool truncated = shown < report.items.size();
    summary["topItemsCount"] = static_cast<std::uint64_t>(shown);
    summary["topItemsTruncated"] = truncated;
    summary["truncated"] = truncated;
  }
  return summary;
}

}  // namespace quillmere
