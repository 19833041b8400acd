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

Removal failed(const RemovalRequest& request, const std::string& reason) {
  Removal removal;
  removal.error = request.failure_text;
  if (std::size_t at = removal.error.find("{}"); at != std::string::npos) {
    removal.error.replace(at, 2, reason);
  }
  return removal;
}

Removal refused(const char* text) {
  Removal removal;
  removal.error = text;
  return removal;
}

Removal gone(const RemovalRequest& request) {
  if (request.on_gone) request.on_gone();
  return Removal{RemovalOutcome::kGone, 0, {}};
}

Removal removed(const RemovalRequest& request) {
  if (request.on_gone) request.on_gone();
  return Removal{RemovalOutcome::kRemoved, request.size_bytes, {}};
}

// Metadata readable with links followed; anything else counts as gone.
bool exists_followed(const std::string& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status);
}

// How the entry is reached: down from its root, never through a link, and only by a name that
// stands for one entry on disk.
platform::EntryWalk walk_to(const std::string& path, const RemovalContext& context) {
  platform::EntryWalk walk;
  walk.root = removal_root_of(path, context.roots);
  walk.shown_as = [](std::string_view name) { return text::to_text_lossy(name); };
  return walk;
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

Removal remove_entry(const RemovalRequest& request, const RemovalContext& context) {
  const std::string& path = request.path;
  if (request.pinned) return refused(kPinnedItemText);
  if (is_protected_path(path, context.protected_folders)) return refused(kProtectedPathText);
  if (!exists_followed(path)) {
    // Paths become text with U+FFFD for bytes that are not UTF-8, and such a path names nothing
    // on disk: the real entry is still there, so this is a failure, not an entry already gone.
    if (path.find(kReplacementCharacter) != std::string::npos) {
      return failed(request, "its name on disk is not valid UTF-8");
    }
    return gone(request);
  }
  // Nothing is run or removed for an entry whose way now passes through a link: git and the
  // removal would act on whatever the link names.
  const platform::EntryWalk walk = walk_to(path, context);
  const platform::EntryParent way = platform::open_entry_parent(path, walk);
  switch (way.outcome) {
    case platform::WalkOutcome::kOpened:
      break;
    case platform::WalkOutcome::kGone:
      return gone(request);
    case platform::WalkOutcome::kRefused:
    case platform::WalkOutcome::kFailed:
      return failed(request, way.error);
  }
  if (request.prepare) {
    if (std::optional<std::string> reason = request.prepare()) return failed(request, *reason);
  }

  if (request.mode == DeleteMode::kRecycleBin) {
    const platform::TrashResult trashed = platform::move_to_trash(path, context.home_trash, walk);
    if (!trashed.ok()) return failed(request, trashed.error);
    return removed(request);
  }
  if (request.remove_permanently) {
    if (std::optional<std::string> reason = request.remove_permanently(walk)) {
      return failed(request, *reason);
    }
    return removed(request);
  }
  const platform::RemoveResult removal = platform::remove_tree(path, walk);
  switch (removal.outcome) {
    case platform::RemoveOutcome::kRemoved:
      return removed(request);
    case platform::RemoveOutcome::kGone:
      return gone(request);
    case platform::RemoveOutcome::kFailed:
      break;
  }
  return failed(request, removal.error);
}

}  // namespace quillmere
