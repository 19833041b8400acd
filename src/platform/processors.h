// How many logical processors this process may run on.
#pragma once

#include <optional>

namespace quillmere::platform {

// The number of processors in this process's CPU affinity mask; nothing when it cannot be read.
std::optional<unsigned> available_processors();

}  // namespace quillmere::platform
