// What the command line's subcommand handlers share: the fresh scan they start from and how they
// write results.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agent_bridge/cli.h"
#include "model/scan_records.h"
#include "scanner/scan_profile.h"
#include "stores/app_settings.h"

namespace quillmere {

// The settings a subcommand read and the scan it ran with them.
struct CliScan {
  AppSettings settings;
  ScanReport report;
  ScanProfile profile;
};

// load_settings, then a complete scan with those settings. When the scan cannot finish it writes
// "Scan failed: {}" to `context.err` and returns nothing (the caller exits with kCliFailed).
std::optional<CliScan> load_and_scan(CliContext& context);

// Writes `json` and one line feed to `context.out` and flushes.
void write_result(CliContext& context, std::string_view json);

// Writes `message` and one line feed to `context.err` and flushes.
void write_message(CliContext& context, std::string_view message);

}  // namespace quillmere
