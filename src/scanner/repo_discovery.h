// Finds the git repositories at most two folder levels below each workspace root.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Child folder names of a root that discovery never examines (compared exactly, case counts).
inline constexpr std::array<std::string_view, 7> kDiscoverySkipNames = {
    "target",
    "_Archive",
    "_backups",
    ".pnpm-store",
    "node_modules",
    "$RECYCLE.BIN",
    "System Volume Information"};

// Orders paths by their components: "/" separates, repeated and trailing separators and "."
// components after the first are ignored, letter case counts. So "/w/app/" and "/w/app" are
// one path, "/W/app" and "/w/app" two, "w/app" and "/w/app" two.
struct PathComponentsLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Repository folders, each spelled as it was first added.
using RepoSet = std::set<std::string, PathComponentsLess>;

// What discovery over all roots found.
struct RepoDiscovery {
  RepoSet repos;
  std::uint64_t elapsedMs = 0;  // monotonic, whole milliseconds, truncated
};

// The repositories of one root, used exactly as written (not trimmed or normalised): the root
// itself when "<root>/.git" exists (links followed; a file or a folder), each child folder
// holding ".git" (its inside is then not searched), and each grandchild folder holding ".git"
// below a child that does not. Children named in kDiscoverySkipNames are skipped. The root may
// be a link to a folder; a child or grandchild that is a link is skipped, never searched
// through. A root that is missing or not a folder gives nothing. Reads
// metadata and listings only; never fails.
RepoSet discover_workspace_repos(const std::string& root);

// The roots discovery searches: each absolute root of `roots` resolved (resolved_path: every
// link followed, no "." or ".." left), in the order given, each resolved folder once, so one
// folder named by two roots (a second spelling, a link) is searched once. A relative root
// ("ws", ".", "~/ws", "") is left out: it would name another folder from each current folder.
// A root that does not resolve (missing, a dangling link) is left out. Reads metadata only.
std::vector<std::string> resolved_workspace_roots(const std::vector<std::string>& roots);

// Adds `repo` to `set` by its resolved path, or as written when it does not resolve, so one
// repository reached by two spellings (through a link, with "..") is scanned once.
void add_resolved_repo(RepoSet& set, const std::string& repo);

// discover_workspace_repos over resolved_workspace_roots(`roots`) (run on the scan worker pool),
// every repository added with add_resolved_repo in root order, and the time the call took. No
// roots: an empty set. Throws ScanTaskFailure only when a pool thread fails or cannot be
// created.
RepoDiscovery discover_repos_in_roots(const std::vector<std::string>& roots);

}  // namespace quillmere
