#include "cleanup/delete_items.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "cleanup/worktree_registration.h"
#include "cleanup/worktree_removal.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

bool is_file_followed(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

// The failure text of `item`'s removal in `mode`, with "{}" for the reason.
const char* failure_text(const ScanItem& item, DeleteMode mode) {
  if (mode == DeleteMode::kRecycleBin) {
    return item.category == ItemCategory::kWorktree ? "Failed to move worktree to Trash: {}"
                                                    : "Failed to move to Trash: {}";
  }
  switch (item.category) {
    case ItemCategory::kWorktree:
      return "Failed to delete worktree: {}";
    case ItemCategory::kOrphanedGitMeta:
      return "Failed to delete metadata: {}";
    default:
      return is_file_followed(item.path) ? "Failed to remove file: {}"
                                         : "Failed to remove directory: {}";
  }
}

// The registration that the item's repository keeps for the worktree at its path; looked up
// before the worktree goes, while its ".git" file still names it.
std::optional<std::string> registration_of(const ScanItem& item) {
  if (item.category != ItemCategory::kWorktree || !item.parentRepo) return std::nullopt;
  return find_worktree_registration(item.path, *item.parentRepo);
}

// Removes the registration of a worktree that is gone now - that one only: the repository's
// other registrations may stand for worktrees on a drive that is not plugged in. A failure
// leaves a stale registration, which the next scan shows as orphaned metadata.
void drop_registration(const std::optional<std::string>& registration) {
  if (registration) remove_stale_registration(*registration);
}

bool is_link(const std::string& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// Why orphaned worktree metadata must stay, or nothing when it may go.
std::optional<std::string> orphaned_metadata_refusal(const ScanItem& item) {
  // git keeps a locked registration on purpose; it stays until someone unlocks it.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(fs::path(item.path) / "locked", ec))) {
    return "the worktree registration is locked";
  }
  // Not orphaned after all (the report is older than the disk): it holds a live worktree's
  // index and HEAD.
  if (std::optional<std::string> worktree = live_worktree_of(item.path)) {
    return "the worktree " + *worktree + " still uses this registration";
  }
  return std::nullopt;
}

// Removes one item through the removal funnel, adding what its category needs: a worktree's
// lock and registration, orphaned metadata's checks.
Removal remove_item(const ScanItem& item, DeleteMode mode, const RemovalContext& context) {
  RemovalRequest request;
  request.path = item.path;
  request.pinned = item.isPinned;
  request.mode = mode;
  request.size_bytes = item.sizeBytes;
  request.failure_text = failure_text(item, mode);
  // Looked up just before the removal; an item found gone looks it up then.
  std::optional<std::optional<std::string>> registration;
  switch (item.category) {
    case ItemCategory::kWorktree:
      request.prepare = [&]() -> std::optional<std::string> {
        registration = registration_of(item);
        // Someone locked it to keep it, and permanent removal refuses it too. A link to one is
        // only the link.
        if (mode == DeleteMode::kRecycleBin && !is_link(item.path) &&
            is_locked_worktree(item.path, item.parentRepo.value_or(""))) {
          return item.path + " is a locked worktree";
        }
        return std::nullopt;
      };
      request.remove_permanently =
          [&](const platform::EntryWalk& walk) -> std::optional<std::string> {
        WorktreeRemoval removal =
            remove_worktree_permanently(item.path, item.parentRepo.value_or(""), walk);
        if (!removal.ok()) return removal.error;
        return std::nullopt;
      };
      request.on_gone = [&] {
        drop_registration(registration ? *registration : registration_of(item));
      };
      break;
    case ItemCategory::kOrphanedGitMeta:
      request.prepare = [&] { return orphaned_metadata_refusal(item); };
      break;
    case ItemCategory::kSessionData:
    case ItemCategory::kArchivedHistory:
    case ItemCategory::kCache:
      break;
  }
  return remove_entry(request, context);
}

}  // namespace

std::vector<ScanItem> select_items_by_id(const std::vector<ScanItem>& items,
                                         const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  std::vector<ScanItem> selected;
  for (const ScanItem& item : items) {
    if (wanted.contains(item.id)) selected.push_back(item);
  }
  return selected;
}

std::string in_use_warning(const ScanItem& item) {
  if (item.sessionState != SessionState::kActive && item.riskLevel != RiskLevel::kProtectedActive &&
      !item.activeReason) {
    return {};
  }
  const std::string reason = item.activeReason.value_or("active session or protected item");
  return "In-use item removed (" + reason + "): '" + item.name + "' (" + item.path +
         ") \u2014 active process environment may be affected.";
}

CleanupResult delete_items(const std::vector<ScanItem>& items, DeleteMode mode,
                           const RemovalContext& context) {
  CleanupResult result;
  result.totalRequested = items.size();
  for (const ScanItem& item : items) {
    Removal removal = remove_item(item, mode, context);
    CleanupOutcome outcome;
    outcome.id = item.id;
    outcome.path = item.path;
    outcome.success = removal.ok();
    if (!removal.ok()) {
      outcome.error = std::move(removal.error);
      ++result.failed;
    } else {
      ++result.succeeded;
      if (removal.outcome == RemovalOutcome::kRemoved) {
        outcome.freedBytes = removal.freed_bytes;
        result.totalFreedBytes = saturating_add(result.totalFreedBytes, removal.freed_bytes);
        if (std::string warning = in_use_warning(item); !warning.empty()) {
          result.warnings.push_back(std::move(warning));
        }
      }
    }
    result.outcomes.push_back(std::move(outcome));
  }
  return result;
}

}  // namespace quillmere
