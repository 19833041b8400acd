/*
 * Converts settings and timestamps into the limits a cycle compares against, clamping at the ends
 * of the integer range.
 */
#include "desktop/core/cycle_limits.h"

#include <algorithm>
#include <limits>

namespace quillmere {
namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // Dividing first detects the overflow before it can wrap, and the zero test keeps the division
  // defined.
  if (a != 0 && b > kMaxU64 / a) return kMaxU64;
  return a * b;
}

}  // namespace

std::uint64_t scan_interval_seconds(std::uint64_t minutes) {
  return saturating_mul(std::max<std::uint64_t>(minutes, 1), 60);
}

std::uint64_t auto_clean_min_age_hours(std::uint64_t days) {
  return saturating_mul(std::max<std::uint64_t>(days, 1), 24);
}

std::optional<std::uint64_t> alert_limit_bytes(double threshold_gb) {
  // A threshold of 1.5 passes and becomes 1610612736 bytes.
  if (!(threshold_gb > 0.0)) return std::nullopt;  // also false for NaN
  const double bytes = threshold_gb * 1073741824.0;
  // 2^64 is exactly representable; converting anything at or above it is undefined behaviour.
  if (bytes >= 18446744073709551616.0) return kMaxU64;
  return static_cast<std::uint64_t>(bytes);
}

std::int64_t elapsed_seconds(std::int64_t then, std::int64_t now) {
  std::int64_t elapsed = 0;
  // The subtraction overflows only when the operands have opposite signs, so comparing them tells
  // which end was passed: a positive now against the smallest then gives the maximum.
  if (__builtin_sub_overflow(now, then, &elapsed)) {
    return now > then ? std::numeric_limits<std::int64_t>::max()
                      : std::numeric_limits<std::int64_t>::min();
  }
  return elapsed;
}

}  // namespace quillmere
