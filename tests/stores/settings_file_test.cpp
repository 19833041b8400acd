/*
 * Checks how the settings are loaded, saved and updated on disk together with the autostart entry.
 * A load returns a record in each case tested: the parsed file, or defaults when the file is
 * missing, unreadable or malformed, and it may also migrate old counters and rewrite the file. A
 * save writes the file first and the autostart entry second. An update runs load, change and save
 * as one sequence and refuses to save over a file whose content it could neither read nor set
 * aside. The tests plant a state in a fake home and compare both the returned record and what is
 * left on disk.
 */
#include "stores/settings_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/current_exe.h"
#include "store_fixture.h"
#include "stores/launch_at_log_on.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// The file a first run writes in a home without workspace folders or autostart entry.
constexpr const char* kDefaultFile = R"({
  "workspaceRoots": [],
  "pinnedPaths": [],
  "scanIntervalMinutes": 15,
  "staleHoursThreshold": 24,
  "useRecycleBin": true,
  "launchOnStartup": false,
  "startMinimizedToTray": false,
  "githubIntegrationEnabled": true,
  "alertThresholdGb": 3.0,
  "autoCleanSafeCaches": false,
  "autoCleanCacheDays": 7,
  "language": "auto",
  "totalSavedBytes": 0,
  "totalFreedDiskBytes": 0,
  "totalTrashedBytes": 0,
  "legacyMigrated": true
})";

// The record a load returns when it starts from defaults in an empty home. The flag is already set
// because there are no old counters to migrate.
AppSettings recovered_defaults() {
  AppSettings s;
  s.legacyMigrated = true;
  return s;
}

class SettingsFileTest : public stores_test::StoreTest {};

TEST_F(SettingsFileTest, FirstRunInEmptyHomeWritesExactDefaultFile) {
  AppSettings loaded = load_settings(folders_);
  EXPECT_EQ(loaded, recovered_defaults());
  // The defaults are saved at once with legacyMigrated true, so later loads of this file leave its
  // counters alone.
  EXPECT_EQ(read(settings_), kDefaultFile);
  EXPECT_FALSE(exists(settings_ + ".bad"));
  EXPECT_EQ(settings_file_path(folders_), settings_);
}

TEST_F(SettingsFileTest, FirstRunRecordsExistingWorkspaceFolders) {
  home_.make_folder("Code");
  home_.make_folder("Documents");
  home_.make_folder("projects");
  home_.write_file("dev", "a file, not a folder");
  AppSettings loaded = load_settings(folders_);
  std::vector<std::string> expected = {home_.path("Code"), home_.path("Documents"),
                                       home_.path("projects")};
  EXPECT_EQ(loaded.workspaceRoots, expected);
  // The searched text begins with the key and goes on to the next line, so Code must be the first
  // element with an indent of four spaces.
  EXPECT_NE(read(settings_)->find("\"workspaceRoots\": [\n    \"" + home_.path("Code") + "\",\n"),
            std::string::npos)
      << *read(settings_);
}

