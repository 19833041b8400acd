/*
 * Connects the desktop core to the scanner, the removal service and the stores by passing each
 * call on with the folders fixed at construction. It keeps no result between calls, so settings
 * and history are asked for anew each time.
 */
#include "desktop/core/desktop_backend.h"

#include "service/session.h"
#include "stores/settings_file.h"

namespace quillmere {

AppSettings SystemBackend::load_settings() {
  // The quillmere:: qualifier is needed: inside the class the plain name finds the member, which
  // hides the free function.
  return quillmere::load_settings(folders_);
}

ScanOutcome SystemBackend::scan(const AppSettings& settings) {
  ScanOptions options = scan_options_from(settings);
  // Set after the options are built from the settings, because that assignment replaces the whole
  // record.
  options.captureProcesses = capture_processes_;
  return scan_environment(options, folders_);
}

AppSettings SystemBackend::default_settings() {
  return quillmere::default_settings(folders_);
}

SettingsUpdate SystemBackend::update_settings(const std::function<void(AppSettings&)>& change) {
  return quillmere::update_settings(folders_, change);
}

std::vector<AutoCleanEntry> SystemBackend::load_auto_clean_history() {
  return quillmere::load_auto_clean_history(folders_);
}

CleanupResult SystemBackend::remove_items(const RemovalOrder& order) {
  return quillmere::remove_items(folders_, order);
}

void SystemBackend::record_freed_bytes(SettingsCopy& copy, std::uint64_t bytes, DeleteMode mode) {
  quillmere::record_freed_bytes(folders_, copy, bytes, mode);
}

void SystemBackend::append_auto_clean_history(const AutoCleanEntry& entry) {
  quillmere::append_auto_clean_history(folders_, entry);
}

}  // namespace quillmere
