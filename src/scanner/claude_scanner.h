// The Claude source scanner: session files, worktree project histories, session groups and caches.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/scan_records.h"
#include "scanner/process_snapshot.h"
#include "scanner/source_scan.h"

namespace quillmere {

// Scans ~/.claude under `home`, the desktop folders and the store packages under
// `local_data`/Packages. `desktop_roaming_folders` are the desktop application's roaming
// folders (the pipeline passes roamingData/Claude), `desktop_log_folders` its log folders
// (localData/Claude/logs).
// Fills items (project histories, then session groups), folderCandidates, activeSessions,
// detectedPaths, parentRepos, liveClaudeCwdKeys and elapsedMs. Project histories are taken
// only from real folders (an entry that is a link is skipped). A history's repository joins
// parentRepos only when it is reached without a link (is_real_folder_below `home`): a name
// decoding to a path through a link brings no repository into the scan, though its item stays.
// Only reads; never fails.
SourceScanResult scan_claude(const std::string& home, const std::string& local_data,
                             const std::vector<std::string>& desktop_roaming_folders,
                             const std::vector<std::string>& desktop_log_folders,
                             const ProcessSnapshot& snapshot, double stale_hours, std::int64_t now,
                             ScanCounters* counters = nullptr);

// The five keys read from one session file. Absent keys (missing or of another JSON type) are
// unset; `sessionId` is then "" and `status` "unknown".
struct ClaudeSessionFile {
  std::optional<std::uint32_t> pid;  // a non-negative integer, low 32 bits kept
  std::string sessionId;
  std::optional<std::string> cwd;
  std::optional<std::string> name;
  std::string status = "unknown";
};

// Parses the text of a session file: one strict JSON value (no byte-order mark, nothing after
// it). Nothing when the text is not valid UTF-8 or not JSON; a value that is not an object
// gives every key absent.
std::optional<ClaudeSessionFile> parse_claude_session_file(std::string_view text);

// What the live sessions tell about working folders.
struct ClaudeLiveCwds {
  std::set<std::string> keys;     // path_key of each live session's cwd
  std::set<std::string> encoded;  // each live cwd as the agent names its project folder
};

// One folder of ~/.claude/projects whose name holds "--claude-worktrees-".
struct ClaudeProjectEntry {
  std::string path;  // the project-history folder
  std::string name;  // its name as text
};

struct ClaudeProjectResult {
  std::optional<std::string> parentRepo;  // the repository folder when it exists
  ScanItem item;
};

// One result per entry, in entry order. The repository R and worktree W come from the folder
// name; when the decoded R or W does not exist, the real folder whose path encodes to the
// name is looked for, so a path with "-", "." or "_" in it is still found. A history is active
// when a live cwd's key is W's key, or a live cwd encodes to the folder name.
std::vector<ClaudeProjectResult> scan_claude_projects(
    const std::vector<ClaudeProjectEntry>& entries, const ClaudeLiveCwds& live, std::int64_t now,
    double stale_hours, ScanCounters* counters = nullptr);

// One entry of file-history, session-env or tasks.
struct ClaudeSessionGroupEntry {
  std::string path;
  std::string name;   // entry name as text; the session id
  std::string label;  // "File History Claude", "Session Env Claude" or "Tasks Claude"
};

// One item or nothing (an entry of 0 bytes) per entry, in entry order. Active when
// `live_session_ids` holds the entry name exactly.
std::vector<std::optional<ScanItem>> scan_claude_sessions(
    const std::vector<ClaudeSessionGroupEntry>& entries,
    const std::set<std::string>& live_session_ids, std::int64_t now, double stale_hours,
    ScanCounters* counters = nullptr);

}  // namespace quillmere
