/*
 * Turns the kernel's mount table text into a list of decoded mount points and answers questions
 * about which paths lie on or above them. mount_points reads the table and passes it to
 * parse_mount_points, while the two lookups take a list from the caller, so several questions can
 * be put to one snapshot. Both lookups rest on contains, with its arguments swapped between them.
 */
#include "platform/mounts.h"

#include <fstream>
#include <iterator>

namespace quillmere::platform {
namespace {

// The kernel writes space, tab, newline and backslash in mount points as "\ooo".
std::string decode_octal_escapes(std::string_view field) {
  auto is_octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The size test keeps the three digit reads inside the field; a backslash with fewer than
    // three bytes after it is copied as it stands.
    if (field[i] == '\\' && field.size() - i >= 4 && is_octal(field[i + 1]) &&
        is_octal(field[i + 2]) && is_octal(field[i + 3])) {
      // For "\040" this is 0 << 6 | 4 << 3 | 0 = 32, a space.
      out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(field[i]);
  }
  return out;
}

// True when `dir` is `path` or a folder above it ("/a" is above "/a/b", not above "/ab").
bool contains(const std::string& dir, const std::string& path) {
  // The root already ends in the separator, so the last test would look at the "h" of "/home" and
  // say no.
  if (dir == "/") return true;
  if (path.size() < dir.size() || path.compare(0, dir.size(), dir) != 0) return false;
  return path.size() == dir.size() || path[dir.size()] == '/';
}

}  // namespace

std::vector<std::string> parse_mount_points(std::string_view mountinfo) {
  std::vector<std::string> points;
  while (!mountinfo.empty()) {
    std::size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    // A last line without a newline has to empty the view here, because npos + 1 wraps to 0 and
    // the loop would read the same line forever.
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    std::size_t pos = 0;
    std::string_view fields[5];
    int count = 0;
    while (count < 5 && pos < line.size()) {
      std::size_t next = line.find(' ', pos);
      if (next == std::string_view::npos) next = line.size();
      if (next > pos) fields[count++] = line.substr(pos, next - pos);
      pos = next + 1;
    }
    if (count < 5 || fields[4].empty() || fields[4][0] != '/') continue;
    points.push_back(decode_octal_escapes(fields[4]));
  }
  return points;
}

std::vector<std::string> mount_points() {
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse_mount_points(text);
}

std::optional<std::string> mount_point_of(const std::string& path,
                                          const std::vector<std::string>& mounts) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::optional<std::string> best;
  for (const std::string& mount : mounts) {
    if (!contains(mount, path)) continue;
    // Each match is a prefix of the same path, so the longest is the deepest: for "/home/u",
    // "/home" beats "/".
    if (!best || mount.size() > best->size()) best = mount;
  }
  return best;
}

std::optional<std::string> mount_at_or_below(const std::string& path,
                                             const std::vector<std::string>& mounts) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  for (const std::string& mount : mounts) {
    if (contains(path, mount)) return mount;
  }
  return std::nullopt;
}

}  // namespace quillmere::platform
