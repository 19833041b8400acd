// What the fuzz targets share: a property check that keeps the breaking input, strict value
// comparison, and valid text drawn from fuzz bytes.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "text/text.h"

namespace quillmere::fuzz {

// Reports the broken property and aborts, so libFuzzer saves the input as a crash.
[[noreturn]] inline void property_broken(const char* file, int line, const char* property,
                                         const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n%s\n", file, line, property, detail.c_str());
  std::abort();
}

#define FUZZ_CHECK(property, detail)                                                              \
  do {                                                                                            \
    if (!(property)) ::quillmere::fuzz::property_broken(__FILE__, __LINE__, #property, (detail)); \
  } while (0)

// The input bytes as text (not necessarily UTF-8).
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// True when `a` and `b` are the same value with the same number kinds: an unsigned, a signed
// and a float integer differ, floats compare bit for bit as far as -0.0 goes.
inline bool same_value(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case nlohmann::json::value_t::number_float: {
      const double x = a.get<double>(), y = b.get<double>();
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case nlohmann::json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_value(a[i], b[i])) return false;
      }
      return true;
    }
    case nlohmann::json::value_t::object: {
      if (a.size() != b.size()) return false;
      for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i.key() != j.key() || !same_value(i.value(), j.value())) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

// Valid UTF-8 of at most `max_bytes` input bytes; ill-formed input becomes U+FFFD, as every
// record the program writes holds text.
inline std::string fuzz_text(FuzzedDataProvider& in, std::size_t max_bytes = 48) {
  return text::to_text_lossy(in.ConsumeRandomLengthString(max_bytes));
}

// A finite double drawn from the input (the writers turn NaN and infinities into null).
inline double fuzz_finite_double(FuzzedDataProvider& in) {
  const double d = in.ConsumeFloatingPoint<double>();
  return std::isfinite(d) ? d : 0.0;
}

// Every error names a byte of the text (column 0 only for an empty text), and an invalid
// UTF-8 error names a byte that begins no well-formed character.
inline void check_error_position(std::string_view text, const json::ReadError& error) {
  const std::string where = error.text();
  FUZZ_CHECK(error.line >= 1, where);
  if (text.empty()) {
    FUZZ_CHECK(error.line == 1 && error.column == 0, where);
    return;
  }
  FUZZ_CHECK(error.column >= 1, where);
  std::size_t line_start = 0;
  for (std::size_t line = 1; line < error.line; ++line) {
    const std::size_t feed = text.find('\n', line_start);
    FUZZ_CHECK(feed != std::string_view::npos, where);
    line_start = feed + 1;
  }
  const std::size_t at = line_start + error.column - 1;
  FUZZ_CHECK(at < text.size(), where);
  FUZZ_CHECK(text.substr(line_start, error.column - 1).find('\n') == std::string_view::npos, where);
  if (error.message == "invalid unicode code point") {
    for (std::size_t length = 1; length <= 4; ++length) {
      FUZZ_CHECK(!text::is_valid_utf8(text.substr(at, length)), where);
    }
  }
}

}  // namespace quillmere::fuzz
