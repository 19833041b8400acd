/*
 * Checks the grace period after which a worktree registration may be pruned: how its configured
 * text is read, what the default is, and from which age a registration is past it. A PruneGrace is
 * either never or a number of seconds. Text that cannot be read gives nullopt, which is kept apart
 * from never.
 */
#include "scanner/prune_expiry.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace quillmere {
namespace {

constexpr std::int64_t kDay = 24 * 3600;

TEST(PruneExpiryTest, ParsesTheFormsGitAcceptsForTheGracePeriod) {
  struct Case {
    std::string name;
    std::string value;
    std::optional<PruneGrace> want;
  };
  const PruneGrace never{true, 0};
  // A month counts as 31 days and a year as 366, so "3.months.ago" is 3 * 31 = 93 days. Terms add
  // up: a second, a minute and an hour give 1 + 60 + 3600 = 3661. A count or product too large for
  // the arithmetic becomes never, which errs towards keeping the registration.
  const Case cases[] = {
      {"git's default", "3.months.ago", PruneGrace{false, 93 * kDay}},
      {"blanks instead of dots", "2 weeks ago", PruneGrace{false, 14 * kDay}},
      {"without ago", "90.days", PruneGrace{false, 90 * kDay}},
      {"singular unit", "1.year.ago", PruneGrace{false, 366 * kDay}},
      {"every unit once", "1.second.1.minute.1.hour", PruneGrace{false, 3661}},
      {"several terms", "1.year.6.months.ago", PruneGrace{false, (366 + 6 * 31) * kDay}},
      {"letter case and outer blanks", "  3.Months.AGO\n", PruneGrace{false, 93 * kDay}},
      {"zero", "0.seconds.ago", PruneGrace{false, 0}},
      {"now", "now", PruneGrace{false, 0}},
      {"all", "all", PruneGrace{false, 0}},
      {"never", "never", never},
      {"false", "False", never},
      {"too long to count", "99999999999999999999.years.ago", never},
      {"count times unit overflows", "9223372036854775807.years", never},
      {"empty", "", std::nullopt},
      {"absolute date", "2024-01-01", std::nullopt},
      {"yesterday", "yesterday", std::nullopt},
      {"unknown unit", "3.fortnights.ago", std::nullopt},
      {"unit without count", "months.ago", std::nullopt},
      {"count without unit", "3.ago", std::nullopt},
      {"negative count", "-3.days.ago", std::nullopt},
      {"ago alone", "ago", std::nullopt},
      {"never with more", "never.ago", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<PruneGrace> got = parse_prune_expire(c.value);
    // Ends the test when only one side has a value, since the lines below read both.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->never, c.want->never) << c.name;
    EXPECT_EQ(got->seconds, c.want->seconds) << c.name;
  }
}

TEST(PruneExpiryTest, TheDefaultIsThreeMonthsOfThirtyOneDays) {
  const PruneGrace grace = default_prune_grace();
  EXPECT_FALSE(grace.never);
  EXPECT_EQ(grace.seconds, 93 * kDay);
}

TEST(PruneExpiryTest, ARegistrationIsPastTheGraceFromExactlyItsAge) {
  struct Case {
    std::string name;
    PruneGrace grace;
    std::int64_t age;
    bool want;
  };
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // A negative age stands for a registration time after now, as a changed clock can leave behind;
  // even a grace of zero has not passed then.
  const Case cases[] = {
      {"one second short", {false, 10 * kDay}, 10 * kDay - 1, false},
      {"exactly the grace", {false, 10 * kDay}, 10 * kDay, true},
      {"older", {false, 10 * kDay}, 11 * kDay, true},
      {"no grace, just made", {false, 0}, 0, true},
      {"no grace, from the future", {false, 0}, -60, false},
      {"never", {true, 0}, 100 * 366 * kDay, false},
      {"grace beyond every time", {false, max}, 100 * 366 * kDay, false},
  };
  const std::int64_t now = 1'900'000'000;
  for (const Case& c : cases) {
    // The function takes the registration's time, not its age. An age of 100 * 366 days is
    // 3,162,240,000 seconds, more than now, so those cases also cover a time before the epoch.
    EXPECT_EQ(past_prune_grace(c.grace, now - c.age, now), c.want) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
