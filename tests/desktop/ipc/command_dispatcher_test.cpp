// The dashboard's command table through the dispatcher: names, where commands run, argument
// errors, the hooks and the read commands.
#include "desktop/ipc/command_dispatcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/core/scan_cycle.h"
#include "desktop_fakes.h"
#include "dispatch_call.h"
#include "home_backend.h"
#include "model/scan_json.h"
#include "stores/app_settings.h"
#include "stores/auto_clean_history.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using desktop_test::call;
using desktop_test::FakeDesktop;
using desktop_test::PendingCall;

// kInline commands answer on the calling thread before dispatch returns, and kTask commands run
// elsewhere and answer later. Moving a slow command to kInline would block the caller.
TEST(CommandDispatcherTest, KnowsTheTwentyCommandsAndWhereEachRuns) {
  const struct {
    const char* name;
    CommandRuns runs;
  } expected[] = {
      {"get_settings", CommandRuns::kInline},
      {"get_last_scan", CommandRuns::kInline},
      {"scan_now", CommandRuns::kTask},
      {"toggle_pin_path", CommandRuns::kTask},
      {"save_app_settings", CommandRuns::kTask},
      {"delete_selected_items", CommandRuns::kTask},
      {"diet_worktrees", CommandRuns::kTask},
      {"inspect_item_contents", CommandRuns::kTask},
      {"pick_workspace_folder", CommandRuns::kTask},
      {"get_support_diagnostics_preview", CommandRuns::kInline},
      {"open_in_explorer", CommandRuns::kInline},
      {"open_url_in_browser", CommandRuns::kInline},
      {"open_recycle_bin", CommandRuns::kInline},
      {"get_auto_clean_history", CommandRuns::kInline},
      {"get_agent_integration_info", CommandRuns::kInline},
      {"get_duplicate_install_warning", CommandRuns::kInline},
      {"submit_support_ticket", CommandRuns::kTask},
      {"check_for_update", CommandRuns::kTask},
      {"install_update", CommandRuns::kTask},
      {"get_build_services", CommandRuns::kInline},
  };
  // Together with the lookups below, the equal size shows that the table has no command besides
  // those listed.
  ASSERT_EQ(ipc_commands().size(), std::size(expected));
  for (const auto& e : expected) {
    const IpcCommand* command = find_ipc_command(e.name);
    // Stops here on an unknown name, since the next line reads through the pointer.
    ASSERT_NE(command, nullptr) << e.name;
    EXPECT_EQ(command->runs, e.runs) << e.name;
  }
}

TEST(CommandDispatcherTest, UnknownNamesAreNotFoundAndRunNothing) {
  FakeDesktop desktop;
  CommandDispatcher dispatcher(desktop.core());
  // Lookup is exact: another letter case, a blank or a line feed at the end, and the empty name
  // all fail. Nothing is trimmed, and the reply repeats the name as it was sent.
  for (const char* name : {"Get_settings", "get_settings ", "", "Scan_now", "scan_now ",
                           "get_last_scan\n", "open_explorer"}) {
    IpcReply reply = call(dispatcher, name);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.text, std::string("Command ") + name + " not found") << name;
  }
  // The journal records what the desktop fakes are asked to do, so an empty one means that no
  // command body ran.
  EXPECT_TRUE(desktop.journal->lines().empty());
}

TEST(CommandDispatcherTest, InlineCommandsAnswerBeforeDispatchReturnsAndTasksLater) {
  FakeDesktop desktop;
  CommandDispatcher dispatcher(desktop.core());
  PendingCall settings(dispatcher, "get_settings", "{}");
  EXPECT_TRUE(settings.answered());

  // Holds the scan open so that the moment between dispatch and answer can be looked at without
  // relying on timing.
  desktop.backend->hold_scans();
  PendingCall scan(dispatcher, "scan_now", "{}");
  // Waits until the scan has really begun. Otherwise the check below could pass merely because the
  // task had not started.
  desktop.backend->wait_for_scans_started(1);
  EXPECT_FALSE(scan.answered()) << "the scan runs off the calling thread";
  // The calling thread stays free meanwhile: an inline command still answers at once.
  PendingCall last(dispatcher, "get_last_scan", "{}");
  EXPECT_TRUE(last.answered());
  // Must come before get(), which waits for an answer that a held scan cannot give.
  desktop.backend->release_scans();
  IpcReply reply = scan.get();
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(settings.get().text, app_settings_to_json(AppSettings{}));
}

