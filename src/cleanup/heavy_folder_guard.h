// What keeps a heavy-named folder out of a diet: a repository or a registered worktree inside
// it, or files git tracks in it. A folder named "dist" or ".venv" can hold work, not artefacts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The first place at or below the folder `folder` that holds git's own data, with what it is:
// "it is a git checkout" (its own ".git" entry, of any kind), "it holds a git checkout at
// {path}", "it is a bare git repository" or "it holds a bare git repository at {path}"
// (a git directory by GitDirectoryMarks, at any depth). Nothing when there is none. Walks the whole
// tree without following links or entering another file system, and never opens a file.
std::optional<std::string> git_data_in(const std::string& folder);

// One heavy folder of a checkout.
struct HeavyFolder {
  std::string path;      // absolute, as the diet removes it
  std::string relative;  // below the checkout, "/"-separated ("web/dist")
};

// For each of `folders` (heavy folders of the checkout `checkout`, in order) why the diet must
// leave it alone, or nothing when it may go:
// 1. git_data_in finds a repository in it;
// 2. it is or holds a worktree registered with the checkout's repository (the "gitdir" files of
//    the registrations of the repository its ".git" names, read as small regular files):
//    "it is the registered worktree {path}" or "it holds the registered worktree {path}";
// 3. git tracks a path in it: "git tracks {relative path} in it". One read-only question for
//    all of them, `git ls-files -z` limited to their literal paths, through the git runner
//    within a budget of kGitTimeout. When the checkout holds a ".git" entry and git cannot
//    answer, every folder gets "git could not tell which files it tracks in {checkout}"; so it
//    does without asking when `git_unanswered` (the scan found git unable to tell about the
//    checkout: a git that made the scan wait is not asked again). A checkout without a ".git"
//    entry is not asked (git keeps nothing there).
// Blocking: walks each folder once and runs git at most once.
std::vector<std::optional<std::string>> heavy_folder_keep_reasons(
    const std::string& checkout, const std::vector<HeavyFolder>& folders,
    bool git_unanswered = false);

// For each of `relatives` (folders below a checkout, "/"-separated), the first path of
// `listing` (NUL-ended paths, as `git ls-files -z` writes them) that is it or lies below it;
// nothing for a folder that holds none ("dist" does not hold "dist2/a"). Pure.
std::vector<std::optional<std::string>> tracked_path_in_each(
    std::string_view listing, const std::vector<std::string>& relatives);

}  // namespace quillmere
