/*
 * Answers small questions about paths for the scanners. The filesystem calls take error codes
 * instead of throwing, so a path that cannot be read gives false, 0 or nothing and a scan can go
 * on.
 */
#include "scanner/fs_probe.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "text/text.h"

namespace quillmere::probe {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
  std::error_code ec;
  // On failure status() yields a type that exists() treats as absent, so the error code needs no
  // check of its own.
  return fs::exists(fs::status(path, ec));
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::status(path, ec));
}

std::int64_t mtime_epoch(const std::string& path) {
  std::error_code ec;
  fs::file_time_type written = fs::last_write_time(path, ec);
  if (ec) return 0;
  // The file clock may count from another epoch than Unix time, hence the conversion before
  // rounding.
  auto since_epoch = std::chrono::floor<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  std::int64_t seconds = since_epoch.count();
  return seconds < 0 ? 0 : seconds;
}

std::optional<std::string> read_utf8_file(const std::string& path) {
  std::error_code ec;
  // The type is checked before opening because opening a FIFO for reading can block until a writer
  // appears.
  if (!fs::is_regular_file(fs::status(path, ec))) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char buffer[8192];
  // The last, partial read sets the fail state but still delivers bytes, which gcount() reveals: a
  // file of 10000 bytes arrives as 8192 and then 1808.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    // git writes these files as one short line; a huge one is not git's and not worth memory.
    if (content.size() > kLinkFileLimit) return std::nullopt;
  }
  if (in.bad() || !text::is_valid_utf8(content)) return std::nullopt;
  return content;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string file_name_text(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // ".." names no folder of its own, so it gives no usable name.
  if (name == "..") return {};
  return text::to_text_lossy(name);
}

}  // namespace quillmere::probe
