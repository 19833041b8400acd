// The scanner, the removal engine and the stores as the desktop core reaches them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "desktop/settings_copy.h"
#include "model/cleanup_records.h"
#include "model/enums.h"
#include "model/scan_records.h"
#include "platform/known_folders.h"
#include "scanner/scan_pipeline.h"
#include "stores/app_settings.h"
#include "stores/auto_clean_history.h"

namespace quillmere {

// Every call is blocking and is made from the scan cycle's thread, never while a lock of
// AppState is held. An exception from a call counts as that step's task failing; the cycle turns
// it into its error text.
class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  // settings.json, reloaded; never fails (a missing or unreadable file gives the defaults).
  virtual AppSettings load_settings() = 0;

  // One complete scan with `settings`; `error` set (no report) when the scan faulted.
  virtual ScanOutcome scan(const AppSettings& settings) = 0;

  // Removes `items` with `mode` through the removal funnel, which re-checks every item; one
  // outcome per item.
  virtual CleanupResult delete_items(const std::vector<ScanItem>& items, DeleteMode mode) = 0;

  // Adds freed bytes to the statistics in the settings file (one locked load-change-save), then
  // replaces `copy` with the changed record unless it is poisoned. `bytes` 0 does nothing.
  virtual void record_freed_bytes(SettingsCopy& copy, std::uint64_t bytes, DeleteMode mode) = 0;

  // Puts `entry` at the front of the auto-clean history file (20 kept); failures are ignored.
  virtual void append_auto_clean_history(const AutoCleanEntry& entry) = 0;
};

// The real backend: the files of `folders`, scan_environment and delete_items. One scan at a
// time per process (the scanner's timing counters are process-wide); the scan cycle's lock
// sees to that in the desktop process.
class SystemBackend final : public DesktopBackend {
 public:
  explicit SystemBackend(platform::KnownFolders folders) : folders_(std::move(folders)) {}

  AppSettings load_settings() override;
  ScanOutcome scan(const AppSettings& settings) override;
  // The removal context (protected folders, mount points, trash) is taken at each call.
  CleanupResult delete_items(const std::vector<ScanItem>& items, DeleteMode mode) override;
  void record_freed_bytes(SettingsCopy& copy, std::uint64_t bytes, DeleteMode mode) override;
  void append_auto_clean_history(const AutoCleanEntry& entry) override;

 private:
  const platform::KnownFolders folders_;
};

}  // namespace quillmere