TEST(CommandDispatcherTest, ArgumentErrorsNameTheFirstBadKeyInDeclaredOrder) {
  // Arguments are read in declared order and the first bad one ends the reading. With
  // {"itemIds":"a","mode":"nope"} both are wrong, but only `itemIds` is named. For the ticket the
  // order is kind, message, email, includeDiagnostics, so {"kind":"bug"} complains about `message`
  // although includeDiagnostics is absent as well. A wrong type and an unfit value read
  // differently: text as settings is an "invalid type", an interval of -1 an "invalid value".
  const struct {
    const char* name;
    const char* cmd;
    const char* args;
    const char* error;
  } cases[] = {
      {"missing path", "toggle_pin_path", "{}",
       "invalid args `path` for command `toggle_pin_path`: command toggle_pin_path missing "
       "required key path"},
      {"number as path", "toggle_pin_path", R"({"path":5})",
       "invalid args `path` for command `toggle_pin_path`: invalid type: integer `5`, expected a "
       "string"},
      {"null as path", "inspect_item_contents", R"({"path":null})",
       "invalid args `path` for command `inspect_item_contents`: invalid type: null, expected a "
       "string"},
      {"array as path", "open_in_explorer", R"({"path":["/x"]})",
       "invalid args `path` for command `open_in_explorer`: invalid type: sequence, expected a "
       "string"},
      {"number as url", "open_url_in_browser", R"({"url":3})",
       "invalid args `url` for command `open_url_in_browser`: invalid type: integer `3`, expected "
       "a string"},
      {"null as url", "open_url_in_browser", R"({"url":null})",
       "invalid args `url` for command `open_url_in_browser`: invalid type: null, expected a "
       "string"},
      {"both missing: itemIds first", "delete_selected_items", "{}",
       "invalid args `itemIds` for command `delete_selected_items`: command delete_selected_items "
       "missing required key itemIds"},
      {"mode alone", "delete_selected_items", R"({"mode":"permanent"})",
       "invalid args `itemIds` for command `delete_selected_items`: command delete_selected_items "
       "missing required key itemIds"},
      {"text as itemIds before a bad mode", "delete_selected_items",
       R"({"itemIds":"a","mode":"nope"})",
       "invalid args `itemIds` for command `delete_selected_items`: invalid type: string \"a\", "
       "expected a sequence"},
      {"number among itemIds", "diet_worktrees", R"({"itemIds":["a",1],"mode":"permanent"})",
       "invalid args `itemIds` for command `diet_worktrees`: invalid type: integer `1`, expected a "
       "string"},
      {"empty itemIds, no mode", "delete_selected_items", R"({"itemIds":[]})",
       "invalid args `mode` for command `delete_selected_items`: command delete_selected_items "
       "missing required key mode"},
      {"missing settings", "save_app_settings", R"({"setting":{}})",
       "invalid args `settings` for command `save_app_settings`: command save_app_settings missing "
       "required key settings"},
      {"text as settings", "save_app_settings", R"({"settings":"x"})",
       "invalid args `settings` for command `save_app_settings`: invalid type: string \"x\", "
       "expected struct AppSettings"},
      {"negative interval", "save_app_settings", R"({"settings":{"scanIntervalMinutes":-1}})",
       "invalid args `settings` for command `save_app_settings`: invalid value: integer `-1`, "
       "expected u64"},
      {"missing kind", "submit_support_ticket", R"({"message":"m","includeDiagnostics":true})",
       "invalid args `kind` for command `submit_support_ticket`: command submit_support_ticket "
       "missing required key kind"},
      {"missing message", "submit_support_ticket", R"({"kind":"bug"})",
       "invalid args `message` for command `submit_support_ticket`: command submit_support_ticket "
       "missing required key message"},
      {"number as email", "submit_support_ticket",
       R"({"kind":"bug","message":"m","email":5,"includeDiagnostics":true})",
       "invalid args `email` for command `submit_support_ticket`: invalid type: integer `5`, "
       "expected a string"},
      {"missing includeDiagnostics", "submit_support_ticket", R"({"kind":"bug","message":"m"})",
       "invalid args `includeDiagnostics` for command `submit_support_ticket`: command "
       "submit_support_ticket missing required key includeDiagnostics"},
      {"text as includeDiagnostics", "submit_support_ticket",
       R"({"kind":"bug","message":"m","includeDiagnostics":"yes"})",
       "invalid args `includeDiagnostics` for command `submit_support_ticket`: invalid type: "
       "string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    // Each case gets its own desktop, so a journal line left by one cannot be blamed on the next.
    FakeDesktop desktop;
    bool hook_ran = false;
    CommandHooks hooks;
    // The ticket command leaves its work to this hook, which writes nothing to the journal. A flag
    // is needed to see whether it was called.
    hooks.submit_support_ticket = [&](const SupportTicketArgs&) {
      hook_ran = true;
      return IpcReply::value("{}");
    };
    // With a report stored, a delete that wrongly got past its arguments would not be stopped by
    // ERR_NO_SCAN.
    desktop.state->last_scan.set(ScanReport{});
    CommandDispatcher dispatcher(desktop.core(), hooks);
    IpcReply reply = call(dispatcher, c.cmd, c.args);
    EXPECT_FALSE(reply.ok) << c.name;
    EXPECT_EQ(reply.text, c.error) << c.name;
    EXPECT_TRUE(desktop.journal->lines().empty()) << c.name << ": nothing may run";
    EXPECT_FALSE(hook_ran) << c.name;
  }
}

TEST(CommandDispatcherTest, ModeTakesTheWireNameAsTextOrAsAOneKeyMap) {
  // Each mode is raw JSON, so text values bring their own quotes. A mode may be the name as text
  // or a map with that one name as key and null as value. Names are matched exactly, so
  // "Permanent" is unknown, and the number 0 is not taken as an index.
  const struct {
    const char* name;
    const char* mode;
    const char* reason;  // null: accepted
  } cases[] = {
      {"text recycle_bin", R"("recycle_bin")", nullptr},
      {"text permanent", R"("permanent")", nullptr},
      {"map with null", R"({"permanent":null})", nullptr},
      {"capitals", R"("Permanent")",
       "unknown variant `Permanent`, expected `recycle_bin` or `permanent`"},
      {"other name", R"("trash")",
       "unknown variant `trash`, expected `recycle_bin` or `permanent`"},
      {"index", "0", "invalid type: integer `0`, expected string or map"},
      {"null", "null", "invalid type: null, expected string or map"},
      {"map with a value", R"({"permanent":1})", "invalid type: integer `1`, expected unit"},
      {"map with two keys", R"({"permanent":null,"recycle_bin":null})",
       "invalid value: map, expected map with a single key"},
  };
  // Both commands take the same argument and must word its errors alike, apart from their own
  // name.
  for (const char* cmd : {"delete_selected_items", "diet_worktrees"}) {
    for (const auto& c : cases) {
      FakeDesktop desktop;
      CommandDispatcher dispatcher(desktop.core());
      // For the first row this sends {"itemIds":["x"],"mode":"recycle_bin"}. itemIds is valid
      // throughout, so the mode decides the answer.
      IpcReply reply =
          call(dispatcher, cmd, std::string(R"({"itemIds":["x"],"mode":)") + c.mode + "}");
      // Accepted modes fail as well, because no scan has been stored. The text is what tells
      // acceptance from refusal.
      EXPECT_FALSE(reply.ok) << cmd << " " << c.name;
      if (c.reason) {
        EXPECT_EQ(reply.text,
                  std::string("invalid args `mode` for command `") + cmd + "`: " + c.reason)
            << cmd << " " << c.name;
      } else {
        // Past the arguments, the body answers: there is no report yet.
        EXPECT_EQ(reply.text, "ERR_NO_SCAN") << cmd << " " << c.name;
      }
    }
  }
}

TEST(CommandDispatcherTest, UnsetHooksAnswerWhatThisBuildCanSay) {
  // Only some commands fail without their hook. The duplicate warning answers null and the build
  // services answer false for both, each as a success, so the page can ask without handling an
  // error. Support and updates answer with errors.
  const struct {
    const char* cmd;
    const char* args;
    bool ok;
    const char* text;
  } cases[] = {
      {"get_duplicate_install_warning", "{}", true, "null"},
      {"get_support_diagnostics_preview", "{}", false, "Support is not available in this build"},
      {"submit_support_ticket", R"({"kind":"bug","message":"m","includeDiagnostics":false})", false,
       "ERR_SUPPORT_NETWORK"},
      {"check_for_update", "{}", false,
       "Updater init failed: updates are not configured in this build"},
      {"install_update", "{}", false,
       "Updater init failed: updates are not configured in this build"},
      {"get_build_services", "{}", true, R"({"supportService":false,"updateFeed":false})"},
  };
  FakeDesktop desktop;
  // Built without hooks, so each command here falls back to its built-in answer.
  CommandDispatcher dispatcher(desktop.core());
  for (const auto& c : cases) {
    IpcReply reply = call(dispatcher, c.cmd, c.args);
    EXPECT_EQ(reply.ok, c.ok) << c.cmd;
    EXPECT_EQ(reply.text, c.text) << c.cmd;
  }
}

TEST(CommandDispatcherTest, BuildServicesAnswerWhatTheHooksWereGiven) {
  // The two flags are given as support service, then update feed. The mixed rows would expose a
  // swap that "neither" and "both" cannot show.
  const struct {
    const char* name;
    BuildServices services;
    const char* answer;
  } cases[] = {
      {"neither", {false, false}, R"({"supportService":false,"updateFeed":false})"},
      {"support only", {true, false}, R"({"supportService":true,"updateFeed":false})"},
      {"feed only", {false, true}, R"({"supportService":false,"updateFeed":true})"},
      {"both", {true, true}, R"({"supportService":true,"updateFeed":true})"},
  };
  for (const auto& c : cases) {
    FakeDesktop desktop;
    CommandHooks hooks;
    // Only the flags are set and the hooks themselves stay empty, so the answer comes from the
    // flags and not from which hooks exist.
    hooks.services = c.services;
    CommandDispatcher dispatcher(desktop.core(), hooks);
    IpcReply reply = call(dispatcher, "get_build_services");
    EXPECT_TRUE(reply.ok) << c.name;
    EXPECT_EQ(reply.text, c.answer) << c.name;
  }
}

TEST(CommandDispatcherTest, HooksAnswerWithTheirOwnReplyAndGetTheTicketAsRead) {
  // An email of null and an absent email key both arrive as an empty optional, while a number is
  // refused before the hook runs. Keys the command does not know, such as "x", are ignored.
  const struct {
    const char* name;
    const char* args;
    std::optional<std::string> email;
    bool include;
  } cases[] = {
      {"email null", R"({"kind":"bug","message":"hi","email":null,"includeDiagnostics":true})",
       std::nullopt, true},
      {"no email key", R"({"kind":"bug","message":"hi","includeDiagnostics":false})", std::nullopt,
       false},
      {"email and extra key",
       R"({"kind":"bug","message":"hi","email":"a@b.c","includeDiagnostics":true,"x":1})",
       std::string("a@b.c"), true},
  };
  for (const auto& c : cases) {
    FakeDesktop desktop;
    // Declared outside the hook, which fills it by reference, so the tickets can be examined after
    // the call.
    std::vector<SupportTicketArgs> tickets;
    CommandHooks hooks;
    hooks.submit_support_ticket = [&](const SupportTicketArgs& ticket) {
      tickets.push_back(ticket);
      return IpcReply::value(R"({"ticketId":"T-1"})");
    };
    // A hook's error goes out as it is: "offline" gets no prefix and is not turned into a code.
    hooks.check_for_update = [] { return IpcReply::error("offline"); };
    hooks.get_duplicate_install_warning = [] { return IpcReply::value(R"({"activePath":"/a"})"); };
    CommandDispatcher dispatcher(desktop.core(), hooks);

    IpcReply reply = call(dispatcher, "submit_support_ticket", c.args);
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.text;
    EXPECT_EQ(reply.text, R"({"ticketId":"T-1"})") << c.name;
    // Exactly one ticket per call. The ASSERT also guards the index used below.
    ASSERT_EQ(tickets.size(), 1u) << c.name;
    EXPECT_EQ(tickets[0].kind, "bug") << c.name;
    EXPECT_EQ(tickets[0].message, "hi") << c.name;
    EXPECT_EQ(tickets[0].email, c.email) << c.name;
    EXPECT_EQ(tickets[0].include_diagnostics, c.include) << c.name;
    EXPECT_EQ(call(dispatcher, "check_for_update").text, "offline") << c.name;
    EXPECT_EQ(call(dispatcher, "get_duplicate_install_warning").text, R"({"activePath":"/a"})")
        << c.name;
  }
}

TEST(CommandDispatcherTest, GetSettingsReloadsTheFileIntoTheState) {
  FakeDesktop desktop;
  // Differs from the defaults in two fields, so a reply taken from the state's initial settings
  // would be noticed.
  AppSettings on_disk;
  on_disk.language = "es";
  on_disk.scanIntervalMinutes = 42;
  // Changes what the backend will load and leaves the state alone. The two agree only after the
  // command has reloaded.
  desktop.backend->set_settings(on_disk);
  CommandDispatcher dispatcher(desktop.core());

  IpcReply reply = call(dispatcher, "get_settings", R"({"unused":true})");
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(reply.text, app_settings_to_json(on_disk));
  // The reload must reach the shared state as well as the reply, since other commands read their
  // settings from there.
  EXPECT_EQ(desktop.state->settings.get(), on_disk);
  EXPECT_EQ(desktop.journal->count("load"), 1u);
}

TEST(CommandDispatcherTest, GetSettingsOnAPoisonedCopyAnswersTheLockCode) {
  FakeDesktop desktop;
  // Poisons only the copy in memory. The backend can still load, so the failure arises when the
  // loaded settings are to be stored.
  desktop.state->settings.poison_for_test();
  CommandDispatcher dispatcher(desktop.core());
  IpcReply reply = call(dispatcher, "get_settings");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "ERR_SETTINGS_LOCK");
  EXPECT_EQ(desktop.journal->count("load"), 1u) << "the file is reloaded all the same";
}

