/*
 * Checks the receiving end of a second launch: a listener on a loopback port reads a message,
 * shows the window and, for a DUP text, reports the duplicate. WakeListener publishes its port in
 * a file, hand_off_to_first_instance reads that file and sends, and serve_one handles one
 * connection at a time. Window, notification and event all write to one shared journal, so the
 * tests can check their order. The state remembers reported duplicates between messages.
 */
#include "desktop/instance/wake_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/instance/duplicate_install.h"
#include "desktop/instance/instance_files.h"
#include "desktop/instance/single_instance.h"
#include "desktop_fakes.h"
#include "support/fake_home.h"
#include "support/raw_loopback_client.h"

namespace quillmere {
namespace {

using desktop_test::Journal;
using desktop_test::RecordingShell;
using test_support::FakeHome;

TEST(DuplicateAnnouncementTest, SplitsAtTheFirstBarAfterThePrefix) {
  struct Case {
    const char* name;
    std::string message;
    bool parsed;
    std::string origin;
    std::string path;
  };
  // The text after the prefix is cut at its first bar, so further bars stay in the path:
  // "npm|/x|y/q" gives "npm" and "/x|y/q". Both parts may be empty, but the second bar must be
  // there. The parser does not trim, so a leading blank makes it refuse.
  const Case cases[] = {
      {"plain", "DUP|npm|/x/quillmere", true, "npm", "/x/quillmere"},
      {"bar in the path", "DUP|npm|/x|y/q", true, "npm", "/x|y/q"},
      {"empty parts", "DUP||", true, "", ""},
      {"unknown origin", "DUP|portable|/q", true, "portable", "/q"},
      {"origin only", "DUP|npm", false, "", ""},
      {"prefix only", "DUP|", false, "", ""},
      {"lower case", "dup|npm|/q", false, "", ""},
      {"show", "SHOW", false, "", ""},
      {"blank before", " DUP|npm|/q", false, "", ""},
  };
  for (const Case& c : cases) {
    std::optional<DuplicateAnnouncement> got = parse_duplicate_announcement(c.message);
    ASSERT_EQ(got.has_value(), c.parsed) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->origin, c.origin) << c.name;
    EXPECT_EQ(got->path, c.path) << c.name;
  }
}

class WakeTest : public ::testing::Test {
 protected:
  // Each context shares the fixture's state and shell, and its callback refers to the fixture
  // itself, so it must not be used after the test ends.
  WakeContext context() {
    WakeContext c;
    c.desktop_key = "_0";
    c.instance_dir = dir;
    c.exe_path = "/opt/quillmere/quillmere";
    c.origin = "installer";
    c.core.state = state;
    c.core.shell = shell;
    // The window is reduced to a journal line, which puts it in sequence with what the recording
    // shell notes.
    c.show_window = [this] { journal->add("show"); };
    return c;
  }

  FakeHome home;
  std::string dir = home.path(".quillmere");
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<AppState> state = std::make_shared<AppState>(AppSettings{});
  std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>(journal, state);
};

TEST_F(WakeTest, EveryMessageShowsTheWindowOnlyANewDuplicateDoesMore) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> journal;  // what follows "show"
  };
  // The rows run in order against one state, and later ones need the earlier ones. The "duplicate"
  // row is trimmed before parsing, which leaves "/n/quillmere|x". The next row repeats that path,
  // and the one after differs only in letter case and origin, so neither is new.
  const Case cases[] = {
      {"show", "SHOW", {}},
      {"empty", "", {}},
      {"other text", "hello", {}},
      {"origin without path", "DUP|npm", {}},
      {"duplicate", " DUP|npm|/n/quillmere|x\r\n", {"notify", "event duplicate-install"}},
      {"the same again", "DUP|npm|/n/quillmere|x", {}},
      {"same path in other case", "DUP|installer|/N/QUILLMERE|X", {}},
      {"invalid bytes", "DUP|npm|/\xFF", {"notify", "event duplicate-install"}},
  };
  const WakeContext c = context();
  for (const Case& row : cases) {
    // The journal keeps growing over all rows, so only the lines added after this count belong to
    // the current row.
    std::size_t before = journal->lines().size();
    handle_wake_message(c, row.bytes);
    std::vector<std::string> lines = journal->lines();
    std::vector<std::string> added(lines.begin() + static_cast<std::ptrdiff_t>(before),
                                   lines.end());
    std::vector<std::string> expected = {"show"};
    expected.insert(expected.end(), row.journal.begin(), row.journal.end());
    EXPECT_EQ(added, expected) << row.name;
  }
  std::vector<RecordingShell::Event> events = shell->events();
  ASSERT_EQ(events.size(), 2u);
  DuplicateInstallWarning first =
      duplicate_install_message("/opt/quillmere/quillmere", "installer", "/n/quillmere|x", "npm");
  EXPECT_EQ(events[0].payload, duplicate_warning_json(first));
  // The last row replaced the stored warning, with its FF byte turned into U+FFFD. Being a new
  // duplicate, it also replaced the file checked below.
  EXPECT_EQ(get_duplicate_install_warning(*state)->duplicatePath, "/\xEF\xBF\xBD");
  EXPECT_EQ(test_support::read_text(duplicate_warning_file_path(dir)),
            write_duplicate_warning(*get_duplicate_install_warning(*state)));
}

