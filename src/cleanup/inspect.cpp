#include "cleanup/inspect.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "model/saturating.h"
#include "platform/tree_walk.h"
#include "text/text.h"

namespace quillmere {
namespace fs = std::filesystem;

ValueOrError<InspectResult> inspect_path(const std::string& path) {
  std::error_code ec;
  const fs::path root(path);
  const fs::file_status root_status = fs::status(root, ec);
  if (ec || !fs::exists(root_status)) {
    return ValueOrError<InspectResult>::failure("Path no longer exists on disk");
  }

  InspectResult result;
  result.path = path;

  // One walk: each direct child becomes an entry, and what lies below a folder child adds to
  // that entry. Links count as nothing below a child, and a direct child that is a link or a
  // special file counts as one file of no length.
  std::vector<InspectEntry> entries;
  const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
  auto visit = [&](const platform::TreeEntry& child) {
    const bool folder = child.kind == platform::TreeEntryKind::kFolder;
    if (child.depth == 1) {
      InspectEntry entry;
      entry.name = text::to_text_lossy(child.name);
      entry.path = text::to_text_lossy(prefix + std::string(child.name));
      entry.sizeBytes = child.size;
      entry.isDir = folder;
      if (folder) {
        result.totalDirs = saturating_add(result.totalDirs, 1);
      } else {
        result.totalFiles = saturating_add(result.totalFiles, 1);
      }
      entries.push_back(std::move(entry));
    } else if (folder) {
      result.totalDirs = saturating_add(result.totalDirs, 1);
    } else if (child.kind != platform::TreeEntryKind::kLink) {
      result.totalFiles = saturating_add(result.totalFiles, 1);
      entries.back().sizeBytes = saturating_add(entries.back().sizeBytes, child.size);
    }
    return platform::WalkStep::kDescend;
  };
  // The path itself is never followed (a trailing "/" ignored): a link is shown as itself, and
  // what it points to is never walked.
  const platform::TreeRoot own = platform::walk_tree(path, platform::TreeWalkOptions{}, visit);
  if (!own.exists) return ValueOrError<InspectResult>::failure("Path no longer exists on disk");
  if (own.kind == platform::TreeEntryKind::kLink || own.kind == platform::TreeEntryKind::kFile) {
    std::string_view own_path = path;
    while (own_path.size() > 1 && own_path.back() == '/') own_path.remove_suffix(1);
    result.totalFiles = 1;
    InspectEntry entry;
    entry.name = text::to_text_lossy(fs::path(own_path).filename().native());
    entry.path = path;
    entry.sizeBytes = own.size;
    entry.isDir = false;
    result.topEntries.push_back(std::move(entry));
    return result;
  }

  std::stable_sort(
      entries.begin(), entries.end(),
      [](const InspectEntry& a, const InspectEntry& b) { return a.sizeBytes > b.sizeBytes; });
  if (entries.size() > kInspectTopEntries) entries.resize(kInspectTopEntries);
  result.topEntries = std::move(entries);
  return result;
}

}  // namespace quillmere