// Migration runs while the flag is false and at least one counter is above 0. It copies saved into
// trashed if both other counters are 0; otherwise it sets the flag alone. So 5000, 0, 0 becomes
// 5000, 0, 5000, while 7, 10, 0 keeps its numbers.
TEST_F(SettingsFileTest, MigratesCountersOnceAndWritesOnlyWhenSomethingChanged) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Row {
    const char* name;
    std::string file;  // keys other than the counters and the flag are left to the defaults
    std::uint64_t saved, freed_disk, trashed;
    bool migrated;
    // Whether the load is expected to rewrite the file.
    bool written;
  };
  const Row rows[] = {
      {"only saved: split into trashed", R"({"totalSavedBytes": 5000})", 5000, 0, 5000, true, true},
      {"all zero: nothing changes", R"({"legacyMigrated": false})", 0, 0, 0, false, false},
      {"all zero, no keys", "{}", 0, 0, 0, false, false},
      {"disk counter set: flag only", R"({"totalSavedBytes": 7, "totalFreedDiskBytes": 10})", 7, 10,
       0, true, true},
      {"trashed set: flag only", R"({"totalTrashedBytes": 3})", 0, 0, 3, true, true},
      {"already migrated: untouched", R"({"totalSavedBytes": 5000, "legacyMigrated": true})", 5000,
       0, 0, true, false},
      {"largest value", R"({"totalSavedBytes": 18446744073709551615})", kMax, 0, kMax, true, true},
  };
  for (const Row& row : rows) {
    home_.write_file(settings_, row.file);
    AppSettings loaded = load_settings(folders_);
    EXPECT_EQ(loaded.totalSavedBytes, row.saved) << row.name;
    EXPECT_EQ(loaded.totalFreedDiskBytes, row.freed_disk) << row.name;
    EXPECT_EQ(loaded.totalTrashedBytes, row.trashed) << row.name;
    EXPECT_EQ(loaded.legacyMigrated, row.migrated) << row.name;
    std::string now = *read(settings_);
    if (row.written) {
      // A rewritten file holds the full record, including keys that the original text left to the
      // defaults.
      EXPECT_EQ(now, app_settings_to_pretty_json(loaded)) << row.name;
    } else {
      // Without a change the file keeps its exact bytes; the missing keys are not filled in on
      // disk.
      EXPECT_EQ(now, row.file) << row.name;
    }
    EXPECT_FALSE(exists(settings_ + ".bad")) << row.name;
  }
}

// With all counters at 0 the flag is left false and nothing is written. A count that appears later
// is therefore still migrated, as the 9 below is.
TEST_F(SettingsFileTest, AllZeroCountersAreCheckedAgainOnEveryLoad) {
  home_.write_file(settings_, "{}");
  load_settings(folders_);
  EXPECT_EQ(read(settings_), "{}");
  home_.write_file(settings_, R"({"totalSavedBytes": 9})");
  AppSettings loaded = load_settings(folders_);
  EXPECT_TRUE(loaded.legacyMigrated);
  EXPECT_EQ(loaded.totalTrashedBytes, 9u);
}

TEST_F(SettingsFileTest, UnknownKeysAreDroppedWhenTheFileIsRewritten) {
  // The counter of 1 makes the load migrate and so rewrite the file. Without it the unknown keys
  // would stay in the text.
  home_.write_file(settings_,
                   R"({"language": "xx-YY", "futureKey": {"nested": [1, 2]}, "other": null,)"
                   R"( "totalSavedBytes": 1})");
  AppSettings loaded = load_settings(folders_);
  EXPECT_EQ(loaded.language, "xx-YY");
  std::string now = *read(settings_);
  EXPECT_EQ(now.find("futureKey"), std::string::npos);
  EXPECT_EQ(now.find("other"), std::string::npos);
  EXPECT_NE(now.find("\"language\": \"xx-YY\""), std::string::npos);
}

TEST_F(SettingsFileTest, ReadsArrayFormWithDefaultsForMissingTrailingFields) {
  // The three values fill the first three fields; the others get the defaults of an empty home.
  home_.write_file(settings_, R"([["/w"], ["/p"], 30])");
  AppSettings loaded = load_settings(folders_);
  AppSettings expected;
  expected.workspaceRoots = {"/w"};
  expected.pinnedPaths = {"/p"};
  expected.scanIntervalMinutes = 30;
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(read(settings_), R"([["/w"], ["/p"], 30])");  // all counters 0: no write
}

