/*
 * Turns working paths into flat project-history folder names and back. Encoding writes a dash for
 * every character that is not an ASCII letter or digit, so different paths can share a name and
 * decoding can only guess. The folder search settles such a name against the disk: it encodes the
 * children of a folder, follows those that fit the next part of the name and backtracks from a
 * dead end. Its whole recursion draws on one listing budget.
 */
#include "scanner/claude_project_dir.h"

#include <cstddef>

#include "files/source_fs.h"

namespace quillmere {
namespace {

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of the UTF-8 sequence starting at `s[i]`, 1 for a byte that does not start a valid one.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  unsigned char lead = static_cast<unsigned char>(s[i]);
  std::size_t len = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 1;
  // A sequence cut off by the end of the text counts byte by byte, which also keeps the loop below
  // inside `s`.
  if (i + len > s.size()) return 1;
  for (std::size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

// Replaces the non-overlapping pairs "--" with `pair`, then each remaining "-" with `single`.
std::string replace_dashes(std::string_view body, std::string_view pair, char single) {
  // Pairs are taken from the left: with "/." and '/', "a---b" becomes "a/./b".
  std::string out;
  out.reserve(body.size() + 8);
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '-') {
      out.push_back(body[i]);
    } else if (i + 1 < body.size() && body[i + 1] == '-') {
      out.append(pair);
      ++i;
    } else {
      out.push_back(single);
    }
  }
  return out;
}

struct Search {
  int listings_left;

  // `rest` is what remains of the encoded name below `folder` (its separator already taken).
  std::optional<std::string> descend(const std::string& folder, std::string_view rest) {
    if (listings_left <= 0) return std::nullopt;
    --listings_left;
    for (const ListedEntry& child : list_folder(folder)) {
      std::string encoded = encode_claude_project_dir(child.name);
      // A match must end at a dash or at the end of the name. For "my-app" both "my" and "my.app"
      // fit: if "my" is listed first it is descended into with "app" left, and when nothing is
      // found there the loop goes on to "my.app".
      if (!rest.starts_with(encoded)) continue;
      bool whole = rest.size() == encoded.size();
      if (!whole && rest[encoded.size()] != '-') continue;
      if (!is_folder(child.path)) continue;
      if (whole) return child.path;
      if (auto found = descend(child.path, rest.substr(encoded.size() + 1))) return found;
      if (listings_left <= 0) return std::nullopt;
    }
    return std::nullopt;
  }
};

}  // namespace

std::string decode_claude_project_dir(std::string_view name) {
  if (name.empty()) return {};
  if (name.size() >= 3 && (name[0] == 'C' || name[0] == 'D' || name[0] == 'F') && name[1] == '-' &&
      name[2] == '-') {
    std::string out{name[0]};
    out += ":\\";
    out += replace_dashes(name.substr(3), "\\.", '\\');
    return out;
  }
  if (name[0] == '-') return "/" + replace_dashes(name.substr(1), "/.", '/');
  return std::string(name);
}

std::string encode_claude_project_dir(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (is_ascii_alnum(c)) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else {
      out.push_back('-');
      i += sequence_length(path, i);
    }
  }
  return out;
}

std::optional<std::string> find_claude_project_folder(std::string_view encoded, int max_listings) {
  // "/" itself encodes to "-"; anything else starts with "-" for the root's separator.
  if (encoded.size() < 2 || encoded[0] != '-') return std::nullopt;
  Search search{max_listings};
  return search.descend("/", encoded.substr(1));
}

}  // namespace quillmere
