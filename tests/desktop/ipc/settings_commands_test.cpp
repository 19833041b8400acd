// The dashboard's pin and save commands on a real settings file in a temporary home.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/core/scan_cycle.h"
#include "desktop/core/tray_summary.h"
#include "desktop/ipc/command_dispatcher.h"
#include "desktop/ipc/ipc_commands.h"
#include "dispatch_call.h"
#include "home_backend.h"
#include "json/value_writer.h"
#include "stores/app_settings.h"
#include "stores/freed_space.h"
#include "stores/settings_file.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using desktop_test::call;
using desktop_test::HomeDesktop;
using test_support::FakeHome;

// Building the argument through the JSON library rather than gluing strings together means that
// quotes and backslashes in a path reach the command escaped.
std::string path_args(const std::string& path) {
  return json::value_to_json(nlohmann::json{{"path", path}});
}

// The desktop is built by start_with and not by the fixture itself, so that each test decides what
// the settings file holds before anything loads it. Until start_with has run, desktop_ and
// dispatcher_ are null, and on_disk() dereferences desktop_. A test that needs a separate home per
// case builds its own set of objects instead.
class SettingsCommandsTest : public ::testing::Test {
 protected:
  // Writes `settings` as the file, then builds the desktop over it.
  void start_with(const AppSettings& settings) {
    // The file has to exist before HomeDesktop is built over the same home. ASSERT_TRUE compiles
    // only in a function returning void, so this setup cannot simply move into a constructor.
    ASSERT_TRUE(save_settings(desktop_test::folders_of(home_), settings).ok());
    desktop_ = std::make_unique<HomeDesktop>(home_);
    dispatcher_ = std::make_unique<CommandDispatcher>(desktop_->core());
  }
  // Loads the file afresh at each call, so it shows what a command really saved, independent of
  // the copy held in state->settings.
  AppSettings on_disk() const { return load_settings(desktop_->folders); }
  // A known starting point. The true legacyMigrated matters: later tests send false or null for it
  // and expect the file's true to survive.
  static AppSettings plain() {
    AppSettings settings;
    settings.workspaceRoots = {};
    settings.alertThresholdGb = 0;
    settings.legacyMigrated = true;
    return settings;
  }

  // Members are destroyed in reverse order: the dispatcher goes before the desktop whose core it
  // was given, and the temporary home goes last.
  FakeHome home_;
  std::unique_ptr<HomeDesktop> desktop_;
  std::unique_ptr<CommandDispatcher> dispatcher_;
};

