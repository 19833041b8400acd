/*
 * Checks the desktop entry that starts the program at login: its quoting, its location, when it
 * counts as registered, and whether another implementation launches it correctly. The quoting
 * tests send paths through autostart_entry_text, pick out the Exec value with raw_exec and decode
 * it with parse_exec, which shares no code with the writer, so a mistake in the writer is not
 * mirrored in the check. The fixture tests work on real files below a FakeHome. The last one runs
 * the written entry through gio and compares the arguments the started program reports.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

// The value of the first "Exec" key of the [Desktop Entry] group, as written in the file.
std::optional<std::string> raw_exec(const std::string& entry) {
  std::size_t start = 0;
  while (start < entry.size()) {
    std::size_t end = entry.find('\n', start);
    // A last line without a line feed still counts; start then moves past the end and the loop
    // stops.
    if (end == std::string::npos) end = entry.size();
    std::string line = entry.substr(start, end - start);
    // rfind with position 0 can match only at the start of the line, so a key such as "TryExec="
    // is not taken for "Exec=".
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
    start = end + 1;
  }
  return std::nullopt;
}

// An independent reading of an Exec value, step by step as the Desktop Entry format
// describes it: the key file's string escapes, then the quoting rules, then the field codes
// (only %% occurs here). Nothing when the value is malformed.
std::optional<std::vector<std::string>> parse_exec(const std::string& value) {
  // Undoes the key file's escapes first, since these were applied last when writing. Two
  // backslashes and a dollar in the file become one backslash and a dollar here, which the quoting
  // pass below then turns into a plain dollar.
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      unescaped += value[i];
      continue;
    }
    // A backslash with nothing after it escapes nothing, so the value is malformed.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's':
        unescaped += ' ';
        break;
      case 'n':
        unescaped += '\n';
        break;
      case 't':
        unescaped += '\t';
        break;
      case 'r':
        unescaped += '\r';
        break;
      case '\\':
        unescaped += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < unescaped.size()) {
    // Blanks outside quotes separate arguments, and a run of them yields no empty argument.
    if (unescaped[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (unescaped[i] == '"') {
      ++i;
      bool closed = false;
      while (i < unescaped.size()) {
        char c = unescaped[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (i == unescaped.size()) return std::nullopt;
          char next = unescaped[i++];
          // Inside quotes a backslash may stand only before these four characters; accepting
          // others would hide a writer that escapes too much.
          if (next != '"' && next != '`' && next != '$' && next != '\\') return std::nullopt;
          arg += next;
          continue;
        }
        // Reserved characters are only allowed inside quotes, where they are literal.
        arg += c;
      }
      if (!closed) return std::nullopt;
      // A closing quote has to end the argument: text glued to it, as in "a"b, is rejected rather
      // than joined.
      if (i < unescaped.size() && unescaped[i] != ' ') return std::nullopt;
    } else {
      while (i < unescaped.size() && unescaped[i] != ' ') {
        char c = unescaped[i++];
        // An unquoted argument holding a reserved character is refused, so a writer that forgets
        // the quotes fails here instead of being read leniently.
        if (std::string_view("\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) {
          return std::nullopt;
        }
        arg += c;
      }
    }
    std::string expanded;
    // Field codes are resolved last, on the finished argument: "100%%" becomes "100%", while a
    // single % at the end or before another character is malformed.
    for (std::size_t k = 0; k < arg.size(); ++k) {
      if (arg[k] == '%') {
        if (k + 1 == arg.size() || arg[k + 1] != '%') return std::nullopt;
        ++k;
      }
      expanded += arg[k];
    }
    args.push_back(expanded);
  }
  return args;
}

TEST(AutostartQuotingTest, ExecLineReadsBackAsTheSameSingleArgument) {
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"plain", "/usr/bin/quillmere"},
      {"blanks", "/home/a b/My Apps/quillmere"},
      {"double quotes", "/opt/\"quoted\"/quillmere"},
      {"dollar", "/opt/$HOME/${PATH}/quillmere"},
      {"backquotes", "/opt/`id`/quillmere"},
      {"percent and field codes", "/opt/100%/%f %U %%/quillmere"},
      {"backslashes", "/opt/back\\slash\\\\/quillmere\\"},
      {"single quote and shell syntax", "/opt/it's; rm -rf ~ && echo |x| >y <z *?#()/q"},
      {"line feed, tab, carriage return", "/opt/a\nb\tc\rd/quillmere"},
      {"non-ASCII", "/opt/ação/日本/quillmere"},
      {"everything at once", "/o p/\"$`\\%s'/q"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> text = autostart_entry_text(c.path);
    ASSERT_TRUE(text) << c.name;
    std::optional<std::string> exec = raw_exec(*text);
    ASSERT_TRUE(exec) << c.name;
    auto args = parse_exec(*exec);
    ASSERT_TRUE(args) << c.name << ": " << *exec;
    // Comparing the full list also catches a path split at a blank, which would give more than two
    // arguments.
    EXPECT_EQ(*args, (std::vector<std::string>{c.path, "--minimized"})) << c.name << ": " << *exec;
  }
}

TEST(AutostartQuotingTest, EntryHasTheFixedKeys) {
  // In the file itself the dollar is preceded by two backslashes: quoting adds one and the key
  // file escape doubles it. The switch --minimized stays outside the quotes as an argument of its
  // own.
  EXPECT_EQ(autostart_entry_text("/opt/a b/$q"),
            "[Desktop Entry]\nType=Application\nName=Quillmere\nExec=\"/opt/a b/\\\\$q\" "
            "--minimized\nX-GNOME-Autostart-enabled=true\n");
  // One backslash grows to four, doubled once by the quoting and once more by the key file escape;
  // the percent sign is doubled only once, as a field code.
  EXPECT_EQ(quote_exec_argument("a\\b%"), "\"a\\\\\\\\b%%\"");
}

TEST(AutostartQuotingTest, RefusesPathsAKeyFileCannotCarry) {
  struct Case {
    const char* name;
    std::string path;
  };
  // Key files are UTF-8 text, so malformed sequences have no valid form in them. Line feed, tab
  // and carriage return pass the earlier test because they have escapes of their own; the control
  // characters here have none. The length 8 keeps the NUL and the b after it in the path.
  const Case cases[] = {
      {"invalid UTF-8", "/opt/\xff/q"},           {"truncated UTF-8", "/opt/\xc3"},
      {"encoded surrogate", "/opt/\xed\xa0\x80"}, {"NUL", std::string("/opt/a\0b", 8)},
      {"escape control", "/opt/\x1b[0m"},         {"DEL", "/opt/\x7f"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(quote_exec_argument(c.path)) << c.name;
    EXPECT_FALSE(autostart_entry_text(c.path)) << c.name;
  }
  FakeHome home;
  std::string entry = home.path("quillmere.desktop");
  SysError err = write_autostart_entry(entry, "/opt/\xff");
  // The refusal has to come before anything reaches the disk, so no empty or half-written entry is
  // left behind.
  EXPECT_EQ(err.code, EILSEQ);
  EXPECT_FALSE(fs::exists(entry));
}

class AutostartTest : public ::testing::Test {
 protected:
  FakeHome home_;
};

TEST_F(AutostartTest, EntryPathLiesInAutostartFolderOfRoamingData) {
  // These functions only build path strings from the folder given; /h/.config need not exist.
  EXPECT_EQ(autostart_folder("/h/.config"), "/h/.config/autostart");
  EXPECT_EQ(autostart_entry_path("/h/.config"), "/h/.config/autostart/quillmere.desktop");
}

// What counts is a readable file at the path, whatever program it names, so even an empty file is
// registered. Only Hidden=true within the [Desktop Entry] group switches it off, with blanks
// around the equals sign and CRLF line ends tolerated.
TEST_F(AutostartTest, RegisteredOnlyWhenReadableAndNotHidden) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    bool registered;
  };
  const Case cases[] = {
      {"our entry", autostart_entry_text("/usr/bin/quillmere"), true},
      {"another program's entry", "[Desktop Entry]\nExec=/usr/bin/other\n", true},
      {"empty file", "", true},
      {"missing", std::nullopt, false},
      {"hidden", "[Desktop Entry]\nExec=q\nHidden=true\n", false},
      {"hidden with blanks", "[Desktop Entry]\nHidden = true \n", false},
      {"hidden, CRLF lines", "[Desktop Entry]\r\nHidden=true\r\n", false},
      {"hidden false", "[Desktop Entry]\nHidden=false\n", true},
      {"hidden in another group", "[Desktop Entry]\nExec=q\n[Desktop Action x]\nHidden=true\n",
       true},
      {"commented out", "[Desktop Entry]\n#Hidden=true\n", true},
      {"other key mentioning it", "[Desktop Entry]\nXHidden=true\nComment=Hidden=true\n", true},
  };
  for (const Case& c : cases) {
    std::string path = home_.path(std::string("entries/") + c.name + ".desktop");
    // The "missing" case writes nothing, so its path stays absent when it is queried.
    if (c.content) home_.write_file(path, *c.content);
    EXPECT_EQ(autostart_registered(path), c.registered) << c.name;
  }
  // A folder or a fifo at the entry's path is no readable entry. The fifo has no writer, so the
  // check must also return without waiting for one.
  std::string folder = home_.make_folder("entries/folder.desktop");
  EXPECT_FALSE(autostart_registered(folder));
  std::string fifo = home_.make_fifo("entries/fifo.desktop");
  EXPECT_FALSE(autostart_registered(fifo));
}

TEST_F(AutostartTest, WriteThenRemove) {
  std::string folder = home_.make_folder(".config/autostart");
  std::string entry = folder + "/quillmere.desktop";
  ASSERT_FALSE(write_autostart_entry(entry, "/opt/q u/quillmere").failed());
  EXPECT_TRUE(autostart_registered(entry));
  EXPECT_EQ(read_whole_file(entry).bytes, *autostart_entry_text("/opt/q u/quillmere"));
  EXPECT_FALSE(remove_autostart_entry(entry).failed());
  EXPECT_FALSE(autostart_registered(entry));
  // Removing an entry that is already gone reports not found, which lets a caller tell it from a
  // real failure.
  SysError again = remove_autostart_entry(entry);
  EXPECT_TRUE(again.not_found());
}

// GLib's own desktop-entry reader launches the entry: the program must receive its path
// unchanged. (GLib cannot load an entry whose program path holds "%", so that case is covered
// by the reading above only.)
TEST_F(AutostartTest, GlibLaunchesTheWrittenEntryWithTheExactPath) {
  // Blanks, double quotes, dollar, backquotes, a backslash and single quotes sit in one real
  // folder name, so a slip in either layer of escaping makes the launch miss the program.
  std::string folder = home_.make_folder("apps/we ird \"q\" $HOME `id` back\\slash 'x'");
  std::string program = folder + "/quillmere";
  std::string out = home_.path("launched.txt");
  // The script prints its own path and each argument on a line of its own. It writes to a .part
  // file and then moves it, so once out exists its content is complete and the wait loop cannot
  // read half a report.
  home_.write_file(program,
                   "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out +
                       ".part\" && mv \"" + out + ".part\" \"" + out + "\"\n");
  fs::permissions(program, fs::perms::owner_all);
  std::string entry = home_.path("quillmere.desktop");
  ASSERT_FALSE(write_autostart_entry(entry, program).failed());

  ChildOptions options;
  options.timeout = std::chrono::seconds(30);
  options.capture_stderr = true;
  ChildResult launched = run_child({"gio", "launch", entry}, options);
  // Only a gio that cannot be started skips the test; one that runs and reports an error still
  // fails it, with its stderr as the message.
  if (!launched.started) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  ASSERT_TRUE(launched.ok()) << launched.err;
  // The program runs detached from gio; wait for its report (not a timing assertion).
  for (int i = 0; i < 300 && !fs::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FileRead read = read_whole_file(out);
  ASSERT_EQ(read.status, ReadStatus::kOk) << "the launched program did not report";
  EXPECT_EQ(read.bytes, program + "\n--minimized\n");
}

}  // namespace
}  // namespace quillmere::platform
