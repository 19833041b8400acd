#include "scanner/small_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"

namespace quillmere {

std::optional<std::string> read_small_file(const std::string& path, std::size_t max_bytes) {
  // The size test keeps a huge file from being read at all; file_size fails for anything but
  // a regular file.
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > max_bytes) return std::nullopt;
  // The reader opens without blocking and checks the type on the open descriptor, so a file
  // swapped for a FIFO after the size test still cannot hang the scan.
  platform::FileRead read = platform::read_whole_file(path);
  if (read.status != platform::ReadStatus::kOk || read.bytes.size() > max_bytes) {
    return std::nullopt;
  }
  return std::move(read.bytes);
}

}  // namespace quillmere
