#include "scanner/worktree_facts.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "files/source_fs.h"
#include "git/git_command.h"
#include "git/gitdir_link.h"
#include "git/repository_marks.h"
#include "github/github_repo.h"
#include "platform/known_folders.h"
#include "platform/tree_size.h"
#include "scanner/agent_folders.h"
#include "scanner/scan_profile.h"
#include "text/text.h"

namespace quillmere {
namespace {

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The output of a successful run, when not empty.
std::optional<std::string> non_empty_output(const GitRun& run) {
  if (!run.ok || run.text.empty()) return std::nullopt;
  return run.text;
}

std::optional<std::uint32_t> unpushed_commits(CheckoutGit& git) {
  GitRun remotes = git.run({"for-each-ref", "--count=1", "refs/remotes"});
  if (remotes.ok && !remotes.text.empty()) {
    GitRun count = git.run({"rev-list", "--count", "HEAD", "--not", "--remotes"});
    if (!count.ok) return std::nullopt;
    return parse_git_count(count.text);
  }
  for (std::string_view base : kLocalBases) {
    GitRun has_base =
        git.run({"show-ref", "--verify", "--quiet", "refs/heads/" + std::string(base)});
    if (!has_base.ok) continue;
    GitRun count = git.run({"rev-list", "--count", std::string(base) + "..HEAD"});
    if (!count.started) return std::nullopt;
    if (!count.ok) continue;
    return parse_git_count(count.text);
  }
  return std::nullopt;
}

bool merged_into_a_target(CheckoutGit& git, const std::string& head) {
  for (std::string_view target : kMergeTargets) {
    if (git.run({"merge-base", "--is-ancestor", head, std::string(target)}).ok) return true;
  }
  return false;
}

// The GitHub repository of `folder`'s "origin" remote, asked within `budget`.
std::optional<std::string> github_repo_within(const std::string& folder, GitBudget& budget) {
  CheckoutGit git(folder, budget);
  GitRun run = git.run({"remote", "get-url", "origin"});
  if (!run.ok) return std::nullopt;
  return parse_github_remote(run.text);
}

// Submodules inside submodules are followed this deep; deeper ones leave the answer unknown.
constexpr int kMaxSubmoduleDepth = 8;

// git_is_dirty of `folder` (the checkout of `git` or a submodule inside it) with `depth` levels
// of submodules still to follow. Untracked files are asked for explicitly, whatever
// status.showUntrackedFiles says. git's own look into a submodule would run that submodule's
// configuration with only our settings on top, so status leaves them out and each populated one
// is asked here, as a checkout of its own.
std::optional<bool> dirty_below(CheckoutGit& git, const std::string& folder, int depth) {
  if (!path_exists(folder)) return std::nullopt;
  GitRun run = git.run_in(folder, {"status", "--porcelain", "--no-renames",
                                   "--untracked-files=normal", "--ignore-submodules=dirty"});
  if (!run.ok) return std::nullopt;
  if (!run.text.empty()) return true;
  GitRun index = git.run_in(folder, {"ls-files", "-z", "-v", "--stage"});
  if (!index.ok) return std::nullopt;
  const IndexListing listing = parse_index_listing(index.raw);
  std::optional<bool> answer = false;
  // An entry flagged skip-worktree or assume-unchanged is one whose edits status never shows.
  if (listing.hidesWork) answer.reset();
  for (const std::string& gitlink : listing.gitlinks) {
    const std::string submodule = folder + "/" + gitlink;
    if (!entry_kind(submodule + "/.git")) continue;
    std::optional<bool> dirty = depth > 0 ? dirty_below(git, submodule, depth - 1) : std::nullopt;
    if (dirty == std::optional<bool>(true)) return true;
    if (!dirty) answer.reset();
  }
  return answer;
}

// The last component of `path` ("" when it has none: "/", "", a trailing "..").
std::string_view last_component(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name == ".." ? std::string_view{} : name;
}

// True when the ".git" of `checkout` exists and is not a regular file: a folder (or a link) makes
// it a repository of its own, where a linked worktree has a ".git" file.
bool is_own_repository(const std::string& checkout) {
  std::optional<EntryKind> kind = entry_kind(platform::join_path(checkout, ".git"));
  return kind && *kind != EntryKind::kFile;
}

}  // namespace

IndexListing parse_index_listing(std::string_view listing) {
  constexpr std::string_view kGitlink = "160000 ";
  IndexListing parsed;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\0');
    std::string_view entry = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    if (entry.empty()) continue;
    // "H" is a plain entry and "M" one of an unmerged path's stages; "S" (skip-worktree), a
    // lower-case tag (assume-unchanged) and anything unknown mean git status may not look.
    const bool plain = entry.size() > 2 && (entry[0] == 'H' || entry[0] == 'M') && entry[1] == ' ';
    if (!plain) {
      parsed.hidesWork = true;
      continue;
    }
    entry.remove_prefix(2);
    const std::size_t tab = entry.find('\t');
    if (!entry.starts_with(kGitlink) || tab == std::string_view::npos) continue;
    parsed.gitlinks.emplace_back(entry.substr(tab + 1));
  }
  return parsed;
}

