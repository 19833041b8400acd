// Picks the program's face (command line, help, version, MCP server, desktop) from its arguments.
#pragma once

#include <string>
#include <vector>

namespace quillmere {

// The general help text printed for -h/--help, every line ended by a line feed; its first line
// names the version ("Quillmere v{kVersion}").
const std::string& general_help_text();

// The faces the process can take.
enum class ProcessMode { kCli, kHelp, kVersion, kMcp, kDesktop };

// The decision, made on `args` (all arguments, the program path first), each token matched as a
// whole text, exactly: "--cli" anywhere wins, then "-h"/"--help", then "-V"/"--version", then
// "--mcp"; otherwise the desktop. `cli_args` receives what follows the first "--cli". Pure.
ProcessMode choose_process_mode(const std::vector<std::string>& args,
                                std::vector<std::string>* cli_args = nullptr);

// Runs the face chosen for `args` and returns the process exit code: the command line's code
// after "--cli", 0 for help, version and the MCP server. The headless faces ignore SIGPIPE, so a
// reader that closes standard output early cannot kill the process; the command line and the MCP
// server wait out a non-blocking standard output instead of dropping what does not fit at once.
int run_process_entry(const std::vector<std::string>& args);

}  // namespace quillmere
