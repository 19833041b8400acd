/*
 * Turns one JSON text into free values or typed fields by moving a single byte cursor over it.
 * Typed reads parse a whole value through parse_any and then check its kind, while object and
 * array readers share the two bracket loops with parse_any and hand each member or element to a
 * callback. The first failure is stored with its position and the later ones are dropped, so
 * callers just pass false upwards. Which of the fail functions is called decides whether the error
 * points at the last consumed byte, the next byte, a key or the end of the text. finish has to
 * come after the top-level value, since the value readers stop right behind it.
 */
#include "json/reader.h"

#include <charconv>
#include <system_error>

#include "json/record_writer.h"
#include "text/text.h"

namespace quillmere::json {
namespace {

constexpr std::size_t kNoByte = static_cast<std::size_t>(-1);

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// For a number token (JSON grammar) that a double cannot hold: true when it is too large,
// false when it is too small. Only the side of 1 matters, so the decimal exponent of the first
// significant digit decides.
bool exceeds_double(std::string_view token) {
  // "123.4" ends with 2, one step for each whole digit after the first; "0.05" ends with -2, one
  // step down for each fraction digit up to and including the 5.
  long long exponent = 0;  // of the first non-zero digit, from the digits before "e"
  bool found = false, in_fraction = false;
  std::size_t i = token[0] == '-' ? 1 : 0;
  for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
    if (token[i] == '.') {
      in_fraction = true;
      continue;
    }
    if (in_fraction && !found) --exponent;
    if (!found) {
      found = token[i] != '0';
      continue;
    }
    if (!in_fraction) ++exponent;
  }
  if (i < token.size()) {
    ++i;
    const bool negative = token[i] == '-';
    if (token[i] == '-' || token[i] == '+') ++i;
    long long written = 0;
    for (; i < token.size(); ++i) {
      // Stops growing at 10^12, so the value stays below 10^13 however many exponent digits are
      // written, and the signed arithmetic cannot overflow.
      if (written < 1000000000000LL) written = written * 10 + (token[i] - '0');
    }
    exponent += negative ? -written : written;
  }
  // "1e400" gives 400 and is too large, "1e-400" gives -400 and is too small. Tokens near 1 do not
  // come here, because a double can hold them.
  return exponent > 0;
}

// The length of the longest prefix of `bytes` made of well-formed UTF-8 characters, so the
// byte after it is the first one that does not begin a well-formed character (or the end).
std::size_t well_formed_prefix(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The length of the character and the range of its second byte; the bounds keep out
    // overlong forms, surrogates and everything above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // A stray continuation byte (80 to BF) and the leads C0 and C1, which could only start
    // overlong forms, match no branch and end the prefix.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    // A character cut off by the end of the run is reported at its lead byte. The test also keeps
    // the reads of the following bytes inside the view.
    if (bytes.size() - i < length) return i;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return i;
    }
    i += length;
  }
  return i;
}

}  // namespace

std::string ReadError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return "string \"" + value.get_ref<const std::string&>() + "\"";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_float: {
      std::string f;
      append_f64(f, value.get<double>());
      return "floating point `" + f + "`";
    }
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::array:
      return "sequence";
    // Reached for null, and also for the library's binary and discarded kinds, which this parser
    // does not produce.
    default:
      return "null";
  }
}

ParsedValue parse_value(std::string_view text) {
  Reader reader(text);
  nlohmann::json value;
  ParsedValue result;
  // finish runs only after a successful read, and both record their failure in the reader, so
  // error() is filled whenever this condition is false.
  if (reader.read_value(value) && reader.finish()) {
    result.value = std::move(value);
  } else {
    result.error = reader.error();
  }
  return result;
}

