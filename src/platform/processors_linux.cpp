/*
 * Counts the processors in the calling thread's affinity mask, which pid 0 selects.
 */
#include "platform/processors.h"

#include <sched.h>

namespace quillmere::platform {

std::optional<unsigned> available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Fails with EINVAL when the kernel's mask is larger than cpu_set_t.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return std::nullopt;
  int count = CPU_COUNT(&set);
  if (count <= 0) return std::nullopt;
  return static_cast<unsigned>(count);
}

}  // namespace quillmere::platform
