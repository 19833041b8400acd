#include "cleanup/diet.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "cleanup/heavy_folder_guard.h"
#include "cleanup/removal_funnel.h"
#include "cleanup/step_result.h"
#include "files/path_key.h"
#include "files/source_fs.h"
#include "model/impact_codes.h"
#include "platform/mounts.h"
#include "platform/tree_size.h"
#include "platform/tree_walk.h"
#include "scanner/worktree_facts.h"

namespace quillmere {
namespace fs = std::filesystem;
namespace {

bool is_heavy_name(std::string_view name) {
  return std::find(kHeavyArtifactNames.begin(), kHeavyArtifactNames.end(), name) !=
         kHeavyArtifactNames.end();
}

// What one search below a worktree found, and the mounted folders it left alone.
struct Collected {
  std::vector<HeavyFolder> heavy;
  std::vector<std::string> mounts;
};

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
  std::string base = root->native();
  if (base.empty() || base.back() != '/') base += '/';
  platform::TreeWalkOptions options;
  // Entries one to kHeavyArtifactMaxDepth levels below the worktree folder (`root` is `depth`
  // levels down already; its own listing is always read).
  options.max_depth = depth < kHeavyArtifactMaxDepth ? kHeavyArtifactMaxDepth - depth : 1;
  platform::walk_tree(root->native(), options, [&](const platform::TreeEntry& entry) {
    // Only real folders: a link is neither collected nor entered, so its target is never
    // removed.
    if (entry.kind != platform::TreeEntryKind::kFolder || entry.name == ".git") {
      return platform::WalkStep::kSkip;
    }
    std::string path = base + std::string(entry.relative_path);
    // Another file system mounted here is not the worktree's to free.
    if (mounts.count(path) != 0) {
      collected.mounts.push_back(std::move(path));
    } else if (is_heavy_name(entry.name)) {
      collected.heavy.push_back({std::move(path), std::string(entry.relative_path)});
    } else {
      return platform::WalkStep::kDescend;
    }
    return platform::WalkStep::kSkip;
  });
  return collected;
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
  if (is_permanent_item(item)) return kDietProtectedReason;
  if (is_link(item.path)) return kDietLinkReason;
  if (!is_protected_path(item.path, context.protected_folders)) return std::nullopt;
  const std::optional<fs::path> location = real_folder_location(item.path);
  if (location && platform::mount_at_or_below(location->string(), mounts)) {
    return kDietMountReason;
  }
  return kDietProtectedReason;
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

// The listed item inside `item` (strictly below it) that must stay and holds `folder` (or is
// it), or nothing: a diet of an outer checkout never reaches into a nested one that is pinned,
// dirty, of unknown git state, active or locked.
std::optional<std::string> held_item_around(const std::string& folder, const ScanItem& item,
                                            const std::vector<std::string>& held) {
  for (const std::string& candidate : held) {
    if (!held_below(item.path, {candidate})) continue;
    if (path_key(candidate) == path_key(folder) || held_below(candidate, {folder})) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

void collect_heavy_artifacts(const std::string& folder, std::size_t depth,
                             std::vector<std::string>& found) {
  for (HeavyFolder& heavy : collect_in(folder, depth).heavy) found.push_back(std::move(heavy.path));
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
    const std::vector<HeavyFolder>& heavy = collected.heavy;
    // Asked once for the whole checkout: what of its heavy-named folders is work, not build.
    const std::vector<std::optional<std::string>> keep =
        heavy_folder_keep_reasons(item.path, heavy, item.impactCode == kGitStateUnknownImpact);

    const char* failure_text = mode == DeleteMode::kPermanent
                                   ? "Failed to delete artifact: {}"
                                   : "Failed to move artifact to Trash: {}";
    std::uint64_t freed = 0;
    // The last heavy folder that could not go; the item succeeds only without one.
    std::optional<StepResult> last_failure;
    for (std::size_t i = 0; i < heavy.size(); ++i) {
      const std::string& folder = heavy[i].path;
      if (keep[i]) {
        result.warnings.push_back("Diet left '" + folder + "' alone: " + *keep[i] + ".");
        continue;
      }
      if (std::optional<std::string> kept = held_item_around(folder, item, context.held)) {
        result.warnings.push_back("Diet left '" + folder + "' alone: it lies in " + *kept +
                                  ", which must stay.");
        continue;
      }
      RemovalRequest request;
      request.path = folder;
      request.pinned = item.isPinned;
      request.mode = mode;
      request.size_bytes = platform::measure_tree(folder).bytes;
      request.failure_text = failure_text;
      if (!parent_unchanged(folder)) {
        last_failure = StepResult::refused(
            fill_reason(failure_text, "a folder on its way changed during the diet"));
        continue;
      }
      StepResult removal = remove_entry(request, context);
      if (!removal.ok()) {
        last_failure = std::move(removal);
        continue;
      }
      freed = saturating_add(freed, removal.freed_bytes);
    }

    CleanupOutcome outcome;
    outcome.id = item.id;
    outcome.path = item.path;
    outcome.freedBytes = freed;
    if (!last_failure) {
      outcome.success = true;
      result.succeeded += 1;
      result.totalFreedBytes = saturating_add(result.totalFreedBytes, freed);
      std::string warning = in_use_warning(item);
      if (!warning.empty()) result.warnings.push_back(std::move(warning));
    } else {
      outcome.success = false;
      outcome.error = std::move(last_failure->text);
      result.failed += 1;
    }
    result.outcomes.push_back(std::move(outcome));
  }
  result.totalRequested = result.outcomes.size();
  return result;
}

}  // namespace quillmere
