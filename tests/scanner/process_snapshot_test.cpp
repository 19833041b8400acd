/*
 * Checks how a list of processes becomes one running flag per agent app and a set of live pids,
 * first with made-up lists and then with real processes. For the real ones the test binary starts
 * itself again: the fixture writes a script that launches decoys in a private PID namespace and
 * then replaces itself with this binary, with QUILLMERE_SNAPSHOT_PROBE set. The static initializer
 * sees that variable, prints one line about its snapshot and exits, and the fixture returns that
 * line for comparison. The namespace keeps agents running elsewhere on the machine out of the
 * result.
 */
#include "scanner/process_snapshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// The digits follow the order of the list below, so "01001" means that cursor and hermes run. The
// expected strings in this file rely on that order.
std::string flags(const ProcessSnapshot& s) {
  std::string out;
  for (bool flag : {s.claude, s.cursor, s.antigravity, s.codex_chat_gpt, s.hermes}) {
    out += flag ? '1' : '0';
  }
  return out;
}

// Run as a child inside a private PID namespace: prints the snapshot of that namespace as
// "<flags> <self pid present> <pid count>" and exits before any test runs.
const bool kProbe = [] {
  // A normal test run has no such variable, so the initializer returns and main goes on to the
  // tests.
  if (::getenv("QUILLMERE_SNAPSHOT_PROBE") == nullptr) return false;
  ProcessSnapshot s = capture_processes();
  std::printf("%s %d %zu\n", flags(s).c_str(),
              s.is_alive(static_cast<std::uint32_t>(::getpid())) ? 1 : 0, s.pids.size());
  // _exit does not flush stdio buffers, and output to a pipe is buffered, so without this the line
  // would be lost.
  std::fflush(stdout);
  ::_exit(0);
}();

TEST(ProcessSnapshotTest, NameAndCommandLineTests) {
  struct Case {
    const char* name;
    ProcessInfo process;
    const char* flags;  // claude cursor antigravity codex hermes
  };
  // The apps differ in where a name counts: cursor, codex and chatgpt only in the process name,
  // but claude, antigravity, hermes and "openai.codex" in an argument too. The invalid name is
  // split into two literals because the "a" after "\xFF" would otherwise be read as part of the
  // hex escape.
  const Case cases[] = {
      {"claude by name", {10, "Claude", {}}, "10000"},
      {"claude by argument in any case", {10, "node", {"/opt/CLAUDE-code/cli.js"}}, "10000"},
      {"cursor by name", {10, "Cursor.AppImage", {}}, "01000"},
      {"cursor only on the command line", {10, "electron", {"--app=/opt/cursor"}}, "00000"},
      {"antigravity by name", {10, "antigravity", {}}, "00100"},
      {"antigravity by argument", {10, "electron", {"/opt/Antigravity/x"}}, "00100"},
      {"codex by name", {10, "codex", {}}, "00010"},
      {"chatgpt by name", {10, "ChatGPT", {}}, "00010"},
      {"openai.codex argument", {10, "code", {"--ext", "OpenAI.Codex-1.0"}}, "00010"},
      {"codex only as argument", {10, "node", {"codex"}}, "00000"},
      {"chatgpt only as argument", {10, "node", {"chatgpt"}}, "00000"},
      {"hermes by name", {10, "hermes", {}}, "00001"},
      {"hermes by argument", {10, "python3", {"-m", "Hermes.agent"}}, "00001"},
      {"unrelated", {10, "bash", {"bash", "-l"}}, "00000"},
      {"invalid utf-8 name",
       {10,
        "cl\xFF"
        "aude",
        {}},
       "00000"},
      {"arguments joined with spaces", {10, "x", {"open", "ai.codex"}}, "00000"},
  };
  for (const Case& c : cases) {
    // 999 is passed as the own pid and is not in the list, so process 10 is tested rather than
    // left out.
    ProcessSnapshot s = snapshot_from_processes({c.process}, 999);
    EXPECT_EQ(flags(s), c.flags) << c.name;
    EXPECT_TRUE(s.is_alive(10)) << c.name;
  }
}

TEST(ProcessSnapshotTest, OwnProcessIsAliveButNeverTested) {
  std::vector<ProcessInfo> list = {
      {7, "quillmere", {"quillmere", "--cli", "inspect", "/home/ana/.claude/cache"}},
      {8, "bash", {"bash"}},
  };
  // Process 7 mentions .claude only as the folder it was asked to inspect. As the own process it
  // sets no flag yet stays in the pid set; with 8 as the own pid, the same argument gives "10000".
  ProcessSnapshot s = snapshot_from_processes(list, 7);
  EXPECT_EQ(flags(s), "00000");
  EXPECT_TRUE(s.is_alive(7));
  EXPECT_TRUE(s.is_alive(8));
  EXPECT_FALSE(s.is_alive(9));
  // The same process under another id counts.
  EXPECT_EQ(flags(snapshot_from_processes(list, 8)), "10000");
}

