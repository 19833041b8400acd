// The hand-overs to the desktop: which folder, address or chooser reaches which program, as
// seen by stand-in xdg-open, gio, zenity and kdialog scripts that are alone on PATH.
#include "desktop/ipc/shell_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/ipc/command_dispatcher.h"
#include "desktop_fakes.h"
#include "dispatch_call.h"
#include "json/value_writer.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using desktop_test::call;
using test_support::FakeHome;

// The kind is passed in, so none of these paths has to exist. With "/a/b/" the trailing slash does
// not count as a part, so the parent is "/a". "/" has no parent and gives nothing unless it is
// itself a folder. For "/a/..", cutting off the last part would leave "/a" although the path means
// "/", so it gives nothing. Relative paths are turned down even when they are folders.
TEST(ShellActionsTest, FolderToShowIsTheFolderOrTheParentTakenFromTheText) {
  const struct {
    const char* path;
    PathKind kind;
    std::optional<std::string> folder;
  } cases[] = {
      {"/a/b", PathKind::kFolder, "/a/b"},
      {"/a/b", PathKind::kOther, "/a"},
      {"/a/b/", PathKind::kUnreadable, "/a"},
      {"/a", PathKind::kUnreadable, "/"},
      {"/", PathKind::kFolder, "/"},
      {"/", PathKind::kUnreadable, std::nullopt},
      {"", PathKind::kUnreadable, std::nullopt},
      {"a/b", PathKind::kFolder, std::nullopt},
      {"a/b", PathKind::kOther, std::nullopt},
      {"/a/..", PathKind::kUnreadable, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_to_show(c.path, c.kind), c.folder) << c.path;
  }
}

