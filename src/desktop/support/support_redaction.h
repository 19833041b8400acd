// Hides file and folder paths in a text before it leaves the machine with a support ticket.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// Most characters (Unicode scalar values) a redacted text keeps.
inline constexpr std::size_t kRedactedMaxChars = 400;

// Splits `text` at runs of Unicode White_Space characters (no empty tokens), replaces every token
// that looks like a path with "[path]", joins the tokens with single spaces and keeps the first
// kRedactedMaxChars scalar values. A token is a path when it begins with two backslashes; or
// with an ASCII letter, a colon and a slash or backslash; or, compared with only A-Z lowered,
// with "/users/", "/home/", "/var/", "/srv/", "/tmp/" or "/volumes/". Every other token keeps its
// exact text. Invalid UTF-8 is first made valid (U+FFFD). An empty or blank text gives "".
std::string redact_for_support(std::string_view text);

}  // namespace quillmere