TEST(ProcessSnapshotTest, RunningFlagsPerApp) {
  ProcessSnapshot s;
  s.cursor = true;
  s.hermes = true;
  EXPECT_TRUE(s.is_running(AppKind::kCursor));
  EXPECT_TRUE(s.is_running(AppKind::kHermes));
  EXPECT_FALSE(s.is_running(AppKind::kClaude));
  EXPECT_FALSE(s.is_running(AppKind::kGitWorkspace));
}

class ProcessNamespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tries the options used later with a harmless command, because containers and some kernels
    // refuse them. A skip in SetUp also keeps the test body from running.
    platform::ChildResult probe =
        platform::run_child({"unshare", "--user", "--pid", "--fork", "--mount-proc", "true"});
    if (!probe.ok()) GTEST_SKIP() << "no private PID namespace here: " << probe.error;
  }

  // Starts each decoy (a copy of sleep at the given path below the temp folder) inside a fresh
  // PID namespace, waits until each runs its own image, then captures from this test binary
  // started with an agent's folder on its command line. Returns the probe's output line.
  std::string capture_with(const std::vector<std::string>& decoys) {
    std::string script = "set -e\n";
    for (const std::string& decoy : decoys) {
      std::string path = dir_.path(decoy);
      fs::create_directories(fs::path(path).parent_path());
      // The copy's file name becomes the process name and its path the first argument, so
      // "bin/claude" tests the name and "Claude-Code/sleep" the command line.
      fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
      script += "'" + path + "' 30 &\npid=$!\n";
      // Right after the ampersand the child is still the shell, and a capture in that gap would
      // see the wrong name. The loop waits until the child's exe link shows the decoy.
      script += "while [ \"$(readlink /proc/$pid/exe)\" != '" + path + "' ]; do :; done\n";
    }
    // exec keeps the shell's pid, so no shell is left to be counted. The arguments name agents on
    // purpose: the probe's own command line must set no flag.
    script += "QUILLMERE_SNAPSHOT_PROBE=1 exec '" + fs::read_symlink("/proc/self/exe").string() +
              "' --cli inspect /home/ana/.claude/cache --item-ids claude-sess::x hermes "
              "antigravity openai.codex\n";
    std::string script_path = dir_.path("probe.sh");
    // The temporary stream closes at the end of this statement, so the script is complete before
    // sh opens it.
    std::ofstream(script_path) << script;
    platform::ChildOptions options;
    // The script's waiting loop has no limit of its own, so the run gets one here.
    options.timeout = std::chrono::seconds(20);
    // The probe ends up as pid 1 of the namespace. When it exits, the kernel kills what is left
    // there, so the 30-second decoys do not outlive this call.
    platform::ChildResult r = platform::run_child(
        {"unshare", "--user", "--pid", "--fork", "--mount-proc", "sh", script_path}, options);
    EXPECT_TRUE(r.ok()) << r.error << r.out;
    return r.out;
  }

  test_support::FakeHome dir_;
};

TEST_F(ProcessNamespaceTest, DecoysNamedAfterAgentsSetTheirFlags) {
  struct Case {
    const char* name;
    std::vector<std::string> decoys;
    const char* flags;
  };
  const Case cases[] = {
      {"no agents, own command line names four", {}, "00000"},
      {"claude image", {"bin/claude"}, "10000"},
      {"claude in the command line", {"Claude-Code/sleep"}, "10000"},
      {"cursor image", {"bin/Cursor.AppImage"}, "01000"},
      {"cursor only in the command line", {"cursor-dir/sleep"}, "00000"},
      {"antigravity image", {"bin/antigravity"}, "00100"},
      {"codex image", {"bin/codex"}, "00010"},
      {"openai.codex in the command line", {"openai.codex-1.0/sleep"}, "00010"},
      {"codex only in the command line", {"codex-dir/sleep"}, "00000"},
      {"hermes image", {"bin/hermes"}, "00001"},
      {"all five",
       {"bin/claude", "bin/cursor", "bin/antigravity", "bin/ChatGPT", "bin/hermes"},
       "11111"},
  };
  for (const Case& c : cases) {
    std::string out = capture_with(c.decoys);
    // The namespace holds the decoys and the probe, which replaced the script as its init.
    std::string expected =
        std::string(c.flags) + " 1 " + std::to_string(c.decoys.size() + 1) + "\n";
    // With all five decoys the line is "11111 1 6": the flags, the probe's own pid found, and five
    // decoys plus the probe.
    EXPECT_EQ(out, expected) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
