// Automatic cleaning with the real scanner and removal engine on a fixture home: exactly the old
// safe caches go to the Trash; pinned, young and in-use caches stay, and so do caches holding a
// repository or a young entry deep inside. The cycle runs in a private
// PID namespace in which a stand-in Hermes process makes Hermes count as running, and nothing
// of the machine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/app_state.h"
#include "desktop/core/desktop_backend.h"
#include "desktop/core/desktop_clock.h"
#include "desktop/core/scan_cycle.h"
#include "desktop_fakes.h"
#include "platform/child_process.h"
#include "platform/current_exe.h"
#include "platform/known_folders.h"
#include "platform/process_list.h"
#include "stores/auto_clean_history.h"
#include "stores/settings_file.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

// Names the fixture's root folder for the child run.
constexpr const char* kChildRootVar = "QUILLMERE_TEST_AUTO_CLEAN_ROOT";

platform::KnownFolders folders_below(const std::string& home) {
  return {home, home + "/.config", home + "/.local/share"};
}

// The namespace prefix: a user namespace mapping us to root and a PID namespace with its own
// /proc, in which only what the child starts is running.
const std::vector<std::string> kPrivatePids = {"unshare", "--user",  "--map-root-user", "--pid",
                                               "--fork",  "--mount", "--mount-proc"};

bool hermes_is_listed() {
  for (const platform::ProcessInfo& p : platform::list_processes()) {
    if (p.name.find("hermes") != std::string::npos) return true;
  }
  return false;
}