ReadError Reader::error_at(std::size_t index, std::string message) const {
  ReadError e;
  e.message = std::move(message);
  if (index == kNoByte || text_.empty()) {
    e.line = 1;
    e.column = 0;
    return e;
  }
  // A syntax error may be raised with the cursor at the end of the text; it is then placed on the
  // last byte.
  if (index >= text_.size()) index = text_.size() - 1;
  std::size_t line = 1, line_start = 0;
  // Stops before index, so a line feed that is itself the stopping byte still counts as the last
  // column of its own line.
  for (std::size_t i = 0; i < index; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  e.line = line;
  e.column = index - line_start + 1;
  return e;
}

// The cursor stands one past the last consumed byte, hence pos_ - 1. Call it after the value
// concerned has been read, or the position will name an earlier byte.
bool Reader::fail(std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = error_at(pos_ == 0 ? kNoByte : pos_ - 1, std::move(message));
  }
  return false;
}

// Reports the byte under the cursor, so callers must leave pos_ on the offending byte and not step
// over it first.
bool Reader::fail_syntax(std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = error_at(pos_, std::move(message));
  }
  return false;
}

// Places the error on the last byte of the text wherever the cursor is.
bool Reader::eof_error(std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = error_at(text_.empty() ? kNoByte : text_.size() - 1, std::move(message));
  }
  return false;
}

bool Reader::finish() {
  if (failed_) return false;
  skip_white_space();
  if (pos_ < text_.size()) return fail_syntax("trailing characters");
  return true;
}

void Reader::skip_white_space() {
  if (failed_) return;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // Only the four JSON characters count; std::isspace would also accept vertical tab and form
    // feed.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

std::optional<char> Reader::peek() {
  if (failed_ || pos_ >= text_.size()) return std::nullopt;
  return text_[pos_];
}

bool Reader::peek_array() {
  skip_white_space();
  // At the end of the text or after a failure peek gives nullopt, which equals no character, so
  // the answer is false and no error is recorded.
  return peek() == '[';
}

bool Reader::peek_object() {
  skip_white_space();
  return peek() == '{';
}

bool Reader::take_null() {
  if (failed_) return false;
  skip_white_space();
  // Only four bytes are compared: "nullx" is taken as null, and the x is left for the enclosing
  // loop or finish to refuse. Without a match just the white space has been consumed.
  if (text_.substr(pos_, 4) == "null") {
    pos_ += 4;
    return true;
  }
  return false;
}

// On failure `out` may hold the part decoded so far. On success the cursor is one past the closing
// quote, which object_members relies on to record the end of a key.
bool Reader::parse_string(std::string& out) {
  out.clear();
  if (failed_) return false;
  ++pos_;  // the opening quote
  while (true) {
    // Copy a run of plain bytes at once; multi-byte characters never hold '"', '\' or controls.
    const std::size_t run_start = pos_;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    if (pos_ > run_start) {
      const std::string_view run = text_.substr(run_start, pos_ - run_start);
      // A run can be checked alone because it ends at an ASCII byte or at the end of the text, and
      // neither can lie inside a well-formed character.
      const std::size_t good = well_formed_prefix(run);
      if (good < run.size()) {
        // Moves the cursor back to the first bad byte so that fail_syntax names it.
        pos_ = run_start + good;
        return fail_syntax("invalid unicode code point");
      }
      out.append(run);
    }
    if (pos_ >= text_.size()) return eof_error("EOF while parsing a string");
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return true;
    }
    // The run loop stops only at a quote, a backslash or a control byte, so what is neither of the
    // first two is a raw control character.
    if (c != '\\') {
      return fail_syntax("control character (\\u0000-\\u001F) found while parsing a string");
    }
    ++pos_;
    if (pos_ >= text_.size()) return eof_error("EOF while parsing a string");
    const char e = text_[pos_];
    switch (e) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        // Starts with the cursor on the byte before the first digit and ends on the fourth digit,
        // not past it; the shared step at the end of the loop moves on from there.
        auto read_hex4 = [&](char32_t& unit) {
          unit = 0;
          for (int i = 0; i < 4; ++i) {
            ++pos_;
            if (pos_ >= text_.size()) return eof_error("EOF while parsing a string");
            const int h = hex_value(text_[pos_]);
            if (h < 0) return fail_syntax("invalid escape");
            unit = (unit << 4) | static_cast<char32_t>(h);
          }
          return true;
        };
        char32_t unit = 0;
        if (!read_hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          return fail_syntax("lone trailing surrogate in hex escape");
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (text_.substr(pos_ + 1, 2) != "\\u") {
            if (pos_ + 1 >= text_.size()) return eof_error("EOF while parsing a string");
            // Steps off the last hex digit so that the error names the byte found where the second
            // escape should begin.
            ++pos_;
            return fail_syntax("lone leading surrogate in hex escape");
          }
          // Lands on the "u" of the second escape, the place read_hex4 starts from.
          pos_ += 2;
          char32_t low = 0;
          if (!read_hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) {
            return fail_syntax("lone leading surrogate in hex escape");
          }
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        text::append_utf8(out, unit);
        break;
      }
      default:
        return fail_syntax("invalid escape");
    }
    ++pos_;
  }
}

