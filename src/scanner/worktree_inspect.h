// Inspects one worktree checkout: git facts, permanence, GitHub repository, size, heavy artefacts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scanner/scan_profile.h"
#include "scanner/source_scan.h"

namespace quillmere {

// Path fragments (matched in the lower-cased, "/"-separated path) of agents' worktree folders;
// a checkout inside one is never permanent.
inline constexpr std::array<std::string_view, 4> AGENT_WORKTREE_MARKERS = {
    "/.claude/worktrees/", "/.codex/worktrees/", "/.gemini/antigravity/worktrees/",
    "/.cursor/worktrees/"};

// Branch names (compared lower-cased) that make a checkout permanent.
inline constexpr std::array<std::string_view, 6> PERMANENT_BRANCHES = {
    "main", "master", "prod", "production", "staging", "develop"};

// Folder-name endings (compared lower-cased) that make a checkout permanent.
inline constexpr std::array<std::string_view, 5> PERMANENT_FOLDER_SUFFIXES = {
    ".staging", "-staging", ".prod", "-prod", ".main"};

// Local branches that the unpushed count is measured against when there are no remotes.
inline constexpr std::array<std::string_view, 2> LOCAL_BASES = {"main", "master"};

// Where a head commit counts as merged, tried in this order.
inline constexpr std::array<std::string_view, 4> MERGE_TARGETS = {"origin/main", "origin/master",
                                                                  "main", "master"};

// Names of heavy build-artefact folders (case counts). Also the folders the cleanup engine's
// diet removes. ".git" is not one of them.
inline constexpr std::array<std::string_view, 23> HEAVY_ARTIFACT_NAMES = {"node_modules",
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

// The facts of one checkout. Absent optionals mean git could not tell.
struct WorktreeFacts {
  WorktreeCandidate candidate;            // the analysed candidate, unchanged
  std::optional<std::string> branch;      // as git prints it; "HEAD" when detached
  std::optional<std::string> headSha;     // head commit id as git prints it
  std::optional<std::string> githubRepo;  // "owner/repo" of the checkout, else of parentRepo
  std::optional<std::uint32_t> unpushed;  // commits of HEAD on no remote (no remotes: not in
                                          // local main/master)
  std::uint64_t sizeBytes = 0;            // regular files below the checkout, saturating
  std::uint64_t heavyBytes = 0;           // the part of sizeBytes below a HEAVY_ARTIFACT_NAMES name
  std::int64_t mtime = 0;           // checkout folder's last write, Unix seconds; 0 if unknown
  bool permanent = false;           // is_permanent_checkout(path, branch)
  bool locked = false;              // is_locked_checkout(path): `git worktree lock` was used
  bool ownRepository = false;       // its ".git" exists and is no regular file (not followed):
                                    // a repository of its own, not a linked worktree
  std::optional<bool> dirty;        // git_is_dirty(path)
  std::optional<bool> mergedLocal;  // head contained in a MERGE_TARGETS ref; absent iff no head
};

// Byte totals of one heavy walk.
struct CheckoutSize {
  std::uint64_t sizeBytes = 0;
  std::uint64_t heavyBytes = 0;
};

// Inspects `candidate.path` with git (each query `git -C <path> ...`, see run_git), the type of
// its ".git" and one walk of its files. Never fails: a missing folder, a folder that is not a
// checkout and a missing git leave the git facts absent (sizes and time are still measured when the
// folder exists). Adds one call and the walk's time to the worktree-size counters of `counters`
// when given (a scan's own; not kept).
WorktreeFacts analyze_worktree(const WorktreeCandidate& candidate,
                               ScanCounters* counters = nullptr);

// True when `git status --porcelain` in `folder` lists anything, false when it lists nothing;
// absent when the folder does not exist or git cannot tell (not started, failed, timed out).
// Each populated submodule is asked the same way on its own (as git would, but with nothing of
// its configuration running), up to 8 levels deep; a dirty one makes `folder` dirty, one that
// cannot tell (or lies deeper) leaves the answer absent unless another is dirty.
std::optional<bool> git_is_dirty(const std::string& folder);

// True when `path` lies in no agent worktree folder (AGENT_WORKTREE_MARKERS, any case, "\" read
// as "/") and either `branch` lower-cased is one of PERMANENT_BRANCHES or the last path
// component lower-cased ends with one of PERMANENT_FOLDER_SUFFIXES.
bool is_permanent_checkout(const std::string& path, const std::optional<std::string>& branch);

// Sums the regular files below the folder `root` and the part of them whose path relative to
// `root` has a component in HEAVY_ARTIFACT_NAMES (the file's own name included; each file counts
// once). Never follows a link and never leaves the root's file system: a root that is itself a
// link gives 0 (it holds no bytes and nothing to diet), links below it count nothing and mounted
// folders below it are not entered. Unreadable parts count 0; saturates at 2^64-1; a missing
// root or a file gives 0.
CheckoutSize measure_checkout(const std::string& root);

// A git count: optional "+" then decimal digits, fitting 32 bits; nothing otherwise.
std::optional<std::uint32_t> parse_git_count(std::string_view text);

}  // namespace quillmere
