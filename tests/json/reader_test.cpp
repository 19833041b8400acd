#include "json/reader.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere::json {
namespace {

TEST(ReaderTest, KeepsIntegersApartFromFloats) {
  const struct {
    const char* text;
    nlohmann::json::value_t type;
  } cases[] = {
      {"0", nlohmann::json::value_t::number_unsigned},
      {"18446744073709551615", nlohmann::json::value_t::number_unsigned},
      {"-1", nlohmann::json::value_t::number_integer},
      {"-9223372036854775808", nlohmann::json::value_t::number_integer},
      {"-0", nlohmann::json::value_t::number_float},
      {"12.0", nlohmann::json::value_t::number_float},
      {"1e2", nlohmann::json::value_t::number_float},
      {"18446744073709551616", nlohmann::json::value_t::number_float},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_value(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error.text();
    EXPECT_EQ(parsed.value->type(), c.type) << c.text;
  }
  EXPECT_TRUE(std::signbit(parse_value("-0").value->get<double>()));
}

TEST(ReaderTest, RepeatedKeysKeepTheLastInFreeValues) {
  const auto parsed = parse_value(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value->size(), 2u);
  EXPECT_EQ((*parsed.value)["a"], 3);
}

TEST(ReaderTest, SyntaxErrorsCarryTextAndPosition) {
  const struct {
    const char* name;
    std::string text;
    const char* want;
  } cases[] = {
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"blank", "  ", "EOF while parsing a value at line 1 column 2"},
      {"byte-order mark", "\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"trailing", "{} x", "trailing characters at line 1 column 4"},
      {"second array", "[1][2]", "trailing characters at line 1 column 4"},
      {"open object", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"open list", "[1,", "EOF while parsing a value at line 1 column 3"},
      {"open string", "\"ab", "EOF while parsing a string at line 1 column 3"},
      {"bad key", "{1:2}", "key must be a string at line 1 column 2"},
      {"no colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"missing comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"trailing comma", "[1,]", "trailing comma at line 1 column 4"},
      {"second line", "[\n  tru]", "expected ident at line 2 column 6"},
      {"leading zero", "01", "invalid number at line 1 column 2"},
      {"raw control", "\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a "
       "string at line 1 column 3"},
      {"bad escape", "\"\\x\"", "invalid escape at line 1 column 3"},
      {"lone surrogate", "\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"invalid utf-8", "\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"huge", "1e400", "number out of range at line 1 column 5"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_value(c.text);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error.text(), c.want) << c.name;
  }
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ReaderTest, RefusesNestingOf128Levels) {
  EXPECT_TRUE(parse_value(nested(127)).ok());
  const auto deep = parse_value(nested(128));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error.text(), "recursion limit exceeded at line 1 column 128");
}

// A small record reader, the way the program's record readers use the cursor.
struct Pair {
  std::string name;
  std::uint64_t count = 0;
};

std::string read_pair(std::string_view text, Pair& out) {
  Reader r(text);
  bool has_name = false, has_count = false;
  const bool ok = r.read_object("struct Pair", [&](const std::string& key) {
    if (key == "name") {
      if (has_name) return r.fail_at_key("duplicate field `name`");
      has_name = true;
      return r.read_string(out.name);
    }
    if (key == "count") {
      if (has_count) return r.fail_at_key("duplicate field `count`");
      has_count = true;
      return r.read_u64(out.count);
    }
    return r.skip_value();
  });
  if (ok && !has_name) r.fail("missing field `name`");
  if (!r.failed()) r.finish();
  return r.failed() ? r.error().text() : "";
}

TEST(ReaderTest, RecordReadersReportSemanticErrorsAtTheLastConsumedByte) {
  const struct {
    const char* name;
    const char* text;
    const char* want;
  } cases[] = {
      {"ok", R"({"name":"a","count":2,"other":[1]})", ""},
      {"missing", R"({"count":2})", "missing field `name` at line 1 column 11"},
      {"duplicate", R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
      {"float for u64", R"({"name":"a","count":15.0})",
       "invalid type: floating point `15.0`, expected u64 at line 1 column 24"},
      {"negative", R"({"name":"a","count":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 22"},
      {"string for u64", R"({"name":"a","count":"15"})",
       "invalid type: string \"15\", expected u64 at line 1 column 24"},
      {"null for u64", R"({"name":"a","count":null})",
       "invalid type: null, expected u64 at line 1 column 24"},
      {"not an object", "[1]", "invalid type: sequence, expected struct Pair at line 1 column 3"},
      {"trailing", R"({"name":"a"} {})", "trailing characters at line 1 column 14"},
  };
  for (const auto& c : cases) {
    Pair p;
    EXPECT_EQ(read_pair(c.text, p), c.want) << c.name;
  }
}

// Containers opened by a record reader count toward the nesting limit together with those of
// the free values read inside them.
TEST(ReaderTest, RecordAndFreeValueNestingShareOneLimit) {
  auto read_nested = [](std::size_t depth) {
    // One object opened by read_object, one by read_array, the rest inside a free value.
    const std::string text = "{\"a\":[" + nested(depth - 2) + "]}";
    Reader r(text);
    r.read_object("struct Outer", [&](const std::string&) {
      return r.read_array("a sequence", [&](std::size_t) { return r.skip_value(); });
    });
    if (!r.failed()) r.finish();
    return r.failed() ? r.error().text() : "";
  };
  EXPECT_EQ(read_nested(127), "");
  EXPECT_EQ(read_nested(128), "recursion limit exceeded at line 1 column 132");
}

// Record readers and free values meet the same syntax errors with the same texts.
TEST(ReaderTest, RecordReadersShareTheSyntaxErrorsOfFreeValues) {
  const struct {
    const char* name;
    const char* text;
    const char* want;
  } cases[] = {
      {"trailing comma in object", R"({"name":"a",})", "trailing comma at line 1 column 13"},
      {"missing colon", R"({"name" "a"})", "expected `:` at line 1 column 9"},
      {"key not a string", R"({name:1})", "key must be a string at line 1 column 2"},
      {"open object", R"({"name":"a")", "EOF while parsing an object at line 1 column 11"},
      {"missing comma", R"({"name":"a" "count":1})", "expected `,` or `}` at line 1 column 13"},
  };
  for (const auto& c : cases) {
    Pair p;
    EXPECT_EQ(read_pair(c.text, p), c.want) << c.name;
    const auto parsed = parse_value(c.text);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error.text(), c.want) << c.name;
  }
}

// A numeric locale whose decimal point is a comma, made for this test: "<dir>/comma.UTF-8".
// False when the system cannot build one (no localedef).
bool make_comma_locale(const std::string& dir) {
  std::ofstream(dir + "/comma.def") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\n"
                                       "grouping -1\nEND LC_NUMERIC\n";
  // Exits non-zero for the categories the definition leaves out, but still writes the locale.
  platform::run_child(
      {"localedef", "-c", "-i", dir + "/comma.def", "-f", "UTF-8", dir + "/comma.UTF-8"});
  return std::filesystem::exists(dir + "/comma.UTF-8/LC_NUMERIC");
}

// The desktop's toolkit switches to the user's locale (a comma decimal point in Portuguese);
// numbers in settings and messages must read the same whatever the locale.
TEST(ReaderTest, FloatsReadTheSameUnderACommaDecimalLocale) {
  test_support::FakeHome home;
  if (!make_comma_locale(home.root())) GTEST_SKIP() << "localedef cannot build a test locale";
  setenv("LOCPATH", home.root().c_str(), 1);
  locale_t comma = newlocale(LC_NUMERIC_MASK, "comma.UTF-8", static_cast<locale_t>(0));
  unsetenv("LOCPATH");
  if (comma == static_cast<locale_t>(0)) GTEST_SKIP() << "the test locale does not load";
  const locale_t before = uselocale(comma);
  const auto half = parse_value("[2.5,1.5e3,-0.25,1e-400]");
  uselocale(before);
  freelocale(comma);
  ASSERT_TRUE(half.ok()) << half.error.text();
  EXPECT_EQ((*half.value)[0].get<double>(), 2.5);
  EXPECT_EQ((*half.value)[1].get<double>(), 1500.0);
  EXPECT_EQ((*half.value)[2].get<double>(), -0.25);
  EXPECT_EQ((*half.value)[3].get<double>(), 0.0);
}

// Beyond the double range a number is refused; below it, it reads as zero with its sign.
TEST(ReaderTest, FloatsBeyondTheRangeFailAndBelowItReadAsZero) {
  const struct {
    const char* name;
    const char* text;
    const char* error;  // empty: reads as `value`
    double value;
  } cases[] = {
      {"largest", "1.7976931348623157e308", "", 1.7976931348623157e308},
      {"above the largest", "1.7976931348623159e308", "number out of range at line 1 column 22", 0},
      {"huge negative", "-1e400", "number out of range at line 1 column 6", 0},
      {"large exponent, small mantissa", "0.0000001e315", "", 1e308},
      {"many leading digits, negative exponent", "100000e-5", "", 1.0},
      {"smallest denormal", "5e-324", "", 5e-324},
      {"below the smallest", "1e-400", "", 0.0},
      {"below the smallest, negative", "-1e-400", "", -0.0},
      {"tiny fraction",
       "0.00000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000"
       "1",
       "", 0.0},
      {"huge exponent digits", "1e99999999999999999999999",
       "number out of range at line 1 column 25", 0},
      {"tiny exponent digits", "1e-99999999999999999999999", "", 0.0},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_value(c.text);
    if (*c.error != '\0') {
      ASSERT_FALSE(parsed.ok()) << c.name;
      EXPECT_EQ(parsed.error.text(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error.text();
    const double got = parsed.value->get<double>();
    EXPECT_EQ(got, c.value) << c.name;
    EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.name;
  }
  const std::string long_integer = "1" + std::string(400, '0');
  const auto parsed = parse_value(long_integer);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error.text(), "number out of range at line 1 column 401");
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The implementation-defined inputs, pinned: true = accepted.
const std::map<std::string, bool> kImplementationDefined = {
    {"i_number_double_huge_neg_exp.json", true},
    {"i_number_huge_exp.json", false},
    {"i_number_neg_int_huge_exp.json", false},
    {"i_number_pos_double_huge_exp.json", false},
    {"i_number_real_neg_overflow.json", false},
    {"i_number_real_pos_overflow.json", false},
    {"i_number_real_underflow.json", true},
    {"i_number_too_big_neg_int.json", true},
    {"i_number_too_big_pos_int.json", true},
    {"i_number_very_big_negative_int.json", true},
    {"i_object_key_lone_2nd_surrogate.json", false},
    {"i_string_1st_surrogate_but_2nd_missing.json", false},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", false},
    {"i_string_UTF-16LE_with_BOM.json", false},
    {"i_string_UTF-8_invalid_sequence.json", false},
    {"i_string_UTF8_surrogate_U+D800.json", false},
    {"i_string_incomplete_surrogate_and_escape_valid.json", false},
    {"i_string_incomplete_surrogate_pair.json", false},
    {"i_string_incomplete_surrogates_escape_valid.json", false},
    {"i_string_invalid_lonely_surrogate.json", false},
    {"i_string_invalid_surrogate.json", false},
    {"i_string_invalid_utf-8.json", false},
    {"i_string_inverted_surrogates_U+1D11E.json", false},
    {"i_string_iso_latin_1.json", false},
    {"i_string_lone_second_surrogate.json", false},
    {"i_string_lone_utf8_continuation_byte.json", false},
    {"i_string_not_in_unicode_range.json", false},
    {"i_string_overlong_sequence_2_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes_null.json", false},
    {"i_string_truncated-utf-8.json", false},
    {"i_string_utf16BE_no_BOM.json", false},
    {"i_string_utf16LE_no_BOM.json", false},
    {"i_structure_500_nested_arrays.json", false},
    {"i_structure_UTF-8_BOM_empty_object.json", false},
};

TEST(ReaderConformanceTest, AcceptsValidRejectsInvalidAndPinsTheRest) {
  const std::filesystem::path dir = std::filesystem::path(QUILLMERE_SOURCE_ROOT) /
                                    "../shared/conformance/json-test-suite/test_parsing";
  // The corpus sits beside the repository in the shared workplace, not in a fresh clone.
  if (!std::filesystem::is_directory(dir)) {
    GTEST_SKIP() << "JSON conformance corpus not found at " << dir.lexically_normal();
  }
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const bool accepted = parse_value(slurp(entry.path())).ok();
    ++seen;
    switch (name[0]) {
      case 'y':
        EXPECT_TRUE(accepted) << name;
        break;
      case 'n':
        EXPECT_FALSE(accepted) << name;
        break;
      case 'i': {
        auto it = kImplementationDefined.find(name);
        ASSERT_NE(it, kImplementationDefined.end()) << "unpinned " << name;
        EXPECT_EQ(accepted, it->second) << name;
        break;
      }
      default:
        break;
    }
  }
  EXPECT_GT(seen, 300u);
}

}  // namespace
}  // namespace quillmere::json