// Expects the cursor on a minus sign or a digit, as parse_any ensures. The grammar is checked by
// hand first, since from_chars alone would also accept forms such as "01".
bool Reader::parse_number(nlohmann::json& out) {
  const std::size_t start = pos_;
  bool negative = false;
  bool is_float = false;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  // Looks at the next byte without consuming it; used where the grammar demands a digit: after the
  // sign, the point and the exponent mark.
  auto need_digit = [&]() {
    if (pos_ >= text_.size()) return eof_error("EOF while parsing a value");
    if (!is_digit(text_[pos_])) return fail_syntax("invalid number");
    return true;
  };
  if (!need_digit()) return false;
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_digit(text_[pos_])) return fail_syntax("invalid number");
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (!need_digit()) return false;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!need_digit()) return false;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  const std::string_view token = text_.substr(start, pos_ - start);
  if (!is_float) {
    if (negative) {
      if (token == "-0") {
        // An integer zero has no sign, so a float is stored to keep it.
        out = -0.0;
        return true;
      }
      std::int64_t v = 0;
      auto r = std::from_chars(token.data(), token.data() + token.size(), v);
      if (r.ec == std::errc()) {
        out = v;
        return true;
      }
    } else {
      std::uint64_t v = 0;
      auto r = std::from_chars(token.data(), token.data() + token.size(), v);
      if (r.ec == std::errc()) {
        // Stored as the library's unsigned kind, which read_u64, read_u32 and read_i64 test for
        // first. 18446744073709551616 is one too large and goes on to the float conversion.
        out = v;
        return true;
      }
    }
    // Too large for 64 bits: read as a float below.
  }
  // from_chars, unlike strtod, ignores the locale's decimal point.
  double d = 0;
  const auto r = std::from_chars(token.data(), token.data() + token.size(), d);
  // from_chars leaves d unchanged here and reports the same code for both directions, so the token
  // itself must tell overflow from underflow.
  if (r.ec == std::errc::result_out_of_range) {
    if (exceeds_double(token)) return fail("number out of range");
    // Too small is not an error: "1e-400" reads as 0.0 and "-1e-400" as -0.0.
    d = negative ? -0.0 : 0.0;
  }
  out = d;
  return true;
}

// Compares byte by byte so that the error names the first wrong byte: "trux" fails at the x, "tru"
// as an unexpected end.
bool Reader::parse_literal(std::string_view word, nlohmann::json value, nlohmann::json& out) {
  for (char expected : word) {
    if (pos_ >= text_.size()) return eof_error("EOF while parsing a value");
    if (text_[pos_] != expected) return fail_syntax("expected ident");
    ++pos_;
  }
  out = std::move(value);
  return true;
}

