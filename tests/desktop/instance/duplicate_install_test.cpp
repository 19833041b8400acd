/*
 * Checks how a second installation becomes a warning, how that warning is written as JSON, and how
 * it is reported once. duplicate_install_message builds the sentence and the path and origin
 * fields, and report_duplicate_install takes the result with the shared AppState, the instance
 * folder and a shell. Its return value tells whether the duplicate was new, which decides on the
 * notification and the file. The copy kept in the state follows its own rule and is read back
 * through duplicate_install_warning_reply.
 */
#include "desktop/instance/duplicate_install.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop/instance/instance_files.h"
#include "desktop_fakes.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using desktop_test::Journal;
using desktop_test::RecordingShell;
using test_support::FakeHome;

using test_support::present;

TEST(DuplicateMessageTest, NamesBothInstallationsAndTheAdvice) {
  struct Case {
    const char* name;
    std::string active_origin;
    std::string duplicate_origin;
    std::string message;
  };
  // The advice at the end follows the duplicate's origin, not the active one: npm and winget get
  // an uninstall command, msix is sent to the store, and the unlisted "portable" is told to delete
  // the folder.
  const Case cases[] = {
      {"npm copy of an installer", "installer", "npm",
       "Instalacao duplicada detectada (npm / npx em /d/quillmere). A instancia ativa e Instalador "
       "direto (/a/quillmere). Remova a outra origem com: npm uninstall -g quillmere"},
      {"winget copy of a store install", "msix", "winget",
       "Instalacao duplicada detectada (Winget em /d/quillmere). A instancia ativa e Flatpak / "
       "pacote do sistema (/a/quillmere). Remova a outra origem com: winget uninstall "
       "Falvorin.Quillmere"},
      {"store copy", "npm", "msix",
       "Instalacao duplicada detectada (Flatpak / pacote do sistema em /d/quillmere). A instancia "
       "ativa e npm / npx (/a/quillmere). Desinstale a outra origem pela loja de aplicativos do "
       "sistema "
       "(Quillmere App)."},
      {"unknown origin reads as an installer", "installer", "portable",
       "Instalacao duplicada detectada (Instalador direto em /d/quillmere). A instancia ativa e "
       "Instalador direto (/a/quillmere). Desinstale a outra origem apagando a pasta em que ela "
       "foi instalada (Quillmere)."},
  };
  for (const Case& c : cases) {
    DuplicateInstallWarning warning = duplicate_install_message("/a/quillmere", c.active_origin,
                                                                "/d/quillmere", c.duplicate_origin);
    EXPECT_EQ(warning.message, c.message) << c.name;
    EXPECT_EQ(warning.activePath, "/a/quillmere") << c.name;
    EXPECT_EQ(warning.activeOrigin, c.active_origin) << c.name;
    EXPECT_EQ(warning.duplicatePath, "/d/quillmere") << c.name;
    // Only the sentence uses readable names. For "portable" the message says "Instalador direto"
    // while this field still holds "portable".
    EXPECT_EQ(warning.duplicateOrigin, c.duplicate_origin) << c.name;
  }
}

TEST(DuplicateMessageTest, InvalidBytesInAPathBecomeReplacementCharacters) {
  // The byte FF cannot occur in UTF-8, so it has to be replaced before the path can go into JSON
  // text. One bad byte becomes one U+FFFD, the three bytes EF BF BD.
  DuplicateInstallWarning warning =
      duplicate_install_message("/a/q", "installer", "/d/\xFF/q", "npm");
  EXPECT_EQ(warning.duplicatePath, "/d/\xEF\xBF\xBD/q");
  EXPECT_NE(warning.message.find("/d/\xEF\xBF\xBD/q"), std::string::npos);
}

TEST(DuplicateWarningJsonTest, CompactAndPrettyInFieldOrder) {
  // Members are filled by position: active path, active origin, duplicate path, duplicate origin,
  // message. The quotes in the first path force both writers to escape.
  DuplicateInstallWarning warning{"/a \"q\"", "installer", "/d/q", "npm", "m"};
  EXPECT_EQ(duplicate_warning_json(warning),
            R"({"activePath":"/a \"q\"","activeOrigin":"installer","duplicatePath":"/d/q",)"
            R"("duplicateOrigin":"npm","message":"m"})");
  // The pretty form is the one stored in the warning file: two blanks of indent and no line feed
  // after the closing brace.
  EXPECT_EQ(
      write_duplicate_warning(warning),
      "{\n  \"activePath\": \"/a \\\"q\\\"\",\n  \"activeOrigin\": \"installer\",\n"
      "  \"duplicatePath\": \"/d/q\",\n  \"duplicateOrigin\": \"npm\",\n  \"message\": \"m\"\n}");
}

