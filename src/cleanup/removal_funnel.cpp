#include "cleanup/removal_funnel.h"

#include <filesystem>
#include <system_error>

#include "cleanup/removal_roots.h"
#include "platform/mounts.h"
#include "platform/trash.h"
#include "platform/tree_deleter.h"
#include "text/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";  // U+FFFD

StepResult failed(const RemovalRequest& request, const std::string& reason) {
  return StepResult::failed(request.path, 0, fill_reason(request.failure_text, reason));
}

StepResult refused(const RemovalRequest& request, const std::string& reason) {
  return StepResult::refused(fill_reason(request.failure_text, reason));
}

StepResult gone(const RemovalRequest& request) {
  if (request.on_gone) request.on_gone();
  return StepResult::gone();
}

StepResult removed(const RemovalRequest& request) {
  if (request.on_gone) request.on_gone();
  return StepResult::done(request.size_bytes);
}

// Metadata readable with links followed; anything else counts as gone.
bool exists_followed(const std::string& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status);
}

}  // namespace

platform::EntryWalk removal_walk(const std::string& path, const RemovalContext& context) {
  // Down from its root, never through a link, and only by a name that stands for one entry.
  platform::EntryWalk walk;
  walk.root = removal_root_of(path, context.roots);
  walk.shown_as = [](std::string_view name) { return text::to_text_lossy(name); };
  return walk;
}

RemovalContext removal_context(const platform::KnownFolders& folders,
                               const std::vector<std::string>& workspace_roots) {
  RemovalContext context;
  context.protected_folders = protected_folders(folders.profile, platform::mount_points());
  context.home_trash = platform::join_path(folders.local_data, "Trash");
  context.roots = removal_roots(folders, workspace_roots);
  return context;
}

RemovalScope removal_scope(const ScanReport& report) {
  return RemovalScope{report.workspaceRoots, held_paths(report.items)};
}

RemovalContext removal_context(const platform::KnownFolders& folders, const RemovalScope& scope) {
  RemovalContext context = removal_context(folders, scope.workspace_roots);
  context.held = scope.held;
  return context;
}

StepResult remove_entry(const RemovalRequest& request, const RemovalContext& context) {
  const std::string& path = request.path;
  if (request.pinned) return StepResult::refused(kPinnedItemText);
  if (is_protected_path(path, context.protected_folders)) {
    return StepResult::refused(kProtectedPathText);
  }
  if (std::optional<std::string> held = held_below(path, context.held)) {
    return StepResult::refused(kHoldsKeptItemText + *held);
  }
  if (!exists_followed(path)) {
    // Paths become text with U+FFFD for bytes that are not UTF-8, and such a path names nothing
    // on disk: the real entry is still there, so this is a failure, not an entry already gone.
    if (path.find(kReplacementCharacter) != std::string::npos) {
      return failed(request, "its name on disk is not valid UTF-8");
    }
    return gone(request);
  }
  // Nothing is asked or removed for an entry whose way now passes through a link: the checks
  // and the removal would act on whatever the link names.
  const platform::EntryWalk walk = removal_walk(path, context);
  const platform::EntryParent way = platform::open_entry_parent(path, walk);
  switch (way.outcome) {
    case platform::WalkOutcome::kOpened:
      break;
    case platform::WalkOutcome::kGone:
      return gone(request);
    case platform::WalkOutcome::kRefused:
      return refused(request, way.error);
    case platform::WalkOutcome::kFailed:
      return failed(request, way.error);
  }
  // What is checked from here on is this entry; a permanent removal deletes nothing else.
  const std::optional<platform::EntryId> checked = platform::entry_id(way);
  if (!checked) return failed(request, path + " cannot be looked at");
  if (request.expected_id && *request.expected_id != *checked) {
    return refused(request, path + " is no longer the entry that was checked");
  }
  if (request.prepare) {
    if (std::optional<std::string> reason = request.prepare()) return refused(request, *reason);
  }
  if (context.before_removal) context.before_removal(path);

  if (request.mode == DeleteMode::kRecycleBin) {
    const platform::TrashResult trashed = platform::move_to_trash(path, context.home_trash, walk);
    if (!trashed.ok()) {
      // The Trash never deletes: a failed move of an entry no longer there moved nothing.
      if (!exists_followed(path)) return gone(request);
      return StepResult::failed(trashed.error_path.empty() ? path : trashed.error_path,
                                trashed.error_code,
                                fill_reason(request.failure_text, trashed.error));
    }
    return removed(request);
  }
  const platform::RemoveResult removal = request.remove_permanently
                                             ? request.remove_permanently(walk, *checked)
                                             : platform::remove_tree(path, walk, checked);
  switch (removal.outcome) {
    case platform::RemoveOutcome::kRemoved:
      return removed(request);
    case platform::RemoveOutcome::kGone:
      return gone(request);
    case platform::RemoveOutcome::kFailed:
      break;
  }
  // The entry the remover failed at may lie below the one asked for.
  return StepResult::failed(removal.path.empty() ? path : removal.path, removal.code,
                            fill_reason(request.failure_text, removal.error));
}

}  // namespace quillmere
