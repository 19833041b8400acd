/*
 * Checks how the settings record is turned into JSON and read back, and how its defaults are
 * found. Reading takes the text or a parsed value plus a callable that supplies defaults, and
 * CountingDefaults counts how often a reader calls it. The tables of bad input check first that
 * the error names the problem, then its full wording and position. The last tests work on a fake
 * home folder, where existing folders and an autostart entry decide what the defaults contain.
 */
#include "stores/app_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store_fixture.h"
#include "stores/settings_file.h"

namespace quillmere {
namespace {

// Defaults that are easy to recognise, counting how often they are asked for.
struct CountingDefaults {
  // Shared by every callable that fn() hands out, so two reads with the same object add to one
  // count.
  int calls = 0;
  // The returned callable holds a pointer to this object, so the object has to outlive the read
  // that uses it.
  SettingsDefaults fn() {
    return [this] {
      ++calls;
      AppSettings d;
      // Both values differ from a plain AppSettings, which has no roots and launchOnStartup false,
      // so a test can tell the callable's result from the struct's own initial values.
      d.workspaceRoots = {"/default/root"};
      d.launchOnStartup = true;
      return d;
    };
  }
};

// Gives each field a value other than its default, for example 30 instead of 15 minutes and
// useRecycleBin false instead of true. A field that the writer or the reader skipped would
// therefore show up in a comparison.
AppSettings sample() {
  AppSettings s;
  s.workspaceRoots = {"/home/u/Code", "C:\\Users\\u"};
  s.pinnedPaths = {"/pinned é"};
  s.scanIntervalMinutes = 30;
  s.staleHoursThreshold = 48;
  s.useRecycleBin = false;
  s.launchOnStartup = true;
  s.startMinimizedToTray = true;
  s.githubIntegrationEnabled = false;
  s.alertThresholdGb = 2.5;
  s.autoCleanSafeCaches = true;
  s.autoCleanCacheDays = 3;
  s.language = "pt-BR";
  // The largest 64-bit unsigned value; passing it through a signed integer or a double would
  // change it.
  s.totalSavedBytes = 18446744073709551615u;
  s.totalFreedDiskBytes = 1;
  s.totalTrashedBytes = 2;
  s.legacyMigrated = true;
  return s;
}

// Key order matters beyond looks: the array form assigns values by position, so the third element
// is the scan interval just as the third key here is.
TEST(AppSettingsTest, WritesCompactFormInDeclarationOrder) {
  EXPECT_EQ(app_settings_to_json(sample()),
            R"({"workspaceRoots":["/home/u/Code","C:\\Users\\u"],"pinnedPaths":["/pinned é"],)"
            R"("scanIntervalMinutes":30,"staleHoursThreshold":48,"useRecycleBin":false,)"
            R"("launchOnStartup":true,"startMinimizedToTray":true,)"
            R"("githubIntegrationEnabled":false,"alertThresholdGb":2.5,)"
            R"("autoCleanSafeCaches":true,"autoCleanCacheDays":3,"language":"pt-BR",)"
            R"("totalSavedBytes":18446744073709551615,"totalFreedDiskBytes":1,)"
            R"("totalTrashedBytes":2,"legacyMigrated":true})");
}

TEST(AppSettingsTest, PrettyFormReadsBackToTheSameRecord) {
  CountingDefaults defaults;
  auto back = read_app_settings(app_settings_to_pretty_json(sample()), defaults.fn());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value(), sample());
  EXPECT_EQ(defaults.calls, 0);  // every key present
}

// An absent key takes its value from the callable, not from the struct's initial values, so the
// roots here are /default/root and not an empty list.
TEST(AppSettingsTest, AbsentKeysTakeOneRunOfTheDefaults) {
  CountingDefaults defaults;
  auto empty = read_app_settings("{}", defaults.fn());
  ASSERT_TRUE(empty.ok()) << empty.error();
  AppSettings expected;
  expected.workspaceRoots = {"/default/root"};
  expected.launchOnStartup = true;
  EXPECT_EQ(empty.value(), expected);
  // Sixteen keys are missing, yet the callable runs once and its record serves them all. With real
  // defaults each run would probe the disk again.
  EXPECT_EQ(defaults.calls, 1);

  auto language = read_app_settings(R"({"language": "tlh"})", defaults.fn());
  ASSERT_TRUE(language.ok());
  // The language is kept as given; reading does not check it against a list of known languages.
  EXPECT_EQ(language.value().language, "tlh");
  EXPECT_EQ(language.value().workspaceRoots, std::vector<std::string>{"/default/root"});
}

TEST(AppSettingsTest, ReadsKeysInAnyOrderAndSkipsUnknownOnes) {
  CountingDefaults defaults;
  // "Language" differs from "language" in case and so counts as unknown. Its number would be a
  // type error if keys were matched without regard to case.
  auto read = read_app_settings(
      R"({"language": "en", "extra": {"a": [1, {"b": null}]}, "list": [], "Language": 5,)"
      R"( "alertThresholdGb": 2, "workspaceRoots": ["/w"]})",
      defaults.fn());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().language, "en");
  // An integer is accepted for the floating-point threshold, although 15.0 is refused for the
  // integer interval.
  EXPECT_EQ(read.value().alertThresholdGb, 2.0);
  EXPECT_EQ(read.value().workspaceRoots, std::vector<std::string>{"/w"});
  // The value read as 2 is written as 2.0. The comma in the searched text makes sure that the
  // number ends there.
  EXPECT_NE(app_settings_to_json(read.value()).find("\"alertThresholdGb\":2.0,"),
            std::string::npos);
}

