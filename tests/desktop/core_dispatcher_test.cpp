// The window's read commands through the dispatcher seam: answers, errors and unknown names.
#include "desktop/core_dispatcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop_fakes.h"
#include "model/scan_json.h"
#include "stores/app_settings.h"

namespace quillmere {
namespace {

using desktop_test::FakeDesktop;

// Dispatches and returns the one answer; fails the test when there is none or more than one.
IpcReply call(IpcDispatcher& dispatcher, const std::string& cmd, const std::string& args = "{}") {
  // The callback captures these locals by reference, so this helper only suits a dispatcher that
  // answers before dispatch() returns. A later answer would write to variables that are gone.
  std::optional<IpcReply> answer;
  int answers = 0;
  dispatcher.dispatch(cmd, args, [&](IpcReply reply) {
    ++answers;
    answer = std::move(reply);
  });
  EXPECT_EQ(answers, 1) << cmd;
  // With no answer, the count check above has already failed the test, and the error reply gives
  // the caller something to inspect instead of an empty optional.
  return answer.value_or(IpcReply::error("no answer"));
}

TEST(CoreDispatcherTest, GetSettingsReloadsTheFileIntoTheState) {
  FakeDesktop desktop;
  AppSettings on_disk;
  on_disk.language = "es";
  on_disk.scanIntervalMinutes = 42;
  // Changes only what the backend will load. The state still holds the defaults it was built with,
  // so finding on_disk there afterwards proves that the command stored the reload.
  desktop.backend->set_settings(on_disk);
  CoreDispatcher dispatcher(desktop.core());

  IpcReply reply = call(dispatcher, "get_settings", R"({"unused":true})");
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(reply.text, app_settings_to_json(on_disk));
  EXPECT_EQ(desktop.state->settings.get(), on_disk);
  // Building FakeDesktop journals no load, so the single entry belongs to the command.
  EXPECT_EQ(desktop.journal->count("load"), 1u);
}

TEST(CoreDispatcherTest, GetSettingsOnAPoisonedCopyAnswersTheLockCode) {
  FakeDesktop desktop;
  desktop.state->settings.poison_for_test();
  CoreDispatcher dispatcher(desktop.core());
  IpcReply reply = call(dispatcher, "get_settings");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "ERR_SETTINGS_LOCK");
  EXPECT_EQ(desktop.journal->count("load"), 1u) << "the file is reloaded all the same";
}

TEST(CoreDispatcherTest, GetLastScanIsNullThenTheStoredReport) {
  FakeDesktop desktop;
  CoreDispatcher dispatcher(desktop.core());
  IpcReply before = call(dispatcher, "get_last_scan");
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.text, "null");

  ScanReport report;
  report.scannedAtEpoch = 1700000123;
  report.totalReclaimableBytes = 5;
  // Stored directly in the state, without a scan: the command reads whatever the state holds at
  // the time of the call.
  desktop.state->last_scan.set(report);
  IpcReply after = call(dispatcher, "get_last_scan");
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.text, scan_report_to_json(report));
}

TEST(CoreDispatcherTest, GetLastScanOnAPoisonedReportAnswersItsSentence) {
  FakeDesktop desktop;
  desktop.state->last_scan.poison_for_test();
  CoreDispatcher dispatcher(desktop.core());
  IpcReply reply = call(dispatcher, "get_last_scan");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "Erro ao ler última varredura");
}

TEST(CoreDispatcherTest, UnknownNamesAreNotFoundAndRunNothing) {
  FakeDesktop desktop;
  CoreDispatcher dispatcher(desktop.core());
  // Near misses in case, trailing space and trailing newline must not reach the real commands. The
  // name is echoed unchanged, so the empty one gives "Command  not found" with two spaces.
  for (const char* name : {"Get_settings", "get_settings ", "", "scan_now", "get_last_scan\n"}) {
    IpcReply reply = call(dispatcher, name);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.text, std::string("Command ") + name + " not found") << name;
  }
  // Shows that neither "Get_settings" nor "get_settings " ran the reload.
  EXPECT_EQ(desktop.journal->count("load"), 0u);
}

}  // namespace
}  // namespace quillmere
