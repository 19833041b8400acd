// Writes JSON text field by field, compact or pretty, with the program's exact number and escape
// rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::json {

// Appends `s` as a JSON string: `"` and `\` escaped, \b \t \n \f \r, other controls below
// U+0020 as \u00xx (lower-case hex); "/", DEL and everything beyond ASCII written raw. The
// bytes are copied as given: callers hand in valid UTF-8.
void append_string(std::string& out, std::string_view s);

// Appends a 64-bit float: the fewest digits that read back exactly; plain notation with ".0"
// on whole numbers when the decimal exponent is -5..15 (3.0, 0.00001), otherwise d[.ddd]e±E
// (1e+16, 1.5e-7); -0.0 kept; NaN and infinities as null.
void append_f64(std::string& out, double v);

// Streams one JSON text. Compact: no white space at all. Pretty: two blanks per level, one
// member or element per line, "[]" and "{}" for empty containers, no final line feed.
// Calls must nest properly (key() only directly inside an object); misuse is a bug.
class RecordWriter {
 public:
  enum class Style { kCompact, kPretty };
  explicit RecordWriter(Style style = Style::kCompact) : style_(style) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The next member's key; its value follows with one of the value calls.
  void key(std::string_view k);

  void string(std::string_view s);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v);
  void boolean(bool v);
  void null();
  // Appends `text`, an already written JSON value in compact form, as the next value.
  void raw_compact(std::string_view text);

  // Member shorthands: key(k) then the value; optionals write null when empty.
  void field(std::string_view k, std::string_view v) { key(k), string(v); }
  void field(std::string_view k, const char* v) { key(k), string(v); }
  void field(std::string_view k, const std::string& v) { key(k), string(v); }
  void field_u64(std::string_view k, std::uint64_t v) { key(k), u64(v); }
  void field_i64(std::string_view k, std::int64_t v) { key(k), i64(v); }
  void field_f64(std::string_view k, double v) { key(k), f64(v); }
  void field_bool(std::string_view k, bool v) { key(k), boolean(v); }
  void field(std::string_view k, const std::optional<std::string>& v);
  void field(std::string_view k, const std::optional<bool>& v);
  void field(std::string_view k, const std::optional<std::uint32_t>& v);
  void field(std::string_view k, const std::optional<std::uint64_t>& v);
  void field(std::string_view k, const std::vector<std::string>& v);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool is_array;
    bool empty;
  };
  void before_value();
  void newline_indent(std::size_t depth);
  void open(char c, bool is_array);
  void close(char c);

  Style style_;
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace quillmere::json
