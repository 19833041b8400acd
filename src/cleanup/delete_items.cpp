#include "cleanup/delete_items.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "cleanup/removal_roots.h"
#include "cleanup/worktree_registration.h"
#include "cleanup/worktree_removal.h"
#include "platform/entry_walk.h"
#include "platform/mounts.h"
#include "platform/trash.h"
#include "platform/tree_deleter.h"
#include "text/text.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// What one item's removal step came to: removed (with a 0-byte success when it vanished
// meanwhile) or a failure text.
struct StepResult {
  bool success = false;
  bool vanished = false;  // nothing was there any more: a success that frees nothing
  std::string error;
};

StepResult removed() {
  return {true, false, {}};
}
StepResult vanished() {
  return {true, true, {}};
}
StepResult failed(const char* text, const std::string& reason) {
  std::string error = text;
  error.replace(error.find("{}"), 2, reason);
  return {false, false, error};
}

constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";  // U+FFFD

// Metadata readable with links followed; anything else counts as gone.
bool exists_followed(const std::string& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

bool is_file_followed(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

// The failure text of `item`'s removal in `mode`, as its removal step words it, with "{}" for
// the reason.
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

// How `item` is reached: down from its root, never through a link, and only by a name that
// stands for one entry on disk.
platform::EntryWalk walk_to(const ScanItem& item, const RemovalContext& context) {
  platform::EntryWalk walk;
  walk.root = removal_root_of(item.path, context.roots);
  walk.shown_as = [](std::string_view name) { return text::to_text_lossy(name); };
  return walk;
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

StepResult to_trash(const ScanItem& item, const RemovalContext& context, const char* text) {
  platform::TrashResult trashed =
      platform::move_to_trash(item.path, context.home_trash, walk_to(item, context));
  if (!trashed.ok()) return failed(text, trashed.error);
  return removed();
}

StepResult delete_tree(const ScanItem& item, const RemovalContext& context, const char* text) {
  platform::RemoveResult removal = platform::remove_tree(item.path, walk_to(item, context));
  switch (removal.outcome) {
    case platform::RemoveOutcome::kRemoved:
      return removed();
    case platform::RemoveOutcome::kGone:
      return vanished();
    case platform::RemoveOutcome::kFailed:
      break;
  }
  return failed(text, removal.error);
}

StepResult remove_worktree(const ScanItem& item, DeleteMode mode, const RemovalContext& context) {
  const std::optional<std::string> registration = registration_of(item);
  if (mode == DeleteMode::kRecycleBin) {
    // Someone locked it to keep it, and permanent removal refuses it too. A link to one is
    // only the link.
    if (!is_link(item.path) && is_locked_worktree(item.path, item.parentRepo.value_or(""))) {
      return failed("Failed to move worktree to Trash: {}", item.path + " is a locked worktree");
    }
    StepResult result = to_trash(item, context, "Failed to move worktree to Trash: {}");
    if (result.success) drop_registration(registration);
    return result;
  }
  WorktreeRemoval removal =
      remove_worktree_permanently(item.path, item.parentRepo.value_or(""), walk_to(item, context));
  if (!removal.ok()) return failed("Failed to delete worktree: {}", removal.error);
  drop_registration(registration);
  return removed();
}

StepResult remove_orphaned_metadata(const ScanItem& item, DeleteMode mode,
                                    const RemovalContext& context) {
  const char* text = mode == DeleteMode::kRecycleBin ? "Failed to move to Trash: {}"
                                                     : "Failed to delete metadata: {}";
  // git keeps a locked registration on purpose; it stays until someone unlocks it.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(fs::path(item.path) / "locked", ec))) {
    return failed(text, "the worktree registration is locked");
  }
  // Not orphaned after all (the report is older than the disk): it holds a live worktree's
  // index and HEAD.
  if (std::optional<std::string> worktree = live_worktree_of(item.path)) {
    return failed(text, "the worktree " + *worktree + " still uses this registration");
  }
  if (mode == DeleteMode::kRecycleBin) return to_trash(item, context, text);
  return delete_tree(item, context, text);
}

StepResult remove_other(const ScanItem& item, DeleteMode mode, const RemovalContext& context) {
  if (mode == DeleteMode::kRecycleBin)
    return to_trash(item, context, "Failed to move to Trash: {}");
  return delete_tree(item, context, failure_text(item, mode));
}

StepResult remove_item(const ScanItem& item, DeleteMode mode, const RemovalContext& context) {
  if (item.isPinned) return {false, false, kPinnedItemText};
  if (is_protected_path(item.path, context.protected_folders)) {
    return {false, false, kProtectedPathText};
  }
  if (!exists_followed(item.path)) {
    // Paths become text with U+FFFD for bytes that are not UTF-8, and such a path names nothing
    // on disk: the real folder is still there, so this is a failure, not an item already gone.
    if (item.path.find(kReplacementCharacter) != std::string::npos) {
      return failed(failure_text(item, mode), "its name on disk is not valid UTF-8");
    }
    drop_registration(registration_of(item));
    return vanished();
  }
  // Nothing is run or removed for an item whose way now passes through a link: git and the
  // removal would act on whatever the link names.
  const platform::EntryParent way = platform::open_entry_parent(item.path, walk_to(item, context));
  switch (way.outcome) {
    case platform::WalkOutcome::kOpened:
      break;
    case platform::WalkOutcome::kGone:
      drop_registration(registration_of(item));
      return vanished();
    case platform::WalkOutcome::kRefused:
    case platform::WalkOutcome::kFailed:
      return failed(failure_text(item, mode), way.error);
  }
  switch (item.category) {
    case ItemCategory::kWorktree:
      return remove_worktree(item, mode, context);
    case ItemCategory::kOrphanedGitMeta:
      return remove_orphaned_metadata(item, mode, context);
    case ItemCategory::kSessionData:
    case ItemCategory::kArchivedHistory:
    case ItemCategory::kCache:
      break;
  }
  return remove_other(item, mode, context);
}

}  // namespace

RemovalContext removal_context(const platform::KnownFolders& folders,
                               const std::vector<std::string>& workspace_roots) {
  RemovalContext context;
  context.protected_folders = protected_folders(folders.profile, platform::mount_points());
  context.home_trash = platform::join_path(folders.local_data, "Trash");
  context.roots = removal_roots(folders, workspace_roots);
  return context;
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
    StepResult step = remove_item(item, mode, context);
    CleanupOutcome outcome;
    outcome.id = item.id;
    outcome.path = item.path;
    outcome.success = step.success;
    if (!step.success) {
      outcome.error = step.error;
      ++result.failed;
    } else {
      ++result.succeeded;
      if (!step.vanished) {
        outcome.freedBytes = item.sizeBytes;
        result.totalFreedBytes = saturating_add(result.totalFreedBytes, item.sizeBytes);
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
