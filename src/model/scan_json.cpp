/*
 * Converts scan results (items, app summaries, active sessions and the whole report) to JSON, in
 * one direction only: nothing here reads them back. The field lists come first and the functions
 * below them are thin calls into the shared codec, which picks the list by record type. A report
 * contains the other records, so a change to one of their lists shows up in the report output as
 * well. Text forms follow list order, while value forms are `nlohmann::json` objects, which sort
 * their keys.
 */
#include "model/scan_json.h"

#include <type_traits>

#include "json/record_codec.h"

namespace quillmere {

// The field lists of the scan records, in declaration order. They stay outside an anonymous
// namespace: json/record_codec.h finds them by argument-dependent lookup.

constexpr auto json_fields(std::type_identity<ScanItem>) {
  // The key string and the member pointer are independent: renaming a member leaves the JSON
  // unchanged as long as its string stays, while editing a string changes what consumers see. The
  // compiler checks the pointers but not the spelling of the keys, nor whether a newly added
  // member has an entry here; without one it would be missing from the output.
  return json::RecordFields{
      "ScanItem",
      json::field("id", &ScanItem::id),
      json::field("app", &ScanItem::app),
      json::field("appLabel", &ScanItem::appLabel),
      json::field("category", &ScanItem::category),
      json::field("sessionState", &ScanItem::sessionState),
      json::field("riskLevel", &ScanItem::riskLevel),
      json::field("impactCode", &ScanItem::impactCode),
      json::field("name", &ScanItem::name),
      json::field("path", &ScanItem::path),
      json::field("sizeBytes", &ScanItem::sizeBytes),
      json::field("lastModifiedEpoch", &ScanItem::lastModifiedEpoch),
      json::field("ageHours", &ScanItem::ageHours),
      json::field("sessionId", &ScanItem::sessionId),
      json::field("sessionNote", &ScanItem::sessionNote),
      json::field("parentRepo", &ScanItem::parentRepo),
      json::field("branch", &ScanItem::branch),
      json::field("isDirty", &ScanItem::isDirty),
      json::field("isMerged", &ScanItem::isMerged),
      json::field("unpushedCommits", &ScanItem::unpushedCommits),
      json::field("githubRepo", &ScanItem::githubRepo),
      json::field("prNumber", &ScanItem::prNumber),
      json::field("prState", &ScanItem::prState),
      json::field("prTitle", &ScanItem::prTitle),
      json::field("prUrl", &ScanItem::prUrl),
      json::field("heavyArtifactsBytes", &ScanItem::heavyArtifactsBytes),
      json::field("isPinned", &ScanItem::isPinned),
      json::field("isPermanentBranch", &ScanItem::isPermanentBranch),
      json::field("safeToAutoSelect", &ScanItem::safeToAutoSelect),
      json::field("activeReason", &ScanItem::activeReason),
  };
}

// The app is identified by `app` and its display text is under `label`, whereas items and sessions
// use the key `appLabel` for theirs.
constexpr auto json_fields(std::type_identity<AppSummary>) {
  return json::RecordFields{
      "AppSummary",
      json::field("app", &AppSummary::app),
      json::field("label", &AppSummary::label),
      json::field("detectedPaths", &AppSummary::detectedPaths),
      json::field("processRunning", &AppSummary::processRunning),
      json::field("activeSessionsCount", &AppSummary::activeSessionsCount),
      json::field("totalItems", &AppSummary::totalItems),
      json::field("reclaimableBytes", &AppSummary::reclaimableBytes),
  };
}

// These keys are separate from those of ScanItem even where the names match, as with `sessionId`,
// so a rename must be made in both lists.
constexpr auto json_fields(std::type_identity<ActiveSession>) {
  return json::RecordFields{
      "ActiveSession",
      json::field("app", &ActiveSession::app),
      json::field("appLabel", &ActiveSession::appLabel),
      json::field("sessionId", &ActiveSession::sessionId),
      json::field("pid", &ActiveSession::pid),
      json::field("cwd", &ActiveSession::cwd),
      json::field("name", &ActiveSession::name),
      json::field("status", &ActiveSession::status),
      json::field("isRunning", &ActiveSession::isRunning),
  };
}

// `apps`, `activeSessions` and `items` bring in the three lists above. The totals are written as
// stored in the report; nothing here recomputes them from `items`, so whoever changes the items
// must update the totals first.
constexpr auto json_fields(std::type_identity<ScanReport>) {
  return json::RecordFields{
      "ScanReport",
      json::field("scannedAtEpoch", &ScanReport::scannedAtEpoch),
      json::field("durationMs", &ScanReport::durationMs),
      json::field("apps", &ScanReport::apps),
      json::field("activeSessions", &ScanReport::activeSessions),
      json::field("items", &ScanReport::items),
      json::field("totalReclaimableBytes", &ScanReport::totalReclaimableBytes),
      json::field("safeReclaimableBytes", &ScanReport::safeReclaimableBytes),
      json::field("dietReclaimableBytes", &ScanReport::dietReclaimableBytes),
      json::field("workspaceRoots", &ScanReport::workspaceRoots),
      json::field("ghAvailable", &ScanReport::ghAvailable),
      json::field("ghUser", &ScanReport::ghUser),
  };
}

namespace {

using Style = json::RecordWriter::Style;

}  // namespace

// Adds the item to a writer owned by the caller, which also decides the style and when to take the
// text.
void write_scan_item(json::RecordWriter& w, const ScanItem& item) {
  json::write_record(w, item);
}

void write_app_summary(json::RecordWriter& w, const AppSummary& summary) {
  json::write_record(w, summary);
}

void write_active_session(json::RecordWriter& w, const ActiveSession& session) {
  json::write_record(w, session);
}

// Emits the whole report, nested records included, into one writer.
void write_scan_report(json::RecordWriter& w, const ScanReport& report) {
  json::write_record(w, report);
}

// Differs from the pretty variant only in the style passed on; both use the same field list, so
// they hold the same data.
std::string scan_report_to_json(const ScanReport& report) {
  return json::record_text(report, Style::kCompact);
}

std::string scan_report_to_pretty_json(const ScanReport& report) {
  return json::record_text(report, Style::kPretty);
}

// Gives a single item the same keys it has inside a report's `items`, so a consumer can handle
// both alike.
std::string scan_item_to_json(const ScanItem& item) {
  return json::record_text(item, Style::kCompact);
}

std::string scan_item_to_pretty_json(const ScanItem& item) {
  return json::record_text(item, Style::kPretty);
}

// Returns a value independent of any writer, for callers that want to put the item into a larger
// JSON value.
nlohmann::json scan_item_to_value(const ScanItem& item) {
  return json::record_value(item);
}

nlohmann::json app_summary_to_value(const AppSummary& summary) {
  return json::record_value(summary);
}

nlohmann::json active_session_to_value(const ActiveSession& session) {
  return json::record_value(session);
}

// Sorted keys put `activeSessions` first here, while the text form starts with `scannedAtEpoch`.
nlohmann::json scan_report_to_value(const ScanReport& report) {
  return json::record_value(report);
}

// `keys` selects fields by their JSON names as spelled in the field list, for example `sizeBytes`.
// The span only borrows its array and the texts behind it, so both must stay alive during the
// call. Since the result type sorts object keys, the order of `keys` is no way to control output
// order.
nlohmann::json scan_item_part_to_value(const ScanItem& item,
                                       std::span<const std::string_view> keys) {
  return json::record_value_of(item, keys);
}

// Selection applies to the report's own keys, such as `items` or `durationMs`; a key of a nested
// item is not one of them.
nlohmann::json scan_report_part_to_value(const ScanReport& report,
                                         std::span<const std::string_view> keys) {
  return json::record_value_of(report, keys);
}

}  // namespace quillmere