bool Reader::parse_any(nlohmann::json& out) {
  if (failed_) return false;
  skip_white_space();
  if (pos_ >= text_.size()) return eof_error("EOF while parsing a value");
  const char c = text_[pos_];
  switch (c) {
    case '{':
      out = nlohmann::json::object();
      return object_members([&](const std::string& key) {
        nlohmann::json member;
        if (!parse_any(member)) return false;
        // Assigning through the key replaces an earlier value, which is how the last of several
        // repeated keys wins.
        out[key] = std::move(member);
        return true;
      });
    case '[':
      out = nlohmann::json::array();
      return array_elements([&](std::size_t) {
        nlohmann::json element;
        if (!parse_any(element)) return false;
        out.push_back(std::move(element));
        return true;
      });
    case '"': {
      std::string s;
      if (!parse_string(s)) return false;
      out = std::move(s);
      return true;
    }
    case 't':
      return parse_literal("true", true, out);
    case 'f':
      return parse_literal("false", false, out);
    case 'n':
      return parse_literal("null", nullptr, out);
    default:
      if (c == '-' || is_digit(c)) return parse_number(out);
      return fail_syntax("expected value");
  }
}

bool Reader::object_members(const std::function<bool(const std::string&)>& on_key) {
  // With 126 levels open the next bracket makes 127 and is read; with 127 open it is refused.
  // Testing before the cursor moves places the error on the bracket, and bounds the recursion of
  // parse_any.
  if (depth_ + 1 >= kMaxDepth) return fail_syntax("recursion limit exceeded");
  ++pos_;
  ++depth_;
  skip_white_space();
  if (pos_ < text_.size() && text_[pos_] == '}') {
    ++pos_;
    --depth_;
    return true;
  }
  std::string key;
  while (true) {
    skip_white_space();
    if (pos_ >= text_.size()) return eof_error("EOF while parsing an object");
    if (text_[pos_] != '"') return fail_syntax("key must be a string");
    if (!parse_string(key)) return false;
    // Saved now because the white space and the colon move the cursor on before the callback runs.
    const std::size_t key_end = pos_;
    skip_white_space();
    if (pos_ >= text_.size()) return eof_error("EOF while parsing an object");
    if (text_[pos_] != ':') return fail_syntax("expected `:`");
    // A record reader that refuses the key itself ("duplicate field") reports at the key's
    // closing quote through fail_at_key.
    ++pos_;
    // Objects inside the member's value overwrite this, so a callback must call fail_at_key before
    // it reads the value.
    key_end_ = key_end;
    if (!on_key(key)) return false;
    // Catches a callback that returns true although a read inside it failed.
    if (failed_) return false;
    skip_white_space();
    if (pos_ >= text_.size()) return eof_error("EOF while parsing an object");
    if (text_[pos_] == ',') {
      ++pos_;
      skip_white_space();
      // Checked here because the top of the loop would report the brace as "key must be a string".
      if (pos_ < text_.size() && text_[pos_] == '}') return fail_syntax("trailing comma");
      continue;
    }
    if (text_[pos_] == '}') {
      ++pos_;
      --depth_;
      return true;
    }
    return fail_syntax("expected `,` or `}`");
  }
}

bool Reader::array_elements(const std::function<bool(std::size_t)>& on_element) {
  if (depth_ + 1 >= kMaxDepth) return fail_syntax("recursion limit exceeded");
  ++pos_;
  ++depth_;
  skip_white_space();
  if (pos_ < text_.size() && text_[pos_] == ']') {
    ++pos_;
    --depth_;
    return true;
  }
  for (std::size_t index = 0;; ++index) {
    // The callback must consume exactly one element, as the loop next expects a comma or the
    // closing bracket.
    if (!on_element(index)) return false;
    if (failed_) return false;
    skip_white_space();
    if (pos_ >= text_.size()) return eof_error("EOF while parsing a list");
    if (text_[pos_] == ',') {
      ++pos_;
      skip_white_space();
      if (pos_ < text_.size() && text_[pos_] == ']') return fail_syntax("trailing comma");
      continue;
    }
    if (text_[pos_] == ']') {
      ++pos_;
      --depth_;
      return true;
    }
    return fail_syntax("expected `,` or `]`");
  }
}

// The value must already be consumed, since fail points at the last byte read.
bool Reader::type_error(const nlohmann::json& value, std::string_view expected) {
  return fail("invalid type: " + describe_value(value) + ", expected " + std::string(expected));
}

