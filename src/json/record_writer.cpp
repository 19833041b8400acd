/*
 * Builds JSON text in one growing string. The writer keeps a stack of open containers, each
 * remembering whether it is still empty, and from that decides on commas, line breaks and
 * indentation. A key writes the separator for its whole member and sets a flag that the next value
 * clears, so that value follows directly. Strings and floats are formatted by two free functions
 * that need no writer.
 */
#include "json/record_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quillmere::json {

void append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the `< 0x20` test
    // below; as unsigned they are copied raw.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

void append_f64(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // Zero is handled apart because its sign has to be asked for with signbit; `v == 0.0` holds for
  // -0.0 too.
  if (v == 0.0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form: "d.ddde±XX".
  char buf[64];
  // The result is not checked for lack of room: the longest shortest-form double, such as
  // -1.7976931348623157e+308, takes 24 characters.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string_view sign;
  if (sci.front() == '-') {
    sign = "-";
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a '+' is stepped over. "1.2345e+03" yields
  // digits "12345" and exponent 3.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  out += sign;
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      out += "0.";
      // The point moves left past the first digit: 0.00015 has digits "15" and exponent -4, giving
      // "0.", three zeros, then "15".
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      // Number of digits before the point. 300 has digits "3" and int_len 3, so two zeros and ".0"
      // are added; 1234.5 has int_len 4 and splits into "1234" and "5".
      const auto int_len = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_len);
        out.push_back('.');
        out.append(digits, int_len, std::string::npos);
      }
    }
    return;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1, std::string::npos);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  // Printing the exponent as an integer drops the zero padding of to_chars: "e-07" becomes "e-7".
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

void RecordWriter::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

void RecordWriter::before_value() {
  // key() has already written the comma and indentation for this member, so the value adds none.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& top = levels_.back();
  if (!top.empty) out_.push_back(',');
  top.empty = false;
  if (style_ == Style::kPretty) newline_indent(levels_.size());
}

void RecordWriter::open(char c, bool is_array) {
  // Runs before the push, so the container is counted and indented as an element of its parent,
  // not of itself.
  before_value();
  out_.push_back(c);
  levels_.push_back({is_array, true});
}

void RecordWriter::close(char c) {
  const bool empty = levels_.back().empty;
  // Popped before indenting, which puts the closing bracket at the parent's depth. A container
  // must be open, since back() needs an element.
  levels_.pop_back();
  if (!empty && style_ == Style::kPretty) newline_indent(levels_.size());
  out_.push_back(c);
}

void RecordWriter::begin_object() {
  open('{', false);
}
void RecordWriter::end_object() {
  close('}');
}
void RecordWriter::begin_array() {
  open('[', true);
}
void RecordWriter::end_array() {
  close(']');
}

// Writes the separator itself instead of calling before_value, which would take the key for a
// value if the flag were set.
void RecordWriter::key(std::string_view k) {
  Level& top = levels_.back();
  if (!top.empty) out_.push_back(',');
  top.empty = false;
  if (style_ == Style::kPretty) newline_indent(levels_.size());
  append_string(out_, k);
  out_ += style_ == Style::kPretty ? ": " : ":";
  after_key_ = true;
}

void RecordWriter::string(std::string_view s) {
  before_value();
  append_string(out_, s);
}

void RecordWriter::u64(std::uint64_t v) {
  before_value();
  out_ += std::to_string(v);
}

void RecordWriter::i64(std::int64_t v) {
  before_value();
  out_ += std::to_string(v);
}

void RecordWriter::f64(double v) {
  before_value();
  append_f64(out_, v);
}

void RecordWriter::boolean(bool v) {
  before_value();
  out_ += v ? "true" : "false";
}

void RecordWriter::null() {
  before_value();
  out_ += "null";
}

// The text is neither checked nor laid out again, so it stays on one line even in pretty style.
void RecordWriter::raw_compact(std::string_view text) {
  before_value();
  out_ += text;
}

void RecordWriter::field(std::string_view k, const std::optional<std::string>& v) {
  key(k);
  if (v) {
    string(*v);
  } else {
    null();
  }
}

void RecordWriter::field(std::string_view k, const std::optional<bool>& v) {
  key(k);
  if (v) {
    boolean(*v);
  } else {
    null();
  }
}

void RecordWriter::field(std::string_view k, const std::optional<std::uint32_t>& v) {
  key(k);
  if (v) {
    u64(*v);
  } else {
    null();
  }
}

void RecordWriter::field(std::string_view k, const std::optional<std::uint64_t>& v) {
  key(k);
  if (v) {
    u64(*v);
  } else {
    null();
  }
}

// An empty list is still written, as "[]"; leaving the member out is up to the caller.
void RecordWriter::field(std::string_view k, const std::vector<std::string>& v) {
  key(k);
  begin_array();
  for (const auto& s : v) string(s);
  end_array();
}

}  // namespace quillmere::json
