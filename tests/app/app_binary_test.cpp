// Black-box tests of the mode switch: the real binary in a temporary home.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/binary_run.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::BinaryRun;
using test_support::FakeHome;
using test_support::golden;
using test_support::run_quillmere;

using Args = std::vector<std::string>;

// Runs the binary against a FakeHome that each test gets afresh. config_written looks for the
// Quillmere folder under the roaming folder, which serves as the trace that a run touched the
// settings.
class AppBinaryTest : public ::testing::Test {
 protected:
  BinaryRun run(const Args& args) const { return run_quillmere(home_, args); }
  bool config_written() const { return fs::exists(home_.roaming() + "/Quillmere"); }

  FakeHome home_;
};

TEST_F(AppBinaryTest, ProcessHelpAndVersion) {
  struct Case {
    const char* name;
    Args args;
    std::string out;
  };
  const Case cases[] = {
      {"help", {"--help"}, golden("app", "process_help.txt")},
      {"short help", {"-h"}, golden("app", "process_help.txt")},
      {"mcp and help", {"--mcp", "--help"}, golden("app", "process_help.txt")},
      {"version and help", {"--version", "--help"}, golden("app", "process_help.txt")},
      {"version", {"--version"}, "quillmere 0.2.8\n"},
      {"mcp and version", {"--mcp", "--version"}, "quillmere 0.2.8\n"},
      {"cli and help", {"--cli", "--help"}, golden("cli", "cli_help.txt") + "\n"},
  };
  for (const Case& c : cases) {
    BinaryRun r = run(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
  // Checked once after the last row, since the rows share one home: a folder left by an earlier
  // run would still be there.
  EXPECT_FALSE(config_written());
}

// Tokens are matched exactly, so another spelling such as --Version or -v is no request for the
// version. Standard output has to stay empty, while the error stream is left unchecked.
TEST_F(AppBinaryTest, NoTokenStartsTheDesktop) {
  for (const Args& args : {Args{}, Args{"--foo"}, Args{"--Version"}, Args{"-v"}}) {
    BinaryRun r = run(args);
    EXPECT_EQ(r.exit_code, 1) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(r.out, "");
  }
}

// --help stands first, yet the summary runs. The folder appears here, unlike after the help and
// version runs, which shows that config_written can tell them apart.
TEST_F(AppBinaryTest, CliWinsWhereverItStands) {
  BinaryRun r = run({"--help", "--cli", "summary"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  nlohmann::json summary = nlohmann::json::parse(r.out);
  EXPECT_TRUE(summary.contains("topItems"));
  EXPECT_TRUE(config_written()) << "summary loads the settings";
}

}  // namespace
}  // namespace quillmere