TEST_F(SettingsFileTest, UnparsableFileIsKeptAsBadAndReplacedByDefaults) {
  // One value more than the record has fields. The same list without its last value is accepted in
  // the next test.
  const std::string seventeen =
      R"([[], [], 15, 24, true, false, false, true, 3.0, false, 7, "auto", 0, 0, 0, true, 1])";
  struct Row {
    const char* name;
    std::string bytes;
  };
  // One wrong field is enough to refuse the whole file, so none of its other values is kept. The
  // interval in the "too large" row is one above the largest 64-bit unsigned value.
  const Row rows[] = {
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"interval 15.0", R"({"scanIntervalMinutes": 15.0})"},
      {"interval -1", R"({"scanIntervalMinutes": -1})"},
      {"interval as text", R"({"scanIntervalMinutes": "15"})"},
      {"interval null", R"({"scanIntervalMinutes": null})"},
      {"interval too large", R"({"scanIntervalMinutes": 18446744073709551616})"},
      {"duplicate key", R"({"language": "en", "language": "es"})"},
      {"trailing text", R"({} x)"},
      {"second value", R"({} {})"},
      {"lone 0xFF", "\xFF"},
      {"0xFF inside a string", "{\"language\": \"\xFF\"}"},
      {"17 array values", seventeen},
      {"null", "null"},
      {"a number", "15"},
      {"empty file", ""},
      {"syntax error", R"({"language": "en",})"},
      {"wrong list element", R"({"pinnedPaths": [1]})"},
      {"boolean as number", R"({"useRecycleBin": 1})"},
  };
  for (const Row& row : rows) {
    home_.write_file(settings_, row.bytes);
    // An older .bad file is overwritten, so at most the latest refused file is kept under that
    // name.
    home_.write_file(settings_ + ".bad", "an older bad file");
    AppSettings loaded = load_settings(folders_);
    EXPECT_EQ(loaded, recovered_defaults()) << row.name;
    EXPECT_EQ(read(settings_), kDefaultFile) << row.name;
    // The copy has the original bytes, so a user can still recover settings from it by hand.
    EXPECT_EQ(read(settings_ + ".bad"), row.bytes) << row.name;
  }
}

// These differ a little from rows that are refused: 15 against 15.0, sixteen values against
// seventeen, plain whitespace against other text after the object.
TEST_F(SettingsFileTest, NearMissesOfTheRecoveryRowsLoad) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"interval 15", R"({"scanIntervalMinutes": 15})"},
      {"threshold integer", R"({"alertThresholdGb": 2})"},
      {"whitespace around", " \n\t{}\r\n "},
      {"sixteen array values",
       R"([[], [], 15, 24, true, false, false, true, 3.0, false, 7, "auto", 0, 0, 0, true])"},
      {"keys in another order", R"({"language": "en", "workspaceRoots": []})"},
      {"non-ASCII text", "{\"language\": \"portugu\xC3\xAAs\"}"},
  };
  for (const Row& row : rows) {
    home_.write_file(settings_, row.bytes);
    load_settings(folders_);
    // The counters are 0 in each row, so migration has nothing to write and an unchanged file
    // shows that the load neither recovered nor rewrote it.
    EXPECT_EQ(read(settings_), row.bytes) << row.name;
    EXPECT_FALSE(exists(settings_ + ".bad")) << row.name;
  }
}

TEST_F(SettingsFileTest, UnreadableFileIsLeftUntouchedAndDefaultsAreUsed) {
  home_.write_file(settings_ + "/inside", "a folder in its place");
  EXPECT_EQ(load_settings(folders_), recovered_defaults());
  EXPECT_TRUE(fs::is_directory(settings_));
  EXPECT_EQ(read(settings_ + "/inside"), "a folder in its place");
  // A file that cannot be read is treated differently from one that cannot be parsed: its content
  // is unknown, so it is neither moved aside nor replaced.
  EXPECT_FALSE(exists(settings_ + ".bad"));

  fs::remove_all(settings_);
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so the load
  // must return without such a wait.
  home_.make_fifo(settings_);
  EXPECT_EQ(load_settings(folders_), recovered_defaults());
  // symlink_status looks at the path itself and does not open it, so the check cannot block on the
  // FIFO.
  EXPECT_EQ(fs::symlink_status(settings_).type(), fs::file_type::fifo);
  EXPECT_FALSE(exists(settings_ + ".bad"));
}

