/*
 * Turns the configured workspace roots into one ordered set of git repositories. Roots are
 * resolved and stripped of repeats first, each is then searched on its own through the worker
 * pool, and the per-root sets are merged by resolved path. The set's ordering compares paths
 * component by component, so two spellings that differ only in separators or inner "." parts fall
 * on one entry.
 */
#include "scanner/repo_discovery.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "files/source_fs.h"
#include "platform/known_folders.h"
#include "scanner/scan_profile.h"
#include "scanner/worker_pool.h"

namespace quillmere {
namespace {

// Yields the components of a path one by one, in the order PathComponentsLess compares them.
class ComponentCursor {
 public:
  explicit ComponentCursor(std::string_view path) : rest_(path) {
    // An absolute path yields "/" as its own first component, which keeps "/w" apart from "w".
    if (!rest_.empty() && rest_.front() == '/') {
      pending_root_ = true;
    }
  }

  // The next component ("/" for the root), or false at the end.
  bool next(std::string_view& out) {
    if (pending_root_) {
      pending_root_ = false;
      out = "/";
      first_ = false;
      return true;
    }
    while (true) {
      while (!rest_.empty() && rest_.front() == '/') rest_.remove_prefix(1);
      if (rest_.empty()) return false;
      std::size_t end = rest_.find('/');
      std::string_view piece = rest_.substr(0, end);
      rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
      bool first = first_;
      first_ = false;
      // Only a "." after the first component is dropped: "./a" yields "." and "a", while "/./a"
      // yields "/" and "a".
      if (piece == "." && !first) continue;
      out = piece;
      return true;
    }
  }

 private:
  std::string_view rest_;
  bool pending_root_ = false;
  bool first_ = true;
};

bool holds_git(const std::string& folder) {
  return path_exists(platform::join_path(folder, ".git"));
}

bool is_skip_name(std::string_view name) {
  return std::find(kDiscoverySkipNames.begin(), kDiscoverySkipNames.end(), name) !=
         kDiscoverySkipNames.end();
}

}  // namespace

bool PathComponentsLess::operator()(const std::string& a, const std::string& b) const {
  ComponentCursor ca(a);
  ComponentCursor cb(b);
  while (true) {
    std::string_view pa;
    std::string_view pb;
    bool has_a = ca.next(pa);
    bool has_b = cb.next(pb);
    // The path that ends first sorts first, so "/w" comes before "/w/app". When both end together
    // neither is less, and the set treats them as the same entry.
    if (!has_a || !has_b) return !has_a && has_b;
    if (pa != pb) return pa < pb;
  }
}

RepoSet discover_workspace_repos(const std::string& root) {
  RepoSet repos;
  if (!is_folder(root)) return repos;
  // A root that is itself a repository is still searched, so repositories nested in its children
  // are found too.
  if (holds_git(root)) repos.insert(root);

  for (const ListedEntry& child : list_folder(root)) {
    // The skip names are ASCII, so comparing the raw bytes equals comparing the decoded text.
    // Below the root only real folders count: a link is never searched through.
    if (is_skip_name(child.name) || child.link || !is_real_folder(child.path)) continue;
    if (holds_git(child.path)) {
      repos.insert(child.path);
      continue;
    }
    for (const ListedEntry& grandchild : list_folder(child.path)) {
      if (!grandchild.link && is_real_folder(grandchild.path) && holds_git(grandchild.path)) {
        repos.insert(grandchild.path);
      }
    }
  }
  return repos;
}

std::vector<std::string> resolved_workspace_roots(const std::vector<std::string>& roots) {
  std::vector<std::string> resolved_roots;
  for (const std::string& root : roots) {
    std::optional<std::string> resolved = resolved_path(root);
    if (!resolved) continue;
    // A linear search rather than a set keeps the caller's order, and plain string equality is
    // enough once both sides are resolved.
    if (std::find(resolved_roots.begin(), resolved_roots.end(), *resolved) ==
        resolved_roots.end()) {
      resolved_roots.push_back(std::move(*resolved));
    }
  }
  return resolved_roots;
}

void add_resolved_repo(RepoSet& set, const std::string& repo) {
  set.insert(resolved_path(repo).value_or(repo));
}

RepoDiscovery discover_repos_in_roots(const std::vector<std::string>& roots) {
  auto start = std::chrono::steady_clock::now();
  RepoDiscovery result;
  // Each root fills its own set; the merge below runs on the calling thread after the workers
  // return, so result.repos needs no lock.
  std::vector<RepoSet> per_root =
      run_scan_workers(resolved_workspace_roots(roots), discover_workspace_repos);
  for (const RepoSet& found : per_root) {
    for (const std::string& repo : found) add_resolved_repo(result.repos, repo);
  }
  result.elapsedMs = elapsed_ms(std::chrono::steady_clock::now() - start);
  return result;
}

}  // namespace quillmere
