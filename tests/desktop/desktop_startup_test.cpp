// Start-up without the window: the start-minimised flag, the state it builds, the set-up hook's
// workers, and the focus reload.
#include "desktop/desktop_startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/window_events.h"
#include "desktop/instance/duplicate_install.h"
#include "desktop/instance/instance_files.h"
#include "desktop_fakes.h"
#include "platform/loopback.h"
#include "stores/app_settings.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using desktop_test::FakeBackend;
using desktop_test::FakeClock;
using desktop_test::FakeDesktop;
using desktop_test::Journal;
using desktop_test::RecordingShell;
using desktop_test::RecordingStatusLine;

TEST(DesktopStartupTest, StartsMinimisedOnTheExactWordOrTheSetting) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool setting;
    bool expected;
  };
  // The flag counts only as a whole argument, at whatever position, and case matters.
  // "--minimized=1" contains the word but is a different argument, so it is ignored. The setting
  // alone is enough, without the flag.
  const Case cases[] = {
      {"nothing", {"quillmere"}, false, false},
      {"the word", {"quillmere", "--minimized"}, false, true},
      {"the word anywhere", {"quillmere", "--foo", "--minimized", "x"}, false, true},
      {"the setting", {"quillmere"}, true, true},
      {"other case", {"quillmere", "--Minimized"}, false, false},
      {"british spelling", {"quillmere", "--minimised"}, false, false},
      {"with a value", {"quillmere", "--minimized=1"}, false, false},
      {"single dash", {"quillmere", "-minimized"}, false, false},
  };
  for (const Case& c : cases) {
    AppSettings settings;
    settings.startMinimizedToTray = c.setting;
    EXPECT_EQ(start_minimized_requested(settings, c.args), c.expected) << c.name;
  }
}

TEST(DesktopStartupTest, BuildsTheStateFromTheLoadedSettings) {
  auto journal = std::make_shared<Journal>();
  auto backend = std::make_shared<FakeBackend>(journal);
  AppSettings on_disk;
  on_disk.language = "en";
  on_disk.startMinimizedToTray = true;
  backend->set_settings(on_disk);
  auto clock = std::make_shared<FakeClock>(journal);

  // No shell and no duplicate warning are passed here. The arguments lack the flag, so
  // start_minimized can only come from the loaded setting.
  SetupContext setup = prepare_desktop({"quillmere"}, backend, nullptr, clock);
  EXPECT_TRUE(setup.start_minimized);
  EXPECT_FALSE(setup.pending_warning.has_value());
  ASSERT_TRUE(setup.core.state);
  EXPECT_EQ(setup.core.state->settings.get(), on_disk);
  EXPECT_FALSE(get_duplicate_install_warning(*setup.core.state).has_value());
  EXPECT_EQ(setup.core.backend, backend);
  EXPECT_EQ(setup.core.clock, clock);
  ASSERT_TRUE(setup.core.stop);
  EXPECT_FALSE(setup.core.stop->requested());
  // One load serves both the state and the start-minimised decision, so the two can't disagree
  // about the file.
  EXPECT_EQ(journal->count("load"), 1u);
  EXPECT_EQ(journal->count("scan"), 0u) << "no scan before the set-up hook";
}

