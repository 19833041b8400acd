// The records the cleanup engine answers with: removal results, X-Ray results and proposals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/enums.h"

namespace quillmere {

// What happened to one item of a removal or diet.
struct CleanupOutcome {
  std::string id;
  std::string path;
  bool success = false;
  std::uint64_t freedBytes = 0;
  std::optional<std::string> error;  // null on success
};

// The outcome of one removal or diet request. `warnings` is left out of JSON when empty.
struct CleanupResult {
  std::uint64_t totalRequested = 0;
  std::uint64_t succeeded = 0;
  std::uint64_t failed = 0;
  std::uint64_t totalFreedBytes = 0;
  std::vector<CleanupOutcome> outcomes;
  std::vector<std::string> warnings;
};

// One direct child of an inspected folder.
struct InspectEntry {
  std::string name;
  std::string path;
  std::uint64_t sizeBytes = 0;
  bool isDir = false;
};

// The X-Ray of one folder or file.
struct InspectResult {
  std::string path;
  std::uint64_t totalFiles = 0;
  std::uint64_t totalDirs = 0;
  std::vector<InspectEntry> topEntries;  // largest first, at most six
};

// What a person or agent needs to judge one proposed item (copies of ScanItem fields).
struct ProposalItemPreview {
  std::string id;
  std::string name;
  std::string appLabel;
  std::string path;
  std::uint64_t sizeBytes = 0;
  std::uint64_t heavyArtifactsBytes = 0;
  RiskLevel riskLevel = RiskLevel::kSafeZeroLoss;
  std::optional<bool> isDirty;
  std::optional<std::string> prState;
};

// A saved cleanup that waits for confirmation.
struct CleanupProposal {
  std::string proposalId;
  std::int64_t createdAtEpoch = 0;
  // The wire name of a ProposalAction. Any text reads back: load_proposal refuses other ones.
  std::string action;
  std::vector<std::string> itemIds;
  std::vector<ProposalItemPreview> itemsPreview;
  std::uint64_t totalBytes = 0;
  bool hasCautionOrDirty = false;
};

}  // namespace quillmere
