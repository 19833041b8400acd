/*
 * Chooses one mode from the process arguments and runs it, returning its exit code.
 * choose_process_mode only decides and touches no stream, while run_process_entry first repairs
 * the standard streams, then sets the broken-pipe handling for the chosen mode, and only then
 * starts it. The command line gets its own output stream and the arguments after "--cli"; the
 * desktop receives the full list.
 */
#include "app/process_entry.h"

#include <algorithm>
#include <iostream>

#include "cli/cli.h"
#include "desktop/desktop_entry.h"
#include "mcp/mcp_server.h"
#include "platform/process_setup.h"
#include "platform/std_streams.h"
#include "version/version.h"

namespace quillmere {
namespace {

bool has_arg(const std::vector<std::string>& args, std::initializer_list<const char*> tokens) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& a) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const char* t) { return a == t; });
  });
}

}  // namespace

const std::string& general_help_text() {
  // Built once from kVersion on the first call, so the returned reference stays valid until the
  // program ends.
  static const std::string text =
      std::string("Quillmere v") + kVersion + "\n" +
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

ProcessMode choose_process_mode(const std::vector<std::string>& args,
                                std::vector<std::string>* cli_args) {
  auto cli = std::find(args.begin(), args.end(), "--cli");
  if (cli != args.end()) {
    // With "quillmere --cli scan --help" this stores "scan" and "--help", so help after "--cli" is
    // left to the command line. A second "--cli" stays in the list. In the other modes cli_args is
    // left untouched.
    if (cli_args) cli_args->assign(cli + 1, args.end());
    return ProcessMode::kCli;
  }
  if (has_arg(args, {"-h", "--help"})) return ProcessMode::kHelp;
  if (has_arg(args, {"-V", "--version"})) return ProcessMode::kVersion;
  if (has_arg(args, {"--mcp"})) return ProcessMode::kMcp;
  return ProcessMode::kDesktop;
}

int run_process_entry(const std::vector<std::string>& args) {
  std::vector<std::string> cli_args;
  // Comes before anything here prints or opens a file: on POSIX systems a newly opened file takes
  // the lowest free descriptor, so with standard output closed it could become descriptor 1 and
  // receive the printed text.
  platform::reopen_closed_standard_streams();
  const ProcessMode mode = choose_process_mode(args, &cli_args);
  if (mode != ProcessMode::kDesktop) platform::ignore_broken_pipe();
  switch (mode) {
    case ProcessMode::kCli: {
      // Not std::cout: on a non-blocking pipe it would drop the rest of a long report.
      platform::StdoutBuffer output_buffer;
      // Declared after its buffer and so destroyed before it; the stream keeps a pointer to the
      // buffer.
      std::ostream output(&output_buffer);
      CliContext context{output, std::cerr, system_session(platform::known_folders())};
      return run_cli(cli_args, context);
    }
    case ProcessMode::kHelp:
      std::cout << general_help_text() << std::flush;
      return 0;
    case ProcessMode::kVersion:
      std::cout << version_line() << std::flush;
      return 0;
    case ProcessMode::kMcp:
      return run_mcp_server();
    case ProcessMode::kDesktop:
      // The one case that leaves the switch, on to run_desktop below.
      break;
  }
  return run_desktop(args);
}

}  // namespace quillmere
