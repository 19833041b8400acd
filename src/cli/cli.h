// The headless JSON command line: the subcommand table and the dispatch of `--cli` arguments.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "service/session.h"

namespace quillmere {

// Exit codes of a command-line run.
inline constexpr int kCliOk = 0;       // the command ran; its result is on standard output
inline constexpr int kCliFailed = 1;   // the command ran and failed
inline constexpr int kCliRefused = 2;  // nothing was done: usage error or refusal

// What one run talks to: the JSON results and help texts go to `out`, every message (one line
// each) to `err`; `session` is what the shared operations run against (system_session over the
// known folders resolved once by the caller).
struct CliContext {
  std::ostream& out;
  std::ostream& err;
  Session session;
};

// A subcommand handler. `args` holds the subcommand first, then its arguments. Returns the exit
// code; writes only through `context`.
using CliHandler = int (*)(const std::vector<std::string>& args, CliContext& context);

// One row of the subcommand table.
struct CliSubcommand {
  std::string_view name;
  const std::string& (*help)();  // its help text; nullptr: the general help
  CliHandler handler;
};

// The subcommands that do work, in the order the help lists them, `profile` (unlisted) among
// them. `help` and `version` are handled by the dispatch itself.
const std::vector<CliSubcommand>& cli_subcommands();

// The help text for `name`: the table row's own text, else (help, version, profile, unknown
// names, no name) the general help.
const std::string& cli_subcommand_help(std::string_view name = {});

// Runs the command line with `args`, the arguments after "--cli". In order: no arguments run
// `summary`; a first "-V", "--version" or "version" prints the version line; a first "-h" or
// "--help" the general help; a first "help" the help of the second argument (or the general
// help); "-h"/"--help" anywhere after the first argument prints the first one's help; then the
// table's handler, or "Unknown --cli command '{}'. ..." with exit 2. Help texts get one extra
// line feed. Returns 0, 1 or 2; never ends the process.
int run_cli(const std::vector<std::string>& args, CliContext& context);

}  // namespace quillmere
