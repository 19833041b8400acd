/*
 * Wraps platform::measure_tree in two forms, one giving only the byte total and one that also
 * gathers the newest entry and the first repository during the same walk, so a folder need not be
 * walked twice; both add their call and time to the caller's counters when given.
 */
#include "scanner/dir_size.h"

#include <chrono>

#include "git/repository_marks.h"
#include "platform/known_folders.h"
#include "platform/tree_size.h"
#include "scanner/scan_profile.h"

namespace quillmere {

std::uint64_t dir_size(const std::string& path, ScanCounters* counters) {
  if (counters == nullptr) return platform::measure_tree(path).bytes;
  counters->dirSizeCalls.fetch_add(1);
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t bytes = platform::measure_tree(path).bytes;
  counters->dirSizeNanos.fetch_add(elapsed_ns(std::chrono::steady_clock::now() - start));
  return bytes;
}

FolderContents measure_folder_contents(const std::string& path, ScanCounters* counters) {
  const auto start = std::chrono::steady_clock::now();
  RepositoryFinder repositories(true, 1);
  platform::TreeSizeOptions options;
  options.on_entry = [&](const platform::TreeEntry& entry) {
    // Once a repository is found the finder is fed no more entries, which spares its work for the
    // rest of the walk.
    if (repositories.found().empty()) repositories.visit(entry);
  };
  const platform::TreeSize measured = platform::measure_tree(path, options);
  FolderContents contents;
  contents.bytes = measured.bytes;
  contents.newestEntry = measured.newest;
  if (!repositories.found().empty()) {
    const std::string& below = repositories.found().front();
    // An empty relative place means the root itself holds the repository.
    contents.repository = below.empty() ? path : platform::join_path(path, below);
  }
  if (counters != nullptr) {
    counters->dirSizeCalls.fetch_add(1);
    counters->dirSizeNanos.fetch_add(elapsed_ns(std::chrono::steady_clock::now() - start));
  }
  return contents;
}

}  // namespace quillmere
