// The records one scan produces: ScanItem, AppSummary, ActiveSession and ScanReport.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enums.h"

namespace quillmere {

// One removable thing found by a scan. Fields in their JSON declaration order.
struct ScanItem {
  std::string id;  // source prefix + "::" + path key of `path`
  AppKind app = AppKind::kClaude;
  std::string appLabel;
  ItemCategory category = ItemCategory::kCache;
  SessionState sessionState = SessionState::kSafeCache;
  RiskLevel riskLevel = RiskLevel::kSafeZeroLoss;
  std::string impactCode;
  std::string name;
  std::string path;
  std::uint64_t sizeBytes = 0;
  std::int64_t lastModifiedEpoch = 0;
  double ageHours = 0.0;
  std::optional<std::string> sessionId;
  std::string sessionNote;
  std::optional<std::string> parentRepo;
  std::optional<std::string> branch;
  std::optional<bool> isDirty;
  std::optional<bool> isMerged;
  std::optional<std::uint32_t> unpushedCommits;
  std::optional<std::string> githubRepo;
  std::optional<std::uint64_t> prNumber;
  std::optional<std::string> prState;
  std::optional<std::string> prTitle;
  std::optional<std::string> prUrl;
  std::uint64_t heavyArtifactsBytes = 0;
  bool isPinned = false;
  bool isPermanentBranch = false;
  bool safeToAutoSelect = false;
  std::optional<std::string> activeReason;
};

// Per-tool summary inside a report.
struct AppSummary {
  AppKind app = AppKind::kClaude;
  std::string label;
  std::vector<std::string> detectedPaths;
  bool processRunning = false;
  std::uint64_t activeSessionsCount = 0;
  std::uint64_t totalItems = 0;
  std::uint64_t reclaimableBytes = 0;
};

// One agent session the scan detected.
struct ActiveSession {
  AppKind app = AppKind::kClaude;
  std::string appLabel;
  std::string sessionId;
  std::optional<std::uint32_t> pid;
  std::optional<std::string> cwd;
  std::optional<std::string> name;
  std::string status;
  bool isRunning = false;
};

// The result of one scan.
struct ScanReport {
  std::int64_t scannedAtEpoch = 0;
  std::uint64_t durationMs = 0;
  std::vector<AppSummary> apps;
  std::vector<ActiveSession> activeSessions;
  std::vector<ScanItem> items;
  std::uint64_t totalReclaimableBytes = 0;
  std::uint64_t safeReclaimableBytes = 0;
  std::uint64_t dietReclaimableBytes = 0;
  std::vector<std::string> workspaceRoots;
  bool ghAvailable = false;
  std::optional<std::string> ghUser;
};

}  // namespace quillmere