// A settings file far larger than any real one is not parsed: it counts as unreadable, stays
// as it is, and the defaults are used.
TEST_F(SettingsFileTest, OversizedFileIsLeftUntouchedAndDefaultsAreUsed) {
  const std::string record = R"({"staleHoursThreshold": 99})";
  // Spaces after a JSON value are allowed, so the text can be padded to exactly the largest
  // accepted size and stay valid.
  const std::string largest = record + std::string(kMaxSettingsFileBytes - record.size(), ' ');
  const std::string huge = largest + " ";
  home_.write_file(settings_, huge);

  EXPECT_EQ(load_settings(folders_), recovered_defaults());
  EXPECT_EQ(read(settings_), huge);
  EXPECT_FALSE(exists(settings_ + ".bad"));
  // The update works on defaults here, so saving it would destroy the user's file; the save must
  // fail and leave the bytes as they are.
  SettingsUpdate update = update_settings(folders_, [](AppSettings& s) { s.totalSavedBytes = 5; });
  EXPECT_FALSE(update.saved.ok());
  EXPECT_EQ(read(settings_), huge);

  // One byte less is read.
  home_.write_file(settings_, largest);
  // The default is 24, so 99 can only have come from the file.
  EXPECT_EQ(load_settings(folders_).staleHoursThreshold, 99u);
}

// Links planted where the settings, their lock and their temporary files go never create a
// file at the place they point to.
TEST_F(SettingsFileTest, LinksInTheConfigurationFolderCreateNothingWhereTheyPoint) {
  const std::string elsewhere = home_.make_folder(home_.root() + "/elsewhere");
  // Neither target exists. Opening such a link in the usual way with permission to create would
  // make the file at the target, in another folder.
  home_.make_link(config_ + "/settings.lock", elsewhere + "/lock");
  home_.make_link(settings_, elsewhere + "/settings");
  AppSettings loaded = load_settings(folders_);
  EXPECT_EQ(loaded, recovered_defaults());
  update_settings(folders_, [](AppSettings& s) { s.totalSavedBytes = 7; });
  EXPECT_FALSE(exists(elsewhere + "/lock"));
  EXPECT_FALSE(exists(elsewhere + "/settings"));
  // By the end the link itself has been replaced by a regular file; symlink_status would still
  // report a link if it were there.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings_)));
}

TEST_F(SettingsFileTest, BadFileThatCannotBeMovedAsideIsNotOverwritten) {
  home_.write_file(settings_, "not json");
  // A folder with content at the .bad path keeps the refused file from being moved there.
  home_.write_file(settings_ + ".bad/keep", "a folder where the copy would go");
  EXPECT_EQ(load_settings(folders_), recovered_defaults());
  EXPECT_EQ(read(settings_), "not json");

  // Nor by a change made on top of the defaults.
  SettingsUpdate update = update_settings(folders_, [](AppSettings& s) { s.totalSavedBytes = 5; });
  // The caller still gets the changed record, so the program can go on with it in memory although
  // nothing was saved.
  EXPECT_EQ(update.settings.totalSavedBytes, 5u);
  // rfind with start position 0 tests for a prefix, because the rest of the message depends on the
  // system error.
  EXPECT_EQ(update.saved.error.rfind("Failed to save settings: ", 0), 0u) << update.saved.error;
  EXPECT_EQ(read(settings_), "not json");
}

