/*
 * Binds the backend interface to the scanner, the removal engine and the stores by passing each
 * call on with the same set of folders. It keeps no other state, so settings are read or passed in
 * per call.
 */
#include "desktop/desktop_backend.h"

#include "cleanup/delete_items.h"
#include "service/session.h"
#include "stores/settings_file.h"

namespace quillmere {

AppSettings SystemBackend::load_settings() {
  // The namespace is spelled out because the unqualified name would find this member function
  // instead of the free one.
  return quillmere::load_settings(folders_);
}

ScanOutcome SystemBackend::scan(const AppSettings& settings) {
  return scan_environment(scan_options_from(settings), folders_);
}

CleanupResult SystemBackend::delete_items(const std::vector<ScanItem>& items, DeleteMode mode) {
  return quillmere::delete_items(items, mode, removal_context(folders_));
}

void SystemBackend::record_freed_bytes(SettingsCopy& copy, std::uint64_t bytes, DeleteMode mode) {
  quillmere::record_freed_bytes(folders_, copy, bytes, mode);
}

void SystemBackend::append_auto_clean_history(const AutoCleanEntry& entry) {
  quillmere::append_auto_clean_history(folders_, entry);
}

}  // namespace quillmere
