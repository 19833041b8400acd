// Which scan items no cleanup may remove, which are in use, and which must not go along with a
// folder above them: one rule for every face.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cleanup/protection.h"
#include "model/scan_records.h"

namespace quillmere {

// Refusal texts of a removal.
inline constexpr const char* kPinnedItemText = "Item protegido (fixado pelo usuário)";
inline constexpr const char* kProtectedPathText = "Caminho protegido bloqueado por segurança";
// An item that holds another listed item that must stay; the held item's path follows.
inline constexpr const char* kHoldsKeptItemText =
    "Contém outro item que precisa ficar (fixado, protegido, com alterações, de estado "
    "desconhecido, em uso ou bloqueado): ";

// True for a checkout the scan marked permanent (a repository's main or production checkout:
// isPermanentBranch, or the state "protected", or the risk protected_active without an active
// session). Pinned items carry that state too. Pure.
bool is_permanent_item(const ScanItem& item);

// True for an item no face may remove: pinned, or is_permanent_item. Pure.
bool is_never_removable(const ScanItem& item);

// True for an item in use: an active session, the risk protected_active or an activeReason. A
// removal of such an item that is allowed earns the in-use warning. Pure.
bool is_in_use(const ScanItem& item);

// Why `item` may never be removed, whoever asks, or nothing: pinned gives kPinnedItemText; a
// protected path (is_protected_path with `folders`) or a permanent checkout kProtectedPathText.
std::optional<std::string> removal_refusal(const ScanItem& item, const ProtectedFolders& folders);

// True for an item holding work git could not vouch for: a worktree whose uncommitted changes or
// unpushed commits git could not tell (isDirty or unpushedCommits null, whatever its impact), an
// item marked "git_state_unknown", and a worktree registration kept for review
// ("git_meta_orphan_review": git could not show that its commits are found elsewhere, or they
// are not). A cache, session or history item (isDirty null because it is no worktree) is not.
// Pure.
bool is_git_state_unknown(const ScanItem& item);

// The paths of the listed items that no removal may take along with a folder above them: those
// that are never removable, dirty (isDirty true), of unknown git state (is_git_state_unknown),
// in an active session or locked worktrees (impactCode "locked_worktree"), in the order of
// `items`. Pure.
std::vector<std::string> held_paths(const std::vector<ScanItem>& items);

// The first of `held` that lies strictly below `path` (path keys compared, so another spelling
// of the same place is not below it), or nothing. Pure.
std::optional<std::string> held_below(const std::string& path,
                                      const std::vector<std::string>& held);

}  // namespace quillmere