TEST_F(SettingsFileTest, LaunchOnStartupFollowsTheAutostartEntryNotTheFile) {
  home_.write_file(settings_, R"({"launchOnStartup": true, "legacyMigrated": true})");
  // No autostart entry exists, so the result is false although the file says true.
  EXPECT_FALSE(load_settings(folders_).launchOnStartup);
  // The difference between the file and the entry does not cause a write.
  EXPECT_EQ(read(settings_), R"({"launchOnStartup": true, "legacyMigrated": true})");

  // The entry counts whichever program it starts; its Exec line is not compared with this one.
  home_.write_file(autostart_, "[Desktop Entry]\nExec=/some/other/program\n");
  home_.write_file(settings_, R"({"launchOnStartup": false, "legacyMigrated": true})");
  EXPECT_TRUE(load_settings(folders_).launchOnStartup);

  // Hidden=true marks a desktop entry as deleted, so the file's presence alone does not mean that
  // autostart is on.
  home_.write_file(autostart_, "[Desktop Entry]\nHidden=true\n");
  EXPECT_FALSE(load_settings(folders_).launchOnStartup);
}

TEST_F(SettingsFileTest, SaveSetsReadsBackAndClearsTheAutostartEntry) {
  AppSettings s = load_settings(folders_);
  s.launchOnStartup = true;
  s.language = "en";
  ASSERT_TRUE(save_settings(folders_, s).ok());
  EXPECT_EQ(read(settings_), app_settings_to_pretty_json(s));
  EXPECT_TRUE(is_startup_registered(folders_));
  std::string exe = platform::current_exe().path;
  // The program path is quoted so that spaces in it do not split the command, and --minimized
  // follows outside the quotes.
  EXPECT_NE(read(autostart_)->find("Exec=\"" + exe + "\" --minimized\n"), std::string::npos)
      << *read(autostart_);
  EXPECT_TRUE(load_settings(folders_).launchOnStartup);

  s.launchOnStartup = false;
  ASSERT_TRUE(save_settings(folders_, s).ok());
  // Saving with the option off removes the entry file; it is not kept with a Hidden line.
  EXPECT_FALSE(exists(autostart_));
  EXPECT_FALSE(load_settings(folders_).launchOnStartup);
}

// Removing an entry that does not exist is no error, and the autostart folder is made even though
// nothing is put in it.
TEST_F(SettingsFileTest, SaveWithoutEntryCreatesTheAutostartFolderAndSucceeds) {
  AppSettings s;
  SaveResult saved = save_settings(folders_, s);
  EXPECT_TRUE(saved.ok()) << saved.error;
  EXPECT_TRUE(fs::is_directory(home_.roaming() + "/autostart"));
  EXPECT_FALSE(exists(autostart_));
}

TEST_F(SettingsFileTest, SaveReportsEachFailureWithItsText) {
  struct Row {
    const char* name;
    std::string blocker;  // below roaming data: a file, or a folder when it ends in "/"
    bool launch;
    std::string error;
    // The settings file is written before the autostart entry, so the last three rows report an
    // error and still leave a new settings file.
    bool file_written;
  };
  // The same blocking folder gives two messages: with launch false the save fails while removing
  // the entry, with launch true while writing it.
  const Row rows[] = {
      {"configuration folder is a file", "Quillmere", false,
       "Failed to create config dir: Not a directory", false},
      {"settings file is a folder", "Quillmere/settings.json/", false,
       "Failed to save settings: Is a directory", false},
      {"autostart folder is a file", "autostart", true, "Startup registry error: Not a directory",
       true},
      {"entry to remove is a folder", "autostart/quillmere.desktop/", false,
       "Startup registry error: Is a directory", true},
      {"entry to write is a folder", "autostart/quillmere.desktop/", true,
       "Failed to write startup key: Is a directory", true},
  };
  for (const Row& row : rows) {
    // Each row gets its own home, because a blocker from an earlier row would change which step
    // fails.
    test_support::FakeHome home;
    platform::KnownFolders folders(home.folders());
    std::string blocker = home.roaming() + "/" + row.blocker;
    // For a blocker ending in "/" a file is written below it, which makes the blocker a folder
    // with content.
    home.write_file(blocker.back() == '/' ? blocker + "keep" : blocker, "x");
    AppSettings s;
    s.launchOnStartup = row.launch;
    SaveResult saved = save_settings(folders, s);
    EXPECT_EQ(saved.error, row.error) << row.name;
    EXPECT_EQ(read(settings_file_path(folders)).has_value(), row.file_written) << row.name;
  }
}

