// Which items and worktree checkouts one scan keeps, and in which order: one set of path keys.
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/scan_records.h"
#include "scanner/repo_worktrees.h"
#include "scanner/source_scan.h"

namespace quillmere {

// The scan's seen path keys, its item list and its worktree candidates. The first item or
// candidate registered with a path key wins; later ones with that key are dropped unmeasured
// (candidates) or after measuring (folder items). Every kept item passes through apply_pin.
class ScanAcceptance {
 public:
  // `pinned_keys` is the pinned key set of the settings' pinned paths (pinned_key_set).
  explicit ScanAcceptance(std::set<std::string> pinned_keys);

  // Keeps `item`, pinned when its key is pinned, unless its key has been seen.
  void accept_item(ScanItem item);

  // Keeps `candidate` for inspection unless its key has been seen.
  void accept_candidate(WorktreeCandidate candidate);

  // The finished items: each source's items in source order (Claude, Antigravity, Cursor,
  // Codex / ChatGPT, Hermes), then the folder items in candidate order, absent ones skipped.
  // Moves the items out of `sources` and `folder_items`.
  void accept_finished_items(std::array<SourceScanResult, 5>& sources,
                             std::vector<std::optional<ScanItem>>& folder_items);

  // The checkouts: every source's worktree candidates in source order; then, per repository
  // result in order, its orphaned-metadata items and its Claude worktrees; then every
  // repository's linked worktrees, in order. Moves them out of `sources` and `repo_results`.
  void accept_worktrees(std::array<SourceScanResult, 5>& sources,
                        std::vector<RepoScanResult>& repo_results);

  // Adds a classified worktree item through the pins; its key was registered with its
  // candidate and is not checked again.
  void add_worktree_item(ScanItem item);

  std::vector<ScanItem>& items() { return items_; }
  const std::vector<WorktreeCandidate>& worktree_candidates() const { return candidates_; }

 private:
  std::set<std::string> pinned_keys_;
  std::set<std::string> seen_keys_;
  std::vector<ScanItem> items_;
  std::vector<WorktreeCandidate> candidates_;
};

}  // namespace quillmere
