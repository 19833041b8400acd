// Interval, minimum age, alert limit and elapsed time at their extremes: saturated, never
// wrapped.
#include "desktop/core/cycle_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

// Runs the cycle's arithmetic at the edges of its number types, where a plain multiplication or
// subtraction would overflow. Each test is a table of inputs and exact results, with pairs of rows
// on both sides of the point where saturation begins. The constants here are the values that
// results are clamped to.
constexpr std::uint64_t kUint64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMaxI = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinI = std::numeric_limits<std::int64_t>::min();

// Minutes become seconds, with zero raised to one minute. Max / 60 is the largest input whose
// product still fits; one more gives the maximum instead of a small wrapped interval.
TEST(CycleLimitsTest, IntervalSeconds) {
  struct Row {
    std::uint64_t minutes, want;
  };
  const Row rows[] = {{0, 60},
                      {1, 60},
                      {15, 900},
                      {kUint64Max / 60, (kUint64Max / 60) * 60},
                      {kUint64Max / 60 + 1, kUint64Max},
                      {kUint64Max, kUint64Max}};
  for (const Row& row : rows)
    EXPECT_EQ(scan_interval_seconds(row.minutes), row.want) << row.minutes;
}

// Days become hours with a floor of one day, so 0 and 1 both give 24, and 7 gives 168.
TEST(CycleLimitsTest, MinimumAgeHours) {
  struct Row {
    std::uint64_t days, want;
  };
  const Row rows[] = {{0, 24},
                      {1, 24},
                      {7, 168},
                      {kUint64Max / 24, (kUint64Max / 24) * 24},
                      {kUint64Max / 24 + 1, kUint64Max},
                      {std::uint64_t{1} << 63, kUint64Max},  // × 24 would wrap to 0
                      {kUint64Max, kUint64Max}};
  for (const Row& row : rows) EXPECT_EQ(auto_clean_min_age_hours(row.days), row.want) << row.days;
}

// The limit is gb × 1073741824 with the fraction cut off, so 1.5 / 1073741824 gives 1 byte. No
// value means the alert is off, which differs from a limit of 0: the smallest positive double
// gives 0 and leaves it on.
TEST(CycleLimitsTest, AlertLimitBytes) {
  struct Row {
    const char* name;
    double gb;
    std::optional<std::uint64_t> want;
  };
  const double kInf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {"default 3.0", 3.0, 3221225472u},
      {"one GiB", 1.0, 1073741824u},
      {"fraction truncated", 1.5 / 1073741824.0, 1u},
      {"smallest positive", std::numeric_limits<double>::denorm_min(), 0u},
      {"just below 2^64 bytes", 17179869183.0, 17179869183u * 1073741824u},
      {"2^64 bytes saturates", 17179869184.0, kUint64Max},
      {"huge saturates", 1e300, kUint64Max},
      {"infinity saturates", kInf, kUint64Max},
      {"zero is off", 0.0, std::nullopt},
      {"negative zero is off", -0.0, std::nullopt},
      {"negative is off", -3.0, std::nullopt},
      {"negative infinity is off", -kInf, std::nullopt},
      {"NaN is off", std::nan(""), std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(alert_limit_bytes(row.gb), row.want) << row.name;
}

// The result is now minus then, so 1700000000 to 1700021600 gives 21600, and a clock set back
// gives a negative number. From -1 to the maximum would be one too many and stays at the maximum.
TEST(CycleLimitsTest, ElapsedSeconds) {
  struct Row {
    std::int64_t then, now, want;
  };
  const Row rows[] = {{0, 1700000000, 1700000000},
                      {1700000000, 1700021600, 21600},
                      {1700021600, 1700000000, -21600},
                      {kMinI, kMaxI, kMaxI},
                      {kMaxI, kMinI, kMinI},
                      {-1, kMaxI, kMaxI},
                      {kMaxI, kMaxI, 0}};
  for (const Row& row : rows) {
    EXPECT_EQ(elapsed_seconds(row.then, row.now), row.want) << row.then << " → " << row.now;
  }
}

}  // namespace
}  // namespace quillmere
