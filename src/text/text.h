// Unicode text helpers: lossy UTF-8 decoding, full lower-casing and White_Space (ICU), scalar cuts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::text {

// Returns `bytes` as valid UTF-8: every ill-formed sequence (maximal subpart, as the Unicode
// standard recommends) becomes U+FFFD. Valid input comes back unchanged.
std::string to_text_lossy(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlongs, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Full Unicode lower-case mapping of `utf8` (root locale: "İ" becomes "i̇", a word-final "Σ"
// becomes "ς"). Invalid input is first made valid with to_text_lossy.
std::string to_lower(std::string_view utf8);

// True for code points with the Unicode White_Space property.
bool is_white_space(char32_t c);

// `utf8` without leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view utf8);

// True when `utf8` is empty or holds only White_Space characters.
bool is_blank(std::string_view utf8);

// Number of Unicode scalar values in valid UTF-8 `utf8`.
std::size_t count_scalars(std::string_view utf8);

// The first `max_scalars` scalar values of valid UTF-8 `utf8` (all of it when shorter).
std::string_view truncate_scalars(std::string_view utf8, std::size_t max_scalars);

// Appends the UTF-8 form of scalar `c` to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace quillmere::text