TEST(CommandDispatcherTest, GetLastScanIsNullThenTheStoredReport) {
  FakeDesktop desktop;
  CommandDispatcher dispatcher(desktop.core());
  IpcReply before = call(dispatcher, "get_last_scan");
  ASSERT_TRUE(before.ok);
  // Having no report yet is a success with null, which the page can tell from a failed read by the
  // ok flag.
  EXPECT_EQ(before.text, "null");

  ScanReport report;
  report.scannedAtEpoch = 1700000123;
  report.totalReclaimableBytes = 5;
  // Stored directly, without a scan, so this test covers only the reading side.
  desktop.state->last_scan.set(report);
  IpcReply after = call(dispatcher, "get_last_scan");
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.text, scan_report_to_json(report));
}

TEST(CommandDispatcherTest, GetLastScanOnAPoisonedReportAnswersItsSentence) {
  FakeDesktop desktop;
  // A report that cannot be read must not pass for "no scan yet", so the reply is an error and not
  // null.
  desktop.state->last_scan.poison_for_test();
  CommandDispatcher dispatcher(desktop.core());
  IpcReply reply = call(dispatcher, "get_last_scan");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "Erro ao ler última varredura");
}

// The second request joins the scan already under way: it waits on the scan lock and then answers
// with the report just made, without starting a scan of its own.
TEST(CommandDispatcherTest, TwoScansAtOnceRunOneScanAndAnswerBothWithItsReport) {
  FakeDesktop desktop;
  CommandDispatcher dispatcher(desktop.core());
  desktop.backend->hold_scans();
  PendingCall first(dispatcher, "scan_now", "{}");
  // The first call has to be inside the scan before the second is made. Otherwise it would be open
  // which of them holds the lock.
  desktop.backend->wait_for_scans_started(1);
  PendingCall second(dispatcher, "scan_now", "{}");
  // Waiting for the lock sends no signal, so the count is polled. The one-minute limit keeps a
  // failure from hanging the run; on success the loop ends as soon as the waiter shows up.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (desktop.state->scan_lock.waiting() < 1 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Proves that the second call was really waiting while the scan ran. Without this, two scans one
  // after the other might be mistaken for a shared one.
  ASSERT_EQ(desktop.state->scan_lock.waiting(), 1u);
  desktop.backend->release_scans();

  IpcReply a = first.get();
  IpcReply b = second.get();
  ASSERT_TRUE(a.ok) << a.text;
  ASSERT_TRUE(b.ok) << b.text;
  EXPECT_EQ(a.text, b.text);
  // Equal texts alone would not be enough, since two quick scans could give the same report. The
  // counts of scans and of events show that the work was done once.
  EXPECT_EQ(desktop.backend->scans_started(), 1u);
  EXPECT_EQ(desktop.shell->event_count(kScanUpdatedEvent), 1u);
}

