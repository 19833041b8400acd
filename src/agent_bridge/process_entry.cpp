/*
 * Answers help and version requests found among the process arguments, printing to standard output
 * and returning exit code 0. The help text is a single shared string that is handed out by
 * reference.
 */
#include "agent_bridge/process_entry.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace quillmere {
namespace {

// Compares whole arguments by content, so "--help" matches while "--helpful" or a joined "-hV"
// does not. The position does not matter, and the program path is compared too.
bool has_arg(const std::vector<std::string>& args, std::initializer_list<const char*> tokens) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& a) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const char* t) { return a == t; });
  });
}

}  // namespace

const std::string& general_help_text() {
  // Built on the first call and kept until the program ends, which keeps the returned reference
  // valid.
  static const std::string text =
      "Quillmere v0.2.8\n"
      "System tray, CLI, and MCP tool to audit AI coding agent sessions, Git worktrees, GitHub "
      "PRs, and caches.\n"
      "\n"
      "USAGE:\n"
      "  quillmere [OPTIONS]\n"
      "\n"
      "OPTIONS:\n"
      "  --cli <subcommand>   Run headless JSON CLI (summary, scan, inspect <path>,\n"
      "                       propose, execute, mcp-config)\n"
      "  --mcp                Start MCP stdio JSON-RPC server\n"
      "  --minimized          Start UI minimized to the System Tray\n"
      "  -h, --help           Print help and exit\n"
      "  -V, --version        Print version and exit\n";
  return text;
}

int run_process_entry(const std::vector<std::string>& args) {
  // Tested before the version, so "-V --help" prints the help.
  if (has_arg(args, {"-h", "--help"})) {
    std::cout << general_help_text() << std::flush;
    return 0;
  }
  if (has_arg(args, {"-V", "--version"})) {
    std::cout << "quillmere " << kVersion << "\n" << std::flush;
    return 0;
  }
  std::cerr << "quillmere: the dashboard is not built yet; use --cli, --mcp, --help or --version\n";
  return 1;
}

}  // namespace quillmere
