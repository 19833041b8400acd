// Reads the small files the agent scanners look into (session files, session maps, notes), bounded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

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

}  // namespace quillmere
