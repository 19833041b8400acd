#include "scanner/pins.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "files/path_key.h"
#include "files/source_fs.h"

namespace quillmere {

std::string lexically_normal_path(std::string_view path) {
  if (path.empty()) return {};
  std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
  // The standard form keeps a final "/" ("a/b/" and "a/b/.." end with one); the root's stays.
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::set<std::string> path_keys_of(std::string_view path) {
  std::set<std::string> keys;
  const std::string written(path);
  const std::string normal = lexically_normal_path(path);
  keys.insert(path_key(written));
  keys.insert(path_key(normal));
  // The written path is resolved as the system would walk it: through "link/..", ".." leaves
  // the link's target. Its lexical form can name another existing folder; both count.
  if (std::optional<std::string> resolved = resolved_path(written)) {
    keys.insert(path_key(*resolved));
  }
  if (normal != written) {
    if (std::optional<std::string> resolved = resolved_path(normal)) {
      keys.insert(path_key(*resolved));
    }
  }
  return keys;
}

std::set<std::string> pinned_key_set(const std::vector<std::string>& pinned_paths) {
  std::set<std::string> keys;
  for (const std::string& pinned : pinned_paths) keys.merge(path_keys_of(pinned));
  return keys;
}

bool is_pinned_path(const std::set<std::string>& pinned_keys, std::string_view path) {
  if (pinned_keys.empty()) return false;
  const std::set<std::string> keys = path_keys_of(path);
  return std::any_of(keys.begin(), keys.end(),
                     [&](const std::string& key) { return pinned_keys.contains(key); });
}

}  // namespace quillmere
