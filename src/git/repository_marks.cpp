/*
 * Finds repositories from the names and kinds of folder entries alone. A single folder is judged
 * by feeding its direct entries to one set of marks. A longer walk goes through the finder, which
 * keeps one level per depth and so needs each folder reported before its contents.
 */
#include "git/repository_marks.h"

namespace quillmere {

void GitDirectoryMarks::note(std::string_view name, platform::TreeEntryKind kind) {
  if (kind == platform::TreeEntryKind::kFile && name == "HEAD") head_ = true;
  if (kind == platform::TreeEntryKind::kFolder && name == "objects") objects_ = true;
  if (kind == platform::TreeEntryKind::kFolder && name == "refs") refs_ = true;
}

bool is_git_directory(const std::string& path) {
  GitDirectoryMarks marks;
  platform::TreeWalkOptions options;
  options.max_depth = 1;
  platform::walk_tree(path, options, [&](const platform::TreeEntry& entry) {
    marks.note(entry.name, entry.kind);
    return platform::WalkStep::kSkip;
  });
  return marks.complete();
}

// Level 0 stands for the root and exists from the start, because entries at depth 1 look up their
// parent there.
RepositoryFinder::RepositoryFinder(bool include_root, std::size_t limit)
    : include_root_(include_root), limit_(limit), levels_(1) {}

void RepositoryFinder::name_folder(std::size_t depth, std::string_view relative_path) {
  Level& level = levels_[depth];
  if (level.named || found_.size() >= limit_ || (depth == 0 && !include_root_)) return;
  level.named = true;
  found_.emplace_back(relative_path);
}

void RepositoryFinder::visit(const platform::TreeEntry& entry) {
  const std::size_t depth = entry.depth;
  const std::size_t parent = depth - 1;
  // Entries come depth first: the folder of this entry is the last one met at `parent`.
  if (levels_.size() <= parent) return;
  const bool parent_inside_git = levels_[parent].inside_git;
  if (entry.kind == platform::TreeEntryKind::kFolder) {
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    // Slots are reused between siblings: without this reset, "HEAD" in one folder and "objects"
    // and "refs" in the next would add up to a repository.
    levels_[depth] = Level{};
    levels_[depth].inside_git = parent_inside_git || entry.name == kGitEntryName;
  }
  // This return must follow the level update above, or folders deeper inside ".git" would not
  // inherit inside_git.
  if (parent_inside_git) return;

  // The path of the folder holding this entry.
  std::string_view holder = entry.relative_path;
  // "src/app/HEAD" loses 4 characters, then the slash, giving "src/app"; a plain "HEAD" gives "",
  // the root.
  holder.remove_suffix(entry.name.size());
  if (!holder.empty()) holder.remove_suffix(1);

  if (entry.name == kGitEntryName) {
    name_folder(parent, holder);
    return;
  }
  Level& level = levels_[parent];
  level.marks.note(entry.name, entry.kind);
  if (level.marks.complete()) name_folder(parent, holder);
}

}  // namespace quillmere
