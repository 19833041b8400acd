// The writers and readers derived from a field list, and the rules in which record readers differ.
#include "json/record_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/value_writer.h"

namespace quillmere::record_codec_test {

// Written as the string that wire_name returns and read back by read_wire_name, so the two
// functions must agree on the spellings.
enum class Shade : std::uint8_t { kLight, kDark };

std::string_view wire_name(Shade v) {
  return v == Shade::kDark ? "dark" : "light";
}

bool read_wire_name(json::Reader& reader, Shade& out) {
  std::string name;
  if (!reader.read_string(name)) return false;
  // The string has been consumed by now, so the error lands on its closing quote: column 15 for
  // `{"shade":"grey"}`. `out` is assigned only after this check and keeps its old value on
  // failure.
  if (name != "light" && name != "dark") return reader.fail("unknown shade `" + name + "`");
  out = name == "dark" ? Shade::kDark : Shade::kLight;
  return true;
}

struct Tag {
  std::string label;
  std::int64_t weight = 0;
};

// Declared in an order that is not the byte order of the keys.
struct Sample {
  std::string name;
  std::uint64_t size = 0;
  std::optional<bool> flag;
  double ratio = 0.0;
  Shade shade = Shade::kLight;
  std::vector<Tag> tags;
  std::vector<std::string> notes;  // left out when empty
};

// The type_identity argument only selects the overload for a record type, so its field list is
// available without an object of that type. The name given first appears in type errors as `struct
// Tag`.
constexpr auto json_fields(std::type_identity<Tag>) {
  return json::RecordFields{
      "Tag",
      json::field("label", &Tag::label),
      json::field("weight", &Tag::weight),
  };
}

// Text is written in the order of this list. An empty `tags` is still written as `[]`, whereas
// field_unless_empty drops the key of an empty `notes`.
constexpr auto json_fields(std::type_identity<Sample>) {
  return json::RecordFields{
      "Sample",
      json::field("name", &Sample::name),
      json::field("size", &Sample::size),
      json::field("flag", &Sample::flag),
      json::field("ratio", &Sample::ratio),
      json::field("shade", &Sample::shade),
      json::field("tags", &Sample::tags),
      json::field_unless_empty("notes", &Sample::notes),
  };
}

// A record of two plain fields, for the rules.
struct Pair {
  std::string a;
  std::uint64_t b = 0;
  std::optional<std::string> c;
};

// The order also gives array elements their meaning: `["x",1,null]` fills `a`, `b` and `c`. Moving
// a line here would change how such arrays are read.
constexpr auto json_fields(std::type_identity<Pair>) {
  return json::RecordFields{
      "Pair",
      json::field("a", &Pair::a),
      json::field("b", &Pair::b),
      json::field("c", &Pair::c),
  };
}

namespace {

using Style = json::RecordWriter::Style;

// Every field differs from its default and tests a detail of the writers: a quote that needs
// escaping, the largest u64, a false that must not turn into null, a whole number that keeps its
// `.0`, and a negative integer.
Sample full_sample() {
  Sample s;
  s.name = "n\"1";
  s.size = 18446744073709551615u;
  s.flag = false;
  s.ratio = 2.0;
  s.shade = Shade::kDark;
  s.tags = {{"t", -3}};
  s.notes = {"x"};
  return s;
}

TEST(RecordCodecTest, WritesEveryFormFromTheOneList) {
  const Sample bare;
  // An empty optional is written as null rather than left out.
  EXPECT_EQ(json::record_text(bare, Style::kCompact),
            R"({"name":"","size":0,"flag":null,"ratio":0.0,"shade":"light","tags":[]})");
  // The value is a nlohmann::json object, which sorts its keys, so the same record comes out in
  // byte order here and in list order above.
  EXPECT_EQ(json::value_to_json(json::record_value(bare)),
            R"({"flag":null,"name":"","ratio":0.0,"shade":"light","size":0,"tags":[]})");

  const Sample full = full_sample();
  EXPECT_EQ(json::record_text(full, Style::kCompact),
            R"({"name":"n\"1","size":18446744073709551615,"flag":false,"ratio":2.0,)"
            R"("shade":"dark","tags":[{"label":"t","weight":-3}],"notes":["x"]})");
  EXPECT_EQ(json::record_text(full, Style::kPretty), R"({
  "name": "n\"1",
  "size": 18446744073709551615,
  "flag": false,
  "ratio": 2.0,
  "shade": "dark",
  "tags": [
    {
      "label": "t",
      "weight": -3
    }
  ],
  "notes": [
    "x"
  ]
})");
  EXPECT_EQ(json::value_to_json(json::record_value(full)),
            R"({"flag":false,"name":"n\"1","notes":["x"],"ratio":2.0,"shade":"dark",)"
            R"("size":18446744073709551615,"tags":[{"label":"t","weight":-3}]})");
}

