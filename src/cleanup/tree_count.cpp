#include "cleanup/tree_count.h"

#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace quillmere {
namespace fs = std::filesystem;

TreeCount count_tree(const std::string& root) {
  TreeCount count;
  std::vector<fs::path> pending{fs::path(root)};
  while (!pending.empty()) {
    const fs::path dir = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      std::error_code entry_ec;
      const fs::file_status status = it->symlink_status(entry_ec);
      if (entry_ec || fs::is_symlink(status)) continue;
      if (fs::is_directory(status)) {
        count.dirs = saturating_add(count.dirs, 1);
        pending.push_back(it->path());
        continue;
      }
      count.files = saturating_add(count.files, 1);
      // Only regular files have a length worth reading; FIFOs, sockets and devices are left
      // alone (and file_size only stats, it never opens).
      if (fs::is_regular_file(status)) {
        const std::uintmax_t size = fs::file_size(it->path(), entry_ec);
        if (!entry_ec) count.bytes = saturating_add(count.bytes, size);
      }
    }
  }
  return count;
}

}  // namespace quillmere
