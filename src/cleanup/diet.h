// Frees a worktree's heavy build-artefact folders (node_modules, target, ...) and keeps the
// checkout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/delete_items.h"
#include "model/cleanup_records.h"
#include "model/scan_records.h"

namespace quillmere {

// How many levels below a worktree folder heavy folders are looked for.
inline constexpr std::size_t kHeavyArtifactMaxDepth = 4;

// Why an item was left alone, as its skip warning names it.
inline constexpr std::string_view kDietPinnedReason = "pinned";
inline constexpr std::string_view kDietNotWorktreeReason = "not a worktree";
inline constexpr std::string_view kDietLinkReason = "the item is a link";
inline constexpr std::string_view kDietMountReason = "another file system is mounted in it";
inline constexpr std::string_view kDietProtectedReason = "protected folder";

// Appends to `found` the heavy folders below `folder` (names in kHeavyArtifactNames, compared
// byte for byte, so "Node_Modules" is not one), in depth-first listing order; call it with
// depth 0 on a worktree folder to search one to four levels down. A heavy folder is collected
// whole and not entered. Never collected nor entered: links (to folders or not), folders named
// ".git", and mount points (another file system mounted inside the worktree). A `folder` that
// is itself a link (or no folder) gives nothing: it is never entered. Folders that cannot be
// listed and entries that cannot be read are skipped. The paths appended are built on the
// folder holding `folder` resolved through links, then `folder`'s own name (so they are
// absolute when `folder` is).
void collect_heavy_artifacts(const std::string& folder, std::size_t depth,
                             std::vector<std::string>& found);

// Diets the worktree items one after another in input order, all with `mode`.
// An item is skipped (no outcome, counted nowhere) when:
// - it is pinned, is not a worktree, is a permanent checkout (is_permanent_item), its path is
//   itself a link (to a folder or not), or is_protected_path holds for it (a mount point at or
//   below it makes it protected); each such
//   refusal appends "Diet skipped ({reason}): '{name}' ({path}) — nothing was removed from it."
//   to `warnings`, the reason being the matching kDiet*Reason;
// - its path is not an existing folder, or it holds no heavy folder: nothing to do, no warning,
//   unless a mounted folder was left alone below it (then the warning with kDietMountReason).
// A heavy folder that holds work rather than build output is left alone with the warning
// "Diet left '{folder}' alone: {reason}." and counted nowhere, the reason being
// heavy_folder_keep_reasons' (a repository or registered worktree in it, a path git tracks in
// it, or git unable to tell which paths it tracks in the checkout: then every heavy folder of
// that checkout stays).
// A heavy folder inside another listed item below the worktree that must stay (one of
// `context.held`: pinned, dirty, active or locked) is left alone with the warning
// "Diet left '{folder}' alone: it lies in {held}, which must stay." and counted nowhere.
// For every other heavy folder found: measure its regular files on disk (links not
// followed), then remove it through remove_entry, which checks it again and reaches it from its
// root without following a link (kPermanent: the tree is deleted, never crossing a mount or
// following a link; kRecycleBin: it goes to the Trash of its file system). A folder on its way
// that changed since the search fails it too. A failure does not stop the other folders.
// - No failure: a success outcome whose freedBytes is the measured size of the removed folders,
//   added to totalFreedBytes (saturating), plus the in-use warning for an item in use.
// - Any failure: a failed outcome carrying the last failure text ("Failed to delete artifact: {}"
//   or "Failed to move artifact to Trash: {}") and the bytes of the folders that were removed;
//   those bytes stay out of totalFreedBytes, and no warning is given.
// totalRequested is the number of outcomes. Runs no git command that changes anything (one
// read-only question per checkout: which paths it tracks), never removes the worktree folder
// and ignores its dirty state. Blocking.
CleanupResult diet_items(const std::vector<ScanItem>& items, DeleteMode mode,
                         const RemovalContext& context);

}  // namespace quillmere
