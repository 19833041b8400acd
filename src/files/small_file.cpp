#include "files/small_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "text/text.h"

namespace quillmere {

std::optional<std::string> read_small_file(const std::string& path, std::size_t max_bytes) {
  // The size test keeps a huge file from being read at all; file_size fails for anything but
  // a regular file.
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > max_bytes) return std::nullopt;
  // The reader opens without blocking and checks the type on the open descriptor, so a file
  // swapped for a FIFO after the size test still cannot hang the scan.
  platform::FileRead read = platform::read_whole_file(path, max_bytes);
  if (read.status != platform::ReadStatus::kOk || read.bytes.size() > max_bytes) {
    return std::nullopt;
  }
  return std::move(read.bytes);
}

std::optional<std::string> read_small_text_file(const std::string& path, std::size_t max_bytes) {
  std::optional<std::string> content = read_small_file(path, max_bytes);
  if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
  return content;
}

std::optional<std::string_view> first_line_starting_with(std::string_view content,
                                                         std::string_view prefix) {
  for (;;) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // trim_white_space cuts both ends; only the front goes here.
    std::string_view trimmed = text::trim_white_space(line);
    line = trimmed.empty() ? trimmed
                           : line.substr(static_cast<std::size_t>(trimmed.data() - line.data()));
    if (line.starts_with(prefix)) return line;
    if (end == std::string_view::npos) return std::nullopt;
    content.remove_prefix(end + 1);
  }
}

}  // namespace quillmere
