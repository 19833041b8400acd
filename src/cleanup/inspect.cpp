#include "cleanup/inspect.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cleanup/tree_count.h"
#include "text/text.h"

namespace quillmere {
namespace fs = std::filesystem;
namespace {

// st_size of a regular file; other kinds (FIFO, socket, device) report no length here and are
// never opened to find one.
std::uint64_t length_of(const fs::path& p, const fs::file_status& status) {
  if (!fs::is_regular_file(status)) return 0;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(p, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace

ValueOrError<InspectResult> inspect_path(const std::string& path) {
  std::error_code ec;
  const fs::path root(path);
  const fs::file_status root_status = fs::status(root, ec);
  if (ec || !fs::exists(root_status)) {
    return ValueOrError<InspectResult>::failure("Path no longer exists on disk");
  }

  InspectResult result;
  result.path = path;

  // The path's own type: a trailing "/" would make the system follow a final link.
  std::string own_text = path;
  while (own_text.size() > 1 && own_text.back() == '/') own_text.pop_back();
  const fs::path own(own_text);
  const fs::file_status own_status = fs::symlink_status(own, ec);
  if (ec) return ValueOrError<InspectResult>::failure("Path no longer exists on disk");
  if (fs::is_symlink(own_status) || fs::is_regular_file(own_status)) {
    // A link is shown as itself; what it points to is never walked.
    result.totalFiles = 1;
    InspectEntry entry;
    entry.name = text::to_text_lossy(own.filename().native());
    entry.path = path;
    entry.sizeBytes = length_of(own, own_status);
    entry.isDir = false;
    result.topEntries.push_back(std::move(entry));
    return result;
  }

  std::vector<InspectEntry> entries;
  fs::directory_iterator it(root, ec);
  if (!ec) {
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      const fs::path child = it->path();
      const std::string raw_name = child.filename().native();
      std::error_code child_ec;
      // A direct child that is a link counts as one file of no length, never as its target.
      const fs::file_status status = it->symlink_status(child_ec);
      InspectEntry entry;
      entry.name = text::to_text_lossy(raw_name);
      entry.path = text::to_text_lossy(path.empty() || path.back() == '/' ? path + raw_name
                                                                          : path + "/" + raw_name);
      if (!child_ec && fs::is_directory(status)) {
        const TreeCount below = count_tree(child.native());
        result.totalDirs = saturating_add(result.totalDirs, saturating_add(1, below.dirs));
        result.totalFiles = saturating_add(result.totalFiles, below.files);
        entry.sizeBytes = below.bytes;
        entry.isDir = true;
      } else {
        result.totalFiles = saturating_add(result.totalFiles, 1);
        entry.sizeBytes = child_ec ? 0 : length_of(child, status);
        entry.isDir = false;
      }
      entries.push_back(std::move(entry));
    }
  }

  std::stable_sort(
      entries.begin(), entries.end(),
      [](const InspectEntry& a, const InspectEntry& b) { return a.sizeBytes > b.sizeBytes; });
  if (entries.size() > kInspectTopEntries) entries.resize(kInspectTopEntries);
  result.topEntries = std::move(entries);
  return result;
}

}  // namespace quillmere
