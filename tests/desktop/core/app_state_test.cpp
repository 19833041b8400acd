// AppState: its initial values, get_settings on a real settings file, and the readers' answers
// on poisoned locks.
#include "desktop/core/app_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "desktop/core/desktop_backend.h"
#include "desktop/core/tray_summary.h"
#include "desktop_fakes.h"
#include "platform/known_folders.h"
#include "stores/settings_file.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

// Covers the starting values of AppState, how get_settings brings the settings file and the
// in-memory copy together, and what readers answer once a field's lock is poisoned. The plain
// tests build a state from known values and compare its fields, read through their locks, with
// what the free functions return. The GetSettingsTest cases run the real backend on a home folder
// of their own, so files are really written and renamed. The last two tests are tables whose rows
// prepare a fresh state, poison one field where asked and then call its reader. The warning built
// here is the known value put into a state and expected back.
DuplicateInstallWarning warning() {
  return {"/opt/quillmere/bin/quillmere", "installer", "/usr/local/bin/quillmere", "npm",
          "Duas instalações"};
}

TEST(AppStateTest, StartsFromTheLoadedSettingsAndTheStartupWarning) {
  AppSettings loaded;
  loaded.language = "es";
  AppState state(loaded, warning());
  EXPECT_EQ(get_duplicate_install_warning(state), warning());
  EXPECT_EQ(read_last_error(state), std::nullopt);
  EXPECT_EQ(state.settings.get(), loaded);
  ValueOrError<std::optional<ScanReport>> last = get_last_scan(state);
  ASSERT_TRUE(last.ok());
  EXPECT_FALSE(last.value().has_value()) << "no report before the first cycle ends";
  // get() wraps the value in an optional, so this asks for a readable lock that holds a null
  // handle; a poisoned lock would give nullopt and fail here.
  EXPECT_EQ(state.tray_status_item.get(), std::shared_ptr<TrayStatusLine>());
  EXPECT_EQ(state.last_alert_epoch.get(), 0);
  // Taking the lock shows that nothing holds it at the start. The test owns it from then on and
  // has to release it.
  EXPECT_TRUE(state.scan_lock.try_lock());
  state.scan_lock.unlock();
  EXPECT_EQ(state.reported_duplicates.get(), std::unordered_set<std::string>());

  // With the second constructor argument left out, the state must report no warning.
  AppState without(loaded);
  EXPECT_EQ(get_duplicate_install_warning(without), std::nullopt);
}

class GetSettingsTest : public ::testing::Test {
 protected:
  GetSettingsTest()
      : folders_(home_.folders()),
        backend_(folders_),
        settings_file_(settings_file_path(folders_)) {}

  // Members are initialised in the order declared here: folders_ is taken from home_, and both
  // backend_ and settings_file_ need folders_, so home_ has to stay first.
  FakeHome home_;
  platform::KnownFolders folders_;
  SystemBackend backend_;
  std::string settings_file_;
};

TEST_F(GetSettingsTest, ReplacesTheCopyWithTheFile) {
  AppSettings on_disk;
  on_disk.language = "en";
  on_disk.scanIntervalMinutes = 42;
  on_disk.legacyMigrated = true;
  ASSERT_TRUE(save_settings(folders_, on_disk).ok());
  // The state starts from default settings, so the 42 minutes expected below can only have come
  // from the file.
  AppState state(AppSettings{});
  ValueOrError<AppSettings> got = get_settings(state, backend_);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value().scanIntervalMinutes, 42u);
  EXPECT_EQ(got.value().language, "en");
  // The state must now hold the same settings that the caller was given, not the ones it was built
  // with.
  EXPECT_EQ(state.settings.get(), got.value());
}

TEST_F(GetSettingsTest, PoisonedCopyFailsButTheMissingFileIsRewritten) {
  AppState state(AppSettings{});
  state.settings.poison_for_test();
  ValueOrError<AppSettings> got = get_settings(state, backend_);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "ERR_SETTINGS_LOCK");
  // The call reports the lock error, yet the file exists afterwards: the poisoned copy does not
  // hold up the work on disk.
  EXPECT_TRUE(std::filesystem::is_regular_file(settings_file_));
}

