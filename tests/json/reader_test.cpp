/*
 * Pins what the JSON reader accepts, the number types it yields, and the text and position of its
 * errors. Free values go through parse_value, while records go through a Reader whose callbacks
 * consume the value of each key. Both routes are held to one nesting limit and to the same syntax
 * errors. A Reader keeps its first error, so a record reader can make several calls and look at
 * the outcome once at the end. The locale and conformance tests are skipped when the system or the
 * workplace lacks what they need.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "json/record_codec.h"
#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere::json {
namespace {

// A number without fraction or exponent stays an integer while it fits: unsigned up to 2^64 - 1,
// signed down to -2^63. 18446744073709551616 is one past the unsigned range and falls back to a
// float. `-0` is a float as well, because an integer zero has no sign to keep.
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
    // An assertion rather than an expectation, because the next line dereferences a value that a
    // failed parse does not have.
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error.text();
    EXPECT_EQ(parsed.value->type(), c.type) << c.text;
  }
  // Comparing with 0.0 would prove nothing here, since -0.0 == 0.0; the sign bit tells them apart.
  EXPECT_TRUE(std::signbit(parse_value("-0").value->get<double>()));
}

// The second `a` overwrites the first, which leaves two members. Record readers differ: read_pair
// below refuses a repeated key.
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

// Invalid UTF-8 is reported at the first byte that does not begin a well-formed character,
// however many valid characters come before it in the same string.
TEST(ReaderTest, InvalidUtf8IsReportedAtTheFirstIllFormedByte) {
  // Columns count bytes, not characters. After a two-byte character the bad byte is column 4: the
  // quote is 1 and the character takes 2 and 3. A sequence that breaks off is reported at its lead
  // byte, not where the next byte is missed, so the truncated three-byte case also gives 4.
  const struct {
    const char* name;
    std::string text;
    std::size_t line, column;
  } cases[] = {
      {"after plain text", "\"abc\xff\"", 1, 5},
      {"after a two-byte character", "\"\xc3\xa9\xff\"", 1, 4},
      {"after an escape", "\"a\\n\x80\"", 1, 5},
      {"lone continuation byte", "\"ab\x80\"", 1, 4},
      {"truncated three-byte sequence", "\"ab\xe2\x82\"", 1, 4},
      {"overlong slash", "\"a\xc0\xaf\"", 1, 3},
      {"encoded surrogate", "\"a\xed\xa0\x80\"", 1, 3},
      {"above U+10FFFF", "\"a\xf4\x90\x80\x80\"", 1, 3},
      {"valid then truncated at the end", "\"\xf0\x9f\x98\x80\xf0\x9f", 1, 6},
      {"in a key", "{\"ke\xffy\":1}", 1, 5},
      {"on the second line", "[\"ok\",\n \"x\xff\"]", 2, 4},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_value(c.text);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error.message, "invalid unicode code point") << c.name;
    EXPECT_EQ(parsed.error.line, c.line) << c.name;
    EXPECT_EQ(parsed.error.column, c.column) << c.name;
  }
  // The near misses: the same characters well formed are read.
  EXPECT_TRUE(parse_value("\"abc\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"").ok());
}

// Puts `depth` arrays one inside the other: nested(3) is `[[[]]]`. The bracket in column n opens
// level n, which lets the expected error columns be read off the depth.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// 127 open containers are the most that is accepted. The 128th bracket is refused as it is met,
// hence column 128, although the text goes on to close every array properly.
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

// Reads one whole text as a Pair and returns the error text, or an empty string on success.
// read_object hands over each key, and the callback either consumes the value behind it or reports
// a failure. `name` is required, `count` may be absent, and `out` can be partly filled when an
// error is returned.
std::string read_pair(std::string_view text, Pair& out) {
  Reader r(text);
  // Presence is tracked apart from `out`, because an empty name and a count of 0 are valid values
  // and cannot stand for "not seen".
  bool has_name = false, has_count = false;
  const bool ok = r.read_object("struct Pair", [&](const std::string& key) {
    if (key == "name") {
      // Checked before the value is read, so the error points at the key: in
      // `{"name":"a","name":"b"}` column 18 is the closing quote of the second `name`.
      if (has_name) return r.fail_at_key("duplicate field `name`");
      has_name = true;
      return r.read_string(out.name);
    }
    if (key == "count") {
      if (has_count) return r.fail_at_key("duplicate field `count`");
      has_count = true;
      return r.read_u64(out.count);
    }
    // An unknown key is allowed, but its value must still be consumed, or the cursor would not
    // stand at the comma or brace expected next.
    return r.skip_value();
  });
  // Keys may come in any order, so a missing one is known only after the closing brace;
  // `{"count":2}` therefore fails at column 11. The test of `ok` keeps this away from texts that
  // have already failed.
  if (ok && !has_name) r.fail("missing field `name`");
  // read_object stops behind the closing brace. Text after the record, such as a second `{}`, is
  // noticed only by this call.
  if (!r.failed()) r.finish();
  return r.failed() ? r.error().text() : "";
}

// A value of the wrong type or range is consumed first and reported at its last byte. In the
// `15.0` case the number fills columns 21 to 24, so the error is at 24. The same goes for `[1]` in
// place of the record, reported at its closing bracket.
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

// Once a call has failed, every later call fails too and keeps the first error, whatever the
// text still holds.
TEST(ReaderTest, EveryCallFailsAfterTheFirstFailure) {
  const struct {
    const char* name;
    const char* rest;  // what follows the value that fails
    // Gives true when the call did something it must not do after a failure, so the loop expects
    // false from every row.
    std::function<bool(Reader&)> call;
  } cases[] = {
      {"take_null", "null", [](Reader& r) { return r.take_null(); }},
      {"optional string on null", "null",
       [](Reader& r) {
         // On a healthy reader, null would empty the optional. Starting from a value shows both
         // ways of going wrong: reporting success, and clearing the target while reporting
         // failure. The other optionals read from null work alike.
         std::optional<std::string> v = "kept";
         return Codec<decltype(v)>::read(r, v) || v != "kept";
       }},
      {"optional string on a string", "\"a\"",
       [](Reader& r) {
         std::optional<std::string> v;
         return Codec<decltype(v)>::read(r, v);
       }},
      {"optional bool on null", "null",
       [](Reader& r) {
         std::optional<bool> v = true;
         return Codec<decltype(v)>::read(r, v) || v != true;
       }},
      {"optional u32 on null", "null",
       [](Reader& r) {
         std::optional<std::uint32_t> v = 7;
         return Codec<decltype(v)>::read(r, v) || v != 7u;
       }},
      {"optional u64 on null", "null",
       [](Reader& r) {
         std::optional<std::uint64_t> v = 7;
         return Codec<decltype(v)>::read(r, v) || v != 7u;
       }},
      {"optional u64 on a number", "7",
       [](Reader& r) {
         std::optional<std::uint64_t> v;
         return Codec<decltype(v)>::read(r, v);
       }},
      {"peek_array", "[]", [](Reader& r) { return r.peek_array(); }},
      {"peek_object", "{}", [](Reader& r) { return r.peek_object(); }},
      {"peek", "1", [](Reader& r) { return r.peek().has_value(); }},
      {"parse_string", "\"a\"",
       [](Reader& r) {
         std::string s;
         r.skip_white_space();
         return r.parse_string(s);
       }},
      {"read_string", "\"a\"",
       [](Reader& r) {
         std::string s;
         return r.read_string(s);
       }},
      {"read_u64", "1",
       [](Reader& r) {
         std::uint64_t v = 0;
         return r.read_u64(v);
       }},
      {"read_bool", "true",
       [](Reader& r) {
         bool v = false;
         return r.read_bool(v);
       }},
      {"read_value", "[1]",
       [](Reader& r) {
         nlohmann::json v;
         return r.read_value(v);
       }},
      {"read_object", "{}",
       [](Reader& r) { return r.read_object("a map", [](const std::string&) { return true; }); }},
      {"read_array", "[]",
       [](Reader& r) { return r.read_array("a sequence", [](std::size_t) { return true; }); }},
      {"finish", "", [](Reader& r) { return r.finish(); }},
  };
  for (const auto& c : cases) {
    // The leading `1` makes read_string fail while `rest` still holds something the tested call
    // could read. Without such a remainder a refusal could come from the text itself and would say
    // nothing about the earlier failure. For `finish` the remainder is empty, as that call expects
    // the end of the text.
    const std::string text = std::string("1 ") + c.rest;
    Reader r(text);
    std::string first;
    ASSERT_FALSE(r.read_string(first)) << c.name;
    const std::string error = r.error().text();
    EXPECT_EQ(error, "invalid type: integer `1`, expected a string at line 1 column 1") << c.name;
    EXPECT_FALSE(c.call(r)) << c.name;
    EXPECT_TRUE(r.failed()) << c.name;
    // Compared with the copy taken before the call, so an error that was replaced or cleared shows
    // up.
    EXPECT_EQ(r.error().text(), error) << c.name;
  }
}

// Containers opened by a record reader count toward the nesting limit together with those of
// the free values read inside them.
TEST(ReaderTest, RecordAndFreeValueNestingShareOneLimit) {
  // `depth` counts all levels, including the two opened by the record reader. It must be at least
  // 2, because `depth - 2` is unsigned and would wrap round to a huge length.
  auto read_nested = [](std::size_t depth) {
    // One object opened by read_object, one by read_array, the rest inside a free value.
    const std::string text = "{\"a\":[" + nested(depth - 2) + "]}";
    Reader r(text);
    // The result can be dropped because the reader remembers a failure, which the lines below ask
    // for.
    r.read_object("struct Outer", [&](const std::string&) {
      return r.read_array("a sequence", [&](std::size_t) { return r.skip_value(); });
    });
    if (!r.failed()) r.finish();
    return r.failed() ? r.error().text() : "";
  };
  EXPECT_EQ(read_nested(127), "");
  // `{"a":[` takes six columns and opens two levels. The 126th bracket of the free value is then
  // level 128 and stands in column 6 + 126 = 132. Were the free value counted from zero, this text
  // would be accepted.
  EXPECT_EQ(read_nested(128), "recursion limit exceeded at line 1 column 132");
}

// Record readers and free values meet the same syntax errors with the same texts.
TEST(ReaderTest, RecordReadersShareTheSyntaxErrorsOfFreeValues) {
  // One expected text serves both routes. The rows break off inside the object, so read_object
  // fails and read_pair skips its check for a missing `name`; that check cannot hide the syntax
  // error, even for `{name:1}`.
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
  // The stream is a temporary that is flushed and closed at the end of this statement, so the
  // definition is complete on disk before localedef runs. `<U002C>` is the comma in localedef's
  // notation, and a grouping of -1 means that digits are not grouped.
  std::ofstream(dir + "/comma.def") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\n"
                                       "grouping -1\nEND LC_NUMERIC\n";
  // Exits non-zero for the categories the definition leaves out, but still writes the locale.
  platform::run_child(
      {"localedef", "-c", "-i", dir + "/comma.def", "-f", "UTF-8", dir + "/comma.UTF-8"});
  // The result of the child is ignored, so the compiled file is what tells whether the locale was
  // made.
  return std::filesystem::exists(dir + "/comma.UTF-8/LC_NUMERIC");
}

// The desktop's toolkit switches to the user's locale (a comma decimal point in Portuguese);
// numbers in settings and messages must read the same whatever the locale.
TEST(ReaderTest, FloatsReadTheSameUnderACommaDecimalLocale) {
  test_support::FakeHome home;
  if (!make_comma_locale(home.root())) GTEST_SKIP() << "localedef cannot build a test locale";
  // glibc searches the directory in LOCPATH for locale names, which lets newlocale find the one
  // just built. The variable is needed only for that call and is removed right after it, so later
  // lookups do not see it.
  setenv("LOCPATH", home.root().c_str(), 1);
  locale_t comma = newlocale(LC_NUMERIC_MASK, "comma.UTF-8", static_cast<locale_t>(0));
  unsetenv("LOCPATH");
  if (comma == static_cast<locale_t>(0)) GTEST_SKIP() << "the test locale does not load";
  // Switches only the calling thread and returns the locale to go back to. The parse has to happen
  // between the two uselocale calls to say anything about the comma.
  const locale_t before = uselocale(comma);
  const auto half = parse_value("[2.5,1.5e3,-0.25,1e-400]");
  // The old locale returns before the new one is freed, since a locale in use must not be freed.
  // Both steps come before the assertions, because a failing ASSERT leaves the function and would
  // otherwise keep the comma locale for the tests that follow.
  uselocale(before);
  freelocale(comma);
  ASSERT_TRUE(half.ok()) << half.error.text();
  // A parser that followed the locale would stop at the point in `2.5` and see only the 2.
  EXPECT_EQ((*half.value)[0].get<double>(), 2.5);
  EXPECT_EQ((*half.value)[1].get<double>(), 1500.0);
  EXPECT_EQ((*half.value)[2].get<double>(), -0.25);
  EXPECT_EQ((*half.value)[3].get<double>(), 0.0);
}

// Beyond the double range a number is refused; below it, it reads as zero with its sign.
TEST(ReaderTest, FloatsBeyondTheRangeFailAndBelowItReadAsZero) {
  // The range is judged on the whole number, not on the exponent alone: 0.0000001e315 is 1e-7
  // times 1e315, or 1e308, which fits. The last two rows have exponents that no 64-bit integer can
  // hold, so they must not wrap into an ordinary one. Refused numbers are reported at their last
  // byte.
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
      // A refused number has no value to compare.
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error.text();
    const double got = parsed.value->get<double>();
    // Exact equality is meant, as each text must give the very double its literal gives. It cannot
    // tell -0.0 from 0.0, hence the separate look at the sign.
    EXPECT_EQ(got, c.value) << c.name;
    EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.name;
  }
  // An integer too long for 64 bits is read as a float, like 2^64 in the first test. This one has
  // 401 digits, which is beyond the double range too, so it is refused at its last digit.
  const std::string long_integer = "1" + std::string(400, '0');
  const auto parsed = parse_value(long_integer);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error.text(), "number out of range at line 1 column 401");
}

// Binary mode keeps the bytes as they are, which matters for inputs that hold broken UTF-8 or
// UTF-16. A file that cannot be opened gives an empty string, just as an empty file does.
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

// The first letter of a file name tells what is expected: `y` must be accepted, `n` must be
// refused, and `i` is left to the implementation, so the table above fixes the answer. A change in
// the reader that flips one of those shows up here.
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
      // Many of these answers follow from rules tested above: integers beyond 64 bits become
      // floats, a byte-order mark is refused, and 500 nested arrays exceed the nesting limit.
      case 'i': {
        auto it = kImplementationDefined.find(name);
        // Stops the test, because the next line would otherwise dereference the end iterator. An
        // `i_` file new to the corpus thus needs a row in the table first.
        ASSERT_NE(it, kImplementationDefined.end()) << "unpinned " << name;
        EXPECT_EQ(accepted, it->second) << name;
        break;
      }
      default:
        break;
    }
  }
  // Keeps the test from passing on an empty or partial corpus, where the loop would have little or
  // nothing to check.
  EXPECT_GT(seen, 300u);
}

}  // namespace
}  // namespace quillmere::json
