/*
 * Sizes the worker pools from the element count and the available processors, and builds the
 * message the pool templates throw when a thread cannot start.
 */
#include "scanner/worker_pool.h"

#include <algorithm>

#include "platform/processors.h"

namespace quillmere {

std::size_t scan_worker_count(std::size_t n, std::optional<unsigned> processors) {
  // For 20 elements, 1 processor gives 2 workers, 16 give 8, an unknown count 4.
  std::size_t ceiling = processors ? std::max<std::size_t>(*processors, 2) : 4;
  return std::min({n, ceiling, std::size_t{8}});
}

std::size_t scan_worker_count(std::size_t n) {
  return scan_worker_count(n, platform::available_processors());
}

namespace detail {

std::string spawn_failure(const std::system_error& error) {
  std::string text = kSpawnFailureText;
  text += ": ";
  text += error.code().message();
  return text;
}

}  // namespace detail

}  // namespace quillmere
