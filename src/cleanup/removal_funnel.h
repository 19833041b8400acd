// The one way an entry is removed: pins and protection checked again, the way walked down from
// its root without following links, then the Trash or permanent removal, and what came of it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/protection.h"
#include "model/cleanup_records.h"
#include "platform/entry_walk.h"
#include "platform/known_folders.h"

namespace quillmere {

// Refusal texts of a removal.
inline constexpr const char* kPinnedItemText = "Item protegido (fixado pelo usuário)";
inline constexpr const char* kProtectedPathText = "Caminho protegido bloqueado por segurança";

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
};

// The context for this machine now: the profile folder of `folders` and the current mount
// table protect; the home trash lies in the local data folder; the roots are
// removal_roots(folders, workspace_roots), where `workspace_roots` are those the items' scan used.
RemovalContext removal_context(const platform::KnownFolders& folders,
                               const std::vector<std::string>& workspace_roots = {});

// One entry to remove and how.
struct RemovalRequest {
  std::string path;                           // the entry, as the scan showed it
  bool pinned = false;                        // pinned by the user: always refused
  DeleteMode mode = DeleteMode::kRecycleBin;  // the Trash, or removal for good
  std::uint64_t size_bytes = 0;               // what a successful removal frees
  // The failure text of this entry, "{}" standing for the reason.
  std::string failure_text;
  // Default unset. Runs once every check has passed, just before the removal; a reason it
  // returns refuses the removal (failure_text with that reason) and nothing is removed.
  std::function<std::optional<std::string>()> prepare;
  // Default unset: kPermanent removes the entry as platform::remove_tree does. When set, runs
  // instead, given the walk that reaches the entry; returns the reason of a failure, or nothing.
  std::function<std::optional<std::string>(const platform::EntryWalk&)> remove_permanently;
  // Default unset. Runs once the entry is no longer there: found gone, or removed by this call
  // (not after a failure).
  std::function<void()> on_gone;
};

enum class RemovalOutcome {
  kRemoved,  // the entry was there and is removed now
  kGone,     // nothing was there (any more): a success that frees nothing
  kFailed,   // refused or failed; see `error`
};

struct Removal {
  RemovalOutcome outcome = RemovalOutcome::kFailed;
  std::uint64_t freed_bytes = 0;  // kRemoved: the request's size_bytes; 0 otherwise
  std::string error;              // kFailed: the text for people; empty otherwise

  bool ok() const { return outcome != RemovalOutcome::kFailed; }
};

// Removes one entry; the first rule that applies decides:
// 1. `pinned`: failure kPinnedItemText;
// 2. is_protected_path: failure kProtectedPathText;
// 3. path gone (metadata unreadable, links followed): kGone - except a path holding U+FFFD,
//    which fails ("its name on disk is not valid UTF-8": the text stands for bytes that are not
//    UTF-8, and the real entry stays);
// 4. the way to the entry, walked down from its root in `context.roots` without following links
//    (platform::open_entry_parent, names compared in their lossy text form), passes through a
//    link, holds "..", or has an ambiguous name: failure with the walk's reason. A folder on the
//    way gone meanwhile gives kGone;
// 5. `prepare` refuses: failure with its reason;
// 6. kRecycleBin: platform::move_to_trash; kPermanent: `remove_permanently` or
//    platform::remove_tree (kGone when the entry vanished meanwhile) - both acting from the
//    folder that walk reaches, walked again at that moment. Nothing follows a link inside a tree
//    or crosses a mount.
// Every failure text is `failure_text` with the reason, apart from rules 1 and 2. Blocking.
Removal remove_entry(const RemovalRequest& request, const RemovalContext& context);

}  // namespace quillmere
