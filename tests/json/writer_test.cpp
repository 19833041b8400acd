/*
 * Checks JSON writing against exact expected text, from single numbers and strings up to whole
 * documents. The first tests append to a plain string. The next drives a RecordWriter by hand,
 * where the order of calls is the order of the output. The last passes in finished nlohmann
 * values, whose keys come out sorted by bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/record_writer.h"
#include "json/value_writer.h"

namespace quillmere::json {
namespace {

std::string f64_text(double v) {
  std::string out;
  append_f64(out, v);
  return out;
}

TEST(WriterTest, FloatsUseShortestDigitsAndTheExponentRule) {
  // The cases sit on both sides of the switch to an exponent: 0.00001 and 1e15 are written
  // plainly, 1e-6 and 1e16 are not. Whole values keep ".0" so that they read back as floats, and
  // values JSON cannot express become null.
  const struct {
    const char* name;
    double value;
    const char* want;
  } cases[] = {
      {"whole", 2.0, "2.0"},
      {"tenth", 0.1, "0.1"},
      {"e-5 plain", 0.00001, "0.00001"},
      {"e-4 digits", 0.0001234, "0.0001234"},
      {"e15 plain", 1e15, "1000000000000000.0"},
      {"e16 exponent", 1e16, "1e+16"},
      {"e-7 exponent", 1.5e-7, "1.5e-7"},
      {"e-6 exponent", 1e-6, "1e-6"},
      {"e20 exponent", 2.5e20, "2.5e+20"},
      {"negative zero", -0.0, "-0.0"},
      {"zero", 0.0, "0.0"},
      {"denormal", 5e-324, "5e-324"},
      {"seventeen digits", 77734751.571498245, "77734751.57149825"},
      {"third", 1.0 / 3.0, "0.3333333333333333"},
      {"three hours", 3.0, "3.0"},
      {"negative", -1500.25, "-1500.25"},
      {"nan", std::nan(""), "null"},
      {"infinity", std::numeric_limits<double>::infinity(), "null"},
      {"minus infinity", -std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(f64_text(c.value), c.want) << c.name;
}

TEST(WriterTest, StringsEscapeOnlyQuotesBackslashesAndControls) {
  std::string out;
  // The length 18 counts bytes, with the last character taking two. 0x7f and bytes above ASCII
  // pass through unescaped.
  append_string(out, std::string("a\"b\\c/d\b\t\n\f\r\x01\x1b\x1f\x7f\xc3\xa9", 18));
  EXPECT_EQ(out, "\"a\\\"b\\\\c/d\\b\\t\\n\\f\\r\\u0001\\u001b\\u001f\x7f\xc3\xa9\"");
  out.clear();
  // The explicit length keeps the zero byte, where a plain C string would end after "nul".
  append_string(out, std::string("nul\0x", 5));
  EXPECT_EQ(out, "\"nul\\u0000x\"");
}

// Begin and end calls must pair up, and inside an object a key must come before a nested array.
// Commas are left to the writer.
void write_sample(RecordWriter& w) {
  w.begin_object();
  w.field("name", "x");
  w.key("list");
  w.begin_array();
  w.u64(1);
  w.i64(-2);
  w.begin_object();
  w.end_object();
  w.end_array();
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.field("none", std::optional<std::string>());
  w.field_f64("f", 3.0);
  w.end_object();
}

TEST(WriterTest, CompactAndPrettyForms) {
  RecordWriter compact(RecordWriter::Style::kCompact);
  write_sample(compact);
  EXPECT_EQ(compact.text(), R"({"name":"x","list":[1,-2,{}],"empty":[],"none":null,"f":3.0})");
  RecordWriter pretty(RecordWriter::Style::kPretty);
  write_sample(pretty);
  EXPECT_EQ(pretty.text(),
            "{\n"
            "  \"name\": \"x\",\n"
            "  \"list\": [\n"
            "    1,\n"
            "    -2,\n"
            "    {}\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"none\": null,\n"
            "  \"f\": 3.0\n"
            "}");
}

TEST(WriterTest, ValuesSortKeysByBytesAtEveryDepth) {
  nlohmann::json v = nlohmann::json::object();
  v["b"] = nlohmann::json::object({{"z", 1}, {"a", 2}});
  // The largest 64-bit unsigned value shows that integers do not pass through a double, which
  // would round it.
  v["a"] = std::uint64_t{18446744073709551615u};
  v["ab"] = -5;
  v["\xc3\xa9"] = 0.5;  // bytes above ASCII sort after every ASCII key
  v["B"] = nullptr;
  EXPECT_EQ(value_to_json(v),
            "{\"B\":null,\"a\":18446744073709551615,\"ab\":-5,\"b\":{\"a\":2,\"z\":1},"
            "\"\xc3\xa9\":0.5}");
  EXPECT_EQ(value_to_pretty_json(nlohmann::json::object()), "{}");
  EXPECT_EQ(value_to_pretty_json(nlohmann::json::array()), "[]");
  EXPECT_EQ(value_to_pretty_json(nlohmann::json::array({1, "x"})), "[\n  1,\n  \"x\"\n]");
}

}  // namespace
}  // namespace quillmere::json
