// The scanner, the removal engine and the stores as the desktop core reaches them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/settings_copy.h"
#include "model/cleanup_records.h"
#include "model/enums.h"
#include "model/scan_records.h"
#include "platform/known_folders.h"
#include "scanner/process_snapshot.h"
#include "scanner/scan_pipeline.h"
#include "service/removal_service.h"
#include "stores/app_settings.h"
#include "stores/auto_clean_history.h"
#include "stores/settings_file.h"

namespace quillmere {

// Every call is blocking and is made from the scan cycle's thread or a dashboard command's task,
// never while a lock of AppState is held. An exception from a call counts as that step's task
// failing; the cycle and the commands turn it into their error texts.
class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  // settings.json, reloaded; never fails (a missing or unreadable file gives the defaults).
  virtual AppSettings load_settings() = 0;

  // One complete scan with `settings`; `error` set (no report) when the scan faulted.
  virtual ScanOutcome scan(const AppSettings& settings) = 0;

  // The record that stands in for settings the dashboard leaves out (default_settings).
  virtual AppSettings default_settings() = 0;

  // One load-change-save of the settings file under the settings lock (update_settings of
  // settings_file.h): `change` edits the record as the file holds it now.
  virtual SettingsUpdate update_settings(const std::function<void(AppSettings&)>& change) = 0;

  // The auto-clean history file, newest first; empty when missing or unreadable.
  virtual std::vector<AutoCleanEntry> load_auto_clean_history() = 0;

  // Carries out `order` (remove_items of the removal service, the one way every face removes or
  // diets items): the removal funnel re-checks every item, and `order.record_freed` is called
  // with the freed bytes when there are any.
  virtual CleanupResult remove_items(const RemovalOrder& order) = 0;

  // Adds freed bytes to the statistics in the settings file (one locked load-change-save), then
  // replaces `copy` with the changed record unless it is poisoned. `bytes` 0 does nothing.
  virtual void record_freed_bytes(SettingsCopy& copy, std::uint64_t bytes, DeleteMode mode) = 0;

  // Puts `entry` at the front of the auto-clean history file (20 kept); failures are ignored.
  virtual void append_auto_clean_history(const AutoCleanEntry& entry) = 0;
};

// The real backend: the files of `folders`, scan_environment and remove_items. Each scan counts
// its own profile, so scans may overlap; the desktop still scans once at a time, because
// its scan cycle (scan_cycle.h) holds the scan lock around every call to scan().
class SystemBackend final : public DesktopBackend {
 public:
  // `capture_processes` gives the running processes each scan judges activity by; empty (the
  // default): the machine's own list.
  explicit SystemBackend(platform::KnownFolders folders,
                         std::function<ProcessSnapshot()> capture_processes = {})
      : folders_(std::move(folders)), capture_processes_(std::move(capture_processes)) {}

  AppSettings load_settings() override;
  ScanOutcome scan(const AppSettings& settings) override;
  AppSettings default_settings() override;
  SettingsUpdate update_settings(const std::function<void(AppSettings&)>& change) override;
  std::vector<AutoCleanEntry> load_auto_clean_history() override;
  // The removal context (protected folders, mount points, trash) is taken at each call.
  CleanupResult remove_items(const RemovalOrder& order) override;
  void record_freed_bytes(SettingsCopy& copy, std::uint64_t bytes, DeleteMode mode) override;
  void append_auto_clean_history(const AutoCleanEntry& entry) override;

 private:
  const platform::KnownFolders folders_;
  const std::function<ProcessSnapshot()> capture_processes_;
};

}  // namespace quillmere
