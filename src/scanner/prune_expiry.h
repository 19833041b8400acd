// Reads git's grace period for pruning the registration of a worktree whose folder is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// How long git keeps the registration of a worktree whose folder has vanished before
// `git worktree prune` (run by `git gc`) drops it: the repository's gc.worktreePruneExpire.
struct PruneGrace {
  bool never = false;        // "never"/"false": git keeps such registrations for ever
  std::int64_t seconds = 0;  // the age a registration must reach; 0 for "now"/"all"
};

// What git uses when gc.worktreePruneExpire is not set: "3.months.ago".
inline constexpr std::string_view kDefaultPruneExpire = "3.months.ago";

// Parses a gc.worktreePruneExpire value. Accepted, letter case ignored and white space at both
// ends dropped: "never" and "false" (never pruned); "now" and "all" (no grace); and one or more
// "<count> <unit>" terms, optionally followed by "ago", with the parts separated by "." or
// blanks ("3.months.ago", "2 weeks ago", "1.year.6.months", "90.days"). Units: second, minute,
// hour, day, week, month, year, each also in the plural. A month counts as 31 days and a year
// as 366, so the grace is never shorter than git's calendar reckoning. A grace too long to
// count counts as never. Anything else (an absolute date, "yesterday", an unknown unit) gives
// nothing; the caller then uses kDefaultPruneExpire. Pure.
std::optional<PruneGrace> parse_prune_expire(std::string_view value);

// The grace of kDefaultPruneExpire.
PruneGrace default_prune_grace();

// True when git would prune a registration last used at `modified` (Unix seconds), at `now`: the
// grace is not never and `modified` <= `now` - grace, as git compares it. Pure.
bool past_prune_grace(const PruneGrace& grace, std::int64_t modified, std::int64_t now);

}  // namespace quillmere