TEST(RecordCodecTest, ValueKeepsIntegerKindsAndNullsNonFiniteFloats) {
  Sample s = full_sample();
  // JSON has no way to write infinity, so the value and the text both carry null instead.
  s.ratio = std::numeric_limits<double>::infinity();
  const nlohmann::json value = json::record_value(s);
  EXPECT_TRUE(value["size"].is_number_unsigned());
  EXPECT_TRUE(value["tags"][0]["weight"].is_number_integer());
  EXPECT_TRUE(value["ratio"].is_null());
  EXPECT_NE(json::record_text(s, Style::kCompact).find(R"("ratio":null)"), std::string::npos);
}

TEST(RecordCodecTest, ReadsBackWhatItWrites) {
  const std::string text = json::record_text(full_sample(), Style::kPretty);
  json::Reader reader(text);
  Sample back;
  ASSERT_TRUE(json::read_record(reader, back) && reader.finish()) << reader.error().text();
  // Sample has no comparison operator, so the two records are compared through their text.
  EXPECT_EQ(json::record_text(back, Style::kPretty), text);
}

struct RuleRow {
  const char* name;
  json::RecordRules rules;
  std::string text;
  std::string error;  // empty: reads
};

// With the default rules a missing required field is an error, and an array element past the last
// field counts as trailing text. The lenient rules let fields be absent and report surplus
// elements as a wrong length.
constexpr json::RecordRules kStrict{};
constexpr json::RecordRules kLenient{json::SurplusElement::kInvalidLength,
                                     json::AbsentField::kAllowed};

// Under the strict rules an optional field may be missing from an object but not from an array,
// which must have all three elements. In `["x",1,null,4]` the strict error points at the 4 in
// column 13, the lenient one at the comma before it in column 12. Duplicate keys are refused under
// both.
TEST(RecordCodecTest, ReaderRulesAndTheirTexts) {
  const RuleRow rows[] = {
      {"object, keys in any order", kStrict, R"({"b":1,"a":"x","c":null})", ""},
      {"unknown key skipped", kStrict, R"({"z":[{"y":1}],"a":"x","b":1})", ""},
      {"optional field absent", kStrict, R"({"a":"x","b":1})", ""},
      {"missing field", kStrict, R"({"c":"x"})", "missing field `a` at line 1 column 9"},
      {"missing field allowed", kLenient, R"({"c":"x"})", ""},
      {"duplicate key", kStrict, R"({"a":"x","a":"y"})", "duplicate field `a` at line 1 column 12"},
      {"duplicate key, lenient", kLenient, R"({"b":1,"b":2})",
       "duplicate field `b` at line 1 column 10"},
      {"wrong top-level type", kStrict, "7",
       "invalid type: integer `7`, expected struct Pair at line 1 column 1"},
      {"array of all three", kStrict, R"(["x",1,null])", ""},
      {"array without the optional", kStrict, R"(["x",1])",
       "invalid length 2, expected struct Pair with 3 elements at line 1 column 7"},
      {"short array allowed", kLenient, R"(["x"])", ""},
      {"surplus as trailing characters", kStrict, R"(["x",1,null,4])",
       "trailing characters at line 1 column 13"},
      {"surplus as a length", kLenient, R"(["x",1,null,4])",
       "invalid length 4, expected fewer elements in array at line 1 column 12"},
      {"mistyped field", kStrict, R"({"b":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 7"},
  };
  for (const RuleRow& row : rows) {
    json::Reader reader(row.text);
    Pair out;
    out.a = "untouched";
    json::FieldsSeen seen;
    const bool ok = json::read_record(reader, out, row.rules, &seen) && reader.finish();
    if (row.error.empty()) {
      EXPECT_TRUE(ok) << row.name << ": " << reader.error().text();
      // There is one entry for each field in the list, whether it was present or not, so the short
      // array `["x"]` also gives three.
      EXPECT_EQ(seen.size(), 3u) << row.name;
    } else {
      EXPECT_FALSE(ok) << row.name;
      EXPECT_EQ(reader.error().text(), row.error) << row.name;
      // A failed read must leave the target alone, even when it already had a value for the field:
      // the duplicate-key row has read "x" for `a` before it fails. The record can therefore be
      // handed over only once it is complete.
      EXPECT_EQ(out.a, "untouched") << row.name;
    }
  }
}