class ReportDuplicateTest : public ::testing::Test {
 protected:
  FakeHome home;
  // Just a path at this point. One test relies on that and puts a regular file where the folder
  // would go.
  std::string dir = home.path(".quillmere");
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<AppState> state = std::make_shared<AppState>(AppSettings{});
  // Declared last because it is built from the journal and the state above, and members are
  // initialised in declaration order.
  RecordingShell shell{journal, state};
};

TEST_F(ReportDuplicateTest, SameDuplicateTwiceIsReportedOnceAndStoredBothTimes) {
  EXPECT_EQ(duplicate_install_warning_reply(*state).text, "null");
  DuplicateInstallWarning first =
      duplicate_install_message("/a/quillmere", "installer", "/d/Quillmere", "npm");
  // True means the duplicate had not been reported before through this state.
  EXPECT_TRUE(report_duplicate_install(*state, first, dir, shell));
  const std::string file = duplicate_warning_file_path(dir);
  EXPECT_EQ(test_support::read_text(file), write_duplicate_warning(first));
  ASSERT_EQ(shell.notifications().size(), 1u);
  EXPECT_EQ(shell.notifications()[0].name, "Quillmere — Instalacao duplicada");
  EXPECT_EQ(shell.notifications()[0].payload, first.message);

  // The same path in other letter case, from another running copy.
  DuplicateInstallWarning again =
      duplicate_install_message("/b/quillmere", "installer", "/D/quillmere", "npm");
  // "/D/quillmere" and "/d/Quillmere" count as one duplicate, so letter case is ignored. The
  // active path changed from /a to /b, which shows that it takes no part in the comparison.
  EXPECT_FALSE(report_duplicate_install(*state, again, dir, shell));
  EXPECT_EQ(shell.notifications().size(), 1u);
  EXPECT_EQ(test_support::read_text(file), write_duplicate_warning(first))
      << "a repeat does not rewrite the file";
  // State and file now differ on purpose: the state names /b as the active copy, the file still
  // names /a.
  IpcReply reply = duplicate_install_warning_reply(*state);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, duplicate_warning_json(again)) << "the stored warning is replaced";
  EXPECT_TRUE(shell.events().empty()) << "the caller sends the event";
}

TEST_F(ReportDuplicateTest, NotificationShownEvenWhenTheFileCannotBeWritten) {
  // A regular file at the folder's path makes it impossible to create the folder, and so the
  // warning file inside it.
  home.write_file(".quillmere", "a file where the folder should be");
  DuplicateInstallWarning warning =
      duplicate_install_message("/a/quillmere", "installer", "/d/quillmere", "npm");
  EXPECT_TRUE(report_duplicate_install(*state, warning, dir, shell));
  EXPECT_EQ(shell.notifications().size(), 1u);
}

// The set of reported duplicates and the stored warning sit behind separate locks, so each is
// poisoned in a state of its own.
TEST_F(ReportDuplicateTest, PoisonedLocks) {
  DuplicateInstallWarning warning =
      duplicate_install_message("/a/quillmere", "installer", "/d/quillmere", "npm");
  // Without this set nobody can tell whether the duplicate is new. The report then counts as a
  // repeat: it returns false, with no notification and no file.
  state->reported_duplicates.poison_for_test();
  EXPECT_FALSE(report_duplicate_install(*state, warning, dir, shell));
  EXPECT_TRUE(shell.notifications().empty());
  EXPECT_FALSE(present(duplicate_warning_file_path(dir)));
  EXPECT_EQ(duplicate_install_warning_reply(*state).text, duplicate_warning_json(warning))
      << "the warning is still stored";

  // This state starts with a warning already stored, so the "null" at the end comes from the
  // poisoned lock and not from an empty slot.
  auto other = std::make_shared<AppState>(AppSettings{}, warning);
  other->duplicate_warning.poison_for_test();
  RecordingShell other_shell{journal, other};
  // The set of reported duplicates is intact and empty here, so the duplicate is new and is
  // notified although it cannot be stored.
  EXPECT_TRUE(report_duplicate_install(*other, warning, dir, other_shell));
  EXPECT_EQ(other_shell.notifications().size(), 1u);
  IpcReply reply = duplicate_install_warning_reply(*other);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, "null");
}

}  // namespace
}  // namespace quillmere
