// The facts of one worktree checkout: git state, permanence, GitHub repository, sizes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/git_budget.h"

#include "scanner/scan_profile.h"
#include "scanner/source_scan.h"

namespace quillmere {

// Branch names (compared lower-cased) that make a checkout permanent.
inline constexpr std::array<std::string_view, 6> kPermanentBranches = {
    "main", "master", "prod", "production", "staging", "develop"};

// Folder-name endings (compared lower-cased) that make a checkout permanent.
inline constexpr std::array<std::string_view, 5> kPermanentFolderSuffixes = {
    ".staging", "-staging", ".prod", "-prod", ".main"};

// Local branches that the unpushed count is measured against when there are no remotes.
inline constexpr std::array<std::string_view, 2> kLocalBases = {"main", "master"};

// Where a head commit counts as merged, tried in this order.
inline constexpr std::array<std::string_view, 4> kMergeTargets = {"origin/main", "origin/master",
                                                                  "main", "master"};

// Names of heavy build-artefact folders (case counts). Also the folders the cleanup engine's
// diet removes. ".git" is not one of them.
inline constexpr std::array<std::string_view, 23> kHeavyArtifactNames = {"node_modules",
                                                                         ".svelte-kit",
                                                                         ".next",
                                                                         ".next-dev",
                                                                         ".nuxt",
                                                                         "dist",
                                                                         ".venv",
                                                                         "venv",
                                                                         "__pycache__",
                                                                         ".pytest_cache",
                                                                         ".mypy_cache",
                                                                         ".ruff_cache",
                                                                         ".parcel-cache",
                                                                         ".vite",
                                                                         ".astro",
                                                                         ".turbo",
                                                                         ".cache",
                                                                         "target",
                                                                         ".output",
                                                                         ".codex-tmp",
                                                                         "coverage",
                                                                         "test-results",
                                                                         "playwright-report"};

// At most this many nested checkouts are listed in a checkout's facts.
inline constexpr std::size_t kMaxNestedCheckouts = 16;

// The facts of one checkout. Absent optionals mean git could not tell.
struct WorktreeFacts {
  WorktreeCandidate candidate;            // the analysed candidate, unchanged
  std::optional<std::string> branch;      // as git prints it; "HEAD" when detached
  std::optional<std::string> headSha;     // head commit id as git prints it
  std::optional<std::string> githubRepo;  // "owner/repo" of the checkout, else of parentRepo
  std::optional<std::uint32_t> unpushed;  // commits of HEAD on no remote (no remotes: not in
                                          // local main/master)
  std::uint64_t sizeBytes = 0;            // regular files below the checkout, saturating
  std::uint64_t heavyBytes = 0;           // the share of sizeBytes below a kHeavyArtifactNames name
  std::int64_t mtime = 0;           // checkout folder's last write, Unix seconds; 0 if unknown
  bool permanent = false;           // is_permanent_checkout(path, branch)
  bool locked = false;              // is_locked_checkout(path): `git worktree lock` was used
  bool ownRepository = false;       // its ".git" exists and is no regular file (not followed):
                                    // a repository of its own, not a linked worktree
  std::optional<bool> dirty;        // git_is_dirty(path)
  std::optional<bool> mergedLocal;  // head contained in a kMergeTargets ref; absent when there is
                                    // no head or the test was cut short
  bool gitTimedOut = false;         // a git run timed out or the scan's git time ran out: dirty,
                                    // unpushed and mergedLocal are then absent
  // Folders below the checkout that hold a repository of their own (a ".git" entry: a nested
  // clone, a submodule, a worktree created inside it; or a bare repository), found by the size
  // walk with RepositoryFinder (links not followed, mounts not entered), the first
  // kMaxNestedCheckouts in walk order; the checkout's own ".git" is not one of them. Removing
  // the checkout would remove their work too.
  std::vector<std::string> nestedCheckouts;
};

// Byte totals of one heavy walk, and the nested checkouts it met.
struct CheckoutSize {
  std::uint64_t sizeBytes = 0;
  std::uint64_t heavyBytes = 0;
  std::vector<std::string> nestedCheckouts;  // as WorktreeFacts::nestedCheckouts
};

// Inspects `candidate.path` with git (each query `git -C <path> ...` through a CheckoutGit of
// `budget`), the type of its ".git" and one walk of its files. Git is never asked about a
// repository above the checkout: a folder without a working ".git" of its own has no git facts.
// Never fails: a missing folder, a folder that is not a checkout, a missing git and a git that
// cannot answer leave the git facts absent (sizes and time are still measured when the folder
// exists). After the first time-out, or once `budget` is spent, nothing more is asked:
// `gitTimedOut` is set and dirty, unpushed and mergedLocal stay absent; the same holds when
// `budget` gave up on the candidate's parentRepo (a run there timed out before, in any part of
// the scan). The parent repository's GitHub remote is asked within the same budget. Without a
// `budget`, the call has its own with the default limits. Adds one call and the walk's time to the
// worktree-size counters of `counters` when given (a scan's own; not kept).
WorktreeFacts analyze_worktree(const WorktreeCandidate& candidate, ScanCounters* counters = nullptr,
                               GitBudget* budget = nullptr);

// True when `git status --porcelain` in `folder`, asked for untracked files whatever the
// repository's status.showUntrackedFiles says, lists anything; false when it lists nothing and
// no index entry is flagged skip-worktree or assume-unchanged (`git ls-files -v`); absent when
// such an entry exists (status never shows its edits), when the folder does not exist or git
// cannot tell (not started, failed, timed out, or `folder` is no top of a checkout: git is never
// asked about a repository above it).
// Each populated submodule is asked the same way on its own (as git would, but with nothing of
// its configuration running), up to 8 levels deep; a dirty one makes `folder` dirty, one that
// cannot tell (or lies deeper) leaves the answer absent unless another is dirty.
std::optional<bool> git_is_dirty(const std::string& folder);

// What a checkout holds that no other place keeps. Absent members mean git could not tell.
struct PendingWork {
  std::optional<bool> dirty;              // as git_is_dirty
  std::optional<std::uint32_t> unpushed;  // as WorktreeFacts::unpushed
};

// The dirty state and the unpushed count of the checkout `folder`, asked as analyze_worktree
// asks them, each run within `budget` (CheckoutGit). Once a run timed out or the budget is spent
// both are absent: nothing answered before then is trusted either.
PendingWork ask_pending_work(const std::string& folder, GitBudget& budget);

// True when `path` lies in no agent worktree folder (in_agent_worktree_folder, any case, "\" read
// as "/") and either `branch` lower-cased is one of kPermanentBranches or the last path
// component lower-cased ends with one of kPermanentFolderSuffixes.
bool is_permanent_checkout(const std::string& path, const std::optional<std::string>& branch);

// Sums the regular files below the folder `root` and the part of them whose path relative to
// `root` has a component in kHeavyArtifactNames (the file's own name included; each file counts
// once). Never follows a link and never leaves the root's file system: a root that is itself a
// link gives 0 (it holds no bytes and nothing to diet), links below it count nothing and mounted
// folders below it are not entered. Unreadable parts count 0; saturates at 2^64-1; a missing
// root or a file gives 0. In the same walk, lists the folders below `root` that hold a
// repository (RepositoryFinder: a ".git" entry of any kind or a bare repository; the root's own
// ".git" aside), at most kMaxNestedCheckouts.
CheckoutSize measure_checkout(const std::string& root);

// What `git ls-files -z -v --stage` says about an index.
struct IndexListing {
  // An entry whose tag is not a plain "H" (or "M", a stage of an unmerged path): "S" for
  // skip-worktree, a lower-case tag for assume-unchanged, or a tag not known here.
  bool hidesWork = false;
  // The paths (relative, as listed) of the plainly tagged gitlink entries (mode 160000).
  std::vector<std::string> gitlinks;
};

// Reads `git ls-files -z -v --stage` output: "<tag> <mode> <id> <stage>\t<path>" entries, each
// ended by NUL. An entry without a tag and a blank counts as hiding work. Pure.
IndexListing parse_index_listing(std::string_view listing);

// A git count: optional "+" then decimal digits, fitting 32 bits; nothing otherwise.
std::optional<std::uint32_t> parse_git_count(std::string_view text);

}  // namespace quillmere
