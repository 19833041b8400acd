// The one way an entry is removed: pins and protection checked again, the way walked down from
// its root without following links, then the Trash or permanent removal, and what came of it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/protection.h"
#include "cleanup/removal_guard.h"
#include "cleanup/step_result.h"
#include "model/cleanup_records.h"
#include "platform/entry_walk.h"
#include "platform/known_folders.h"
#include "platform/tree_deleter.h"

namespace quillmere {

// What a removal needs to know about the machine, resolved once by the caller.
struct RemovalContext {
  // The folders no item may be or contain (home, agent folders, "/", mount points).
  ProtectedFolders protected_folders;
  // The home trash, $XDG_DATA_HOME/Trash; items on other file systems use their volume's trash.
  std::string home_trash;
  // The folders items are found under (removal_roots), trusted as they are. An item is reached
  // from the deepest of them above it (removal_root_of; "/" when none is) without following any
  // link on the way. Empty: every item is reached from "/".
  std::vector<std::string> roots;
  // Default empty. The listed entries no removal may take along (held_paths of the items of the
  // scan the removed items come from): an entry holding one of them is refused.
  std::vector<std::string> held;
  // Default unset. A test seam: runs with the entry's path once every check of a removal has
  // passed, just before the entry is moved or deleted.
  std::function<void(const std::string&)> before_removal;
};

// The context for this machine now: the profile folder of `folders` and the current mount
// table protect; the home trash lies in the local data folder; the roots are
// removal_roots(folders, workspace_roots), where `workspace_roots` are those the items' scan used.
RemovalContext removal_context(const platform::KnownFolders& folders,
                               const std::vector<std::string>& workspace_roots = {});

// What the scan that listed the items of one removal knew.
struct RemovalScope {
  std::vector<std::string> workspace_roots;  // the roots that scan used
  std::vector<std::string> held;             // held_paths of all its items
};

// The scope of removing items of `report`: its workspaceRoots and the held_paths of its items.
RemovalScope removal_scope(const ScanReport& report);

// removal_context(folders, scope.workspace_roots) holding `scope.held`.
RemovalContext removal_context(const platform::KnownFolders& folders, const RemovalScope& scope);

// One entry to remove and how.
struct RemovalRequest {
  std::string path;                           // the entry, as the scan showed it
  bool pinned = false;                        // pinned by the user: always refused
  DeleteMode mode = DeleteMode::kRecycleBin;  // the Trash, or removal for good
  std::uint64_t size_bytes = 0;               // what a successful removal frees
  // The failure text of this entry, "{}" standing for the reason.
  std::string failure_text;
  // Default unset. The identity the entry had when the caller checked it: the entry the walk
  // reaches must still have it, else the removal fails and nothing is removed.
  std::optional<platform::EntryId> expected_id;
  // Default unset. Runs once every check has passed, just before the removal; a reason it
  // returns refuses the removal (failure_text with that reason) and nothing is removed.
  std::function<std::optional<std::string>()> prepare;
  // Default unset: kPermanent removes the entry as platform::remove_tree does. When set, runs
  // instead, given the walk that reaches the entry and the identity it had after the walk;
  // its kGone means the entry vanished meanwhile.
  std::function<platform::RemoveResult(const platform::EntryWalk&, const platform::EntryId&)>
      remove_permanently;
  // Default unset. Runs once the entry is no longer there: found gone, or removed by this call
  // (not after a failure).
  std::function<void()> on_gone;
};

// The walk that reaches `path` from its root in `context.roots` (removal_root_of) without
// following a link, names compared in their lossy text form.
platform::EntryWalk removal_walk(const std::string& path, const RemovalContext& context);

// Removes one entry; the first rule that applies decides:
// 1. `pinned`: kRefused with kPinnedItemText;
// 2. is_protected_path: kRefused with kProtectedPathText; an entry holding one of `context.held`
//    (held_below): kRefused with kHoldsKeptItemText and that entry's path;
// 3. path gone (metadata unreadable, links followed): kGone - except a path holding U+FFFD,
//    which is kFailed ("its name on disk is not valid UTF-8": the text stands for bytes that are
//    not UTF-8, and the real entry stays);
// 4. the way to the entry, walked down from its root in `context.roots` without following links
//    (platform::open_entry_parent, names compared in their lossy text form), passes through a
//    link, holds "..", or has an ambiguous name: kRefused with the walk's reason; a way that
//    cannot be opened: kFailed. A folder on the way gone meanwhile gives kGone; an entry that
//    cannot be looked at is kFailed, one whose identity is not `expected_id` kRefused;
// 5. `prepare` refuses: kRefused with its reason;
// 6. kRecycleBin: platform::move_to_trash (kGone when it fails and the entry is no longer
//    there); kPermanent: `remove_permanently` or platform::remove_tree (kGone when the entry
//    vanished meanwhile) - both acting from the
//    folder that walk reaches, walked again at that moment. platform::remove_tree is given the
//    identity the entry had after the walk (or `expected_id`), so an entry swapped in after the
//    checks is never deleted. Nothing follows a link inside a tree or crosses a mount. A move or
//    deletion that fails is kFailed; one that succeeds is kDone freeing `size_bytes`.
// Every text is `failure_text` with the reason (fill_reason), apart from rules 1 and 2. A kFailed
// result of the move or the deletion names the entry platform::move_to_trash or remove_tree
// failed at and the errno of the call that failed (0 when a check stopped it); any other
// kFailed result names `path`, with code 0. `on_gone` runs for kDone and kGone only. Blocking.
StepResult remove_entry(const RemovalRequest& request, const RemovalContext& context);

}  // namespace quillmere