// Does the cycle for MovesExactlyTheOldSafeCachesToTheTrash inside the namespace; does nothing
// when run on its own. Writes the names of the events it saw, one per line, to root/events.
TEST(AutoCleanFixtureChild, RunsOneCycle) {
  const char* root_var = std::getenv(kChildRootVar);
  if (root_var == nullptr) GTEST_SKIP() << "runs only as the child of the fixture-home test";
  const std::string root = root_var;
  const platform::KnownFolders folders = folders_below(root + "/home");

  const std::string agent = root + "/bin/hermes-agent";
  fs::create_directories(root + "/bin");
  fs::copy_file(fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep", agent);
  ASSERT_TRUE(platform::start_detached({agent, "600"}));
  for (int i = 0; i < 6000 && !hermes_is_listed(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(hermes_is_listed());

  auto journal = std::make_shared<desktop_test::Journal>();
  auto state = std::make_shared<AppState>(load_settings(folders));
  auto shell = std::make_shared<desktop_test::RecordingShell>(journal, state);
  DesktopCore core{state, std::make_shared<SystemBackend>(folders), shell,
                   std::make_shared<SystemClock>(), std::make_shared<StopSignal>()};
  CycleOutcome outcome = run_scan_cycle(core);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  std::ofstream events(root + "/events");
  for (const auto& event : shell->events()) events << event.name << "\n";
}

TEST(AutoCleanFixtureTest, MovesExactlyTheOldSafeCachesToTheTrash) {
  platform::ChildOptions probe_options;
  probe_options.capture_stderr = true;
  std::vector<std::string> probe = kPrivatePids;
  probe.push_back("true");
  platform::ChildResult probe_run = platform::run_child(probe, probe_options);
  if (!probe_run.ok()) GTEST_SKIP() << "no private PID namespace here: " << probe_run.err;

  FakeHome home;
  const std::int64_t now = test_support::now_epoch();
  const std::int64_t old = now - 10 * 24 * 3600;
  const std::int64_t young = now - 3600;
  using E = FakeHome;
  home.build({
      E::folder(".claude/cache", old),
      E::file(".claude/cache/models.bin", 8000, old),
      E::folder(".codex/cache", old),
      E::file(".codex/cache/index", 6000, old),
      E::folder(".claude/telemetry", young),
      E::file(".claude/telemetry/t.log", 5000, young),
      E::folder(".claude/shell-snapshots", old),
      E::file(".claude/shell-snapshots/s.sh", 5000, old),
      E::folder(".hermes/logs", old),
      E::file(".hermes/logs/gateway.log", 5000, old),
      E::folder(".hermes/audio_cache", old),
      E::file(".hermes/audio_cache/a.wav", 5000, old),
      // A scratch folder holding a repository: work, however old the folder looks.
      E::folder(".gemini/antigravity/scratch", old),
      E::folder(".gemini/antigravity/scratch/myapp", old),
      E::folder(".gemini/antigravity/scratch/myapp/.git", old),
      E::file(".gemini/antigravity/scratch/myapp/.git/HEAD", 30, old),
      E::file(".gemini/antigravity/scratch/myapp/main.c", 6000, old),
      // An old folder whose work goes on inside it.
      E::folder(".gemini/antigravity/cache", old),
      E::folder(".gemini/antigravity/cache/deep", old),
      E::file(".gemini/antigravity/cache/deep/fresh.bin", 6000, young),
  });
  const platform::KnownFolders folders = folders_below(home.home());
  AppSettings settings;
  settings.workspaceRoots = {};
  settings.pinnedPaths = {home.path(".claude/shell-snapshots")};
  settings.githubIntegrationEnabled = false;
  settings.autoCleanSafeCaches = true;
  settings.autoCleanCacheDays = 7;
  settings.useRecycleBin = true;
  settings.alertThresholdGb = 0;
  settings.legacyMigrated = true;
  ASSERT_TRUE(save_settings(folders, settings).ok());

  std::vector<std::string> argv = kPrivatePids;
  argv.push_back(platform::current_exe().path);
  argv.push_back("--gtest_filter=AutoCleanFixtureChild.RunsOneCycle");
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.extra_env = {std::string(kChildRootVar) + "=" + home.root()};
  platform::ChildResult child = platform::run_child(argv, options);
  ASSERT_TRUE(child.ok()) << child.error << child.out << child.err;
  ASSERT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;

  const struct {
    const char* path;
    bool kept;
  } expectations[] = {
      {".claude/cache", false},
      {".codex/cache", false},
      {".claude/telemetry", true},
      {".claude/shell-snapshots", true},
      {".hermes/logs", true},
      {".hermes/audio_cache", true},
      {".gemini/antigravity/scratch/myapp/main.c", true},
      {".gemini/antigravity/cache/deep/fresh.bin", true},
  };
  for (const auto& e : expectations) {
    EXPECT_EQ(fs::exists(home.path(e.path)), e.kept) << e.path;
  }

  platform::ChildOptions list_options;
  list_options.capture_stderr = true;
  list_options.extra_env = {"HOME=" + home.home(), "XDG_DATA_HOME=" + home.local()};
  platform::ChildResult listed = platform::run_child({"trash-list"}, list_options);
  ASSERT_TRUE(listed.ok()) << listed.error << listed.err;
  std::vector<std::string> trashed;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find(home.home() + "/");
    if (at != std::string::npos) trashed.push_back(line.substr(at));
  }
  std::sort(trashed.begin(), trashed.end());
  EXPECT_EQ(trashed,
            (std::vector<std::string>{home.path(".claude/cache"), home.path(".codex/cache")}))
      << listed.out;

  std::vector<AutoCleanEntry> history = load_auto_clean_history(folders);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].succeeded, 2u);
  EXPECT_EQ(history[0].failed, 0u);
  EXPECT_EQ(history[0].mode, DeleteMode::kRecycleBin);
  EXPECT_EQ(history[0].itemNames, (std::vector<std::string>{"Claude Cache", "Codex Cache"}));
  EXPECT_GE(history[0].totalFreedBytes, 14000u);
  AppSettings after = load_settings(folders);
  EXPECT_EQ(after.totalTrashedBytes, history[0].totalFreedBytes);
  EXPECT_EQ(after.totalSavedBytes, history[0].totalFreedBytes);
  EXPECT_EQ(after.totalFreedDiskBytes, 0u);

  std::ifstream events_file(home.root() + "/events");
  std::stringstream events;
  events << events_file.rdbuf();
  EXPECT_EQ(events.str(), "auto-clean-completed\nscan-updated\n");
}

}  // namespace
}  // namespace quillmere
