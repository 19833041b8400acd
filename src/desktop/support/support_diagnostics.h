// The small record about the installation and the last scan that a support ticket may carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/core/app_state.h"
#include "desktop/ipc/ipc_dispatcher.h"

namespace quillmere {

// Names no file or folder: the last error is redacted (support_redaction.h).
struct SupportDiagnostics {
  std::string appVersion;                           // the program's version text
  std::string os;                                   // the system's short name ("linux")
  std::optional<std::uint64_t> lastScanDurationMs;  // of the stored report; none without one
  std::optional<std::uint64_t> itemCount;           // items of that same report
  std::optional<std::string> lastError;             // the stored scan failure, redacted

  bool operator==(const SupportDiagnostics&) const = default;
};

// The record as of now, with `version` as appVersion and platform::os_name() as os. The report
// lock gives both scan numbers or neither (none stored, or the lock poisoned); the last-error
// lock gives the text (none when none is stored or the lock is poisoned), redacted after the
// lock is released, so a blank stored text becomes "". The two locks are taken one after the
// other, each only for a copy.
SupportDiagnostics build_support_diagnostics(AppState& state, const std::string& version);

// Compact JSON with the keys in declaration order ("appVersion", "os", "lastScanDurationMs",
// "itemCount", "lastError"), every key written, an absent value as null.
std::string write_support_diagnostics(const SupportDiagnostics& diagnostics);

// The record as a free JSON value (keys therefore in ascending byte order), absent values null;
// the form the ticket's body carries.
nlohmann::json support_diagnostics_to_value(const SupportDiagnostics& diagnostics);

// The answer of the page's get_support_diagnostics_preview: write_support_diagnostics of
// build_support_diagnostics(state, kVersion). Short, never fails, sends nothing.
IpcReply get_support_diagnostics_preview(AppState& state);

}  // namespace quillmere