TEST(DesktopStartupTest, SetupHookStoresTheStatusLineAndRunsTheInitialScan) {
  FakeDesktop desktop;
  // A fresh state without the status line FakeDesktop stores.
  SetupContext setup;
  setup.core = desktop.core();
  // The state has to be replaced before the shell is built: RecordingShell keeps the state it is
  // given and looks there for a stored report when the tooltip is set. The shell inside
  // FakeDesktop would keep watching the old state.
  setup.core.state = std::make_shared<AppState>(AppSettings{});
  auto shell = std::make_shared<RecordingShell>(desktop.journal, setup.core.state);
  setup.core.shell = shell;
  auto line = std::make_shared<RecordingStatusLine>();

  ASSERT_TRUE(run_setup_workers(setup, line));
  // The cast gives both sides the same pointer type; the check is for the same object, not for
  // equal texts.
  EXPECT_EQ(setup.core.state->tray_status_item.get(), std::shared_ptr<TrayStatusLine>(line));
  // The fake counts a scan as started before it returns its report, so this wait alone doesn't
  // mean that the cycle is over. Hence the polling below, at most 1000 rounds of 5 ms, about five
  // seconds.
  desktop.backend->wait_for_scans_started(1);
  // The initial cycle ends by writing the summary into the stored status line.
  for (int i = 0; i < 1000 && line->texts().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(line->texts().size(), 1u);
  // Quits through setup.core, the core the workers were given, and not desktop.core(), which holds
  // a different state.
  begin_quit(setup.core);
}

TEST(DesktopStartupTest, OnlyTheFirstOtherCopyBecomesThePendingWarning) {
  test_support::FakeHome home;
  LaunchIdentity launch;
  // Real files in a temporary home, because the search tells existing copies from missing ones.
  launch.exe_path = home.write_file("run/quillmere", "self");
  launch.origin = "installer";
  EXPECT_EQ(find_startup_duplicate(launch, {{"installer", launch.exe_path}}), std::nullopt)
      << "itself is no duplicate";
  const std::string user_copy = home.write_file(".local/share/Quillmere/quillmere", "copy");
  const std::string npm_copy = home.write_file("npm/quillmere-linux-x64/bin/quillmere", "copy");
  // The first candidate was never written, so it is passed over. The npm copy comes next and wins;
  // the installer copy after it exists too but is not reported. List order decides, not origin.
  std::optional<DuplicateInstallWarning> warning = find_startup_duplicate(
      launch, {{"installer", home.path("missing")}, {"npm", npm_copy}, {"installer", user_copy}});
  EXPECT_EQ(warning, duplicate_install_message(launch.exe_path, "installer", npm_copy, "npm"));
}

TEST(DesktopStartupTest, SetupHookReportsTheStartupDuplicateAndOpensTheWakeChannel) {
  test_support::FakeHome home;
  FakeDesktop desktop;
  LaunchIdentity launch;
  launch.exe_path = "/opt/quillmere/quillmere";
  launch.origin = "installer";
  // The key and the directory together name the port file, so the read further down must use the
  // same pair. The directory lies in the fake home, away from any real instance's files.
  launch.desktop_key = "_0";
  launch.instance_dir = home.path(".quillmere");
  const DuplicateInstallWarning warning = duplicate_install_message(
      launch.exe_path, launch.origin, home.path(".local/share/Quillmere/quillmere"), "installer");

  SetupContext setup =
      prepare_desktop({"quillmere"}, desktop.backend, desktop.shell, desktop.clock, warning);
  EXPECT_EQ(get_duplicate_install_warning(*setup.core.state), warning) << "stored before set-up";
  // The launch identity and the window callback are filled in before the workers run, since the
  // wake channel opened there uses both.
  setup.launch = launch;
  // A journal of its own keeps "show" apart from the fakes' entries. It is locked, which matters
  // because the callback runs on the listener's thread, and the lambda's copy of the pointer keeps
  // it alive there.
  auto shown = std::make_shared<Journal>();
  setup.show_window = [shown] { shown->add("show"); };
  ASSERT_TRUE(run_setup_workers(setup, nullptr));

  // An assertion that stops the test, because the next line indexes the first notification.
  ASSERT_EQ(desktop.shell->notifications().size(), 1u);
  EXPECT_EQ(desktop.shell->notifications()[0].payload, warning.message);
  EXPECT_EQ(desktop.shell->event_count(kDuplicateInstallEvent), 0u) << "the page asks by itself";
  std::optional<std::uint16_t> port =
      read_wake_port(wake_port_file_path(launch.instance_dir, "_0"));
  ASSERT_TRUE(port) << "the port is published before set-up ends";
  // The listener's own thread serves it; the sender returns once it has been handled.
  ASSERT_TRUE(platform::send_loopback_message(*port, "SHOW"));
  EXPECT_EQ(shown->count("show"), 1u);
  begin_quit(setup.core);
}

TEST(DesktopStartupTest, FocusReloadsSettingsAndSendsThem) {
  FakeDesktop desktop;
  AppSettings on_disk;
  // Only the file has the pinned path; the state starts with defaults, so the later comparison
  // shows that focus brought it in.
  on_disk.pinnedPaths = {"/work/keep"};
  desktop.backend->set_settings(on_disk);

  reload_settings_on_focus(desktop.core());
  reload_settings_on_focus(desktop.core());
  // The second reload finds identical settings and still sends them. Two events must exist before
  // index 1 is read below.
  ASSERT_EQ(desktop.shell->event_count("settings-updated"), 2u) << "also when nothing changed";
  EXPECT_EQ(desktop.shell->events()[1].payload, app_settings_to_json(on_disk));
  EXPECT_EQ(desktop.state->settings.get(), on_disk);

  desktop.state->settings.poison_for_test();
  reload_settings_on_focus(desktop.core());
  // The count stays at 2 after a third call: when the state's copy can't be used, the page is sent
  // nothing, not even the freshly loaded settings.
  EXPECT_EQ(desktop.shell->event_count("settings-updated"), 2u) << "nothing on a poisoned copy";
}

}  // namespace
}  // namespace quillmere