std::optional<std::uint32_t> parse_git_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<bool> git_is_dirty(const std::string& folder) {
  GitBudget budget;
  CheckoutGit git(folder, budget);
  return dirty_below(git, folder, kMaxSubmoduleDepth);
}

PendingWork ask_pending_work(const std::string& folder, GitBudget& budget) {
  PendingWork work;
  CheckoutGit git(folder, budget);
  work.dirty = dirty_below(git, folder, kMaxSubmoduleDepth);
  work.unpushed = unpushed_commits(git);
  if (git.gave_up()) return PendingWork{};
  return work;
}

bool is_permanent_checkout(const std::string& path, const std::optional<std::string>& branch) {
  std::string slashed = text::to_text_lossy(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string lowered = text::to_lower(slashed);
  if (in_agent_worktree_folder(lowered)) return false;
  if (branch && is_one_of(kPermanentBranches, text::to_lower(*branch))) return true;

  std::string_view name = last_component(path);
  if (name.empty() || !text::is_valid_utf8(name)) return false;
  std::string lowered_name = text::to_lower(name);
  return std::any_of(
      kPermanentFolderSuffixes.begin(), kPermanentFolderSuffixes.end(),
      [&](std::string_view suffix) { return std::string_view(lowered_name).ends_with(suffix); });
}

CheckoutSize measure_checkout(const std::string& root) {
  CheckoutSize size;
  platform::TreeSizeOptions options;
  options.folders_only = true;
  options.is_marked = [](std::string_view name) { return is_one_of(kHeavyArtifactNames, name); };
  RepositoryFinder nested(false, kMaxNestedCheckouts);
  options.on_entry = [&](const platform::TreeEntry& entry) { nested.visit(entry); };
  const platform::TreeSize measured = platform::measure_tree(root, options);
  size.sizeBytes = measured.bytes;
  size.heavyBytes = measured.marked_bytes;
  for (const std::string& holder : nested.found()) {
    size.nestedCheckouts.push_back(platform::join_path(root, holder));
  }
  return size;
}

WorktreeFacts analyze_worktree(const WorktreeCandidate& candidate, ScanCounters* counters,
                               GitBudget* budget) {
  std::optional<GitBudget> own_budget;
  if (budget == nullptr) budget = &own_budget.emplace();
  WorktreeFacts facts;
  facts.candidate = candidate;
  const std::string& path = candidate.path;

  // A missing folder asks git nothing: `git -C` of it would fail anyway.
  if (path_exists(path)) {
    // git reads the main repository's configuration and refs for a linked worktree: a
    // repository that made git wait already is not asked again through its worktrees.
    CheckoutGit git(path, *budget, candidate.parentRepo);
    facts.branch = non_empty_output(git.run({"rev-parse", "--abbrev-ref", "HEAD"}));
    facts.headSha = non_empty_output(git.run({"rev-parse", "HEAD"}));
    facts.dirty = dirty_below(git, path, kMaxSubmoduleDepth);
    facts.unpushed = unpushed_commits(git);
    if (facts.headSha) facts.mergedLocal = merged_into_a_target(git, *facts.headSha);
    if (!git.gave_up()) facts.githubRepo = github_repo_within(path, *budget);
    if (git.gave_up()) {
      // A checkout that made git wait (a FIFO where git reads, a hung mount) is hostile or
      // broken: nothing it answered before is trusted to make it look safe.
      facts.gitTimedOut = true;
      facts.dirty.reset();
      facts.unpushed.reset();
      facts.mergedLocal.reset();
    }
  }
  facts.permanent = is_permanent_checkout(path, facts.branch);
  facts.locked = is_locked_checkout(path);
  facts.ownRepository = is_own_repository(path);

  if (!facts.githubRepo && candidate.parentRepo) {
    facts.githubRepo = github_repo_within(*candidate.parentRepo, *budget);
  }

  if (counters != nullptr) counters->wtSizeCalls.fetch_add(1);
  auto start = std::chrono::steady_clock::now();
  CheckoutSize size = measure_checkout(path);
  if (counters != nullptr) {
    counters->wtSizeNanos.fetch_add(elapsed_ns(std::chrono::steady_clock::now() - start));
  }
  facts.sizeBytes = size.sizeBytes;
  facts.heavyBytes = size.heavyBytes;
  facts.nestedCheckouts = std::move(size.nestedCheckouts);

  facts.mtime = modified_epoch(path);
  return facts;
}

}  // namespace quillmere
