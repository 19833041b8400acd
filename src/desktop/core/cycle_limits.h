// Turns the scan interval, the cache age and the alert threshold into seconds, hours and bytes.
#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

// The scheduler's sleep when the settings copy cannot be read (its lock is poisoned).
inline constexpr std::uint64_t kPoisonedSettingsSleepSeconds = 900;

// Least time between two reclaimable-space alerts of one process.
inline constexpr std::int64_t kAlertSpacingSeconds = 21600;

// Every conversion below saturates instead of wrapping: a huge setting means "very long" or
// "very large", never a small number, so no setting can make a young cache look old, turn the
// alert on at 0 bytes or make the scheduler rescan without pause.

// max(`minutes`, 1) × 60 seconds, at most 2^64−1.
std::uint64_t scan_interval_seconds(std::uint64_t minutes);

// max(`days`, 1) × 24 hours, at most 2^64−1 (older than any cache can be).
std::uint64_t auto_clean_min_age_hours(std::uint64_t days);

// `threshold_gb` × 2^30 bytes, truncated toward zero, at most 2^64−1 (+∞ included). Nothing
// (the alert is off) when the threshold is not above 0: 0, negative values and NaN.
std::optional<std::uint64_t> alert_limit_bytes(double threshold_gb);

// `now` − `then` in seconds, clamped to the signed 64-bit range instead of overflowing.
std::int64_t elapsed_seconds(std::int64_t then, std::int64_t now);

}  // namespace quillmere
