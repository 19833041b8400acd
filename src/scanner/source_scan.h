// What the agent scanners and the repository pass hand to the scan pipeline.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/enums.h"
#include "model/scan_records.h"
#include "scanner/folder_item.h"

namespace quillmere {

// A git checkout that may become a worktree item.
struct WorktreeCandidate {
  std::string id;  // finder's prefix + "::" + path_key(path)
  std::string name;
  std::string path;
  std::string note;
  std::optional<std::string> parentRepo;
  std::optional<std::string> sessionId;
  std::optional<std::string> activeReason;
  bool active = false;
  bool orphan = false;
  AppKind app = AppKind::kGitWorkspace;
};

// What one source scanner returns; starts empty.
struct SourceScanResult {
  std::vector<ScanItem> items;
  std::vector<FolderCandidate> folderCandidates;
  std::vector<WorktreeCandidate> worktreeCandidates;
  std::vector<ActiveSession> activeSessions;
  std::vector<std::pair<AppKind, std::string>> detectedPaths;
  // Repositories the scan adds to the workspace's. An agent checkout names its repository only
  // when the repository's registration names the checkout back (read_registered_repo).
  std::set<std::string> parentRepos;
  std::set<std::string> liveClaudeCwdKeys;
  std::uint64_t elapsedMs = 0;
};

}  // namespace quillmere
