/*
 * Replaces path-like words in a text and limits its length. The text is first made valid UTF-8,
 * which the decoding helpers rely on, as they do not check for stray or cut-off bytes. It is then
 * split into tokens, each judged by how it begins, and joined again. The tokens are views into the
 * repaired string, which must outlive them.
 */
#include "desktop/support/support_redaction.h"

#include <array>
#include <vector>

#include "text/text.h"

namespace quillmere {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `lower_prefix` must already be in lower case, since only the token's letters are folded.
bool starts_with_ascii_folded(std::string_view token, std::string_view lower_prefix) {
  if (token.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (ascii_lower(token[i]) != lower_prefix[i]) return false;
  }
  return true;
}

bool looks_like_path(std::string_view token) {
  if (token.starts_with("\\\\")) return true;
  // The size test guards token[2]: "C:\" and "c:/x" match, while "C:" is too short.
  if (token.size() >= 3 && is_ascii_letter(token[0]) && token[1] == ':' &&
      (token[2] == '\\' || token[2] == '/')) {
    return true;
  }
  constexpr std::array<std::string_view, 6> kPrefixes = {"/users/", "/home/", "/var/",
                                                         "/srv/",   "/tmp/",  "/volumes/"};
  for (std::string_view prefix : kPrefixes) {
    if (starts_with_ascii_folded(token, prefix)) return true;
  }
  return false;
}

// The length in bytes of the scalar that starts with lead byte `b` of valid UTF-8.
std::size_t scalar_length(unsigned char b) {
  // Plain thresholds are enough, because in valid UTF-8 no lead byte lies between 0x80 and 0xC1.
  if (b < 0x80) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

char32_t decode_scalar(std::string_view s, std::size_t at, std::size_t length) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (length == 1) return b0;
  // The mask keeps the lead byte's payload, and each further byte adds six bits. For C2 A0, 0xC2 &
  // 0x1F is 2, shifted to 0x80, and with 0x20 added gives U+00A0, a no-break space, which
  // therefore separates tokens.
  char32_t c = b0 & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3Fu);
  }
  return c;
}

// The tokens of valid UTF-8 `text` between runs of White_Space.
std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  bool in_token = false;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = scalar_length(static_cast<unsigned char>(text[i]));
    if (text::is_white_space(decode_scalar(text, i, length))) {
      if (in_token) tokens.push_back(text.substr(start, i - start));
      in_token = false;
    } else if (!in_token) {
      start = i;
      in_token = true;
    }
    i += length;
  }
  // Text that does not end in white space leaves its last token open.
  if (in_token) tokens.push_back(text.substr(start));
  return tokens;
}

}  // namespace

std::string redact_for_support(std::string_view text) {
  const std::string valid = text::to_text_lossy(text);
  std::string joined;
  for (std::string_view token : split_at_white_space(valid)) {
    if (!joined.empty()) joined += ' ';
    joined += looks_like_path(token) ? std::string_view("[path]") : token;
  }
  // Cut only after the replacement: cutting first could shorten "/home/" to "/ho", which would no
  // longer be recognised.
  return std::string(text::truncate_scalars(joined, kRedactedMaxChars));
}

}  // namespace quillmere
