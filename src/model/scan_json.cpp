#include "model/scan_json.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "json/value_writer.h"
#include "model/json_form_helpers.h"

namespace quillmere {

namespace {

using Json = nlohmann::json;
using Style = json::RecordWriter::Style;
using json_form::optional_value;
using json_form::record_text;
using json_form::string_list;

// Finite floats only; the value writer would write a non-finite one as null anyway, but the
// tree itself must say null so that every reader of the value sees the same thing.
Json float_value(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

}  // namespace

void write_scan_item(json::RecordWriter& w, const ScanItem& item) {
  w.begin_object();
  w.field("id", item.id);
  w.field("app", wire_name(item.app));
  w.field("appLabel", item.appLabel);
  w.field("category", wire_name(item.category));
  w.field("sessionState", wire_name(item.sessionState));
  w.field("riskLevel", wire_name(item.riskLevel));
  w.field("impactCode", item.impactCode);
  w.field("name", item.name);
  w.field("path", item.path);
  w.field_u64("sizeBytes", item.sizeBytes);
  w.field_i64("lastModifiedEpoch", item.lastModifiedEpoch);
  w.field_f64("ageHours", item.ageHours);
  w.field("sessionId", item.sessionId);
  w.field("sessionNote", item.sessionNote);
  w.field("parentRepo", item.parentRepo);
  w.field("branch", item.branch);
  w.field("isDirty", item.isDirty);
  w.field("isMerged", item.isMerged);
  w.field("unpushedCommits", item.unpushedCommits);
  w.field("githubRepo", item.githubRepo);
  w.field("prNumber", item.prNumber);
  w.field("prState", item.prState);
  w.field("prTitle", item.prTitle);
  w.field("prUrl", item.prUrl);
  w.field_u64("heavyArtifactsBytes", item.heavyArtifactsBytes);
  w.field_bool("isPinned", item.isPinned);
  w.field_bool("isPermanentBranch", item.isPermanentBranch);
  w.field_bool("safeToAutoSelect", item.safeToAutoSelect);
  w.field("activeReason", item.activeReason);
  w.end_object();
}

void write_app_summary(json::RecordWriter& w, const AppSummary& summary) {
  w.begin_object();
  w.field("app", wire_name(summary.app));
  w.field("label", summary.label);
  w.field("detectedPaths", summary.detectedPaths);
  w.field_bool("processRunning", summary.processRunning);
  w.field_u64("activeSessionsCount", summary.activeSessionsCount);
  w.field_u64("totalItems", summary.totalItems);
  w.field_u64("reclaimableBytes", summary.reclaimableBytes);
  w.end_object();
}

void write_active_session(json::RecordWriter& w, const ActiveSession& session) {
  w.begin_object();
  w.field("app", wire_name(session.app));
  w.field("appLabel", session.appLabel);
  w.field("sessionId", session.sessionId);
  w.field("pid", session.pid);
  w.field("cwd", session.cwd);
  w.field("name", session.name);
  w.field("status", session.status);
  w.field_bool("isRunning", session.isRunning);
  w.end_object();
}

void write_scan_report(json::RecordWriter& w, const ScanReport& report) {
  w.begin_object();
  w.field_i64("scannedAtEpoch", report.scannedAtEpoch);
  w.field_u64("durationMs", report.durationMs);
  w.key("apps");
  w.begin_array();
  for (const AppSummary& summary : report.apps) write_app_summary(w, summary);
  w.end_array();
  w.key("activeSessions");
  w.begin_array();
  for (const ActiveSession& session : report.activeSessions) write_active_session(w, session);
  w.end_array();
  w.key("items");
  w.begin_array();
  for (const ScanItem& item : report.items) write_scan_item(w, item);
  w.end_array();
  w.field_u64("totalReclaimableBytes", report.totalReclaimableBytes);
  w.field_u64("safeReclaimableBytes", report.safeReclaimableBytes);
  w.field_u64("dietReclaimableBytes", report.dietReclaimableBytes);
  w.field("workspaceRoots", report.workspaceRoots);
  w.field_bool("ghAvailable", report.ghAvailable);
  w.field("ghUser", report.ghUser);
  w.end_object();
}

std::string scan_report_to_json(const ScanReport& report) {
  return record_text(Style::kCompact, report, write_scan_report);
}

std::string scan_report_to_pretty_json(const ScanReport& report) {
  return record_text(Style::kPretty, report, write_scan_report);
}

std::string scan_item_to_json(const ScanItem& item) {
  return record_text(Style::kCompact, item, write_scan_item);
}

std::string scan_item_to_pretty_json(const ScanItem& item) {
  return record_text(Style::kPretty, item, write_scan_item);
}

Json scan_item_to_value(const ScanItem& item) {
  Json v = Json::object();
  v["id"] = item.id;
  v["app"] = std::string(wire_name(item.app));
  v["appLabel"] = item.appLabel;
  v["category"] = std::string(wire_name(item.category));
  v["sessionState"] = std::string(wire_name(item.sessionState));
  v["riskLevel"] = std::string(wire_name(item.riskLevel));
  v["impactCode"] = item.impactCode;
  v["name"] = item.name;
  v["path"] = item.path;
  v["sizeBytes"] = item.sizeBytes;
  v["lastModifiedEpoch"] = item.lastModifiedEpoch;
  v["ageHours"] = float_value(item.ageHours);
  v["sessionId"] = optional_value(item.sessionId);
  v["sessionNote"] = item.sessionNote;
  v["parentRepo"] = optional_value(item.parentRepo);
  v["branch"] = optional_value(item.branch);
  v["isDirty"] = optional_value(item.isDirty);
  v["isMerged"] = optional_value(item.isMerged);
  v["unpushedCommits"] = optional_value(item.unpushedCommits);
  v["githubRepo"] = optional_value(item.githubRepo);
  v["prNumber"] = optional_value(item.prNumber);
  v["prState"] = optional_value(item.prState);
  v["prTitle"] = optional_value(item.prTitle);
  v["prUrl"] = optional_value(item.prUrl);
  v["heavyArtifactsBytes"] = item.heavyArtifactsBytes;
  v["isPinned"] = item.isPinned;
  v["isPermanentBranch"] = item.isPermanentBranch;
  v["safeToAutoSelect"] = item.safeToAutoSelect;
  v["activeReason"] = optional_value(item.activeReason);
  return v;
}

Json app_summary_to_value(const AppSummary& summary) {
  Json v = Json::object();
  v["app"] = std::string(wire_name(summary.app));
  v["label"] = summary.label;
  v["detectedPaths"] = string_list(summary.detectedPaths);
  v["processRunning"] = summary.processRunning;
  v["activeSessionsCount"] = summary.activeSessionsCount;
  v["totalItems"] = summary.totalItems;
  v["reclaimableBytes"] = summary.reclaimableBytes;
  return v;
}

Json active_session_to_value(const ActiveSession& session) {
  Json v = Json::object();
  v["app"] = std::string(wire_name(session.app));
  v["appLabel"] = session.appLabel;
  v["sessionId"] = session.sessionId;
  v["pid"] = optional_value(session.pid);
  v["cwd"] = optional_value(session.cwd);
  v["name"] = optional_value(session.name);
  v["status"] = session.status;
  v["isRunning"] = session.isRunning;
  return v;
}

Json scan_report_to_value(const ScanReport& report) {
  Json v = Json::object();
  v["scannedAtEpoch"] = report.scannedAtEpoch;
  v["durationMs"] = report.durationMs;
  Json apps = Json::array();
  for (const AppSummary& summary : report.apps) apps.push_back(app_summary_to_value(summary));
  v["apps"] = std::move(apps);
  Json sessions = Json::array();
  for (const ActiveSession& session : report.activeSessions) {
    sessions.push_back(active_session_to_value(session));
  }
  v["activeSessions"] = std::move(sessions);
  Json items = Json::array();
  for (const ScanItem& item : report.items) items.push_back(scan_item_to_value(item));
  v["items"] = std::move(items);
  v["totalReclaimableBytes"] = report.totalReclaimableBytes;
  v["safeReclaimableBytes"] = report.safeReclaimableBytes;
  v["dietReclaimableBytes"] = report.dietReclaimableBytes;
  v["workspaceRoots"] = string_list(report.workspaceRoots);
  v["ghAvailable"] = report.ghAvailable;
  v["ghUser"] = optional_value(report.ghUser);
  return v;
}

}  // namespace quillmere
