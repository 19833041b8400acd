#include "scanner/dir_size.h"

#include <chrono>

#include "platform/tree_size.h"
#include "scanner/scan_profile.h"

namespace quillmere {

std::uint64_t dir_size(const std::string& path, ScanCounters* counters) {
  if (counters == nullptr) return platform::measure_tree(path).bytes;
  counters->dirSizeCalls.fetch_add(1);
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t bytes = platform::measure_tree(path).bytes;
  counters->dirSizeNanos.fetch_add(elapsed_ns(std::chrono::steady_clock::now() - start));
  return bytes;
}

}  // namespace quillmere
