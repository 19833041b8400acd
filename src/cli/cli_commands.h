// The handlers of the command line's subcommands, one file each (cli_<name>_command.cpp).
#pragma once

#include <string>
#include <vector>

#include "cli/cli.h"

namespace quillmere {

// `summary`: scan, then the command-line summary with the settings' totalSavedBytes. Exit 0.
int run_summary_command(const std::vector<std::string>& args, CliContext& context);

// `scan`: scan, then the whole ScanReport, keys in declaration order. Exit 0.
int run_scan_command(const std::vector<std::string>& args, CliContext& context);

// `profile` (unlisted): scan, then the scan's ScanProfile. Exit 0.
int run_profile_command(const std::vector<std::string>& args, CliContext& context);

// `inspect <path>`: without a path the usage line and exit 2; otherwise scan first, then
// check_inspect_path: its InspectResult (exit 0) or its text on standard error (exit 1).
int run_inspect_command(const std::vector<std::string>& args, CliContext& context);

// `propose [--preset p] [--action a] [--item-ids ids]`: an unknown "--" option is refused with
// exit 2 before anything runs; otherwise scan, parse the request, create the proposal and print
// it (exit 0), or the first error (exit 1).
int run_propose_command(const std::vector<std::string>& args, CliContext& context);

// `execute --proposal id --confirm ...`: option errors and a missing confirmation (exit 2, no
// file read), an unloadable proposal (exit 1), a cautious one without --force (exit 2), all
// before the scan; then the guarded execution. Exit 1 when every requested item failed.
int run_execute_command(const std::vector<std::string>& args, CliContext& context);

// `mcp-config`: the MCP client configuration naming this executable's path. Exit 0.
int run_mcp_config_command(const std::vector<std::string>& args, CliContext& context);

}  // namespace quillmere