// Escaping works on bytes, not characters: the two UTF-8 bytes of one letter become %C3%BC, and
// the byte FF, which is never valid UTF-8, still becomes %FF. An unescaped # or ? would end the
// path part of the URI, and a bare % would be read as the start of an escape. The slash stays as
// it is.
TEST(ShellActionsTest, FileUriEscapesEveryByteButTheSafeOnes) {
  const struct {
    const char* path;
    const char* uri;
  } cases[] = {
      {"/home/ana/proj-1_v2.~x", "file:///home/ana/proj-1_v2.~x"},
      {"/home/ana/My Projects/#1 & 50%?", "file:///home/ana/My%20Projects/%231%20%26%2050%25%3F"},
      {"/tmp/-rf", "file:///tmp/-rf"},
      {"/tmp/\xC3\xBC\xFF\n", "file:///tmp/%C3%BC%FF%0A"},
      {"/", "file:///"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_uri(c.path), c.uri) << c.path;
}

TEST(ShellActionsTest, OnlyHttpAndHttpsAddressesCountAsWebAddresses) {
  const struct {
    const char* url;
    bool web;
  } cases[] = {
      {"http://", true},
      {"https://example.com/pr/1?a=1&b=2", true},
      {"http:/", false},
      {"http", false},
      {"HTTP://example.com", false},
      {"Https://example.com", false},
      {" https://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"vscode://open", false},
      {"ftp://example.com", false},
      {"httpss://x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_web_url(c.url), c.web) << c.url;
}

// Output of nothing but white space counts as no choice. Blanks inside a name are kept, and a byte
// that is not valid UTF-8 turns into EF BF BD, the replacement character U+FFFD.
TEST(ShellActionsTest, TheChooserOutputIsTrimmedAndMadeValidText) {
  const struct {
    const char* output;
    std::optional<std::string> chosen;
  } cases[] = {
      {"", std::nullopt},        {"\n", std::nullopt},
      {" \t\r\n", std::nullopt}, {"/home/ana/My Work\n", "/home/ana/My Work"},
      {"  /x  \r\n", "/x"},      {"/a\xFF\n", "/a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_dialog_choice(c.output), c.chosen) << c.output;
}

// Stand-in programs in a folder that is the whole PATH while the fixture lives. Each records
// its argument count and arguments, one per line, in calls/<name>.<pid>, then a
// calls/<name>.<pid>.done marker, and may print a fixed text.
class StandInPrograms {
 public:
  explicit StandInPrograms(const FakeHome& home) : bin_(home.root() + "/bin") {
    calls_ = home.root() + "/calls";
    fs::create_directories(bin_);
    fs::create_directories(calls_);
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv. An empty optional records that PATH was not set at all.
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    // Programs started from here on inherit this PATH, so a real file manager or browser on the
    // machine is not found by name.
    setenv("PATH", bin_.c_str(), 1);
  }
  ~StandInPrograms() {
    // An unset PATH is removed again rather than left behind as an empty string, which is a
    // different state.
    if (saved_path_) {
      setenv("PATH", saved_path_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  // A copy would restore PATH in its own destructor, while the first object still relies on the
  // changed one.
  StandInPrograms(const StandInPrograms&) = delete;
  StandInPrograms& operator=(const StandInPrograms&) = delete;

  // Adds program `name`; it prints `output` (as printf's format-free argument) and exits `code`.
  void add(const std::string& name, const std::string& output = "", int code = 0) const {
    const std::string file = bin_ + "/" + name;
    // In the script $$ is the shell's process id, so several calls of one program write to
    // separate files.
    const std::string record = calls_ + "/" + name + ".$$";
    std::ofstream script(file);
    // The interpreter is named by its full path and the rest is left to the shell itself, since
    // PATH offers no other tools. The done marker comes after the block that writes the record, so
    // whoever sees the marker finds the record complete. The output is placed between single
    // quotes and therefore must not contain one.
    script << "#!/bin/sh\n"
           << "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
           << record << "\"\n"
           << ": > \"" << record << ".done\"\n"
           << "printf '%s' '" << output << "'\n"
           << "exit " << code << "\n";
    // Closing writes out the buffered text and releases the file; Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    fs::permissions(file, fs::perms::owner_all);
  }

  // Waits (up to a minute, then fails the test) until `n` calls of all programs are recorded,
  // and returns every call as "<name>: <arg>|<arg>|..." with its argument count checked.
  std::vector<std::string> wait_for_calls(std::size_t n) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Polls because a command can answer before the program it started has written its record.
    while (done_count() < n && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // EXPECT and not ASSERT, because this function returns a value. It also fails when more calls
    // than n are recorded.
    EXPECT_EQ(done_count(), n);
    std::vector<std::string> calls;
    for (const auto& entry : fs::directory_iterator(calls_)) {
      const std::string file = entry.path().string();
      if (file.ends_with(".done")) continue;
      std::ifstream in(file);
      std::string count;
      std::getline(in, count);
      std::string line = entry.path().filename().string();
      // Cuts at the first dot, so "xdg-open.1234" becomes "xdg-open:". Names given to add() must
      // therefore contain no dot.
      line = line.substr(0, line.find('.')) + ":";
      std::size_t args = 0;
      for (std::string arg; std::getline(in, arg); ++args) line += (args ? "|" : " ") + arg;
      // Catches an argument with a line break in it: the file would show two lines where the
      // program counted one argument.
      EXPECT_EQ(std::to_string(args), count) << line;
      calls.push_back(line);
    }
    // A directory is listed in no particular order, so tests that expect several calls sort them
    // before comparing.
    return calls;
  }

 private:
  // Counts markers and not records, because a record file already exists while its program is
  // still writing it.
  std::size_t done_count() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(calls_)) {
      n += entry.path().string().ends_with(".done") ? 1u : 0u;
    }
    return n;
  }

  std::string bin_;
  std::string calls_;
  std::optional<std::string> saved_path_;
};

class ShellCommandsTest : public ::testing::Test {
 protected:
  ShellCommandsTest() : programs_(home_), dispatcher_(desktop_.core()) {}

  IpcReply open_folder(const std::string& path) {
    return call(dispatcher_, "open_in_explorer",
                json::value_to_json(nlohmann::json{{"path", path}}));
  }
  IpcReply open_url(const std::string& url) {
    return call(dispatcher_, "open_url_in_browser",
                json::value_to_json(nlohmann::json{{"url", url}}));
  }

  FakeHome home_;
  StandInPrograms programs_;
  desktop_test::FakeDesktop desktop_;
  CommandDispatcher dispatcher_;
};

TEST_F(ShellCommandsTest, OpenFolderShowsFoldersAndTheFolderHoldingAnythingElse) {
  programs_.add("xdg-open");
  const std::string folder = home_.make_folder("My Projects/-rf");
  const std::string file = home_.write_file("My Projects/run.sh", "#!/bin/sh\necho hi\n");
  home_.make_link("My Projects/link-to-run", file);
  // Three of the five cases lead to the same folder, so comparing the sorted lists below also
  // checks that each of them made its own call. In the last case the parent is missing as well and
  // is handed over all the same: it is taken from the text.
  const struct {
    const char* name;
    std::string path;
    std::string uri;
  } cases[] = {
      {"folder named like an option", folder, file_uri(folder) + "/"},
      {"file: its folder", file, file_uri(home_.path("My Projects")) + "/"},
      {"link to a file: the link's folder", home_.path("My Projects/link-to-run"),
       file_uri(home_.path("My Projects")) + "/"},
      {"gone, parent there", home_.path("My Projects/gone"),
       file_uri(home_.path("My Projects")) + "/"},
      {"gone, parent gone too", home_.path("nope/gone"), file_uri(home_.path("nope")) + "/"},
  };
  for (const auto& c : cases) {
    IpcReply reply = open_folder(c.path);
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.text;
    EXPECT_EQ(reply.text, "null") << c.name;
  }
  std::vector<std::string> calls = programs_.wait_for_calls(std::size(cases));
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back("xdg-open: " + c.uri);
  std::sort(calls.begin(), calls.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(calls, expected);
}

TEST_F(ShellCommandsTest, OpenFolderWithoutAFolderToShowStartsNothing) {
  programs_.add("xdg-open");
  for (const char* path : {"", "relative/path", "/a/..", "relative"}) {
    IpcReply reply = open_folder(path);
    EXPECT_FALSE(reply.ok) << path;
    EXPECT_EQ(reply.text, "Path not found on disk") << path;
  }
  // One valid call after the refused ones gives wait_for_calls something to wait for. A program
  // started by a refused path would add a second record, and the count of one would not hold.
  ASSERT_TRUE(open_folder(home_.home()).ok);
  EXPECT_EQ(programs_.wait_for_calls(1),
            std::vector<std::string>{"xdg-open: " + file_uri(home_.home()) + "/"});
}

TEST_F(ShellCommandsTest, OpenUrlHandsOverWebAddressesOnlyAndWhole) {
  programs_.add("xdg-open");
  for (const char* url :
       {"file:///etc/passwd", "HTTPS://x", " https://x", "vscode://x", "http:/"}) {
    IpcReply reply = open_url(url);
    EXPECT_FALSE(reply.ok) << url;
    EXPECT_EQ(reply.text, "Invalid URL") << url;
  }
  // A blank, $(x), a bar and a semicolon would each mean something to a shell. They have to arrive
  // unchanged, as they do when the address is passed directly as an argument.
  const std::string pr = "https://github.com/o/r/pull/7?a=1&b=$(x)|y ; z";
  ASSERT_EQ(open_url(pr).text, "null");
  EXPECT_EQ(programs_.wait_for_calls(1), std::vector<std::string>{"xdg-open: " + pr});
}

TEST_F(ShellCommandsTest, WithoutTheProgramsTheActionsNameWhatIsMissing) {
  // Codes that the page turns into a text naming the missing program and what to do instead.
  EXPECT_EQ(open_folder(home_.home()).text, "ERR_NO_FILE_OPENER");
  EXPECT_EQ(open_url("http://x").text, "ERR_NO_BROWSER_OPENER");
  EXPECT_EQ(call(dispatcher_, "open_recycle_bin").text, "ERR_NO_TRASH_OPENER");
  EXPECT_EQ(call(dispatcher_, "pick_workspace_folder").text, "ERR_NO_FOLDER_DIALOG");
}

TEST_F(ShellCommandsTest, AProgramThatIsThereButCannotStartGivesTheSystemsReason) {
  // Present but not executable: not a missing program, so the system's text tells the rest.
  for (const char* name : {"xdg-open", "gio", "zenity", "kdialog"}) {
    const std::string file = home_.root() + "/bin/" + name;
    std::ofstream(file) << "#!/bin/sh\n";
    // Read and write without execute permission: the program is found, but starting it fails with
    // the system error whose text is "Permission denied".
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(open_folder(home_.home()).text, "Failed to open the file manager: Permission denied");
  EXPECT_EQ(open_url("http://x").text, "Failed to open browser: Permission denied");
  EXPECT_EQ(call(dispatcher_, "open_recycle_bin").text,
            "Failed to open the Trash: Permission denied");
  EXPECT_EQ(call(dispatcher_, "pick_workspace_folder").text,
            "Folder dialog error: Permission denied");
}

TEST_F(ShellCommandsTest, OnlyAFolderDialogMissingAltogetherIsMissing) {
  // zenity there but unusable, kdialog missing: the last one tried decides, and it is missing,
  // yet one dialog program is installed; the system's text says what went wrong with it.
  const std::string file = home_.root() + "/bin/zenity";
  std::ofstream(file) << "#!/bin/sh\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(call(dispatcher_, "pick_workspace_folder").text,
            "Folder dialog error: Permission denied");
}

TEST_F(ShellCommandsTest, TheTrashOpensThroughGioElseXdgOpen) {
  programs_.add("xdg-open");
  ASSERT_EQ(call(dispatcher_, "open_recycle_bin").text, "null");
  EXPECT_EQ(programs_.wait_for_calls(1), std::vector<std::string>{"xdg-open: trash:///"});

  // With both programs present gio is preferred, and it needs the extra word "open" before the
  // address. The record of the first call is still there, which is why two calls are awaited.
  programs_.add("gio");
  ASSERT_EQ(call(dispatcher_, "open_recycle_bin").text, "null");
  std::vector<std::string> calls = programs_.wait_for_calls(2);
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"gio: open|trash:///", "xdg-open: trash:///"}));
}

TEST_F(ShellCommandsTest, PickWorkspaceFolderAnswersTheChoiceOrNull) {
  // The answer is JSON: a chosen path comes back in quotes and without its final line break, while
  // cancelling, shown by exit code 1 and no output, is a successful reply of null and not an
  // error.
  const struct {
    const char* name;
    const char* program;
    const char* output;
    int code;
    const char* answer;
    const char* argv;
  } cases[] = {
      {"zenity, chosen", "zenity", "/home/ana/My Work\n", 0, R"("/home/ana/My Work")",
       "zenity: --file-selection|--directory|--title=Select a workspace or projects folder"},
      {"zenity, cancelled", "zenity", "", 1, "null",
       "zenity: --file-selection|--directory|--title=Select a workspace or projects folder"},
      {"kdialog when there is no zenity", "kdialog", "/srv/code\n", 0, R"("/srv/code")",
       "kdialog: --title|Select a workspace or projects folder|--getexistingdirectory"},
  };
  for (const auto& c : cases) {
    FakeHome home;
    // Replaces PATH on top of the fixture's own change and puts that back at the end of each
    // round. The new folder holds just one program, so the kdialog case finds no zenity left over
    // from the cases before.
    StandInPrograms programs(home);
    programs.add(c.program, c.output, c.code);
    IpcReply reply = call(dispatcher_, "pick_workspace_folder");
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.text;
    EXPECT_EQ(reply.text, c.answer) << c.name;
    EXPECT_EQ(programs.wait_for_calls(1), std::vector<std::string>{c.argv}) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