TEST(AppSettingsTest, RefusesMistypedValuesAndBadShapes) {
  struct Row {
    const char* name;
    std::string text;
    std::string error_part;
  };
  const Row rows[] = {
      {"float interval", R"({"scanIntervalMinutes": 15.0})", "expected u64"},
      {"negative interval", R"({"scanIntervalMinutes": -1})", "expected u64"},
      {"text interval", R"({"scanIntervalMinutes": "15"})", "expected u64"},
      {"null interval", R"({"scanIntervalMinutes": null})", "expected u64"},
      {"null list", R"({"pinnedPaths": null})", "invalid type: null"},
      {"number in list", R"({"pinnedPaths": ["/a", 2]})", "expected a string"},
      {"null threshold", R"({"alertThresholdGb": null})", "invalid type: null"},
      {"text boolean", R"({"useRecycleBin": "true"})", "expected a boolean"},
      {"duplicate key", R"({"language": "en", "language": "es"})", "duplicate field `language`"},
      {"top-level text", R"("settings")", "expected struct AppSettings"},
      {"top-level null", "null", "expected struct AppSettings"},
      {"17 elements",
       R"([[], [], 15, 24, true, false, false, true, 3.0, false, 7, "auto", 0, 0, 0, true, 1])",
       "invalid length 17"},
      {"trailing text", "{} x", "trailing characters"},
      {"byte-order mark", "\xEF\xBB\xBF{}", ""},
  };
  for (const Row& row : rows) {
    CountingDefaults defaults;
    auto read = read_app_settings(row.text, defaults.fn());
    ASSERT_FALSE(read.ok()) << row.name;
    EXPECT_NE(read.error().find(row.error_part), std::string::npos)
        << row.name << ": " << read.error();
    // Errors found while reading text carry a position, whether they concern syntax, type or
    // length.
    EXPECT_NE(read.error().find(" at line "), std::string::npos)
        << row.name << ": " << read.error();
    // A refused read must not run the defaults, even where many keys were absent before the error
    // was found.
    EXPECT_EQ(defaults.calls, 0) << row.name;
  }
}

