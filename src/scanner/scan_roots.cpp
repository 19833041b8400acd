#include "scanner/scan_roots.h"

#include "scanner/agent_folders.h"

namespace quillmere {

using platform::join_path;

ScanRoots build_scan_roots(const platform::KnownFolders& folders) {
  ScanRoots r;
  r.home = folders.profile.empty() ? std::string(1, '.') : folders.profile;
  r.localData = folders.local_data.empty() ? join_path(join_path(r.home, ".local"), "share")
                                           : folders.local_data;
  r.roamingData =
      folders.roaming_data.empty() ? join_path(r.home, ".config") : folders.roaming_data;

  // The lists look the data folder up again; with one resolution per scan that is localData
  // itself.
  const std::string& local = r.localData;
  r.claudeDesktopRoaming = {join_path(r.roamingData, "Claude")};
  r.claudeDesktopLogs = {join_path(join_path(local, "Claude"), std::string(kClaudeLogsBelowApp))};
  r.antigravityApps = {join_path(r.roamingData, "Antigravity")};
  r.cursorApps = {join_path(r.roamingData, "Cursor")};
  r.cursorAgentStores = {
      join_path(join_path(local, "Cursor"), std::string(kCursorAgentStoresBelowApp))};
  r.chatGptApps = {join_path(r.roamingData, "ChatGPT"), join_path(local, "ChatGPT")};
  // Hermes keeps its data in ~/.hermes on Linux; the local-data folder is tried first.
  r.hermesRoots = {join_path(local, "hermes"), agent_folder_path(r.home, kHermesFolder)};
  return r;
}

}  // namespace quillmere
