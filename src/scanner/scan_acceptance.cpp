/*
 * Decides which findings survive when several passes report the same folder. Items and worktree
 * candidates draw on one set of seen path keys, so the order of calls sets the priority: whatever
 * is accepted first blocks everything later with its key. Kept candidates wait in their own list
 * until the caller has classified them and hands the resulting items back.
 */
#include "scanner/scan_acceptance.h"

#include <utility>

#include "files/path_key.h"
#include "scanner/folder_item.h"

namespace quillmere {

ScanAcceptance::ScanAcceptance(std::set<std::string> pinned_keys)
    : pinned_keys_(std::move(pinned_keys)) {}

void ScanAcceptance::accept_item(ScanItem item) {
  // The key is computed and recorded before the item is moved away. A key taken here also shuts
  // out a later candidate for the same folder.
  if (!seen_keys_.insert(path_key(item.path)).second) return;
  apply_pin(pinned_keys_, items_, std::move(item));
}

void ScanAcceptance::accept_candidate(WorktreeCandidate candidate) {
  if (!seen_keys_.insert(path_key(candidate.path)).second) return;
  candidates_.push_back(std::move(candidate));
}

void ScanAcceptance::accept_finished_items(std::array<SourceScanResult, 5>& sources,
                                           std::vector<std::optional<ScanItem>>& folder_items) {
  for (SourceScanResult& source : sources) {
    for (ScanItem& item : source.items) accept_item(std::move(item));
  }
  for (std::optional<ScanItem>& item : folder_items) {
    if (item) accept_item(std::move(*item));
  }
}

void ScanAcceptance::accept_worktrees(std::array<SourceScanResult, 5>& sources,
                                      std::vector<RepoScanResult>& repo_results) {
  for (SourceScanResult& source : sources) {
    for (WorktreeCandidate& candidate : source.worktreeCandidates) {
      accept_candidate(std::move(candidate));
    }
  }
  // Linked worktrees wait until every repository's own items and Claude worktrees are in, so
  // a Claude worktree wins over another repository's registration of the same folder.
  std::vector<WorktreeCandidate> deferred_linked;
  for (RepoScanResult& result : repo_results) {
    for (ScanItem& item : result.items) accept_item(std::move(item));
    for (WorktreeCandidate& candidate : result.claudeWorktrees) {
      accept_candidate(std::move(candidate));
    }
    for (WorktreeCandidate& candidate : result.linkedWorktrees) {
      deferred_linked.push_back(std::move(candidate));
    }
  }
  for (WorktreeCandidate& candidate : deferred_linked) accept_candidate(std::move(candidate));
}

void ScanAcceptance::add_worktree_item(ScanItem item) {
  // Going through accept_item would drop the item, because its candidate already put the same key
  // into seen_keys_.
  apply_pin(pinned_keys_, items_, std::move(item));
}

}  // namespace quillmere
