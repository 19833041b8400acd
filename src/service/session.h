// What the shared operations run against: the known folders, the scan they start from and the
// stamp of new proposals; the real machine's, or parts a test injects.
#pragma once

#include <functional>

#include "cleanup/proposals.h"
#include "model/scan_records.h"
#include "model/value_or_error.h"
#include "platform/known_folders.h"
#include "scanner/scan_pipeline.h"
#include "scanner/scan_profile.h"
#include "stores/app_settings.h"

namespace quillmere {

// The settings an operation read and the fresh scan it ran with them.
struct ScanSnapshot {
  AppSettings settings;
  ScanReport report;
  ScanProfile profile;
};

// The scan options of `settings`: its workspace roots, pinned paths, stale threshold and GitHub
// switch, copied as they are.
ScanOptions scan_options_from(const AppSettings& settings);

// load_settings, then one complete scan_environment with those settings. A scan that could not
// finish gives "Scan failed: {why}". Blocking; load_settings may write the settings file
// (defaults on the first run).
ValueOrError<ScanSnapshot> scan_with_settings(const platform::KnownFolders& folders);

// The parts every operation shares. Copyable; holds no lock and no open file.
struct Session {
  platform::KnownFolders folders;  // resolved once by the caller
  // Reads the settings and runs one fresh scan; called anew by every operation that looks at
  // items (nothing is cached). system_session: scan_with_settings(folders).
  std::function<ValueOrError<ScanSnapshot>()> load_and_scan;
  // Stamps new proposals. system_session: the real clock and this process's id.
  ProposalStamp stamp;
};

// The session of this process on this machine, over `folders`.
Session system_session(const platform::KnownFolders& folders);

}  // namespace quillmere
