/*
 * Takes paths apart as plain text, without asking the file system: one function cuts off the last
 * component, the other collects them all and gives up at a "..".
 */
#include "platform/entry_path.h"

namespace quillmere::platform {

std::optional<EntryPath> split_entry_path(std::string_view path) {
  // The system reads a path only up to a NUL byte, which would name another entry.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // The leading '/' guarantees a match.
  std::size_t slash = path.rfind('/');
  std::string_view name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // For "/c" the slash is at 0, so this is empty and becomes "/" below; for "/a//c" it is "/a/",
  // trimmed to "/a".
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) parent = "/";
  return EntryPath{std::string(parent), std::string(name)};
}

std::optional<std::vector<std::string>> path_components(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    parts.emplace_back(part);
  }
  return parts;
}

}  // namespace quillmere::platform
