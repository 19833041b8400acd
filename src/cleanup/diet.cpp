#include "cleanup/diet.h"

#include <algorithm>
#include <filesystem>
#include <optional>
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

// What one search below a worktree found, and the mounted folders it left alone.
struct Collected {
  std::vector<std::string> heavy;
  std::vector<std::string> mounts;
};

void collect_below(const fs::path& folder, std::size_t depth, const std::set<std::string>& mounts,
                   Collected& collected) {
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
    if (mounts.count(path.native()) != 0) {
      collected.mounts.push_back(path.native());
      continue;
    }
    if (is_heavy_name(name)) {
      collected.heavy.push_back(path.native());
    } else if (depth + 1 < kHeavyArtifactMaxDepth) {
      collect_below(path, depth + 1, mounts, collected);
    }
  }
}

// Where the folder `path` itself sits: its parent resolved through links, then its own name,
// which is not followed. Nothing when `path` is not a real folder (a link, missing, a file) or
// its parent cannot be resolved.
std::optional<fs::path> real_folder_location(const std::string& path) {
  std::string own = path;
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(own, ec)) || ec) return std::nullopt;
  const fs::path given(own);
  if (!given.has_parent_path() || given.filename() == "." || given.filename() == "..") {
    return std::nullopt;
  }
  const fs::path parent = fs::canonical(given.parent_path(), ec);
  if (ec) return std::nullopt;
  return parent / given.filename();
}

Collected collect_in(const std::string& folder, std::size_t depth) {
  Collected collected;
  const std::optional<fs::path> root = real_folder_location(folder);
  if (!root) return collected;
  const std::vector<std::string> listed = platform::mount_points();
  const std::set<std::string> mounts(listed.begin(), listed.end());
  collect_below(*root, depth, mounts, collected);
  return collected;
}

bool is_link(const std::string& path) {
  std::string own = path;
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(own, ec));
}

// The warning for an item the diet leaves alone for `reason`.
std::string skipped_warning(const ScanItem& item, std::string_view reason) {
  return "Diet skipped (" + std::string(reason) + "): '" + item.name + "' (" + item.path +
         ") \u2014 nothing was removed from it.";
}

// Why `item` may not be dieted, or nothing when it may. `mounts` is the mount table.
std::optional<std::string_view> refusal(const ScanItem& item, const RemovalContext& context,
                                        const std::vector<std::string>& mounts) {
  if (item.isPinned) return kDietPinnedReason;
  if (item.category != ItemCategory::kWorktree) return kDietNotWorktreeReason;
  if (is_link(item.path)) return kDietLinkReason;
  if (!is_protected_path(item.path, context.protected_folders)) return std::nullopt;
  const std::optional<fs::path> location = real_folder_location(item.path);
  if (location && platform::mount_at_or_below(location->string(), mounts)) {
    return kDietMountReason;
  }
  return kDietProtectedReason;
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
  Collected collected = collect_in(folder, depth);
  found.insert(found.end(), collected.heavy.begin(), collected.heavy.end());
}

CleanupResult diet_items(const std::vector<ScanItem>& items, DeleteMode mode,
                         const RemovalContext& context) {
  CleanupResult result;
  const std::vector<std::string> mounts = platform::mount_points();
  for (const ScanItem& item : items) {
    if (const std::optional<std::string_view> reason = refusal(item, context, mounts)) {
      result.warnings.push_back(skipped_warning(item, *reason));
      continue;
    }
    if (!is_existing_folder(item.path)) continue;  // gone: nothing to do
    Collected collected = collect_in(item.path, 0);
    if (collected.heavy.empty()) {
      if (!collected.mounts.empty()) {
        result.warnings.push_back(skipped_warning(item, kDietMountReason));
      }
      continue;
    }
    const std::vector<std::string>& heavy = collected.heavy;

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
