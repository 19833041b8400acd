// One complete scan of the machine: every source, the repositories, git facts, pull requests.
#pragma once

#include <optional>
#include <string>

#include "model/scan_records.h"
#include "platform/known_folders.h"
#include "scanner/scan_profile.h"

namespace quillmere {

struct AppSettings;

// A finished scan, or why it could not finish.
struct ScanOutcome {
  std::optional<ScanReport> report;  // set on success
  ScanProfile profile;               // filled on success
  std::string error;                 // set when an internal fault stopped a phase or a pool
  bool ok() const { return report.has_value(); }
};

// Scans the machine with the settings' workspace roots, pins, stale threshold and GitHub switch.
// Blocking; only reads. Missing folders and failing git/gh runs only leave facts out; the scan
// fails (no report, `error` set) only when one of its threads hits an internal fault. One scan
// at a time per process (the profile counters are process-wide).
ScanOutcome scan_environment(const AppSettings& settings, const platform::KnownFolders& folders);

}  // namespace quillmere
