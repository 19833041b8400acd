/*
 * Dispatches one command-line run: `run_cli` answers version and help requests itself and hands
 * other commands to the handler that the first argument names in a static table. The same table
 * supplies the subcommands' help texts, so one row serves both dispatch and help. The general help
 * text and the unknown-command message spell the names out by hand and must be kept in step with
 * it.
 */
#include "cli/cli.h"

#include <ostream>

#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "cli/cli_help.h"
#include "version/version.h"

namespace quillmere {
namespace {

const CliSubcommand* find_subcommand(std::string_view name) {
  for (const CliSubcommand& row : cli_subcommands()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Help texts already end with a line feed; one more leaves an empty line after them.
int print_help(CliContext& context, const std::string& text) {
  context.out << text << '\n';
  context.out.flush();
  return kCliOk;
}

bool is_help_token(const std::string& arg) {
  return arg == "-h" || arg == "--help";
}

}  // namespace

// The rows are built on the first call and never change, so the pointers `find_subcommand` returns
// stay valid for the rest of the run.
const std::vector<CliSubcommand>& cli_subcommands() {
  static const std::vector<CliSubcommand> table = {
      {"summary", &summary_help, &run_summary_command},
      {"scan", &scan_help, &run_scan_command},
      {"inspect", &inspect_help, &run_inspect_command},
      {"propose", &propose_help, &run_propose_command},
      {"execute", &execute_help, &run_execute_command},
      {"mcp-config", &mcp_config_help, &run_mcp_config_command},
      {"profile", nullptr, &run_profile_command},
  };
  return table;
}

const std::string& cli_subcommand_help(std::string_view name) {
  const CliSubcommand* row = find_subcommand(name);
  // `profile` has a null `help`, so the pointer is tested before the call.
  return row && row->help ? row->help() : cli_general_help();
}

int run_cli(const std::vector<std::string>& args, CliContext& context) {
  // Handlers expect the subcommand at index 0, so it is supplied here.
  if (args.empty()) return run_summary_command({"summary"}, context);
  const std::string& first = args.front();
  if (first == "-V" || first == "--version" || first == "version") {
    context.out << version_line();
    context.out.flush();
    return kCliOk;
  }
  if (is_help_token(first)) return print_help(context, cli_general_help());
  if (first == "help") {
    return print_help(context, args.size() > 1 ? cli_subcommand_help(args[1]) : cli_general_help());
  }
  // Comes before the handler lookup, so `execute --proposal p1 --confirm --help` prints help and
  // executes nothing, and `nosuch --help` gets the general help with exit 0.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (is_help_token(args[i])) return print_help(context, cli_subcommand_help(first));
  }
  if (const CliSubcommand* row = find_subcommand(first)) return row->handler(args, context);
  write_message(context, "Unknown --cli command '" + first +
                             "'. Available: summary, scan, inspect, propose, execute, mcp-config. "
                             "Run '--cli --help' for examples.");
  return kCliRefused;
}

}  // namespace quillmere