// Exact texts and positions: semantic errors stop at the last byte consumed (a repeated key at
// its closing quote, a mistyped value at its last byte), syntax errors at the offending byte.
TEST(AppSettingsTest, ReadErrorsCarryExactTextAndPosition) {
  struct Row {
    const char* name;
    std::string text;
    std::string error;
  };
  const Row rows[] = {
      {"duplicate key", R"({"language": "en", "language": "es"})",
       "duplicate field `language` at line 1 column 29"},
      {"duplicate key on second line", "{\"useRecycleBin\": true,\n \"useRecycleBin\" : true}",
       "duplicate field `useRecycleBin` at line 2 column 16"},
      {"float interval", R"({"scanIntervalMinutes": 15.0})",
       "invalid type: floating point `15.0`, expected u64 at line 1 column 28"},
      {"negative interval", R"({"scanIntervalMinutes": -1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 26"},
      {"text interval", R"({"scanIntervalMinutes": "15"})",
       "invalid type: string \"15\", expected u64 at line 1 column 28"},
      {"null interval", R"({"scanIntervalMinutes": null})",
       "invalid type: null, expected u64 at line 1 column 28"},
      {"number in list", R"({"pinnedPaths": ["/a", 2]})",
       "invalid type: integer `2`, expected a string at line 1 column 24"},
      {"text boolean", R"({"useRecycleBin": "true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 24"},
      {"top-level text", R"("settings")",
       "invalid type: string \"settings\", expected struct AppSettings at line 1 column 10"},
      {"top-level null", "null",
       "invalid type: null, expected struct AppSettings at line 1 column 4"},
      {"17 elements", R"([[],[],15,24,true,false,false,true,3.0,false,7,"auto",0,0,0,true,1])",
       "invalid length 17, expected fewer elements in array at line 1 column 65"},
      {"trailing text", "{} x", "trailing characters at line 1 column 4"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"unclosed", R"({"language": "en")", "EOF while parsing an object at line 1 column 17"},
  };
  for (const Row& row : rows) {
    CountingDefaults defaults;
    auto read = read_app_settings(row.text, defaults.fn());
    ASSERT_FALSE(read.ok()) << row.name;
    EXPECT_EQ(read.error(), row.error) << row.name;
  }
}

TEST(AppSettingsTest, ArrayFormFillsMissingTrailingFields) {
  CountingDefaults defaults;
  // The elements fill the fields in declaration order: roots, pinned paths, interval. The thirteen
  // fields after them come from the callable.
  auto read = read_app_settings(R"([["/w"], ["/p"], 30])", defaults.fn());
  ASSERT_TRUE(read.ok()) << read.error();
  AppSettings expected;
  expected.workspaceRoots = {"/w"};
  expected.pinnedPaths = {"/p"};
  expected.scanIntervalMinutes = 30;
  expected.launchOnStartup = true;  // from the defaults
  EXPECT_EQ(read.value(), expected);
}

TEST(AppSettingsTest, ParsedValuesFollowTheSameRules) {
  CountingDefaults defaults;
  // These readers take a value that is already parsed, so the text positions are gone and errors
  // carry no line or column.
  auto object = app_settings_from_object(
      nlohmann::json::parse(R"({"language": "es", "alertThresholdGb": 1, "unknown": [1]})"),
      defaults.fn());
  ASSERT_TRUE(object.ok()) << object.error();
  EXPECT_EQ(object.value().language, "es");
  EXPECT_EQ(object.value().alertThresholdGb, 1.0);
  EXPECT_EQ(object.value().workspaceRoots, std::vector<std::string>{"/default/root"});

  auto array = app_settings_from_array(nlohmann::json::parse(R"([["/w"], [], 5])"), defaults.fn());
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array.value().scanIntervalMinutes, 5u);

  // The elements are null, which would be wrong for the first field already. The error still names
  // the length, so a list that is too long is reported ahead of a bad element.
  nlohmann::json seventeen = nlohmann::json::array();
  for (int i = 0; i < 17; ++i) seventeen.push_back(nullptr);
  auto too_long = app_settings_from_array(seventeen, defaults.fn());
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error(), "invalid length 17, expected fewer elements in array");

  struct Row {
    const char* name;
    nlohmann::json value;
  };
  // nlohmann::json turns the inner braces, a string followed by a value, into a key and its value,
  // so each row holds an object with one key.
  const Row bad[] = {
      {"float", {{"scanIntervalMinutes", 15.0}}},
      {"negative", {{"scanIntervalMinutes", -1}}},
      {"text", {{"scanIntervalMinutes", "15"}}},
      {"null", {{"scanIntervalMinutes", nullptr}}},
  };
  for (const Row& row : bad) {
    auto read = app_settings_from_object(row.value, defaults.fn());
    ASSERT_FALSE(read.ok()) << row.name;
    EXPECT_NE(read.error().find("expected u64"), std::string::npos)
        << row.name << ": " << read.error();
  }
  // The object reader checks the kind of value it is given, so a caller may pass text and gets an
  // error back.
  auto wrong_type = app_settings_from_object(nlohmann::json("x"), defaults.fn());
  ASSERT_FALSE(wrong_type.ok());
  EXPECT_NE(wrong_type.error().find("expected struct AppSettings"), std::string::npos);
}

