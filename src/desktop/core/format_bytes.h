// Byte counts as the short size texts people read in the tray and in notifications.
#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

// Sizes in base 1024: below 1024 the whole number and " B"; below 2^20 the KB value with no
// decimals; below 2^30 MB with one; from 2^30 on GB with two ("17179869184.00 GB" at most).
// Thresholds compare the exact integer; the value is n as a double scaled by the power of two,
// rounded to the nearest (an exact tie goes to the even digit: 2560 → "2 KB"). The text never
// depends on the process locale: "." as decimal point, no grouping. Cannot fail.
std::string format_bytes(std::uint64_t bytes);

}  // namespace quillmere
