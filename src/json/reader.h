// The strict JSON reader: whole free values, or record readers that pull one field at a time.
//
// Strict means: no byte-order mark, nothing after the value but JSON white space (space, tab,
// line feed, carriage return), nesting of 128 levels or more refused, strings must be valid
// UTF-8 without raw control characters or lone surrogate escapes, numbers must follow the JSON
// grammar and be finite. Integers stay apart from floats: a number without fraction or exponent
// is an unsigned (0..2^64-1) or signed (-2^63..-1) integer; "-0" is the float -0.0; a larger
// integer becomes a float.
//
// Error positions: every error text ends with " at line L column C". L is 1 + the number of
// line feeds before the stopping byte; C counts the bytes from the start of that line through
// the stopping byte (1-based). The stopping byte is the offending byte for syntax errors (for
// invalid UTF-8: the first byte that does not begin a well-formed character; for an unexpected
// end of text: the last byte of the text, column 0 for an empty text) and the
// last byte consumed for semantic errors (a wrong type, a missing or repeated field: the last
// byte of the value, of the key or of the object concerned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillmere::json {

// Objects and arrays may nest at most this deep minus one: 127 levels are read, 128 refused.
inline constexpr std::size_t kMaxDepth = 128;

// Why a read failed.
struct ReadError {
  std::string message;  // "missing field `x`", "expected value", ...
  std::size_t line = 0;
  std::size_t column = 0;
  // message + " at line L column C"
  std::string text() const;
};

// A free value or why there is none.
struct ParsedValue {
  std::optional<nlohmann::json> value;
  ReadError error;  // meaningful when !value
  bool ok() const { return value.has_value(); }
};

// Reads the whole of `text` as one JSON value. Repeated object keys keep the last value.
ParsedValue parse_value(std::string_view text);

// How a read error names a parsed value of the wrong type (the X of "invalid type: X, expected
// ..."): `string "abc"`, "integer `5`", "integer `-1`", "floating point `15.0`", "boolean
// `true`", "null", "map", "sequence".
std::string describe_value(const nlohmann::json& value);

// A cursor over one JSON text that record readers drive: they ask for an object, walk its keys
// and read each value with the typed calls. Every call returns false after the first failure
// (the low-level ones: peek gives nullopt, advance and skip_white_space do nothing) and keeps
// that failure in error(); nothing is read after it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Reads an object, calling `on_key` once per member with its key; `on_key` must read the
  // member's value (with a typed call or skip_value) and return false to stop with a failure.
  // A value that is not an object fails with "invalid type: X, expected {expected}".
  bool read_object(std::string_view expected,
                   const std::function<bool(const std::string&)>& on_key);

  // Reads an array, calling `on_element` with the element's index for each element; it must
  // read the element. A value that is not an array fails with "invalid type: X, expected
  // {expected}".
  bool read_array(std::string_view expected, const std::function<bool(std::size_t)>& on_element);

  // True when the next value is an array / an object (white space skipped; nothing consumed).
  bool peek_array();
  bool peek_object();
  // True when the next value is null, which is then consumed.
  bool take_null();

  // Typed values. A value of another type fails with "invalid type: X, expected a string"
  // (u64, u32, i64, f64, "a boolean"); an integer outside the range with "invalid value:
  // integer `N`, expected u32" and the like. f64 accepts integers too.
  bool read_string(std::string& out);
  bool read_u64(std::uint64_t& out);
  bool read_u32(std::uint32_t& out);
  bool read_i64(std::int64_t& out);
  bool read_f64(double& out);
  bool read_bool(bool& out);
  // Any value, as a free value (repeated keys keep the last).
  bool read_value(nlohmann::json& out);
  bool skip_value() {
    nlohmann::json ignored;
    return read_value(ignored);
  }

  // Fails at the last consumed byte with `message` (semantic errors: "missing field `x`",
  // "duplicate field `x`", "invalid length 17, expected ..."). Always returns false.
  bool fail(std::string message);
  // Inside read_object's `on_key`: fails at the closing quote of the current key ("duplicate
  // field `x`"). Always returns false.
  bool fail_at_key(std::string message);
  // Fails at the offending next byte (syntax errors). Always returns false.
  bool fail_syntax(std::string message);
  // After the top-level value: only white space may follow ("trailing characters").
  bool finish();

  const ReadError& error() const { return error_; }
  bool failed() const { return failed_; }

  // Low-level pieces used by the typed calls and by readers with special forms.
  void skip_white_space();
  // The next byte without consuming it; nullopt at the end.
  std::optional<char> peek();
  // Consumes one byte.
  void advance() {
    if (!failed_) ++pos_;
  }
  // Reads a JSON string at the cursor (the opening quote must be next).
  bool parse_string(std::string& out);

 private:
  // The one object loop and the one array loop, shared by free values and record readers. The
  // cursor is on the opening bracket; each member or element is handed to the callback, which
  // must read its value.
  bool object_members(const std::function<bool(const std::string&)>& on_key);
  bool array_elements(const std::function<bool(std::size_t)>& on_element);
  bool parse_any(nlohmann::json& out);
  bool parse_number(nlohmann::json& out);
  bool parse_literal(std::string_view word, nlohmann::json value, nlohmann::json& out);
  bool type_error(const nlohmann::json& value, std::string_view expected);
  bool eof_error(std::string message);
  ReadError error_at(std::size_t index, std::string message) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;    // objects and arrays open at the cursor
  std::size_t key_end_ = 0;  // one past the closing quote of the key last handed to on_key
  bool failed_ = false;
  ReadError error_;
};

}  // namespace quillmere::json
