/*
 * Decides for each heavy folder whether something in it must survive a diet. Three checks run in
 * turn, and the first reason set for a folder stands: git data found by walking it, a registered
 * worktree at or below it, then a path git tracks in it. The first two read only the disk, while
 * git is asked once for all folders together. Reasons, relative paths and tracked paths share the
 * index of the folder list. A missing answer from git counts as a reason to keep, so silence never
 * frees a folder.
 */
#include "cleanup/heavy_folder_guard.h"

#include <map>
#include <utility>

#include "files/source_fs.h"
#include "git/git_budget.h"
#include "git/gitdir_link.h"
#include "git/repository_marks.h"
#include "platform/known_folders.h"
#include "platform/tree_walk.h"

namespace quillmere {
namespace {

// True when `path` is `folder` or lies below it ("/"-separated, no trailing "/").
bool at_or_below(std::string_view path, std::string_view folder) {
  // The length test must come before the index: it guarantees that a character exists at
  // folder.size() to compare with the slash.
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// Gives "web" for "web/dist" and an empty string for "dist"; git_data_in takes the empty result to
// mean the walked folder itself.
std::string parent_of(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash));
}

// The git folder shared by the checkout's worktrees: its own ".git" folder, or the repository
// folder above the registration its ".git" file names (".../.git/worktrees/<name>").
std::optional<std::string> common_git_folder(const std::string& checkout) {
  const std::string own = platform::join_path(checkout, ".git");
  if (entry_kind(own) == EntryKind::kFolder) return own;
  const std::optional<std::string> registration = read_gitdir_target(checkout);
  if (!registration) return std::nullopt;
  const std::string holder = parent_of(*registration);
  // A registration "/r/.git/worktrees/a" has the holder "/r/.git/worktrees" and so yields
  // "/r/.git". A ".git" file naming any other layout, such as "/r/.git/modules/x", yields nothing,
  // and no registrations are then looked up.
  if (!holder.ends_with("/worktrees")) return std::nullopt;
  return parent_of(holder);
}

// The worktree folders the registrations of the checkout's repository name.
std::vector<std::string> registered_worktrees(const std::string& checkout) {
  std::vector<std::string> worktrees;
  const std::optional<std::string> common = common_git_folder(checkout);
  if (!common) return worktrees;
  for (const ListedEntry& entry : list_real_folder(platform::join_path(*common, "worktrees"))) {
    std::optional<std::string> worktree = registered_worktree_of(entry.path);
    if (worktree && !worktree->empty()) worktrees.push_back(std::move(*worktree));
  }
  return worktrees;
}

}  // namespace

std::optional<std::string> git_data_in(const std::string& folder) {
  std::optional<std::string> found;
  // Folder below `folder` -> what it showed of a git directory's layout so far.
  std::map<std::string, GitDirectoryMarks> marks;
  platform::walk_tree(folder, {}, [&](const platform::TreeEntry& entry) {
    // After the first find, the entries still to come are skipped unentered, so the reason is not
    // overwritten.
    if (found) return platform::WalkStep::kSkip;
    const std::string holder = parent_of(entry.relative_path);
    if (entry.name == kGitEntryName) {
      found = holder.empty() ? std::string("it is a git checkout")
                             : "it holds a git checkout at " + platform::join_path(folder, holder);
      return platform::WalkStep::kSkip;
    }
    // Marks are kept per parent folder, so entries spread over different folders cannot add up to
    // one repository.
    GitDirectoryMarks& mark = marks[holder];
    mark.note(entry.name, entry.kind);
    if (mark.complete()) {
      found = holder.empty()
                  ? std::string("it is a bare git repository")
                  : "it holds a bare git repository at " + platform::join_path(folder, holder);
      return platform::WalkStep::kSkip;
    }
    return platform::WalkStep::kDescend;
  });
  return found;
}

std::vector<std::optional<std::string>> tracked_path_in_each(
    std::string_view listing, const std::vector<std::string>& relatives) {
  std::vector<std::optional<std::string>> found(relatives.size());
  while (!listing.empty()) {
    const std::size_t end = listing.find('\0');
    // When the last path has no NUL, end is npos: substr takes the whole rest and the next line
    // empties the listing, which ends the loop.
    const std::string_view path = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    for (std::size_t i = 0; i < relatives.size(); ++i) {
      if (!found[i] && at_or_below(path, relatives[i])) found[i] = std::string(path);
    }
  }
  return found;
}

std::vector<std::optional<std::string>> heavy_folder_keep_reasons(
    const std::string& checkout, const std::vector<HeavyFolder>& folders, bool git_unanswered) {
  std::vector<std::optional<std::string>> reasons(folders.size());
  if (folders.empty()) return reasons;
  const std::vector<std::string> registered = registered_worktrees(checkout);
  std::vector<std::string> relatives;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Added before any continue, so that index i here and in the tracked paths still means
    // folders[i].
    relatives.push_back(folders[i].relative);
    if ((reasons[i] = git_data_in(folders[i].path))) continue;
    for (const std::string& worktree : registered) {
      if (!at_or_below(worktree, folders[i].path)) continue;
      reasons[i] = (worktree == folders[i].path ? "it is the registered worktree "
                                                : "it holds the registered worktree ") +
                   worktree;
      break;
    }
  }

  // A folder that is no checkout has nothing git tracks.
  if (!entry_kind(platform::join_path(checkout, ".git"))) return reasons;
  std::vector<std::string> args = {"ls-files", "-z", "--"};
  // The literal prefix stops git from reading characters such as "*" or "[" in a folder name as a
  // pattern.
  for (const std::string& relative : relatives) args.push_back(":(literal)" + relative);
  GitBudget budget;
  CheckoutGit git(checkout, budget);
  // With git_unanswered set, the default GitRun stands for a failed run and leads into the branch
  // below without starting git.
  const GitRun run = git_unanswered ? GitRun{} : git.run(args);
  if (!run.ok) {
    for (std::optional<std::string>& reason : reasons) {
      // Folders that already have a more exact reason keep it.
      if (!reason) reason = "git could not tell which files it tracks in " + checkout;
    }
    return reasons;
  }
  const std::vector<std::optional<std::string>> tracked = tracked_path_in_each(run.raw, relatives);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (!reasons[i] && tracked[i]) reasons[i] = "git tracks " + *tracked[i] + " in it";
  }
  return reasons;
}

}  // namespace quillmere
