/*
 * Turns a prune expiry text into a number of seconds and tests file times against it.
 * parse_prune_expire splits the text into lower-case words, reads them as pairs of count and unit,
 * and adds the pairs up; past_prune_grace then compares the sum with an age. Sums too large for
 * int64 become "never", which keeps a registration rather than dropping it.
 */
#include "scanner/prune_expiry.h"

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Unit names with their length in seconds; months and years at their longest.
constexpr std::array<std::pair<std::string_view, std::int64_t>, 7> kUnits = {{
    {"second", 1},
    {"minute", kMinute},
    {"hour", kHour},
    {"day", kDay},
    {"week", 7 * kDay},
    {"month", 31 * kDay},
    {"year", 366 * kDay},
}};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_separator(char c) {
  return c == '.' || c == ' ' || (c >= '\t' && c <= '\r');
}

// The value's words, lower-cased, split at "." and blanks.
std::vector<std::string> words_of(std::string_view value) {
  std::vector<std::string> words;
  std::string word;
  for (char c : value) {
    if (is_separator(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is emptied before the next word
      // starts.
      word.clear();
    } else {
      word += lower(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::optional<std::int64_t> unit_seconds(std::string_view word) {
  if (word.size() > 1 && word.back() == 's') {
    for (const auto& [name, seconds] : kUnits) {
      if (word.substr(0, word.size() - 1) == name) return seconds;
    }
  }
  for (const auto& [name, seconds] : kUnits) {
    if (word == name) return seconds;
  }
  return std::nullopt;
}

// A count of decimal digits only; nothing for anything else. Saturates at the int64 maximum.
std::optional<std::int64_t> count_of(std::string_view word) {
  if (word.empty()) return std::nullopt;
  std::int64_t count = 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // The limit is tested before multiplying, as signed overflow is undefined. 922337203685477580
    // followed by 7 gives exactly the maximum; followed by 8 it saturates, and further digits
    // leave it there.
    count = count > (kMax - digit) / 10 ? kMax : count * 10 + digit;
  }
  return count;
}

}  // namespace

std::optional<PruneGrace> parse_prune_expire(std::string_view value) {
  std::vector<std::string> words = words_of(value);
  if (words.size() == 1) {
    if (words[0] == "never" || words[0] == "false") return PruneGrace{true, 0};
    if (words[0] == "now" || words[0] == "all") return PruneGrace{false, 0};
  }
  if (!words.empty() && words.back() == "ago") words.pop_back();
  // "ago" alone leaves no words and "never.ago" leaves one, so both give nothing.
  if (words.empty() || words.size() % 2 != 0) return std::nullopt;

  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  PruneGrace grace;
  for (std::size_t i = 0; i < words.size(); i += 2) {
    std::optional<std::int64_t> count = count_of(words[i]);
    std::optional<std::int64_t> unit = unit_seconds(words[i + 1]);
    if (!count || !unit) return std::nullopt;
    // After an overflow the remaining terms are still checked, so a malformed one rejects the
    // whole value.
    if (grace.never) continue;
    // Dividing keeps the test itself from overflowing; a unit is at least 1. "3.months" passes and
    // adds 3 * 2678400 = 8035200 seconds.
    if (*count > (kMax - grace.seconds) / *unit) {
      grace = PruneGrace{true, 0};
      continue;
    }
    grace.seconds += *count * *unit;
  }
  return grace;
}

PruneGrace default_prune_grace() {
  // Dereferenced without a check, so kDefaultPruneExpire must remain a text the parser accepts.
  return *parse_prune_expire(kDefaultPruneExpire);
}

bool past_prune_grace(const PruneGrace& grace, std::int64_t modified, std::int64_t now) {
  if (grace.never) return false;
  // now - seconds without overflow: a grace longer than the time since 1970 is never reached
  // by a file time (which is never negative here).
  if (now < std::numeric_limits<std::int64_t>::min() + grace.seconds) return false;
  // An age equal to the grace counts as past: with 0 seconds, a time equal to `now` passes and a
  // later one does not.
  return modified <= now - grace.seconds;
}

}  // namespace quillmere
