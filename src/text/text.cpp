/*
 * Decodes, repairs, lower-cases, trims and cuts UTF-8 text. decode_one is the shared step:
 * validation, lossy repair and trimming walk the bytes with it and advance by the length it
 * reports, or by bad_len on an error. count_scalars and truncate_scalars skip decoding and count
 * bytes that are not continuation bytes, so they rely on valid input. Lower-casing beyond ASCII
 * and the White_Space test come from ICU.
 */
#include "text/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace quillmere::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar at `i`. On success returns its length and sets `out`; on an ill-formed
// sequence returns 0 and sets `bad_len` to the length of the maximal subpart to replace.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& out, std::size_t& bad_len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t need = 0;
  // Bounds for the second byte only. The narrower ranges below refuse overlong forms (after E0 and
  // F0), surrogates (after ED) and values above U+10FFFF (after F4).
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    bad_len = 1;
    return 0;
  }
  std::size_t j = 1;
  for (; j <= need; ++j) {
    if (i + j >= s.size()) break;
    const auto b = static_cast<unsigned char>(s[i + j]);
    if (b < lo || b > hi) break;
    cp = (cp << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  // j is the index of the byte that did not fit, hence the number of good bytes before it: E2 82
  // 41 stops at j = 2, so two bytes are replaced and 41 is decoded afresh.
  if (j <= need) {
    bad_len = j;
    return 0;
  }
  out = cp;
  return need + 1;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    std::size_t bad = 0;
    const std::size_t n = decode_one(bytes, i, c, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_text_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    std::size_t bad = 0;
    const std::size_t n = decode_one(bytes, i, c, bad);
    if (n == 0) {
      append_utf8(out, kReplacement);
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string to_lower(std::string_view utf8) {
  // ASCII fast path: most paths are plain ASCII.
  bool ascii = true;
  for (char ch : utf8) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    // The result has the same length here, so the copy can be changed in place; the ICU path below
    // may change the byte count.
    std::string out(utf8);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  const std::string valid = to_text_lossy(utf8);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(valid);
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool is_white_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string_view trim_white_space(std::string_view utf8) {
  // Find the first and last non-white scalar.
  std::size_t begin = utf8.size(), end = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // An ill-formed sequence counts as U+FFFD, which is not white space, so broken bytes at either
    // end are kept.
    char32_t c;
    std::size_t bad = 0;
    std::size_t n = decode_one(utf8, i, c, bad);
    if (n == 0) {
      n = bad;
      c = kReplacement;
    }
    if (!is_white_space(c)) {
      if (begin == utf8.size()) begin = i;
      end = i + n;
    }
    i += n;
  }
  // begin still at size() means no visible scalar was found; end is 0 then, and end - begin would
  // wrap around.
  if (begin == utf8.size()) return utf8.substr(0, 0);
  return utf8.substr(begin, end - begin);
}

bool is_blank(std::string_view utf8) {
  return trim_white_space(utf8).empty();
}

std::size_t count_scalars(std::string_view utf8) {
  std::size_t n = 0;
  for (char ch : utf8) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string_view truncate_scalars(std::string_view utf8, std::size_t max_scalars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      // The cut falls before the lead byte of the next scalar, so none is split: the bytes C3 A9
      // 62 with a limit of 1 give C3 A9.
      if (seen == max_scalars) return utf8.substr(0, i);
      ++seen;
    }
  }
  return utf8;
}

}  // namespace quillmere::text
