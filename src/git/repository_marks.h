// Tells whether a folder holds a git repository: a ".git" entry, or a git directory of its own
// (a bare repository), judged from folder listings without following any link.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tree_walk.h"

namespace quillmere {

// The name of the entry that makes a folder a checkout of a repository.
inline constexpr std::string_view kGitEntryName = ".git";

// The entries of one folder, noted one by one, and whether they make the folder a git directory
// by git's own test: a regular file "HEAD" and folders "objects" and "refs". A link counts as
// none of them, whatever it points at, and nothing is opened, so a FIFO named HEAD never blocks.
class GitDirectoryMarks {
 public:
  // Notes one entry of the folder by its raw name and its own kind (not followed).
  void note(std::string_view name, platform::TreeEntryKind kind);
  // True once a regular "HEAD", a folder "objects" and a folder "refs" were noted.
  bool complete() const { return head_ && objects_ && refs_; }

 private:
  bool head_ = false;
  bool objects_ = false;
  bool refs_ = false;
};

// True when the folder `path` is itself a git directory (GitDirectoryMarks over its listing):
// a bare repository, or the ".git" folder of a checkout. False when `path` is a link (never
// followed, a trailing "/" ignored), missing, no folder or cannot be listed. Lists the one
// folder through a descriptor and opens nothing below it. Blocking; no shared state.
bool is_git_directory(const std::string& path);

// Collects, from the entries of one walk_tree walk (in the order the walk reports them), the
// folders that hold a repository: a folder holding an entry named ".git" of any kind, or a
// folder that is a git directory (GitDirectoryMarks). Links are never followed, so a repository
// behind one is not found. Nothing inside a folder named ".git" is looked at (a repository's own
// modules and worktree records are part of it), and a ".git" folder is never named itself.
// One instance per walk; not thread-safe.
class RepositoryFinder {
 public:
  // `include_root`: whether the walk's root itself may be named (a ".git" among its children,
  // or the root being a git directory). At most `limit` folders are named.
  RepositoryFinder(bool include_root, std::size_t limit);

  // Takes the next entry of the walk.
  void visit(const platform::TreeEntry& entry);

  // The folders found, "/"-separated and relative to the root ("" for the root itself), in the
  // order they were found, each once, at most `limit`.
  const std::vector<std::string>& found() const { return found_; }

 private:
  // What is known of the folder at one depth of the walk's current branch (0 is the root).
  struct Level {
    GitDirectoryMarks marks;
    bool inside_git = false;  // named ".git", or below such a folder
    bool named = false;       // already in found_
  };

  void name_folder(std::size_t depth, std::string_view relative_path);

  bool include_root_;
  std::size_t limit_;
  std::vector<Level> levels_;
  std::vector<std::string> found_;
};

}  // namespace quillmere
