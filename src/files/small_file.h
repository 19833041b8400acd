// Reads the small files the scanners look into (session files, notes, git links), bounded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Largest file the scanners read: 1 MiB.
inline constexpr std::size_t kSmallFileLimit = std::size_t{1} << 20;

// The whole content of `path` when it is a regular file (links followed) of at most
// `max_bytes` bytes. Nothing when it is missing, not a regular file (a folder, a FIFO, a
// device: a FIFO is never waited on, so it cannot block the scan), unreadable, or longer than
// `max_bytes` (a larger file counts as unreadable and is not read). The content is raw bytes;
// callers check UTF-8 themselves.
std::optional<std::string> read_small_file(const std::string& path,
                                           std::size_t max_bytes = kSmallFileLimit);

// read_small_file's content when it is also valid UTF-8; nothing otherwise.
std::optional<std::string> read_small_text_file(const std::string& path,
                                                std::size_t max_bytes = kSmallFileLimit);

// The first line of `content` (lines end at "\n", a "\r" before it is dropped) that begins with
// `prefix` once its leading Unicode white space is removed; that line without the leading white
// space. Nothing when no line does. Pure.
std::optional<std::string_view> first_line_starting_with(std::string_view content,
                                                         std::string_view prefix);

}  // namespace quillmere
