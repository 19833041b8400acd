// Turns a folder a source proposes into a scan item, and marks pinned items.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/enums.h"
#include "model/scan_records.h"
#include "scanner/dir_size.h"
#include "scanner/process_snapshot.h"
#include "scanner/scan_profile.h"

namespace quillmere {

// One proposed folder item; set by the source that builds it.
struct FolderCandidate {
  std::optional<double> minAgeHours;  // auto-selectable only from this age on; unset: safeByDefault
  std::string name;
  std::string path;
  std::string idPrefix = "cache";
  std::string impactCode;
  std::string note;  // becomes sessionNote
  bool safeByDefault = false;
  bool runningLock = false;  // locked by its running application
  RiskLevel riskLevel = RiskLevel::kSafeZeroLoss;
  ItemCategory category = ItemCategory::kCache;
  AppKind app = AppKind::kClaude;
  SessionState sessionState = SessionState::kSafeCache;
};

// The item for `candidate`, or nothing when its path is missing or holds under 4096 bytes.
// `now` is the scan's scannedAtEpoch; the size walk adds to `counters` when given. The item's
// time is the later of the path's own and its newest entry's (measure_folder_contents), so work
// inside keeps it young. Rules, first that applies: the candidate's running lock; a folder
// holding a repository (measure_folder_contents) is kNestedCheckoutImpact, caution_backup,
// needs_review, never auto-selected, its note "Holds a git repository (<path>) — <note>";
// a live runtime; else the candidate's own values.
std::optional<ScanItem> build_folder_item(const FolderCandidate& candidate,
                                          const ProcessSnapshot& snapshot, std::int64_t now,
                                          ScanCounters* counters = nullptr);

// Marks a folder's item that holds a repository (`contents.repository`) as work that may be
// found nowhere else: kNestedCheckoutImpact, caution_backup, needs_review, never auto-selected,
// its note "Holds a git repository (<path>) — <note>". An item that is protected_active (a
// running lock, an active session) or holds no repository is left as it is.
void mark_holds_repository(ScanItem& item, const FolderContents& contents);

// Marks `item` pinned when is_pinned_path(`pinned_keys`, its path) (pinned_key_set builds the
// keys), then appends it to `items`.
void apply_pin(const std::set<std::string>& pinned_keys, std::vector<ScanItem>& items,
               ScanItem item);

}  // namespace quillmere