bool Reader::read_value(nlohmann::json& out) {
  return parse_any(out);
}

bool Reader::read_object(std::string_view expected,
                         const std::function<bool(const std::string&)>& on_key) {
  if (failed_) return false;
  skip_white_space();
  if (pos_ >= text_.size()) return eof_error("EOF while parsing a value");
  if (text_[pos_] != '{') {
    nlohmann::json other;
    // The wrong value is parsed in full first, so a syntax error inside it takes precedence: "[1,"
    // reports the unexpected end, while "[1]" reports a sequence of the wrong type at its closing
    // bracket.
    if (!parse_any(other)) return false;
    return type_error(other, expected);
  }
  return object_members(on_key);
}

bool Reader::fail_at_key(std::string message) {
  if (!failed_) {
    failed_ = true;
    // key_end_ is still 0 before the first key, when there is no quote to point at.
    error_ = error_at(key_end_ == 0 ? kNoByte : key_end_ - 1, std::move(message));
  }
  return false;
}

bool Reader::read_array(std::string_view expected,
                        const std::function<bool(std::size_t)>& on_element) {
  if (failed_) return false;
  skip_white_space();
  if (pos_ >= text_.size()) return eof_error("EOF while parsing a value");
  if (text_[pos_] != '[') {
    nlohmann::json other;
    if (!parse_any(other)) return false;
    return type_error(other, expected);
  }
  return array_elements(on_element);
}

bool Reader::read_string(std::string& out) {
  nlohmann::json v;
  if (!parse_any(v)) return false;
  if (!v.is_string()) return type_error(v, "a string");
  // Assigned only on success, so unlike parse_string this leaves the caller's text alone on
  // failure.
  out = v.get<std::string>();
  return true;
}

bool Reader::read_u64(std::uint64_t& out) {
  nlohmann::json v;
  if (!parse_any(v)) return false;
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    return true;
  }
  // The library counts unsigned values as integers too, but those have returned above, so only
  // negative ones arrive here. 5.0 and integers beyond 64 bits are floats and get the type error.
  if (v.is_number_integer()) {
    return fail("invalid value: " + describe_value(v) + ", expected u64");
  }
  return type_error(v, "u64");
}

bool Reader::read_u32(std::uint32_t& out) {
  nlohmann::json v;
  if (!parse_any(v)) return false;
  // The range is tested on the 64-bit value before narrowing; 4294967296 would otherwise become 0.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFu) {
    out = static_cast<std::uint32_t>(v.get<std::uint64_t>());
    return true;
  }
  if (v.is_number_integer()) {
    return fail("invalid value: " + describe_value(v) + ", expected u32");
  }
  return type_error(v, "u32");
}

bool Reader::read_i64(std::int64_t& out) {
  nlohmann::json v;
  if (!parse_any(v)) return false;
  if (v.is_number_unsigned()) {
    // Non-negative integers arrive as unsigned, so the upper limit must be checked before the
    // cast: 9223372036854775808 is refused.
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return fail("invalid value: " + describe_value(v) + ", expected i64");
    }
    out = static_cast<std::int64_t>(v.get<std::uint64_t>());
    return true;
  }
  if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
    return true;
  }
  return type_error(v, "i64");
}

bool Reader::read_f64(double& out) {
  nlohmann::json v;
  if (!parse_any(v)) return false;
  if (!v.is_number()) return type_error(v, "f64");
  // Integers are converted, and beyond 2^53 they may be rounded: 9007199254740993 becomes
  // 9007199254740992.
  out = v.get<double>();
  return true;
}

bool Reader::read_bool(bool& out) {
  nlohmann::json v;
  if (!parse_any(v)) return false;
  // Nothing is converted: 0, 1 and the string "true" are type errors.
  if (!v.is_boolean()) return type_error(v, "a boolean");
  out = v.get<bool>();
  return true;
}

}  // namespace quillmere::json