TEST_F(WakeTest, PublishesItsPortAndServesASecondLaunch) {
  WakeListener listener(context());
  ASSERT_TRUE(listener.listening());
  // The port must be readable as soon as the constructor returns, since a second launch has no
  // other way to find it.
  EXPECT_EQ(read_wake_port(wake_port_file_path(dir, "_0")), listener.port());

  LaunchIdentity second;
  second.exe_path = "/usr/lib/node_modules/quillmere/bin/quillmere";
  second.origin = "npm";
  second.desktop_key = "_0";
  second.instance_dir = dir;
  // The record has to exist before the hand-off starts. Without it the second launch would have
  // nothing to differ from and would send SHOW.
  ASSERT_TRUE(write_instance_file(
      dir, instance_file_path(dir, "_0"),
      active_instance_record_json({1, "/opt/quillmere/quillmere", "installer"})));

  HandOff hand_off;
  // Sender and listener need to run side by side, so the sender gets a thread. hand_off is written
  // there and must not be read before join.
  std::thread launch([&] { hand_off = hand_off_to_first_instance(second); });
  listener.serve_one();
  launch.join();
  EXPECT_TRUE(hand_off.delivered);
  EXPECT_EQ(hand_off.message, "DUP|npm|/usr/lib/node_modules/quillmere/bin/quillmere");
  ASSERT_TRUE(hand_off.duplicate);
  EXPECT_EQ(hand_off.duplicate->activePath, "/opt/quillmere/quillmere");
  EXPECT_EQ(hand_off.duplicate->duplicatePath, second.exe_path);
  // The window comes first, so the user sees it before any work on the duplicate. The event
  // follows the notification because it is sent only once the report turned out to be new.
  EXPECT_EQ(journal->lines(),
            (std::vector<std::string>{"show", "notify", "event duplicate-install"}));
  EXPECT_EQ(shell->events()[0].payload, duplicate_warning_json(*hand_off.duplicate))
      << "both ends build the same warning";
}

TEST_F(WakeTest, AnIdleConnectionDoesNotKeepALaterShowWaiting) {
  WakeContext short_wait = context();
  short_wait.receive_timeout_ms = 50;  // the idle connection is given up on at once
  WakeListener listener(short_wait);
  ASSERT_TRUE(listener.listening());
  // Connected before the SHOW thread starts, so it stands first in the queue. It never sends a
  // byte and stays open until the end.
  int idle = ::test_support::connect_raw_loopback(listener.port());
  ASSERT_GE(idle, 0);
  std::atomic<bool> delivered{false};
  std::thread show([&] { delivered = platform::send_loopback_message(listener.port(), "SHOW"); });
  listener.serve_one();  // the idle one: read as empty after the receive time-out
  listener.serve_one();  // the SHOW behind it
  show.join();
  ::close(idle);
  EXPECT_TRUE(delivered);
  // Both connections count: the timed-out one is handled as an empty message, and that shows the
  // window too.
  EXPECT_EQ(journal->count("show"), 2u);
}

TEST_F(WakeTest, HandOffWithoutAPortFileDeliversNothing) {
  LaunchIdentity second;
  second.exe_path = "/other/quillmere";
  second.origin = "installer";
  second.desktop_key = "_0";
  second.instance_dir = dir;
  // The instance folder was never created, so neither record nor port can be read. The message is
  // still chosen, but there is nobody to send it to.
  HandOff hand_off = hand_off_to_first_instance(second);
  EXPECT_EQ(hand_off.message, "SHOW") << "no record";
  EXPECT_FALSE(hand_off.delivered);
  EXPECT_FALSE(hand_off.duplicate);
}

}  // namespace
}  // namespace quillmere
