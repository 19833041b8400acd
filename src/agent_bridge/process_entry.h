// Picks the program's face (command line, help, version, MCP server, desktop) from its arguments.
#pragma once

#include <string>
#include <vector>

namespace quillmere {

inline constexpr const char* kVersion = "0.2.8";

// The general help text printed for -h/--help, every line ended by a line feed.
const std::string& general_help_text();

// Runs the face chosen by `args` (all arguments, the program path first) and returns the
// process exit code. "--cli" anywhere wins, then -h/--help, then -V/--version, then --mcp;
// otherwise the desktop application starts.
int run_process_entry(const std::vector<std::string>& args);

}  // namespace quillmere
