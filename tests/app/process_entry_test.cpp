/*
 * Checks choose_process_mode on argument lists alone, without starting a process; each row gives
 * the expected mode and the arguments handed on to the command line face.
 */
#include "app/process_entry.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The rows fix the order --cli, help, version, MCP, desktop, whatever the position of the tokens.
// The first --cli ends the search and what follows it is passed on untouched, even another --cli
// or --help; what stands before it is dropped.
TEST(ProcessEntryTest, ModePrecedence) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    ProcessMode mode;
    std::vector<std::string> cli_args;
  };
  const Case cases[] = {
      {"nothing", {"q"}, ProcessMode::kDesktop, {}},
      {"unknown only", {"q", "--foo"}, ProcessMode::kDesktop, {}},
      {"minimized", {"q", "--minimized"}, ProcessMode::kDesktop, {}},
      {"other case", {"q", "--Version", "-v", "-help", "--cli=summary"}, ProcessMode::kDesktop, {}},
      {"cli alone", {"q", "--cli"}, ProcessMode::kCli, {}},
      {"help before cli", {"q", "--help", "--cli", "summary"}, ProcessMode::kCli, {"summary"}},
      {"mcp before cli", {"q", "--mcp", "--cli", "scan"}, ProcessMode::kCli, {"scan"}},
      {"first cli decides",
       {"q", "--cli", "help", "--cli", "--mcp"},
       ProcessMode::kCli,
       {"help", "--cli", "--mcp"}},
      {"cli then help", {"q", "--cli", "--help"}, ProcessMode::kCli, {"--help"}},
      {"program path is an argument too", {"--cli", "scan"}, ProcessMode::kCli, {"scan"}},
      {"mcp and help", {"q", "--mcp", "--help"}, ProcessMode::kHelp, {}},
      {"version and help", {"q", "--version", "--help"}, ProcessMode::kHelp, {}},
      {"short help", {"q", "-h"}, ProcessMode::kHelp, {}},
      {"mcp and version", {"q", "--mcp", "--version"}, ProcessMode::kVersion, {}},
      {"short version", {"q", "-V"}, ProcessMode::kVersion, {}},
      {"minimized and mcp", {"q", "--minimized", "--mcp"}, ProcessMode::kMcp, {}},
  };
  for (const Case& c : cases) {
    // A new list for each row, so an expected empty list cannot be met or spoilt by the arguments
    // of the row before.
    std::vector<std::string> cli_args;
    EXPECT_EQ(choose_process_mode(c.args, &cli_args), c.mode) << c.name;
    EXPECT_EQ(cli_args, c.cli_args) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
