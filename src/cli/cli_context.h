// What the command line's subcommand handlers share: the fresh scan they start from and how they
// write results.
#pragma once

#include <optional>
#include <string_view>

#include "cli/cli.h"
#include "service/session.h"

namespace quillmere {

// context.session.load_and_scan. When the scan cannot finish it writes its text ("Scan failed:
// {}") to `context.err` and returns nothing (the caller exits with kCliFailed).
std::optional<ScanSnapshot> load_and_scan(CliContext& context);

// Writes `json` and one line feed to `context.out` and flushes.
void write_result(CliContext& context, std::string_view json);

// Writes `message` and one line feed to `context.err` and flushes.
void write_message(CliContext& context, std::string_view message);

}  // namespace quillmere