TEST(CommandDispatcherTest, ScanNowAnswersTheCycleErrorUnchanged) {
  FakeDesktop desktop;
  // Makes the next scan fail. The fault's own words do not reach the reply, which carries only the
  // code.
  desktop.backend->queue_scan(desktop_test::scan_fault("disk on fire"));
  CommandDispatcher dispatcher(desktop.core());
  IpcReply reply = call(dispatcher, "scan_now");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "ERR_SCAN_FAILED");
  // A failed scan stores nothing, so the last report is still null.
  EXPECT_EQ(call(dispatcher, "get_last_scan").text, "null");
}

TEST(CommandDispatcherTest, AutoCleanHistoryComesNewestFirstFromTheFile) {
  test_support::FakeHome home;
  // This desktop works on real files below the temporary home, because the command reads the
  // history from disk.
  desktop_test::HomeDesktop desktop(home);
  CommandDispatcher dispatcher(desktop.core());
  // No history file exists yet, and that reads as an empty list, not as an error.
  EXPECT_EQ(call(dispatcher, "get_auto_clean_history").text, "[]");

  AutoCleanEntry older{100, 1, 0, 10, DeleteMode::kRecycleBin, {"a"}};
  AutoCleanEntry newer{200, 2, 1, 20, DeleteMode::kPermanent, {"b", "c"}};
  // Appended oldest first, so the reply has to turn the file's order round. The two entries differ
  // in each field, which makes a mix-up visible.
  append_auto_clean_history(desktop.folders, older);
  append_auto_clean_history(desktop.folders, newer);
  IpcReply reply = call(dispatcher, "get_auto_clean_history");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.text,
            "[" + auto_clean_entry_to_json(newer) + "," + auto_clean_entry_to_json(older) + "]");
}

