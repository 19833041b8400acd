// Turns one analysed worktree and its pull request into a worktree scan item.
#pragma once

#include <cstdint>
#include <optional>

#include "github/gh_pr.h"
#include "model/impact_codes.h"
#include "model/scan_records.h"
#include "scanner/worktree_facts.h"

namespace quillmere {

// The worktree item for `facts` (its candidate gives id, name, app, path, note, parentRepo,
// sessionId, activeReason, active and orphan) and the pull request found for it, if any.
// `stale_hours` is the settings' threshold; `now` the scan's scannedAtEpoch (the age is
// max(0, now - mtime) / 3600, so a future mtime is 0 hours old and an mtime of 0 is very old).
// Unknown git facts stay null in the item; an unknown merge state counts as not merged. An unknown
// dirty state or unpushed count is never read as "nothing to lose": such a checkout is
// kGitStateUnknownImpact, caution_backup and never auto-selected, unless an earlier rule below
// already makes it caution or protected. A pull request is open or merged only when its state is
// "open" or "merged" ignoring ASCII case; any other state (CLOSED) counts as no pull request for
// the rules and the note, but still fills the item's pr fields. A locked worktree (facts.locked)
// that is neither active nor permanent is "locked_worktree", caution_backup and never
// auto-selected, whatever else holds; its note says it is locked. A checkout that is a repository
// of its own (`facts.ownRepository`) and is neither active, permanent, locked, under an open
// pull request nor dirty gets kOwnRepositoryImpact, caution_backup and is never auto-selected
// (whatever its merge state, age or orphan flag). The rules in order: active, permanent, locked,
// open pull request (dirty or not), dirty, nested checkouts (kNestedCheckoutImpact,
// caution_backup, never auto-selected), own repository, unknown dirty state or unpushed count,
// unpushed commits, merged pull request, merged locally, inactive. Notes in order: permanent;
// then the locked, nested checkouts (naming the first), own repository and unknown state notes,
// each only when its rule decided; then open pull request, merged pull request, merged locally,
// the candidate's note. The item is never pinned here. Pure; never
// fails.
ScanItem classify_worktree(const WorktreeFacts& facts, const std::optional<GhPr>& pr,
                           double stale_hours, std::int64_t now);

}  // namespace quillmere
