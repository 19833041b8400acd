// Finds and removes the one registration folder a repository keeps for a linked worktree.
#pragma once

#include <optional>
#include <string>

#include "cleanup/removal_funnel.h"
#include "cleanup/step_result.h"
#include "platform/entry_walk.h"

namespace quillmere {

// The registration folder ("<git folder>/worktrees/<name>") that the repository at `repo` keeps
// for the worktree folder `worktree`: one whose "gitdir" file names "<worktree>/.git" (both
// compared with links and "."/".." resolved as far as they exist) and that lies in the
// repository's own "worktrees" folder. The folder named by the worktree's ".git" file is tried
// first; when that names none (the worktree is gone, say), each folder of "worktrees" is. Nothing
// when `repo` is empty, its git folder cannot be found or no registration fits.
std::optional<std::string> find_worktree_registration(const std::string& worktree,
                                                      const std::string& repo);

// A worktree's registration folder as it was checked, before the worktree went.
struct CheckedRegistration {
  std::string path;      // the folder, as find_worktree_registration gave it
  platform::EntryId id;  // what it was then (platform::entry_id)
};

// find_worktree_registration, then the folder reached by removal_walk from its root in
// `context.roots` (each folder on the way opened without following a link) and its identity.
// Nothing when no registration fits or the way to it passes through a link.
std::optional<CheckedRegistration> check_worktree_registration(const std::string& worktree,
                                                               const std::string& repo,
                                                               const RemovalContext& context);

// Removes the registration folder `registration` for good when `git worktree prune` would, and
// touches nothing else. It goes through remove_entry with `context` (never by a path that a link
// on the way could redirect), permanently whatever mode its worktree went in: git's own files,
// and only the folder checked. It must be a folder (not a link) inside a folder named
// "worktrees" and pass stale_registration_refusal (no "locked" entry, a readable "gitdir" that
// does not name a worktree that still exists). With `expected` (a CheckedRegistration's id) it must
// still be that folder. The tree is deleted without following links or crossing a mount.
// Returns remove_entry's result, its texts being the bare reasons: kDone (freeing nothing of the
// items' sizes) once deleted, kGone for a registration already gone, kRefused when it is no
// registration or must stay, kFailed when the deletion failed.
StepResult remove_stale_registration(
    const std::string& registration, const RemovalContext& context,
    const std::optional<platform::EntryId>& expected = std::nullopt);

}  // namespace quillmere
