/*
 * Collects the program version, the system name and facts about the last scan from the shared
 * AppState, and renders them in two forms: JSON text for the page's preview and a JSON value for
 * the ticket. Both writers spell out the same keys by hand, so a new field has to be added to
 * each, or the preview no longer shows what a ticket carries.
 */
#include "desktop/support/support_diagnostics.h"

#include "desktop/support/support_redaction.h"
#include "json/record_writer.h"
#include "json/value_writer.h"
#include "platform/os_info.h"
#include "version/version.h"

namespace quillmere {

SupportDiagnostics build_support_diagnostics(AppState& state, const std::string& version) {
  SupportDiagnostics diagnostics;
  diagnostics.appVersion = version;
  diagnostics.os = platform::os_name();
  state.last_scan.with_lock([&](const std::optional<ScanReport>& report) {
    // Without a stored report both numbers stay absent and are written as null. A report with no
    // items gives an itemCount of 0, so the two cases remain distinct.
    if (!report) return;
    diagnostics.lastScanDurationMs = report->durationMs;
    diagnostics.itemCount = static_cast<std::uint64_t>(report->items.size());
  });
  // Redacted outside the lock.
  std::optional<std::string> last_error = read_last_error(state);
  if (last_error) diagnostics.lastError = redact_for_support(*last_error);
  return diagnostics;
}

std::string write_support_diagnostics(const SupportDiagnostics& diagnostics) {
  json::RecordWriter w;
  w.begin_object();
  w.field("appVersion", diagnostics.appVersion);
  w.field("os", diagnostics.os);
  w.field("lastScanDurationMs", diagnostics.lastScanDurationMs);
  w.field("itemCount", diagnostics.itemCount);
  w.field("lastError", diagnostics.lastError);
  w.end_object();
  return w.take();
}

nlohmann::json support_diagnostics_to_value(const SupportDiagnostics& diagnostics) {
  nlohmann::json value = nlohmann::json::object();
  value["appVersion"] = diagnostics.appVersion;
  value["os"] = diagnostics.os;
  value["lastScanDurationMs"] = json::optional_value(diagnostics.lastScanDurationMs);
  value["itemCount"] = json::optional_value(diagnostics.itemCount);
  value["lastError"] = json::optional_value(diagnostics.lastError);
  return value;
}

IpcReply get_support_diagnostics_preview(AppState& state) {
  return IpcReply::value(write_support_diagnostics(build_support_diagnostics(state, kVersion)));
}

}  // namespace quillmere
