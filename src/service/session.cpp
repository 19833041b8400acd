/*
 * Ties settings, scanning and proposal stamps together into a session that other services call.
 * Each scan loads the settings again, so a change made between two scans takes effect in the
 * second.
 */
#include "service/session.h"

#include <utility>

#include "stores/settings_file.h"

namespace quillmere {

ScanOptions scan_options_from(const AppSettings& settings) {
  ScanOptions options;
  options.workspaceRoots = settings.workspaceRoots;
  options.pinnedPaths = settings.pinnedPaths;
  options.staleHoursThreshold = settings.staleHoursThreshold;
  options.githubIntegrationEnabled = settings.githubIntegrationEnabled;
  return options;
}

ValueOrError<ScanSnapshot> scan_with_settings(const platform::KnownFolders& folders) {
  AppSettings settings = load_settings(folders);
  ScanOutcome outcome = scan_environment(scan_options_from(settings), folders);
  if (!outcome.ok()) return ValueOrError<ScanSnapshot>::failure("Scan failed: " + outcome.error);
  // The settings may be moved only here, after the scan options have been taken from them.
  return ScanSnapshot{std::move(settings), std::move(*outcome.report), outcome.profile};
}

Session system_session(const platform::KnownFolders& folders) {
  Session session;
  session.folders = folders;
  // Captures folders by value because the function outlives this call and its reference parameter.
  session.load_and_scan = [folders] { return scan_with_settings(folders); };
  session.stamp = system_proposal_stamp();
  return session;
}

}  // namespace quillmere
