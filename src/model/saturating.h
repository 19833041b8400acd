// Byte and item counts that stop at the largest value instead of wrapping around.
#pragma once

#include <cstdint>
#include <limits>

namespace quillmere {

// `a` + `b`, or 2^64-1 when the sum does not fit.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

}  // namespace quillmere
