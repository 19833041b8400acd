#include "desktop/core/format_bytes.h"

#include <array>
#include <charconv>

namespace quillmere {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;

// `value` in fixed notation with `decimals` places, then `unit`. to_chars rounds the exact
// binary value correctly and ignores the locale, unlike printf and streams.
std::string fixed(double value, int decimals, const char* unit) {
  std::array<char, 64> buffer;
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, decimals);
  std::string text = ec == std::errc() ? std::string(buffer.data(), end) : std::string("?");
  return text + unit;
}

}  // namespace

std::string format_bytes(std::uint64_t bytes) {
  if (bytes < kKiB) {
    std::array<char, 24> buffer;
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), bytes);
    return std::string(buffer.data(), end) + " B";
  }
  const double value = static_cast<double>(bytes);
  if (bytes < kMiB) return fixed(value / static_cast<double>(kKiB), 0, " KB");
  if (bytes < kGiB) return fixed(value / static_cast<double>(kMiB), 1, " MB");
  return fixed(value / static_cast<double>(kGiB), 2, " GB");
}

}  // namespace quillmere