// Turning the option off would delete the entry. Since the file cannot be written first, the entry
// must stay, or the two would no longer agree.
TEST_F(SettingsFileTest, FailedFileWriteLeavesTheAutostartEntryAlone) {
  home_.write_file(autostart_, "[Desktop Entry]\nExec=/other\n");
  home_.make_folder(settings_);
  AppSettings s;
  s.launchOnStartup = false;
  EXPECT_EQ(save_settings(folders_, s).error.rfind("Failed to save settings: ", 0), 0u);
  EXPECT_EQ(read(autostart_), "[Desktop Entry]\nExec=/other\n");
}

TEST_F(SettingsFileTest, UpdateLoadsChangesAndSavesInOneSequence) {
  home_.write_file(settings_, R"({"pinnedPaths": ["/a"], "legacyMigrated": true})");
  // The function changes the freshly loaded record, so /a from the file is kept and /b is added
  // after it.
  SettingsUpdate update =
      update_settings(folders_, [](AppSettings& s) { s.pinnedPaths.push_back("/b"); });
  EXPECT_TRUE(update.saved.ok()) << update.saved.error;
  EXPECT_EQ(update.settings.pinnedPaths, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(read(settings_), app_settings_to_pretty_json(update.settings));
}

// A FIFO stands in for a settings file that exists but cannot be read (permission denied, an
// I/O error; root in CI reads through permissions): the change applied to the defaults must not
// be saved over the user's file.
TEST_F(SettingsFileTest, UpdateNeverSavesOverAFileItCouldNotRead) {
  home_.make_fifo(settings_);
  // The entry makes the loaded launchOnStartup true, so a save that went on past the failed file
  // would replace /other with this program's path.
  home_.write_file(autostart_, "[Desktop Entry]\nExec=/other\n");
  SettingsUpdate update =
      update_settings(folders_, [](AppSettings& s) { s.pinnedPaths.push_back("/b"); });
  // The list holds /b alone because the change was applied to defaults, which is why saving it
  // would lose the user's own pinned paths.
  EXPECT_EQ(update.settings.pinnedPaths, std::vector<std::string>{"/b"});
  EXPECT_EQ(update.saved.error, "Failed to save settings: Invalid argument");
  EXPECT_EQ(fs::symlink_status(settings_).type(), fs::file_type::fifo);
  EXPECT_FALSE(exists(settings_ + ".bad"));
  EXPECT_EQ(read(autostart_), "[Desktop Entry]\nExec=/other\n");

  // Once the file can be read again the same update goes through.
  fs::remove(settings_);
  home_.write_file(settings_, R"({"pinnedPaths": ["/a"], "legacyMigrated": true})");
  update = update_settings(folders_, [](AppSettings& s) { s.pinnedPaths.push_back("/b"); });
  EXPECT_TRUE(update.saved.ok()) << update.saved.error;
  EXPECT_EQ(read(settings_), app_settings_to_pretty_json(update.settings));
}

TEST_F(SettingsFileTest, NoTemporaryFilesAreLeftInTheConfigurationFolder) {
  AppSettings s = load_settings(folders_);
  s.totalSavedBytes = 1;
  save_settings(folders_, s);
  // Saving goes through temporary files, which must be gone afterwards. The lock file may stay
  // between saves.
  for (const auto& entry : fs::directory_iterator(config_)) {
    std::string name = entry.path().filename();
    EXPECT_TRUE(name == "settings.json" || name == "settings.lock") << name;
  }
}

}  // namespace
}  // namespace quillmere
