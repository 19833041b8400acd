// Reading RiskLevel and DeleteMode from JSON text and from parsed dashboard arguments.
#include "model/enum_json.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "json/reader.h"

namespace quillmere {
namespace {

// Checks how risk levels and delete modes are read along three routes: from a bare name, from JSON
// text through a reader, and from an already parsed argument object. The text tests pass through
// small helpers that turn a read into either a value or an error message, so a table row can
// compare both at once. Errors from text end with a line and column, errors from arguments begin
// with the argument and command names, and errors from bare names carry neither. All three share
// the wording held in the constants here.
constexpr std::string_view kRiskExpected =
    "expected one of `safe_zero_loss`, `history_old`, `caution_backup`, `protected_active`";
// With two names the message joins them by "or"; the four risk levels use the "one of" list
// instead.
constexpr std::string_view kModeExpected = "expected `recycle_bin` or `permanent`";

// Holds the outcome of one helper call. Success sets the one optional that belongs to the helper
// and leaves the error empty; failure sets only the error.
struct Read {
  std::optional<DeleteMode> mode;
  std::optional<RiskLevel> risk;
  std::string error;
};

// The mode counts as read only if nothing but white space follows it, so `"permanent" x` gives an
// error and no mode, although the name itself was valid.
Read read_mode(std::string_view text) {
  json::Reader reader(text);
  DeleteMode mode{};
  Read r;
  // The order matters: finish() is reached only after a successful read, so a read error is not
  // mixed up with a complaint about the rest of the text.
  if (read_delete_mode(reader, mode) && reader.finish()) {
    r.mode = mode;
  } else {
    r.error = reader.error().text();
  }
  return r;
}

// Works as read_mode does, but fills the risk member.
Read read_risk(std::string_view text) {
  json::Reader reader(text);
  RiskLevel risk{};
  Read r;
  if (read_risk_level(reader, risk) && reader.finish()) {
    r.risk = risk;
  } else {
    r.error = reader.error().text();
  }
  return r;
}

// Names are compared without folding case or trimming: a capital H, an empty name, the digit 1 and
// a trailing blank are all refused, and the message quotes the input as given.
TEST(EnumJsonTest, VariantTextsAreExact) {
  EXPECT_EQ(risk_level_variant("caution_backup").value(), RiskLevel::kCautionBackup);
  EXPECT_EQ(delete_mode_variant("permanent").value(), DeleteMode::kPermanent);

  EXPECT_EQ(risk_level_variant("History_old").error(),
            "unknown variant `History_old`, " + std::string(kRiskExpected));
  EXPECT_EQ(risk_level_variant("").error(), "unknown variant ``, " + std::string(kRiskExpected));
  EXPECT_EQ(delete_mode_variant("1").error(), "unknown variant `1`, " + std::string(kModeExpected));
  EXPECT_EQ(delete_mode_variant("permanent ").error(),
            "unknown variant `permanent `, " + std::string(kModeExpected));
}

TEST(EnumJsonTest, RiskLevelFromText) {
  struct Row {
    const char* name;
    std::string_view text;
    std::optional<RiskLevel> want;
    std::string error;
  };
  const Row rows[] = {
      {"string after blanks", " \t\r\n\"history_old\"", RiskLevel::kHistoryOld, ""},
      {"every name", "\"protected_active\"", RiskLevel::kProtectedActive, ""},
      {"one-key object", "{ \"safe_zero_loss\" : null }", RiskLevel::kSafeZeroLoss, ""},
      {"escaped string", "\"caution\\u005fbackup\"", RiskLevel::kCautionBackup, ""},
      {"upper-case first letter", "\"History_old\"", std::nullopt,
       "unknown variant `History_old`, " + std::string(kRiskExpected) + " at line 1 column 13"},
      {"position on second line", "\n  \"x\"", std::nullopt,
       "unknown variant `x`, " + std::string(kRiskExpected) + " at line 2 column 5"},
      {"index number", "2", std::nullopt, "expected value at line 1 column 1"},
      {"null", "null", std::nullopt, "expected value at line 1 column 1"},
  };
  for (const Row& row : rows) {
    const Read got = read_risk(row.text);
    // Both members are compared in each row, so a failing row also proves that no value was set,
    // and a passing row that no error was left.
    EXPECT_EQ(got.risk, row.want) << row.name;
    EXPECT_EQ(got.error, row.error) << row.name;
  }
}

TEST(EnumJsonTest, DeleteModeFromText) {
  struct Row {
    const char* name;
    std::string_view text;
    std::optional<DeleteMode> want;
    std::string error;
  };
  // The object form takes exactly one known key with null as its value. The key is checked before
  // its value is looked at, so "bin" fails at column 6, its closing quote. A second key fails at
  // the comma in column 20, where the closing brace was due. Text that ends inside an object has
  // two messages: one about a value when the key has not begun, one about an object after the key
  // or its null.
  const Row rows[] = {
      {"string", "\"recycle_bin\"", DeleteMode::kRecycleBin, ""},
      {"object with null", "{\"recycle_bin\":null}", DeleteMode::kRecycleBin, ""},
      {"object with blanks", "{\n \"permanent\"\t:\r null\n}", DeleteMode::kPermanent, ""},
      {"object with 0", "{\"recycle_bin\":0}", std::nullopt,
       "invalid type: integer `0`, expected unit at line 1 column 16"},
      {"object with string", "{\"permanent\":\"x\"}", std::nullopt,
       "invalid type: string \"x\", expected unit at line 1 column 16"},
      {"second key", "{\"recycle_bin\":null,\"permanent\":null}", std::nullopt,
       "expected value at line 1 column 20"},
      {"empty object", "{}", std::nullopt, "expected value at line 1 column 2"},
      {"key not a string", "{1:null}", std::nullopt, "key must be a string at line 1 column 2"},
      {"unknown key", "{\"bin\":null}", std::nullopt,
       "unknown variant `bin`, " + std::string(kModeExpected) + " at line 1 column 6"},
      {"no colon", "{\"permanent\" null}", std::nullopt, "expected `:` at line 1 column 14"},
      {"unclosed object", "{\"permanent\":null", std::nullopt,
       "EOF while parsing an object at line 1 column 17"},
      {"ends after key", "{\"permanent\"", std::nullopt,
       "EOF while parsing an object at line 1 column 12"},
      {"ends after brace", "{", std::nullopt, "EOF while parsing a value at line 1 column 1"},
      {"empty text", "", std::nullopt, "EOF while parsing a value at line 1 column 0"},
      {"only blanks", "  ", std::nullopt, "EOF while parsing a value at line 1 column 2"},
      {"index number", "1", std::nullopt, "expected value at line 1 column 1"},
      {"empty string", "\"\"", std::nullopt,
       "unknown variant ``, " + std::string(kModeExpected) + " at line 1 column 2"},
      {"other case", "\"Permanent\"", std::nullopt,
       "unknown variant `Permanent`, " + std::string(kModeExpected) + " at line 1 column 11"},
      {"array", "[\"permanent\"]", std::nullopt, "expected value at line 1 column 1"},
      {"text after value", "\"permanent\" x", std::nullopt,
       "trailing characters at line 1 column 13"},
  };
  for (const Row& row : rows) {
    const Read got = read_mode(row.text);
    EXPECT_EQ(got.mode, row.want) << row.name;
    EXPECT_EQ(got.error, row.error) << row.name;
  }
}

// A caller that reads the mode as part of a larger text has to be able to carry on from here. The
// read consumes the closing brace and no more, so after the blank is skipped the comma is next.
// finish() is not called, since more text follows by design.
TEST(EnumJsonTest, ReaderStopsRightAfterTheValue) {
  json::Reader reader("{\"permanent\":null} , 7");
  DeleteMode mode{};
  ASSERT_TRUE(read_delete_mode(reader, mode));
  EXPECT_EQ(mode, DeleteMode::kPermanent);
  reader.skip_white_space();
  EXPECT_EQ(reader.peek(), ',');
}

TEST(EnumJsonTest, DeleteModeArgument) {
  const std::string frame = "invalid args `mode` for command `delete_selected_items`: ";
  struct Row {
    const char* name;
    std::string args;
    std::optional<DeleteMode> want;
    std::string error;
  };
  // Here the input is a parsed value, so messages have no position and name the type found. The
  // number 1 gives "expected string or map", where the text reader says "expected value". An empty
  // map and a map with two keys share one message, and other arguments such as ids are ignored.
  const Row rows[] = {
      {"string", R"({"mode":"permanent"})", DeleteMode::kPermanent, ""},
      {"one-key map", R"({"mode":{"recycle_bin":null},"ids":[]})", DeleteMode::kRecycleBin, ""},
      {"unknown name", R"({"mode":"bin"})", std::nullopt,
       frame + "unknown variant `bin`, " + std::string(kModeExpected)},
      {"other case", R"({"mode":"Permanent"})", std::nullopt,
       frame + "unknown variant `Permanent`, " + std::string(kModeExpected)},
      {"number", R"({"mode":1})", std::nullopt,
       frame + "invalid type: integer `1`, expected string or map"},
      {"float", R"({"mode":1.5})", std::nullopt,
       frame + "invalid type: floating point `1.5`, expected string or map"},
      {"boolean", R"({"mode":true})", std::nullopt,
       frame + "invalid type: boolean `true`, expected string or map"},
      {"null", R"({"mode":null})", std::nullopt,
       frame + "invalid type: null, expected string or map"},
      {"sequence", R"({"mode":["permanent"]})", std::nullopt,
       frame + "invalid type: sequence, expected string or map"},
      {"empty map", R"({"mode":{}})", std::nullopt,
       frame + "invalid value: map, expected map with a single key"},
      {"two keys", R"({"mode":{"permanent":null,"recycle_bin":null}})", std::nullopt,
       frame + "invalid value: map, expected map with a single key"},
      {"map value 0", R"({"mode":{"recycle_bin":0}})", std::nullopt,
       frame + "invalid type: integer `0`, expected unit"},
      {"map unknown key", R"({"mode":{"bin":null}})", std::nullopt,
       frame + "unknown variant `bin`, " + std::string(kModeExpected)},
      {"missing", R"({"ids":[]})", std::nullopt,
       frame + "command delete_selected_items missing required key mode"},
  };
  for (const Row& row : rows) {
    const json::ParsedValue args = json::parse_value(row.args);
    // The parsed value is dereferenced on the next line, so a row with malformed JSON must stop
    // the test here.
    ASSERT_TRUE(args.ok()) << row.name;
    const ValueOrError<DeleteMode> got = delete_mode_argument(*args.value, "delete_selected_items");
    // In this table `want` decides which branch a row takes, not an empty error string as in the
    // proposal tables.
    if (row.want) {
      ASSERT_TRUE(got.ok()) << row.name << ": " << got.error();
      EXPECT_EQ(got.value(), *row.want) << row.name;
    } else {
      ASSERT_FALSE(got.ok()) << row.name;
      EXPECT_EQ(got.error(), row.error) << row.name;
    }
  }
}

// The command name appears twice in the message, once in the prefix and once in the reason. A
// second command shows that both come from the parameter and are not fixed text.
TEST(EnumJsonTest, DeleteModeArgumentNamesTheCommand) {
  const ValueOrError<DeleteMode> got =
      delete_mode_argument(nlohmann::json::object(), "diet_worktrees");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(),
            "invalid args `mode` for command `diet_worktrees`: command diet_worktrees missing "
            "required key mode");
}

}  // namespace
}  // namespace quillmere
