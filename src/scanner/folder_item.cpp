/*
 * Turns a proposed folder into a finished scan item. The candidate's path is checked and measured
 * first, then its risk is settled in layers: the candidate's own values, a running lock or live
 * application, and a repository found inside. Later layers overwrite earlier ones, so their order
 * decides the result. Pinning works on the finished item and overrides whatever the layers chose.
 */
#include "scanner/folder_item.h"

#include <algorithm>

#include "files/path_key.h"
#include "files/source_fs.h"
#include "model/impact_codes.h"
#include "scanner/dir_size.h"
#include "scanner/pins.h"
#include "text/text.h"

namespace quillmere {
namespace {

constexpr std::uint64_t kMinimumItemBytes = 4096;
constexpr const char* kNoteDash = " \u2014 ";

}  // namespace

std::optional<ScanItem> build_folder_item(const FolderCandidate& candidate,
                                          const ProcessSnapshot& snapshot, std::int64_t now,
                                          ScanCounters* counters) {
  if (!path_exists(candidate.path)) return std::nullopt;
  const FolderContents contents = measure_folder_contents(candidate.path, counters);
  const std::uint64_t size = contents.bytes;
  if (size < kMinimumItemBytes) return std::nullopt;

  // Work inside a folder leaves the folder's own time alone: its newest entry tells its age.
  const std::int64_t mtime = std::max(modified_epoch(candidate.path), contents.newestEntry);
  // A time in the future counts as age 0 instead of a negative age; 5400 seconds give 1.5 hours.
  const double age_hours = static_cast<double>(std::max<std::int64_t>(0, now - mtime)) / 3600.0;
  // When an age limit is set, safeByDefault is not consulted: with a limit of 720 an item of 719.9
  // hours stays unselected and one of exactly 720 is selected.
  bool safe = candidate.minAgeHours ? age_hours >= *candidate.minAgeHours : candidate.safeByDefault;

  ScanItem item;
  item.impactCode = candidate.impactCode;
  item.riskLevel = candidate.riskLevel;
  item.sessionState = candidate.sessionState;
  if (candidate.runningLock) {
    item.impactCode = "app_running_lock";
    item.riskLevel = RiskLevel::kProtectedActive;
    item.sessionState = SessionState::kActive;
    item.activeReason = std::string(app_label(candidate.app)) + " em execução (em uso)";
    // The age rule above may already have allowed selection, so a lock has to withdraw it.
    safe = false;
  } else if (candidate.category == ItemCategory::kCache &&
             candidate.app != AppKind::kGitWorkspace && snapshot.is_running(candidate.app)) {
    // Reached only by cache items without a lock whose application is running; other categories
    // keep the candidate's values.
    item.impactCode = "app_live_runtime";
    item.riskLevel = RiskLevel::kCautionBackup;
    item.sessionState = SessionState::kNeedsReview;
    safe = false;
  }

  item.id = candidate.idPrefix + "::" + path_key(candidate.path);
  item.app = candidate.app;
  item.appLabel = std::string(app_label(candidate.app));
  item.category = candidate.category;
  item.name = candidate.name;
  item.path = text::to_text_lossy(candidate.path);
  item.sizeBytes = size;
  item.lastModifiedEpoch = mtime;
  item.ageHours = age_hours;
  item.sessionNote = candidate.note;
  item.safeToAutoSelect = safe;
  // Must follow the steps above: it reads the final risk level and puts its text in front of the
  // session note.
  mark_holds_repository(item, contents);
  return item;
}

void mark_holds_repository(ScanItem& item, const FolderContents& contents) {
  // A protected item keeps its lock state, which is stricter than the caution level set below.
  if (!contents.repository || item.riskLevel == RiskLevel::kProtectedActive) return;
  // A repository's commits, branches and stashes may be found nowhere else: whatever the
  // source calls this folder, removing it may lose work.
  item.impactCode = kNestedCheckoutImpact;
  item.riskLevel = RiskLevel::kCautionBackup;
  item.sessionState = SessionState::kNeedsReview;
  item.safeToAutoSelect = false;
  item.sessionNote = "Holds a git repository (" + text::to_text_lossy(*contents.repository) + ")" +
                     kNoteDash + item.sessionNote;
}

void apply_pin(const std::set<std::string>& pinned_keys, std::vector<ScanItem>& items,
               ScanItem item) {
  // The lookup uses the item's text path, so it needs an item whose path is already filled in.
  if (is_pinned_path(pinned_keys, item.path)) {
    item.isPinned = true;
    item.sessionState = SessionState::kProtected;
    item.riskLevel = RiskLevel::kProtectedActive;
    item.impactCode = "pinned";
    item.safeToAutoSelect = false;
    item.activeReason = "Protegido manualmente pelo usuário";
  }
  items.push_back(std::move(item));
}

}  // namespace quillmere