TEST(TogglePinnedPathTest, MatchesByPathKeyAndAppendsExactlyAsWritten) {
  using Pins = std::vector<std::string>;
  // In the duplicate case "/a/X" and "/a/x/" both match "/a/x", but only the first is removed,
  // leaving {"/b", "/a/x/"}. So one toggle takes out at most one entry, and the order of the
  // others is kept.
  const struct {
    const char* name;
    Pins pins;
    const char* path;
    Pins expected;
  } cases[] = {
      {"not pinned: appended as written", {"/a"}, "/Work/Repo/", {"/a", "/Work/Repo/"}},
      {"other case and trailing slash", {"/work/repo"}, "/WORK/Repo/", {}},
      {"backslashes in the pinned entry", {"\\work\\repo"}, "/work/repo", {}},
      {"two share the key: the first goes", {"/a/X", "/b", "/a/x/"}, "/a/x", {"/b", "/a/x/"}},
      {"no match on a longer path", {"/a/x"}, "/a/x1", {"/a/x", "/a/x1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toggle_pinned_path(c.pins, c.path), c.expected) << c.name;
  }
}

TEST(NewRelativeRootTest, FindsOnlyRootsThatAreNeitherAbsoluteNorStoredAlready) {
  using Roots = std::vector<std::string>;
  // Unlike pins, roots are compared with the stored ones letter for letter: "d:\old" is new
  // although "D:\Old" is stored. An empty root is itself a result, so a caller has to test whether
  // the optional holds a value, not whether its text is empty.
  const struct {
    const char* name;
    Roots page;
    Roots file;
    std::optional<std::string> expected;
  } cases[] = {
      {"all absolute", {"/a", "/b c"}, {}, std::nullopt},
      {"the file system's root", {"/"}, {}, std::nullopt},
      {"a relative path", {"/a", "work/app"}, {"/a"}, "work/app"},
      {"a drive path", {"D:\\Projects"}, {}, "D:\\Projects"},
      {"a home shorthand", {"~/code"}, {}, "~/code"},
      {"a blank before the slash", {" /a"}, {}, " /a"},
      {"an empty root", {""}, {}, ""},
      {"stored before: kept", {"D:\\Old", "/a"}, {"D:\\Old"}, std::nullopt},
      {"stored in other letter case: new", {"d:\\old"}, {"D:\\Old"}, "d:\\old"},
      {"the first of two", {"x", "y"}, {}, "x"},
  };
  for (const auto& c : cases) {
    AppSettings page;
    page.workspaceRoots = c.page;
    AppSettings file;
    file.workspaceRoots = c.file;
    EXPECT_EQ(new_relative_root(page, file), c.expected) << c.name;
  }
}

TEST_F(SettingsCommandsTest, SaveRefusesANewRootThatIsNotAbsoluteAndKeepsAStoredOne) {
  AppSettings settings = plain();
  settings.workspaceRoots = {"/work", "D:\\Old"};
  start_with(settings);
  IpcReply loaded = call(*dispatcher_, "get_settings");
  ASSERT_TRUE(loaded.ok) << loaded.text;
  // Taken after the desktop has started and answered once, so a difference found later can only
  // come from the refused save.
  const AppSettings before = on_disk();

  nlohmann::json page = nlohmann::json::parse(loaded.text);
  page["workspaceRoots"] = {"/work", "D:\\Old", "rel/dir"};
  // A valid change sent along with the bad root: it must be dropped too, which shows that a save
  // is refused as a whole.
  page["language"] = "es";
  IpcReply refused = call(*dispatcher_, "save_app_settings",
                          json::value_to_json(nlohmann::json{{"settings", page}}));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "Workspace root is not an absolute path: rel/dir");
  EXPECT_EQ(on_disk(), before) << "nothing of the page's copy is saved";
  EXPECT_EQ(desktop_->backend->scans(), 0u);

  // The page still carries the language "es", so this save differs from the refused one only in
  // its roots. "D:\Old" passes because the file already holds it, and "/new" because it is
  // absolute.
  page["workspaceRoots"] = {"D:\\Old", "/new"};
  IpcReply saved = call(*dispatcher_, "save_app_settings",
                        json::value_to_json(nlohmann::json{{"settings", page}}));
  ASSERT_TRUE(saved.ok) << saved.text;
  EXPECT_EQ(on_disk().workspaceRoots, (std::vector<std::string>{"D:\\Old", "/new"}))
      << "a root stored before stays";
  EXPECT_EQ(on_disk().language, "es");
}

TEST_F(SettingsCommandsTest, TogglePinPathSavesTheFileThenTheCopyThenScans) {
  AppSettings settings = plain();
  settings.pinnedPaths = {"/Keep/This", "/x"};
  start_with(settings);

  // "/keep/this/" matches the pinned "/Keep/This" despite case and trailing slash, so this call
  // removes. The same call below finds no match any more and appends the path in its new spelling,
  // after "/x".
  IpcReply removed = call(*dispatcher_, "toggle_pin_path", path_args("/keep/this/"));
  ASSERT_TRUE(removed.ok) << removed.text;
  EXPECT_EQ(on_disk().pinnedPaths, std::vector<std::string>{"/x"});
  EXPECT_EQ(removed.text, app_settings_to_json(on_disk()));
  EXPECT_EQ(desktop_->state->settings.get()->pinnedPaths, std::vector<std::string>{"/x"});
  EXPECT_EQ(desktop_->backend->scans(), 1u);
  EXPECT_EQ(desktop_->shell->event_count(kScanUpdatedEvent), 1u);

  IpcReply added = call(*dispatcher_, "toggle_pin_path", path_args("/keep/this/"));
  ASSERT_TRUE(added.ok) << added.text;
  EXPECT_EQ(on_disk().pinnedPaths, (std::vector<std::string>{"/x", "/keep/this/"}));
  EXPECT_EQ(desktop_->backend->scans(), 2u);
}

TEST_F(SettingsCommandsTest, TogglePinPathKeepsWhatAnotherWriterSavedAndSurvivesAPoisonedCopy) {
  start_with(plain());
  // The command line frees bytes after the desktop loaded its copy.
  ASSERT_TRUE(add_freed_bytes(desktop_->folders, 700, DeleteMode::kPermanent));
  // With the copy unusable and its counters out of date, the right result can only come from the
  // file. A toggle based on the copy would lose the 700 bytes just added.
  desktop_->state->settings.poison_for_test();

  IpcReply reply = call(*dispatcher_, "toggle_pin_path", path_args("/p"));
  ASSERT_TRUE(reply.ok) << reply.text;
  const AppSettings saved = on_disk();
  EXPECT_EQ(saved.pinnedPaths, std::vector<std::string>{"/p"});
  EXPECT_EQ(saved.totalSavedBytes, 700u);
  EXPECT_EQ(saved.totalFreedDiskBytes, 700u);
  EXPECT_EQ(reply.text, app_settings_to_json(saved));
}

TEST_F(SettingsCommandsTest, AFailedSaveAnswersItsTextAndChangesNothingElse) {
  start_with(plain());
  // A folder where the file should be: it can be neither read nor replaced.
  const std::string file = settings_file_path(desktop_->folders);
  // The name must be free first: create_directory does not replace a regular file.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  // A copy by value, so that it stays as it was even if a command changes the settings held in
  // state.
  const AppSettings copy_before = *desktop_->state->settings.get();

  for (const char* cmd : {"toggle_pin_path", "save_app_settings"}) {
    const std::string args = std::string(cmd) == "toggle_pin_path"
                                 ? path_args("/p")
                                 : R"({"settings":{"language":"en"}})";
    IpcReply reply = call(*dispatcher_, cmd, args);
    EXPECT_FALSE(reply.ok) << cmd;
    // rfind with start position 0 can match only at the beginning, so this tests the prefix and
    // leaves the system's own wording after it open.
    EXPECT_EQ(reply.text.rfind("Failed to save settings: ", 0), 0u) << cmd << ": " << reply.text;
    EXPECT_EQ(*desktop_->state->settings.get(), copy_before) << cmd;
  }
  EXPECT_EQ(desktop_->backend->scans(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(SettingsCommandsTest, SaveKeepsTheCountersOfTheFileAndTakesTheRestFromThePage) {
  AppSettings settings = plain();
  // These starting values make the sources distinguishable: the page will send back 100 saved
  // bytes, while the file will hold 100 + 5000 = 5100 by then.
  settings.totalSavedBytes = 100;
  settings.totalTrashedBytes = 100;
  start_with(settings);
  IpcReply loaded = call(*dispatcher_, "get_settings");
  ASSERT_TRUE(loaded.ok) << loaded.text;

  // While the page shows its copy, the command line frees more.
  ASSERT_TRUE(add_freed_bytes(desktop_->folders, 5000, DeleteMode::kPermanent));
  nlohmann::json page = nlohmann::json::parse(loaded.text);
  page["language"] = "es";
  // The braces make a JSON array with one element; a bare string here would not be a list of
  // paths.
  page["pinnedPaths"] = {"/pinned"};
  page["scanIntervalMinutes"] = 30;
  // Contradicts the file on purpose: the flag, like the counters, is expected to come from the
  // file.
  page["legacyMigrated"] = false;

  IpcReply reply = call(*dispatcher_, "save_app_settings",
                        json::value_to_json(nlohmann::json{{"settings", page}}));
  ASSERT_TRUE(reply.ok) << reply.text;
  const AppSettings saved = on_disk();
  EXPECT_EQ(saved.language, "es");
  EXPECT_EQ(saved.pinnedPaths, std::vector<std::string>{"/pinned"});
  EXPECT_EQ(saved.scanIntervalMinutes, 30u);
  EXPECT_EQ(saved.totalSavedBytes, 5100u);
  EXPECT_EQ(saved.totalFreedDiskBytes, 5000u);
  EXPECT_EQ(saved.totalTrashedBytes, 100u);
  EXPECT_TRUE(saved.legacyMigrated);
  EXPECT_EQ(reply.text, app_settings_to_json(saved)) << "the answer is the merged record";
  EXPECT_EQ(*desktop_->state->settings.get(), saved);
  EXPECT_EQ(desktop_->backend->scans(), 1u);
}

TEST_F(SettingsCommandsTest, SaveAcceptsCountersThePageCouldNotCarryExactly) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  // The same kind of bad input in both shapes a page may send, an object with names and an array
  // by position. The large number exceeds 2^64-1 by 385, so no 64-bit integer can hold it. The
  // fraction, the string, the negative number and the null must not make the save fail either.
  const struct {
    const char* name;
    const char* settings;
  } cases[] = {
      // JavaScript numbers above 2^53 come back rounded; 2^64-1 becomes a float.
      {"object", R"({"language":"en","totalSavedBytes":18446744073709552000,
          "totalFreedDiskBytes":1.5,"totalTrashedBytes":"x","legacyMigrated":null})"},
      {"array",
       R"([[],[],15,24,true,false,false,true,0.0,false,7,"en",18446744073709552000,-1,null,0])"},
  };
  for (const auto& c : cases) {
    // Each case gets its own home, so that the file saved by the first cannot influence the
    // second.
    FakeHome home;
    AppSettings settings = plain();
    settings.totalSavedBytes = kMax;
    settings.totalFreedDiskBytes = kMax;
    ASSERT_TRUE(save_settings(desktop_test::folders_of(home), settings).ok());
    HomeDesktop desktop(home);
    CommandDispatcher dispatcher(desktop.core());

    // The settings are pasted in as raw text, so that the oversized number reaches the command
    // exactly as written.
    IpcReply reply =
        call(dispatcher, "save_app_settings", std::string(R"({"settings":)") + c.settings + "}");
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.text;
    const AppSettings saved = load_settings(desktop.folders);
    EXPECT_EQ(saved.language, "en") << c.name;
    EXPECT_EQ(saved.totalSavedBytes, kMax) << c.name;
    EXPECT_EQ(saved.totalFreedDiskBytes, kMax) << c.name;
    EXPECT_EQ(saved.totalTrashedBytes, 0u) << c.name;
    EXPECT_TRUE(saved.legacyMigrated) << c.name;
  }
}

TEST_F(SettingsCommandsTest, SaveRefreshesTheTrayInTheNewLanguageBeforeItsScan) {
  start_with(plain());
  ScanReport shown;
  // 3 shifted left by 20 bits is 3145728 bytes, or 3 MiB. The report is set by hand so that the
  // save has something to show in the tray before its own scan has run.
  shown.totalReclaimableBytes = 3u << 20;
  desktop_->state->last_scan.set(shown);

  IpcReply reply = call(*dispatcher_, "save_app_settings", R"({"settings":{"language":"en"}})");
  ASSERT_TRUE(reply.ok) << reply.text;
  const std::vector<std::string> tooltips = desktop_->shell->tooltips();
  ASSERT_EQ(tooltips.size(), 2u) << "one from the save, one from its scan";
  EXPECT_EQ(tooltips[0], tray_summary_texts(shown, "en").tooltip);
  // Shell and backend write to one journal, which is what makes their order visible; the tooltip
  // list and the scan counter alone could not show which came first.
  const std::vector<std::string> lines = desktop_->journal->lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "tooltip stored");
  EXPECT_EQ(lines[1], "scan");
}

// The file is written before the copy is touched, so the command reports failure although the new
// language is already on disk. What would follow, the tray update and the scan, does not happen.
// toggle_pin_path differs here: it succeeds on a poisoned copy.
TEST_F(SettingsCommandsTest, SaveOnAPoisonedCopyAnswersTheLockCodeAfterWritingTheFile) {
  start_with(plain());
  desktop_->state->settings.poison_for_test();
  IpcReply reply = call(*dispatcher_, "save_app_settings", R"({"settings":{"language":"es"}})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "ERR_SETTINGS_LOCK");
  EXPECT_EQ(on_disk().language, "es");
  EXPECT_EQ(desktop_->backend->scans(), 0u);
  EXPECT_TRUE(desktop_->shell->tooltips().empty());
}

}  // namespace
}  // namespace quillmere