TEST_F(GetSettingsTest, PoisonedCopyFailsButTheBrokenFileIsRewritten) {
  home_.write_file(settings_file_, "{not json");
  AppState state(AppSettings{});
  state.settings.poison_for_test();
  EXPECT_EQ(get_settings(state, backend_).error(), "ERR_SETTINGS_LOCK");
  // The unreadable content is kept beside the settings file under the added suffix .bad.
  EXPECT_TRUE(std::filesystem::is_regular_file(settings_file_ + ".bad"));
  // A poisoned lock stays poisoned, so reading the new file back takes a second state with a
  // healthy lock.
  AppState fresh(AppSettings{});
  EXPECT_TRUE(get_settings(fresh, backend_).ok()) << "the rewritten file reads back";
}

TEST(AppStatePoisonTest, ReadersAnswerAsDocumented) {
  struct Row {
    const char* name;
    std::function<void(AppState&)> poison;
    std::function<void(AppState&)> check;
  };
  const Row rows[] = {
      {"duplicate warning reads as none",
       [](AppState& s) { s.duplicate_warning.poison_for_test(); },
       [](AppState& s) { EXPECT_EQ(get_duplicate_install_warning(s), std::nullopt); }},
      {"last error reads as none", [](AppState& s) { s.last_error.poison_for_test(); },
       [](AppState& s) { EXPECT_EQ(read_last_error(s), std::nullopt); }},
      {"last scan: get_last_scan fails", [](AppState& s) { s.last_scan.poison_for_test(); },
       [](AppState& s) {
         // Poison is an error here, unlike in the two rows above, so a caller can tell it from a
         // state that has no report yet, which is a success holding nullopt.
         ValueOrError<std::optional<ScanReport>> got = get_last_scan(s);
         ASSERT_FALSE(got.ok());
         EXPECT_EQ(got.error(), "Erro ao ler última varredura");
       }},
      {"tray status line: the handle is not stored",
       [](AppState& s) { s.tray_status_item.poison_for_test(); },
       [](AppState& s) {
         EXPECT_FALSE(
             store_tray_status_line(s, std::make_shared<desktop_test::RecordingStatusLine>()));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AppState state(AppSettings{}, warning());
    // The fields are filled before the poisoning because a poisoned lock refuses set(). A reader
    // that answers "none" therefore does so despite a stored value.
    state.last_error.set(std::string("scan_join_error: x"));
    state.last_scan.set(ScanReport{});
    row.poison(state);
    row.check(state);
  }
}

TEST(AppStatePoisonTest, TraySummaryLeavesAPoisonedOrMissingStatusLineAlone) {
  struct Row {
    const char* name;
    bool store_line;
    bool poison;
    bool want_text;
  };
  const Row rows[] = {
      {"stored line gets the text", true, false, true},
      {"no line stored yet", false, false, false},
      {"poisoned after storing", true, true, false},
  };
  for (const Row& row : rows) {
    auto journal = std::make_shared<desktop_test::Journal>();
    auto state = std::make_shared<AppState>(AppSettings{});
    desktop_test::RecordingShell shell(journal, state);
    auto line = std::make_shared<desktop_test::RecordingStatusLine>();
    // The line is stored first, since a poisoned lock would not accept it. The third row thus has
    // a line in the state that must still not be written to.
    if (row.store_line) store_tray_status_line(*state, line);
    if (row.poison) state->tray_status_item.poison_for_test();
    update_tray_summary(shell, *state, ScanReport{}, "en");
    // The tooltip is set once in every row, so a missing or unreachable status line does not stop
    // the rest of the update.
    EXPECT_EQ(shell.tooltips().size(), 1u) << row.name;
    EXPECT_EQ(line->texts().size(), row.want_text ? 1u : 0u) << row.name;
  }
}

}  // namespace
}  // namespace quillmere
