// Asks git whether dropping a vanished worktree's registration could lose a commit or come
// before git itself would prune it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "git/git_budget.h"
#include "scanner/prune_expiry.h"

namespace quillmere {

// The revision a registration's "HEAD" file names, for asking git about it: "refs/heads/<name>"
// for a branch ("ref: refs/heads/<name>"), or the object id of a detached HEAD (40 or 64
// lower-case hex digits). Nothing for anything else: an empty or garbled file, a reference
// outside refs/heads, a name holding characters git gives a meaning in revisions (such as "^",
// "~", ":", "@{", blanks or control characters) or beginning with "-". Pure.
std::optional<std::string> parse_registration_head(std::string_view content);

// The repository's gc.worktreePruneExpire as git reads it (every configuration file, the last
// value winning): kDefaultPruneExpire when unset or unparsable. Nothing when git could not
// answer (not found, failed, timed out, refused by `repo`'s budget, the repository refused for
// its owner). Runs at most one git command, through `repo` (whose checkout is the repository).
std::optional<PruneGrace> read_prune_grace(CheckoutGit& repo);

// The same with a budget of its own, with the default limits.
std::optional<PruneGrace> read_prune_grace(const std::string& repo);

// True only when git shows that the commit `registration`'s HEAD names stays reachable once
// the registration is gone: HEAD is a branch of `repo` that exists, or a detached commit that a
// branch or remote-tracking ref of `repo` contains. False when it is not, and when that is
// unknown: HEAD missing, unreadable (a FIFO is never opened), not a form parse_registration_head
// accepts, or git failing (or refused by `repo`'s budget). Runs at most one git command,
// through `repo` (whose checkout is the repository).
bool registration_head_reachable(CheckoutGit& repo, const std::string& registration);

// The same with a budget of its own, with the default limits.
bool registration_head_reachable(const std::string& repo, const std::string& registration);

}  // namespace quillmere
