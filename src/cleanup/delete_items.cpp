#include "cleanup/delete_items.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "cleanup/fresh_worktree_check.h"
#include "cleanup/worktree_registration.h"
#include "cleanup/worktree_removal.h"
#include "files/source_fs.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// The reason a worktree that is not there fails with.
constexpr const char* kNotFoundText = "not found";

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

// The registration that the item's repository keeps for the worktree at its path, checked
// before the worktree goes, while its ".git" file still names it. Nothing for a link to a
// worktree: only the link goes, and the worktree it names keeps its registration.
std::optional<CheckedRegistration> checked_registration_of(const ScanItem& item,
                                                           const RemovalContext& context) {
  if (item.category != ItemCategory::kWorktree || !item.parentRepo || is_link(item.path)) {
    return std::nullopt;
  }
  return check_worktree_registration(item.path, *item.parentRepo, context);
}

// Removes the registration of a worktree deleted for good - that one only: the repository's
// other registrations may stand for worktrees on a drive that is not plugged in. Returns a
// warning when it stays (the next scan shows it as orphaned metadata), or "".
std::string drop_registration(const ScanItem& item,
                              const std::optional<CheckedRegistration>& registration,
                              const RemovalContext& context) {
  if (!registration) return {};
  const StepResult removal =
      remove_stale_registration(registration->path, context, registration->id);
  if (removal.ok()) return {};
  return "Worktree '" + item.name + "' (" + item.path + ") was deleted, but its registration " +
         registration->path + " stays: " + removal.text;
}

// Why the worktree `item` must stay when removed with `mode`, or nothing. A link to a worktree
// is only the link. Someone locked a worktree to keep it, in either mode; a permanent removal
// also keeps what git's own removal would: a main checkout, and changes never committed (as the
// scan knew them, then as git tells just before the removal: fresh_worktree_refusal).
std::optional<std::string> worktree_refusal(const ScanItem& item, DeleteMode mode) {
  if (is_link(item.path)) return std::nullopt;
  const std::string repo = item.parentRepo.value_or("");
  if (mode == DeleteMode::kRecycleBin) {
    return lock_refusal(item.path, repo);
  }
  if (std::optional<std::string> refusal = permanent_removal_refusal(item.path, repo)) {
    return refusal;
  }
  if (item.isDirty.value_or(false)) {
    return item.path + " has changes that were never committed; only the Trash may take it";
  }
  // The scan may be old: git is asked again, as the last check before the folder goes.
  return fresh_worktree_refusal(item);
}

// Removes one item through the removal funnel, adding what its category needs: a worktree's
// checks and registration, orphaned metadata's checks. A warning for the result goes to
// `warning`.
StepResult remove_item(const ScanItem& item, DeleteMode mode, const RemovalContext& context,
                       std::string& warning) {
  if (std::optional<std::string> refusal = removal_refusal(item, context.protected_folders)) {
    return StepResult::refused(std::move(*refusal));
  }
  RemovalRequest request;
  request.path = item.path;
  request.pinned = item.isPinned;
  request.mode = mode;
  request.size_bytes = item.sizeBytes;
  request.failure_text = failure_text(item, mode);
  switch (item.category) {
    case ItemCategory::kWorktree: {
      // Checked just before the removal, while the worktree's ".git" file still names it.
      std::optional<CheckedRegistration> registration;
      request.prepare = [&]() -> std::optional<std::string> {
        registration = checked_registration_of(item, context);
        return worktree_refusal(item, mode);
      };
      request.remove_permanently = [&](const platform::EntryWalk& walk,
                                       const platform::EntryId& checked) {
        return remove_worktree_permanently(item.path, walk, checked);
      };
      StepResult removal = remove_entry(request, context);
      // A worktree not found (a drive unplugged, a folder deleted by hand) was removed by
      // nobody here: it keeps its registration, which the next scan judges as orphaned.
      if (removal.kind == StepKind::kGone) {
        removal =
            StepResult::failed(item.path, ENOENT, fill_reason(request.failure_text, kNotFoundText));
      }
      // The Trash keeps the registration, so that a checkout put back works with its commits.
      if (removal.kind == StepKind::kDone && mode == DeleteMode::kPermanent) {
        warning = drop_registration(item, registration, context);
      }
      return removal;
    }
    case ItemCategory::kOrphanedGitMeta:
      // Locked on purpose, unreadable, or not orphaned after all (the report is older than the
      // disk): it holds a live worktree's index and HEAD.
      request.prepare = [&] { return stale_registration_refusal(item.path); };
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
  if (!is_in_use(item)) return {};
  const std::string reason = item.activeReason.value_or("active session or protected item");
  return "In-use item removed (" + reason + "): '" + item.name + "' (" + item.path +
         ") \u2014 active process environment may be affected.";
}

CleanupResult delete_items(const std::vector<ScanItem>& items, DeleteMode mode,
                           const RemovalContext& context) {
  CleanupResult result;
  result.totalRequested = items.size();
  for (const ScanItem& item : items) {
    std::string registration_warning;
    StepResult removal = remove_item(item, mode, context, registration_warning);
    CleanupOutcome outcome;
    outcome.id = item.id;
    outcome.path = item.path;
    outcome.success = removal.ok();
    if (!removal.ok()) {
      outcome.error = std::move(removal.text);
      ++result.failed;
    } else {
      ++result.succeeded;
      if (removal.kind == StepKind::kDone) {
        outcome.freedBytes = removal.freed_bytes;
        result.totalFreedBytes = saturating_add(result.totalFreedBytes, removal.freed_bytes);
        if (std::string warning = in_use_warning(item); !warning.empty()) {
          result.warnings.push_back(std::move(warning));
        }
      }
      if (!registration_warning.empty()) result.warnings.push_back(registration_warning);
    }
    result.outcomes.push_back(std::move(outcome));
  }
  return result;
}

}  // namespace quillmere