TEST(RecordCodecTest, NestedRecordsAndEnumsUseTheirOwnReaders) {
  struct Row {
    const char* name;
    std::string text;
    std::string error;
  };
  // The other fields of Sample are missing in these texts too, but that is found only at the outer
  // closing brace, after the inner error. For `{"tags":[{"label":"t"}]}` column 22 is the brace
  // that closes the Tag.
  const Row rows[] = {
      {"nested record missing a field", R"({"tags":[{"label":"t"}]})",
       "missing field `weight` at line 1 column 22"},
      {"nested record named in type errors", R"({"tags":[3]})",
       "invalid type: integer `3`, expected struct Tag at line 1 column 10"},
      {"list of a wrong type", R"({"tags":{}})",
       "invalid type: map, expected a sequence at line 1 column 10"},
      {"enum through read_wire_name", R"({"shade":"grey"})",
       "unknown shade `grey` at line 1 column 15"},
  };
  for (const Row& row : rows) {
    json::Reader reader(row.text);
    Sample out;
    EXPECT_FALSE(json::read_record(reader, out)) << row.name;
    EXPECT_EQ(reader.error().text(), row.error) << row.name;
  }
}

TEST(RecordCodecTest, AbsentFieldsComeFromOneRunOfTheDefaults) {
  int runs = 0;
  auto defaults = [&runs] {
    ++runs;
    Pair d;
    d.a = "default a";
    d.b = 9;
    return d;
  };
  json::Reader partial(R"({"b":1})");
  Pair read;
  json::FieldsSeen seen;
  ASSERT_TRUE(json::read_record(partial, read, kLenient, &seen));
  // `a` and `c` are absent, yet the defaults are made once for both. `b` was read and keeps its 1
  // instead of the default 9.
  json::fill_absent_fields(read, seen, defaults);
  EXPECT_EQ(read.a, "default a");
  EXPECT_EQ(read.b, 1u);
  EXPECT_EQ(runs, 1);

  json::Reader whole(R"(["x",2,"y"])");
  ASSERT_TRUE(json::read_record(whole, read, kLenient, &seen));
  json::fill_absent_fields(read, seen, defaults);
  EXPECT_EQ(runs, 1);  // nothing absent: the defaults are not made
}

TEST(RecordCodecTest, ParsedValuesFollowTheSameRulesWithoutPositions) {
  struct Row {
    const char* name;
    bool as_array;
    nlohmann::json value;
    std::string error;  // empty: taken
  };
  // nlohmann::json turns a braced list into an object only when each element is a pair that starts
  // with a string, so `{"x", 1}` is an array of two. The array `{1, 2, 3, 4}` also has a wrong
  // type for `a`, but its length is checked first and decides the error.
  const Row rows[] = {
      {"object", false, {{"a", "x"}, {"b", 1}, {"z", nullptr}}, ""},
      {"object missing a field", false, {{"b", 1}}, "missing field `a`"},
      {"object of a wrong type", false, nlohmann::json::array(),
       "invalid type: sequence, expected struct Pair"},
      {"mistyped value", false, {{"a", 1}}, "invalid type: integer `1`, expected a string"},
      {"short array", true, {"x", 1}, "invalid length 2, expected struct Pair with 3 elements"},
      {"long array before its elements", true, {1, 2, 3, 4}, "trailing characters"},
      {"array of a wrong type", true, "x", "invalid type: string \"x\", expected struct Pair"},
  };
  for (const Row& row : rows) {
    Pair out;
    json::FieldsSeen seen;
    const std::optional<std::string> error =
        row.as_array ? json::record_from_array(row.value, out, kStrict, seen)
                     : json::record_from_object(row.value, out, kStrict, seen);
    // Success is an empty optional, which value_or maps to the empty string used for it in the
    // table. The errors have no line or column because there is no text to point into.
    EXPECT_EQ(error.value_or(""), row.error) << row.name;
  }
}

}  // namespace
}  // namespace quillmere::record_codec_test