TEST(CommandDispatcherTest, InspectLooksAtAnyPathThePageSends) {
  test_support::FakeHome home;
  home.write_file("notes.txt", "12345");
  home.write_file("elsewhere/a.bin", std::string(100, 'a'));
  // This desktop knows nothing of the temporary home and has no report. Inspection therefore
  // depends on the path alone and not on a finished scan.
  FakeDesktop desktop;
  CommandDispatcher dispatcher(desktop.core());
  // A single file is treated like a folder holding just itself: one file, no folders, and one
  // entry with its own path. Its size is the 5 bytes of "12345". A path that is gone is an error
  // with a plain sentence.
  const struct {
    const char* name;
    std::string path;
    bool ok;
    std::string text;
  } cases[] = {
      {"gone", home.path("gone"), false, "Path no longer exists on disk"},
      {"a file", home.path("notes.txt"), true,
       R"({"path":")" + home.path("notes.txt") +
           R"(","totalFiles":1,"totalDirs":0,"topEntries":[{"name":"notes.txt","path":")" +
           home.path("notes.txt") + R"(","sizeBytes":5,"isDir":false}]})"},
      {"a folder that is no scan item", home.path("elsewhere"), true,
       R"({"path":")" + home.path("elsewhere") +
           R"(","totalFiles":1,"totalDirs":0,"topEntries":[{"name":"a.bin","path":")" +
           home.path("elsewhere/a.bin") + R"(","sizeBytes":100,"isDir":false}]})"},
  };
  for (const auto& c : cases) {
    // The path is pasted into the JSON unescaped, which works only while the temporary folder's
    // name holds no quote or backslash.
    IpcReply reply =
        call(dispatcher, "inspect_item_contents", std::string(R"({"path":")") + c.path + R"("})");
    EXPECT_EQ(reply.ok, c.ok) << c.name;
    EXPECT_EQ(reply.text, c.text) << c.name;
  }
}

TEST(CommandDispatcherTest, ArgumentTextThatIsNotJsonRunsNothing) {
  FakeDesktop desktop;
  CommandDispatcher dispatcher(desktop.core());
  // The text breaks off after the colon, so it cannot be parsed at all and no single key can be
  // blamed.
  IpcReply reply = call(dispatcher, "toggle_pin_path", R"({"path":)");
  EXPECT_FALSE(reply.ok);
  // Only the start is compared, as the rest is the parser's own wording. Unlike the errors for a
  // single argument, this form names just the command and no key.
  EXPECT_EQ(reply.text.rfind("invalid args for command `toggle_pin_path`: ", 0), 0u) << reply.text;
  EXPECT_TRUE(desktop.journal->lines().empty());
}

}  // namespace
}  // namespace quillmere