class DefaultWorkspaceRootsTest : public stores_test::StoreTest {};

// The names differ in case in places (projects and Projects, workspace and Workspace), so the test
// needs a case-sensitive file system.
TEST_F(DefaultWorkspaceRootsTest, KeepsExistingFoldersInByteOrder) {
  EXPECT_TRUE(default_workspace_roots(home_.home()).empty());
  home_.make_folder("projects");
  home_.make_folder("Documents");
  home_.make_folder("Code");
  home_.make_folder("elsewhere/real");
  // A link to a folder counts as a folder and is listed under its own path, not the path it points
  // to.
  home_.make_link("dev", home_.path("elsewhere/real"));
  home_.write_file("Projects", "a file");
  // The link leads nowhere, so it is left out, like the plain file named Projects above.
  home_.make_link("workspace", home_.path("missing"));
  home_.make_folder("Workspace");  // not one of the names
  // Byte order puts capitals first: C is 0x43, D is 0x44, d is 0x64 and p is 0x70. The order in
  // which the folders were made plays no part.
  EXPECT_EQ(default_workspace_roots(home_.home()),
            (std::vector<std::string>{home_.path("Code"), home_.path("Documents"),
                                      home_.path("dev"), home_.path("projects")}));
  EXPECT_TRUE(default_workspace_roots("").empty());
  EXPECT_TRUE(default_workspace_roots(".").empty());
}

// A profile whose name is not UTF-8 gives text with U+FFFD, which the settings file can carry;
// raw bytes would make the next load refuse the file and reset every setting.
TEST_F(DefaultWorkspaceRootsTest, ProfileThatIsNotUtf8GivesReplacementCharacters) {
  const std::string profile = home_.make_folder("odd\xFFhome");
  home_.make_folder("odd\xFFhome/Code");
  // The folder is found under its raw name, but the byte 0xFF is reported as the three bytes of
  // U+FFFD. The text is valid UTF-8 and no longer matches the name on disk.
  EXPECT_EQ(default_workspace_roots(profile),
            std::vector<std::string>{home_.path("odd\xEF\xBF\xBDhome/Code")});

  platform::KnownFolders folders{profile, home_.roaming(), home_.local()};
  // The first load finds no settings file and writes one whose roots contain the replaced text;
  // the later load has to parse that text.
  AppSettings first = load_settings(folders);
  first.language = "en";
  ASSERT_TRUE(save_settings(folders, first).ok());
  EXPECT_EQ(load_settings(folders).language, "en");
  // A .bad copy would mean that the saved file was refused on a later load.
  EXPECT_FALSE(exists(config_ + "/settings.json.bad"));
}

// Comparing whole records also shows that legacyMigrated stays false here; load_settings is what
// sets it when it starts from defaults.
TEST_F(DefaultWorkspaceRootsTest, DefaultSettingsProbeFoldersAndAutostart) {
  home_.make_folder("Code");
  home_.write_file(autostart_, "[Desktop Entry]\nExec=/x\n");
  AppSettings d = default_settings(folders_);
  AppSettings expected;
  expected.workspaceRoots = {home_.path("Code")};
  expected.launchOnStartup = true;
  EXPECT_EQ(d, expected);
}

}  // namespace
}  // namespace quillmere
