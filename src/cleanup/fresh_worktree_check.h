// Asks git once more, right before a worktree goes for good, whether it holds work the scan did
// not see: changes written since, commits made since, or an answer git can no longer give.
#pragma once

#include <optional>
#include <string>

#include "model/scan_records.h"

namespace quillmere {

// Why the worktree `item` may not be removed for good now, or nothing. Asked only of a folder
// holding a ".git" entry (one without it is no checkout and git has nothing there to tell); the
// questions are ask_pending_work's, through the one git runner within a budget of kGitTimeout.
// In this order:
// - git cannot tell whether it is dirty or how many commits it holds on no remote (git missing
//   or failing, a time-out, a moved repository): "git could not tell whether {path} holds
//   changes or commits found nowhere else; only the Trash may take it";
// - it is dirty now: "{path} has changes that were never committed (found just before its
//   removal); only the Trash may take it";
// - it holds more commits on no remote than the scan showed (`unpushedCommits`, absent read as
//   0): "{path} now holds {n} commit(s) found on no remote, the scan showed {m}; only the Trash
//   may take it".
// Blocking: runs git in the worktree; reads nothing else.
std::optional<std::string> fresh_worktree_refusal(const ScanItem& item);

}  // namespace quillmere
