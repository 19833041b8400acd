// The folders a scan hands to its five source scanners, resolved once from the known folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/known_folders.h"
#include "scanner/process_snapshot.h"

namespace quillmere {

// The part of the Cursor agent stores root below Cursor's own data folder, and of the Claude
// desktop logs below Claude's: a link is trusted at the tool's folder and never below it
// (is_real_nested_root).
inline constexpr std::string_view kCursorAgentStoresBelowApp = "AgentStores/cursor_agent_stores";
inline constexpr std::string_view kClaudeLogsBelowApp = "logs";

// The scan's three base folders and the seven agent root lists. The lists are built whether
// or not their folders exist; the scanners decide what a missing folder means.
struct ScanRoots {
  std::string home;         // the profile folder; "." when it cannot be resolved
  std::string localData;    // KnownFolders::local_data; else home/.local/share
  std::string roamingData;  // KnownFolders::roaming_data; else home/.config

  std::vector<std::string> claudeDesktopRoaming;  // roamingData/Claude
  std::vector<std::string> claudeDesktopLogs;     // localData/Claude/logs
  std::vector<std::string> antigravityApps;       // roamingData/Antigravity
  std::vector<std::string> cursorApps;            // roamingData/Cursor
  std::vector<std::string> cursorAgentStores;  // localData/Cursor/AgentStores/cursor_agent_stores
  std::vector<std::string> chatGptApps;        // roamingData/ChatGPT, then localData/ChatGPT
  std::vector<std::string> hermesRoots;        // localData/hermes, then ~/.hermes
};

// Resolves the roots from `folders`: an empty entry counts as unresolved and is replaced as
// the field comments say. Pure.
ScanRoots build_scan_roots(const platform::KnownFolders& folders);

struct ScanCounters;

// What every source scanner of one scan reads, shared read-only by the source threads.
struct SourceContext {
  ScanRoots roots;
  ProcessSnapshot snapshot;
  double staleHours = 0.0;     // the settings' threshold as a float
  std::int64_t scannedAt = 0;  // the scan's scannedAtEpoch
  // The scan's own counters, which the size walks add to; not owned.
  ScanCounters* counters = nullptr;
};

}  // namespace quillmere
