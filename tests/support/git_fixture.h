// Builds real git repositories, linked worktrees and broken registrations in a temporary folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmere::test_support {

// A temporary folder outside any repository, removed with everything in it on destruction.
// While it lives, HOME and XDG_CONFIG_HOME point into it, so neither the fixture's git runs nor
// the code under test read the real user's git configuration; both are restored afterwards.
// Commits get a fixed author and date, so runs are deterministic.
class GitSandbox {
 public:
  GitSandbox();
  ~GitSandbox();
  GitSandbox(const GitSandbox&) = delete;
  GitSandbox& operator=(const GitSandbox&) = delete;

  // The sandbox folder (absolute, no trailing "/").
  const std::string& root() const { return root_; }

  // root() + "/" + relative.
  std::string path(const std::string& relative) const;

  // Runs `git <args...>` in `folder` and returns its trimmed stdout. A failing run is a test
  // failure (ADD_FAILURE with git's stderr) and returns "".
  std::string git(const std::string& folder, const std::vector<std::string>& args) const;

  // `git init -b main` of a new folder root()/relative with one commit ("README.md"); returns
  // the repository's path.
  std::string init_repo(const std::string& relative) const;

  // `git init -b main` without any commit (an unborn HEAD); returns the path.
  std::string init_empty_repo(const std::string& relative) const;

  // Writes `file` (relative to `repo`), adds it and commits; returns the new commit id.
  std::string commit(const std::string& repo, const std::string& file,
                     const std::string& content = "x\n") const;

  // Adds the remote "origin" with the address "https://github.com/<owner_repo>.git" (nothing
  // is fetched) and points refs/remotes/origin/<branch> at `commit` with git update-ref.
  void add_github_origin(const std::string& repo, const std::string& owner_repo) const;
  void set_remote_ref(const std::string& repo, const std::string& branch,
                      const std::string& commit) const;

  // `git worktree add` of `worktree` (an absolute path) with the extra options before it, e.g.
  // {"-b", "feature"}, {"--detach"} or {"-f"}; returns `worktree`.
  std::string add_worktree(const std::string& repo, const std::string& worktree,
                           const std::vector<std::string>& options = {},
                           const std::optional<std::string>& commit_ish = std::nullopt) const;

  // `git worktree lock` of `worktree`: its registration gets a "locked" file that makes
  // `git worktree prune` keep it even when the worktree folder is gone.
  void lock_worktree(const std::string& repo, const std::string& worktree) const;

  // The registration folder git made for `worktree` in `repo` (found by its "gitdir" file).
  std::string registration_of(const std::string& repo, const std::string& worktree) const;

  // Replaces the HEAD file of `worktree`'s registration in `repo` with a FIFO that nothing
  // writes to: every git command that reads that HEAD (any command run in the worktree, and
  // `git worktree list` in the repository) waits for ever. Call it after the fixture's own git
  // work in `repo` is done.
  void make_head_a_fifo(const std::string& repo, const std::string& worktree) const;

  // Replaces `repo`'s ".git/config" with a FIFO that nothing writes to: every git command that
  // reads the repository's configuration (any command in it or in one of its linked worktrees)
  // waits for ever. Call it after the fixture's own git work in `repo` is done.
  void make_config_a_fifo(const std::string& repo) const;

  // Deletes a folder tree (e.g. a worktree folder, leaving its registration orphaned).
  static void remove_tree(const std::string& folder);

  // Writes a whole file, creating its parent folders.
  static void write_file(const std::string& path, const std::string& content);

  // Creates a folder and its parents.
  static void make_folder(const std::string& path);

 private:
  std::string root_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_xdg_config_;
};

}  // namespace quillmere::test_support
