// Black-box tests of the command line: the real binary in a temporary home.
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

// Runs within one test share this home, so files left by an earlier run are visible to a later
// one. Each test has its own fixture object and therefore its own FakeHome.
class CliBinaryTest : public ::testing::Test {
 protected:
  BinaryRun run(const Args& args) const { return run_quillmere(home_, args); }
  std::string config() const { return home_.roaming() + "/Quillmere"; }
  // Looks for the configuration folder rather than for a certain file, so creating the folder
  // alone already counts as writing.
  bool config_written() const { return fs::exists(config()); }

  FakeHome home_;
};

// Help wins over everything else on the line after a subcommand: "execute --proposal p --confirm
// --help" prints help and executes nothing. Topics without a page of their own, "profile" among
// them, fall back to the general text. "foo --help" therefore succeeds, while "foo" alone is
// refused in the next test. When the version is asked for first, the remaining arguments have no
// effect, so "-V -h" prints the version.
TEST_F(CliBinaryTest, HelpTable) {
  struct Case {
    const char* name;
    Args args;
    std::string out;
  };
  // The program's output has one newline more than the text golden() returns, here and for each of
  // the pages below.
  const std::string general = golden("cli", "cli_help.txt") + "\n";
  // The number is fixed here, so a new release has to change this line together with the program.
  const std::string version = "quillmere 0.2.8\n";
  const Case cases[] = {
      {"help summary", {"help", "summary"}, golden("cli", "summary_help.txt") + "\n"},
      {"summary --help", {"summary", "--help"}, golden("cli", "summary_help.txt") + "\n"},
      {"scan -h", {"scan", "-h"}, golden("cli", "scan_help.txt") + "\n"},
      {"inspect --help", {"inspect", "--help"}, golden("cli", "inspect_help.txt") + "\n"},
      {"propose with options then --help",
       {"propose", "--preset", "x", "--help"},
       golden("cli", "propose_help.txt") + "\n"},
      {"execute options then --help",
       {"execute", "--proposal", "p", "--confirm", "--help"},
       golden("cli", "execute_help.txt") + "\n"},
      {"help mcp-config", {"help", "mcp-config"}, golden("cli", "mcp_config_help.txt") + "\n"},
      {"help", {"help"}, general},
      {"-h", {"-h"}, general},
      {"help help", {"help", "help"}, general},
      {"help nope", {"help", "nope"}, general},
      {"help profile", {"help", "profile"}, general},
      {"foo --help", {"foo", "--help"}, general},
      {"version", {"version"}, version},
      {"version --help", {"version", "--help"}, version},
      {"-V -h", {"-V", "-h"}, version},
      {"--version extra", {"--version", "scan"}, version},
  };
  for (const Case& c : cases) {
    Args args = {"--cli"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    BinaryRun r = run(args);
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
  // One check after the loop is enough, because a folder created by any of the runs would still be
  // there.
  EXPECT_FALSE(config_written()) << "help writes nothing";
}

// Exit code 2 stands for a command line that is refused as it is, before settings, scan or
// proposals are touched; failures of the work itself exit with 1 in the tests below. The messages
// are those of the argument parser. For propose the usage line is added to them, while execute
// adds it only to unknown options and prints it alone when no proposal is named.
TEST_F(CliBinaryTest, RefusalsExitTwoBeforeAnythingIsWritten) {
  const std::string execute_usage =
      "Usage: quillmere --cli execute --proposal <id> --confirm [--mode recycle_bin|permanent] "
      "[--force]";
  const std::string propose_usage =
      "Usage: quillmere --cli propose [--preset express|recommended|deep] [--action delete|diet] "
      "[--item-ids id1,id2]";
  struct Case {
    const char* name;
    Args args;
    std::string err;
  };
  // Parse errors come before the question of confirmation, so a bad mode is reported even when
  // --confirm is absent. The refusal quotes the proposal that finally counts: with "--proposal p1
  // --proposal p2 --confirm-proposal p1" it asks for p2, since the confirmation belongs to an id
  // that was replaced. In "propose -x --preset" the single-dash word passes the option check, and
  // the absent value is what gets reported.
  const Case cases[] = {
      {"unknown subcommand",
       {"foo"},
       "Unknown --cli command 'foo'. Available: summary, scan, inspect, propose, execute, "
       "mcp-config. Run '--cli --help' for examples."},
      {"other case",
       {"Summary"},
       "Unknown --cli command 'Summary'. Available: summary, scan, inspect, propose, execute, "
       "mcp-config. Run '--cli --help' for examples."},
      {"inspect alone", {"inspect"}, "Usage: quillmere --cli inspect <path>"},
      {"propose wrong case",
       {"propose", "--Preset", "deep"},
       "Unknown option '--Preset'. " + propose_usage},
      {"propose bare --", {"propose", "--"}, "Unknown option '--'. " + propose_usage},
      {"propose value beginning with --",
       {"propose", "--item-ids", "--x"},
       "Unknown option '--x'. " + propose_usage},
      {"execute alone", {"execute"}, execute_usage},
      {"execute missing value", {"execute", "--proposal"}, "Missing value after --proposal"},
      {"execute bad mode",
       {"execute", "--proposal", "p1", "--mode", "trash"},
       "Invalid mode 'trash'. Use 'recycle_bin' or 'permanent'."},
      {"execute positional",
       {"execute", "--proposal", "p1", "extra"},
       "Unknown option 'extra'. " + execute_usage},
      {"execute unconfirmed",
       {"execute", "--proposal", "p1"},
       "Confirmation required: --cli execute refuses to run without --confirm (or "
       "--confirm-proposal p1). Nothing was deleted."},
      {"execute confirmation in other case",
       {"execute", "--proposal", "p1", "--confirm-proposal", "P1"},
       "Confirmation required: --cli execute refuses to run without --confirm (or "
       "--confirm-proposal p1). Nothing was deleted."},
      {"execute --proposal --confirm",
       {"execute", "--proposal", "--confirm"},
       "Missing value after --proposal"},
      {"propose preset last without value",
       {"propose", "-x", "--preset"},
       "Missing value after --preset. " + propose_usage},
      {"propose --item-ids without its ids",
       {"propose", "--item-ids"},
       "Missing value after --item-ids. " + propose_usage},
      {"propose --preset followed by another option",
       {"propose", "--preset", "--action", "diet"},
       "Missing value after --preset. " + propose_usage},
      {"execute, the last --proposal wins over the confirmed one",
       {"execute", "--proposal", "p1", "--proposal", "p2", "--confirm-proposal", "p1"},
       "Confirmation required: --cli execute refuses to run without --confirm (or "
       "--confirm-proposal p2). Nothing was deleted."},
      {"execute, the last --confirm-proposal wins",
       {"execute", "--proposal", "p1", "--confirm-proposal", "p1", "--confirm-proposal", "p2"},
       "Confirmation required: --cli execute refuses to run without --confirm (or "
       "--confirm-proposal p1). Nothing was deleted."},
      {"execute missing confirmation value",
       {"execute", "--proposal", "p1", "--confirm-proposal"},
       "Missing value after --confirm-proposal"},
      {"execute missing mode value",
       {"execute", "--proposal", "p1", "--confirm", "--mode"},
       "Missing value after --mode"},
      {"execute mode in other case",
       {"execute", "--proposal", "p1", "--confirm", "--mode", "Permanent"},
       "Invalid mode 'Permanent'. Use 'recycle_bin' or 'permanent'."},
      {"execute, the first error ends the parse",
       {"execute", "--bogus", "--proposal"},
       "Unknown option '--bogus'. " + execute_usage},
      {"execute with options but no --proposal",
       {"execute", "--confirm", "--force"},
       execute_usage},
  };
  for (const Case& c : cases) {
    Args args = {"--cli"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    BinaryRun r = run(args);
    EXPECT_EQ(r.exit_code, 2) << c.name;
    EXPECT_EQ(r.err, c.err + "\n") << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // Checked inside the loop, unlike in the help test, so that a failure names the first command
    // line that wrote something.
    EXPECT_FALSE(config_written()) << c.name << ": no file may be written";
  }
}

// The rows are confirmed, so they get past the refusals above and reach the loading of the
// proposal. The format of the id is checked before any file is looked up: a dot or a slash is
// rejected, which keeps an id from naming a path outside the proposals folder. "prop_1_2" is well
// formed and merely has no file.
TEST_F(CliBinaryTest, ExecuteFailsOnAProposalItCannotLoadBeforeScanning) {
  struct Case {
    const char* name;
    std::string id;
    std::string err;
  };
  const Case cases[] = {
      {"missing", "prop_1_2", "Proposal not found or already executed/expired"},
      {"invalid id", "a.b", "Invalid proposal_id format"},
      {"path escape", "../x", "Invalid proposal_id format"},
  };
  for (const Case& c : cases) {
    BinaryRun r = run({"--cli", "execute", "--proposal", c.id, "--confirm"});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, c.err + "\n") << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // A scan leaves settings.json behind, as the next test expects, so its absence shows that the
    // proposal was looked up first.
    EXPECT_FALSE(fs::exists(config() + "/settings.json")) << c.name << ": no scan ran";
  }
}

// These command lines are well formed, so the program goes on to scan and fails only afterwards,
// with exit code 1. The names of presets and actions are judged at this later stage, not by the
// argument check.
TEST_F(CliBinaryTest, FailuresAfterTheScanExitOne) {
  struct Case {
    const char* name;
    Args args;
    std::string err;
  };
  // " , ," splits into no ids at all and an empty value counts as given, so both end with nothing
  // to propose. Of two presets the first is used, which is why "bogus" is reported although a
  // valid name follows. This is the opposite of execute, where the last occurrence wins.
  const Case cases[] = {
      {"inspect missing path", {"inspect", home_.path("nope")}, "Path no longer exists on disk"},
      {"propose empty ids",
       {"propose", "--item-ids", " , ,"},
       "No eligible items matched the proposal criteria"},
      {"propose empty value",
       {"propose", "--preset", "deep", "--item-ids", ""},
       "No eligible items matched the proposal criteria"},
      {"propose first preset wins",
       {"propose", "--preset", "bogus", "--preset", "express"},
       "Unknown preset 'bogus'. Use 'express', 'recommended', or 'deep'."},
      {"propose action case",
       {"propose", "--action", "Delete"},
       "Unknown action 'Delete'. Use 'delete' or 'diet'."},
      {"propose positional ignored",
       {"propose", "deep"},
       "No eligible items matched the proposal criteria"},
  };
  for (const Case& c : cases) {
    Args args = {"--cli"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    BinaryRun r = run(args);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, c.err + "\n") << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_TRUE(fs::exists(config() + "/settings.json")) << c.name << ": the scan ran first";
  }
}

// The printed configuration has to start this very binary with --mcp. The text is compared byte
// for byte, including the two-space indent and the order of the keys, and a surplus argument is
// ignored.
TEST_F(CliBinaryTest, McpConfigNamesThisExecutable) {
  BinaryRun r = run({"--cli", "mcp-config", "ignored"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The expected path has its links resolved, so a build folder reached through a link is expected
  // under its real name.
  std::string exe = fs::canonical(QUILLMERE_BINARY).string();
  EXPECT_EQ(r.out,
            "{\n  \"mcpServers\": {\n    \"quillmere\": {\n      \"args\": [\n        "
            "\"--mcp\"\n      ],\n      \"command\": \"" +
                exe + "\"\n    }\n  }\n}\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quillmere
