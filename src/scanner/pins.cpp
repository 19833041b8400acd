#include "scanner/pins.h"

#include <algorithm>
#include <optional>

#include "scanner/path_key.h"
#include "scanner/source_fs.h"

namespace quillmere {

std::string lexically_normal_path(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!absolute) {
      parts.push_back(part);
    }
  }
  if (parts.empty()) return std::string(1, absolute ? '/' : '.');
  std::string out;
  for (std::string_view part : parts) {
    if (absolute || !out.empty()) out += '/';
    out += part;
  }
  return out;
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
