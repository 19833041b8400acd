/*
 * Runs real commands through run_child and start_detached and checks what comes back: exit code,
 * captured output, and the flags for not started, timed out and overflowed. ChildOptions carries
 * the limits, working folder, extra environment and choice of keeping stderr, and ok() stands for
 * a run that started, stayed within its limits and exited with 0. Other tests look at what the
 * child receives: its arguments, stdin, environment and open descriptors. Scripts and marker files
 * live in a temporary folder made anew for each test.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "childproc-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer it is given, so templ holds the real name
    // afterwards. It needs writable storage, hence data() on a non-const string.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes an executable shell script and returns its path.
  std::string script(const std::string& name, const std::string& body) {
    fs::path path = dir_ / name;
    // The unnamed stream is closed at the end of this statement, so the script is fully written
    // before it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  fs::path dir_;
};

TEST_F(ChildProcessTest, ReturnsExitCodesAndOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    int exit_code;
    std::string out;
  };
  // A non-zero exit is still a started run with its output kept; "exit 7" yields both the code and
  // "x\n", and only ok() turns false.
  const Case cases[] = {
      {"true", {"true"}, 0, ""},
      {"false", {"false"}, 1, ""},
      {"echo", {"echo", "a b", "c"}, 0, "a b c\n"},
      {"exit 7", {"sh", "-c", "echo x; exit 7"}, 7, "x\n"},
  };
  for (const Case& c : cases) {
    ChildResult r = run_child(c.argv);
    EXPECT_TRUE(r.started) << c.name;
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.ok(), c.exit_code == 0) << c.name;
  }
}

TEST_F(ChildProcessTest, ReadsMegabytesOnBothStreamsWithoutDeadlock) {
  // 4 MiB on each stream, interleaved: a runner that reads only stdout would block forever.
  std::string chatty = script("chatty",
                              "i=0\nwhile [ $i -lt 64 ]; do\n"
                              "  head -c 65536 /dev/zero | tr '\\0' o\n"
                              "  head -c 65536 /dev/zero | tr '\\0' e >&2\n"
                              "  i=$((i+1))\ndone\n");
  ChildOptions options;
  options.capture_stderr = true;
  ChildResult r = run_child({chatty}, options);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.out.size(), 64u * 65536u);
  EXPECT_EQ(r.err.size(), 64u * 65536u);
  // Nothing but 'o' in stdout shows that the two streams were kept apart, as stderr carries only
  // 'e'.
  EXPECT_EQ(r.out.find_first_not_of('o'), std::string::npos);

  // With stderr not captured the child still writes its 4 MiB there, so the runner has to consume
  // or discard them for the child to finish.
  ChildResult dropped = run_child({chatty});
  ASSERT_TRUE(dropped.ok());
  EXPECT_EQ(dropped.out.size(), 64u * 65536u);
  EXPECT_TRUE(dropped.err.empty());
}

TEST_F(ChildProcessTest, OutputPastTheLimitEndsTheRunAsAFailure) {
  // A child that never stops writing must not grow our memory until its time limit.
  ChildOptions options;
  // The limit is 1048576 bytes and inclusive: head writing exactly that many succeeds, while one
  // byte more ends the run as overflowed.
  options.max_output = 1 << 20;
  options.capture_stderr = true;
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    bool overflowed;
  };
  const Case cases[] = {
      {"endless stdout", {"yes"}, true},
      {"endless captured stderr", {"sh", "-c", "yes >&2"}, true},
      {"exactly the limit", {"head", "-c", std::to_string(1 << 20), "/dev/zero"}, false},
      {"one byte over", {"head", "-c", std::to_string((1 << 20) + 1), "/dev/zero"}, true},
  };
  for (const Case& c : cases) {
    ChildResult r = run_child(c.argv, options);
    EXPECT_TRUE(r.started) << c.name;
    EXPECT_EQ(r.overflowed, c.overflowed) << c.name;
    EXPECT_EQ(r.ok(), !c.overflowed) << c.name;
    // Overflow must end the run by itself; an endless writer stopped only by the time limit would
    // set timed_out instead.
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_LE(r.out.size(), options.max_output) << c.name;
    EXPECT_LE(r.err.size(), options.max_output) << c.name;
  }
  // Dropped stderr is read but never kept, so it has no limit.
  options.capture_stderr = false;
  // Sends 4 MiB to stderr, four times the limit. The "done" shows that the shell got past that
  // write and was not stopped by it.
  ChildResult dropped = run_child(
      {"sh", "-c", "head -c " + std::to_string(4 << 20) + " /dev/zero >&2; echo done"}, options);
  EXPECT_TRUE(dropped.ok());
  EXPECT_EQ(dropped.out, "done\n");
}

TEST_F(ChildProcessTest, MissingProgramIsNotStarted) {
  // Covers a bare name looked up in PATH, a full path to nothing, and an empty argument list. All
  // three must give an error text and exit code -1, never a code that a program could have
  // returned.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"quillmere-no-such-program-xyz"},
        std::vector<std::string>{(dir_ / "absent").string()}, std::vector<std::string>{}}) {
    ChildResult r = run_child(argv);
    EXPECT_FALSE(r.started) << (argv.empty() ? "<empty>" : argv[0]);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_FALSE(r.error.empty());
  }
}

TEST_F(ChildProcessTest, KillsAChildAtTheTimeLimit) {
  ChildOptions options;
  options.timeout = std::chrono::milliseconds(300);
  ChildResult r = run_child({"sleep", "30"}, options);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.ok());
  // A killed child has no exit code of its own, so -1 is reported here as well; started and
  // timed_out tell this case from a missing program.
  EXPECT_EQ(r.exit_code, -1);
}

TEST_F(ChildProcessTest, TimeLimitAlsoEndsGrandchildrenHoldingTheOutput) {
  // The grandchild keeps stdout open; without killing the group the read would wait 30 s.
  ChildOptions options;
  options.timeout = std::chrono::milliseconds(300);
  // The wait keeps the shell alive beside its background sleep, so both are running when the limit
  // strikes. Output that arrived before then is kept despite the timeout.
  ChildResult r = run_child({"sh", "-c", "sleep 30 & echo started; wait"}, options);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.out, "started\n");
}

TEST_F(ChildProcessTest, ArgumentsReachTheProgramUninterpreted) {
  const std::string marker = (dir_ / "x").string();
  // Holds three forms that a shell would run: a $( ) substitution, backquotes and a command after
  // a semicolon. Each would create the marker, so its absence, along with the unchanged echo,
  // shows that no shell saw the text.
  const std::string hostile = "$(touch " + marker + ")`touch " + marker + "`;touch " + marker;
  ChildResult r = run_child({"printf", "%s", hostile});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.out, hostile);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ChildProcessTest, StdinIsEmpty) {
  // wc reads until end of file, so it would count foreign bytes or wait if it shared our stdin.
  ChildResult r = run_child({"wc", "-c"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.out, "0\n");
}

TEST_F(ChildProcessTest, RunsInTheGivenFolder) {
  ChildOptions options;
  options.cwd = dir_.string();
  ChildResult r = run_child({"pwd", "-P"}, options);
  ASSERT_TRUE(r.ok());
  // The temporary folder may itself be reached through a link. Both pwd -P and canonical resolve
  // links, so the two spellings agree.
  EXPECT_EQ(r.out, fs::canonical(dir_).string() + "\n");

  options.cwd = (dir_ / "missing").string();
  // A working folder that cannot be entered prevents the start; running the program somewhere else
  // instead would be worse than failing.
  EXPECT_FALSE(run_child({"pwd"}, options).started);
}

// The variables are set in our own process to be inherited, and are unset again before the first
// ASSERT so that a failure here cannot leak them into later tests.
TEST_F(ChildProcessTest, DropsGitVariablesAndAddsExtraEnvironment) {
  ::setenv("GIT_DIR", "/elsewhere/.git", 1);
  ::setenv("GIT_WORK_TREE", "/elsewhere", 1);
  ::setenv("QUILLMERE_KEPT", "yes", 1);
  ChildOptions options;
  // One entry is new and the other overrides an inherited variable. The old value must be gone,
  // not just followed by a second definition.
  options.extra_env = {"GIT_OPTIONAL_LOCKS=0", "QUILLMERE_KEPT=replaced"};
  ChildResult r = run_child({"env"}, options);
  ::unsetenv("GIT_DIR");
  ::unsetenv("GIT_WORK_TREE");
  ::unsetenv("QUILLMERE_KEPT");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.out.find("GIT_DIR="), std::string::npos);
  EXPECT_EQ(r.out.find("GIT_WORK_TREE="), std::string::npos);
  // The line feed in front pins the match to the start of a line, so a longer name ending in the
  // same text does not count.
  EXPECT_NE(r.out.find("\nGIT_OPTIONAL_LOCKS=0\n"), std::string::npos);
  EXPECT_NE(r.out.find("QUILLMERE_KEPT=replaced\n"), std::string::npos);
  EXPECT_EQ(r.out.find("QUILLMERE_KEPT=yes"), std::string::npos);
}

TEST_F(ChildProcessTest, ChildInheritsNoDescriptorOfOurs) {
  // A descriptor opened without close-on-exec must still not reach the child.
  FILE* leaky = std::fopen((dir_ / "leak").c_str(), "w");
  ASSERT_NE(leaky, nullptr);
  // /proc/self is resolved by ls, so the listing shows the descriptors of the child and not ours.
  ChildResult r = run_child({"ls", "/proc/self/fd"});
  std::fclose(leaky);
  ASSERT_TRUE(r.ok());
  // ls itself opens one descriptor for the listing; 0, 1, 2 and that one are all it may see.
  int count = 0;
  // ls prints one name per line when its output is no terminal, so counting line feeds counts
  // descriptors; the leaked file would make a fifth.
  for (char c : r.out) count += c == '\n';
  EXPECT_LE(count, 4) << r.out;
}

TEST_F(ChildProcessTest, StartDetachedStartsAndReportsMissingPrograms) {
  const std::string marker = (dir_ / "started").string();
  EXPECT_TRUE(start_detached({"touch", marker}));
  // start_detached does not wait for the program to finish, so the marker is polled for, up to 200
  // rounds of 10 ms or about 2 seconds.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fs::exists(marker));
  // The caller learns of a program that cannot be run from the return value, even though nobody
  // waits for a detached one; an empty argument list is refused the same way.
  EXPECT_FALSE(start_detached({"quillmere-no-such-program-xyz"}));
  EXPECT_FALSE(start_detached({}));
}

}  // namespace
}  // namespace quillmere::platform
