#include "cleanup/diet.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/mounts.h"
#include "platform/trash.h"
#include "platform/tree_deleter.h"
#include "platform/tree_size.h"
#include "scanner/worktree_inspect.h"

namespace quillmere {
namespace fs = std::filesystem;
namespace {

bool is_heavy_name(const std::string& name) {
  return std::find(HEAVY_ARTIFACT_NAMES.begin(), HEAVY_ARTIFACT_NAMES.end(), name) !=
         HEAVY_ARTIFACT_NAMES.end();
}

void collect_below(const fs::path& folder, std::size_t depth, const std::set<std::string>& mounts,
                   std::vector<std::string>& found) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    std::error_code entry_ec;
    const fs::file_status own = it->symlink_status(entry_ec);
    // Only real folders: a link is neither collected nor entered, so its target is never
    // removed.
    if (entry_ec || !fs::is_directory(own)) continue;
    const fs::path& path = it->path();
    const std::string name = path.filename().native();
    if (name == ".git") continue;
    // Another file system mounted here is not the worktree's to free.
    if (mounts.count(path.native()) != 0) continue;
    if (is_heavy_name(name)) {
      found.push_back(path.native());
    } else if (depth + 1 < kHeavyArtifactMaxDepth) {
      collect_below(path, depth + 1, mounts, found);
    }
  }
}

std::string fill(const char* text, const std::string& reason) {
  std::string out = text;
  out.replace(out.find("{}"), 2, reason);
  return out;
}

bool is_existing_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::status(path, ec));
}

// True when every folder on the way to `folder` is still the real folder it was when the heavy
// folders were collected (their paths are canonical then): a folder on the way swapped for a
// link since would otherwise send the removal somewhere else.
bool parent_unchanged(const std::string& folder) {
  const fs::path parent = fs::path(folder).parent_path();
  std::error_code ec;
  const fs::path resolved = fs::canonical(parent, ec);
  return !ec && resolved == parent;
}

}  // namespace

void collect_heavy_artifacts(const std::string& folder, std::size_t depth,
                             std::vector<std::string>& found) {
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (ec) root = fs::path(folder);
  const std::vector<std::string> listed = platform::mount_points();
  const std::set<std::string> mounts(listed.begin(), listed.end());
  collect_below(root, depth, mounts, found);
}

CleanupResult diet_items(const std::vector<ScanItem>& items, DeleteMode mode,
                         const RemovalContext& context) {
  CleanupResult result;
  for (const ScanItem& item : items) {
    if (item.isPinned || item.category != ItemCategory::kWorktree) continue;
    if (!is_existing_folder(item.path)) continue;
    if (is_protected_path(item.path, context.protected_folders)) continue;
    std::vector<std::string> heavy;
    collect_heavy_artifacts(item.path, 0, heavy);
    if (heavy.empty()) continue;

    std::uint64_t freed = 0;
    std::string last_error;
    for (const std::string& folder : heavy) {
      const std::uint64_t bytes = platform::measure_tree(folder).bytes;
      if (!parent_unchanged(folder)) {
        last_error = fill(mode == DeleteMode::kPermanent ? "Failed to delete artifact: {}"
                                                         : "Failed to move artifact to Trash: {}",
                          "a folder on its way changed during the diet");
        continue;
      }
      if (mode == DeleteMode::kPermanent) {
        const platform::RemoveResult removal = platform::remove_tree(folder);
        if (!removal.ok()) {
          last_error = fill("Failed to delete artifact: {}", removal.error);
          continue;
        }
      } else {
        const platform::TrashResult trashed = platform::move_to_trash(folder, context.home_trash);
        if (!trashed.ok()) {
          last_error = fill("Failed to move artifact to Trash: {}", trashed.error);
          continue;
        }
      }
      freed = saturating_add(freed, bytes);
    }

    CleanupOutcome outcome;
    outcome.id = item.id;
    outcome.path = item.path;
    outcome.freedBytes = freed;
    if (last_error.empty()) {
      outcome.success = true;
      result.succeeded += 1;
      result.totalFreedBytes = saturating_add(result.totalFreedBytes, freed);
      std::string warning = in_use_warning(item);
      if (!warning.empty()) result.warnings.push_back(std::move(warning));
    } else {
      outcome.success = false;
      outcome.error = std::move(last_error);
      result.failed += 1;
    }
    result.outcomes.push_back(std::move(outcome));
  }
  result.totalRequested = result.outcomes.size();
  return result;
}

}  // namespace quillmere
