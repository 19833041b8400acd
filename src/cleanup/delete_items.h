// Removes scan items to the Trash or for good, refusing pinned, protected and permanent items.
#pragma once

#include <string>
#include <vector>

#include "cleanup/removal_funnel.h"
#include "model/cleanup_records.h"
#include "model/saturating.h"
#include "model/scan_records.h"

namespace quillmere {

// Removes `items` one after another in input order, all with `mode`, each through remove_entry,
// and reports one outcome per item in that order. Never fails as a whole; per item the first
// rule that applies decides:
// 1. removal_refusal, whoever asks: pinned gives kPinnedItemText; a protected path
//    (is_protected_path) or a permanent checkout (is_permanent_item) kProtectedPathText;
// 2. the item holds one of `context.held` below it: failure kHoldsKeptItemText with its path;
// 3. path gone (metadata unreadable, links followed): success with 0 bytes, no warning - except
//    a path holding U+FFFD, which fails ("its name on disk is not valid UTF-8": the text stands
//    for bytes that are not UTF-8, and the real entry stays), and a worktree, which fails with
//    "not found" and keeps its registration (its drive may only be unplugged; the next scan
//    judges the registration as orphaned). A worktree that vanishes after the checks, before
//    it is moved or deleted, is not found too;
// 4. the way to the item, walked down from its root in `context.roots` without following links
//    (platform::open_entry_parent), passes through a link, holds "..", or has a name holding
//    U+FFFD that another entry of its folder reads as too: failure with the walk's reason;
//    nothing is run or removed. A folder on the way gone meanwhile counts as gone (rule 3);
// 5. removal by category and mode, the Trash and direct deletion acting from the folder that
//    walk reaches (walked again at that moment) and deleting only the entry checked. A worktree
//    (not a link to one) fails when locked, in both modes; permanently also when it is a main
//    checkout, has a mount at or below it, is dirty as the scan knew it (isDirty true), or git,
//    asked again at that moment, finds work the scan did not show (fresh_worktree_refusal). It
//    goes to the Trash or is deleted by the program's own remover (remove_worktree_permanently:
//    the whole checkout checked first, an entry that cannot go refusing it before anything is
//    deleted, and its `.git` deleted last) - no git command deletes anything. The Trash keeps the
//    worktree's registration, so that a checkout put back from the Trash works with its commits. A
//    permanent removal of a worktree (not a link to one) with `parentRepo` deletes the registration
//    checked before the removal (check_worktree_registration) from the repository through
//    remove_entry (remove_stale_registration), never `git worktree prune`, which would take every
//    stale registration; a registration that has to stay adds a warning naming it and why. Orphaned
//    worktree metadata fails when locked or still in use and is trashed or removed otherwise; other
//    items go to the Trash or are removed (a file, or a link as the link itself, or a folder tree).
//    Nothing follows a link inside a tree or crosses a mount.
// 6. success: `freedBytes` is the scanned `sizeBytes` (totals saturate at 2^64-1) and an item in
//    use (is_in_use) adds an in-use warning.
// Blocking: file system and git questions, one at a time.
CleanupResult delete_items(const std::vector<ScanItem>& items, DeleteMode mode,
                           const RemovalContext& context);

// Copies of the items whose id equals one of `ids` exactly (byte for byte), in the order of
// `items`, each at most once however often its id is given; ids that name no item are ignored.
// No other filter: pinned, active and protected items are returned, and delete_items or
// diet_items refuses what it must. An empty `ids` selects nothing. Pure.
std::vector<ScanItem> select_items_by_id(const std::vector<ScanItem>& items,
                                         const std::vector<std::string>& ids);

// The in-use warning for a removed `item`, or "" when it was not in use.
std::string in_use_warning(const ScanItem& item);

}  // namespace quillmere
