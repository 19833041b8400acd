// Small metadata and file probes shared by the repository and worktree scanners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quillmere::probe {

// True when `path`'s metadata can be read with links followed (a file, folder or anything).
bool exists(const std::string& path);

// True when `path` is a folder, links followed.
bool is_directory(const std::string& path);

// Last-write time of `path` (links followed) in whole UTC Unix seconds, rounded down; 0 when
// it cannot be read or lies before 1970.
std::int64_t mtime_epoch(const std::string& path);

// Largest ".git" or "gitdir" file read_utf8_file reads: 1 MiB.
inline constexpr std::size_t kLinkFileLimit = std::size_t{1} << 20;

// The whole content of the regular file `path` (links followed) when it is valid UTF-8;
// nothing when missing, not a regular file (a FIFO is never opened), unreadable, longer than
// kLinkFileLimit or not UTF-8.
std::optional<std::string> read_utf8_file(const std::string& path);

// `folder` + "/" + `name`, without doubling a trailing "/" of `folder`.
std::string join(std::string_view folder, std::string_view name);

// The last component of `path` as text (invalid UTF-8 becomes U+FFFD), trailing "/" ignored;
// "" for "/", "" and a path ending in "..".
std::string file_name_text(std::string_view path);

// Calls `visit(path, name)` for each entry of `folder` that is a folder (links followed), in
// listing order, with `path` = join(folder, name) and `name` the raw entry name. An unlistable
// folder visits nothing; an entry whose type cannot be read is skipped; a listing that fails
// half-way stops there.
template <typename Visit>
void for_each_child_folder(const std::string& folder, Visit visit) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    if (!it->is_directory(entry_ec) || entry_ec) continue;
    std::string name = it->path().filename().string();
    visit(join(folder, name), name);
  }
}

}  // namespace quillmere::probe
