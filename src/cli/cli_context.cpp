#include "agent_bridge/cli_context.h"

#include <ostream>

#include "scanner/scan_pipeline.h"
#include "stores/settings_file.h"

namespace quillmere {

std::optional<CliScan> load_and_scan(CliContext& context) {
  AppSettings settings = load_settings(context.folders);
  ScanOutcome outcome = scan_environment(settings, context.folders);
  if (!outcome.ok()) {
    write_message(context, "Scan failed: " + outcome.error);
    return std::nullopt;
  }
  return CliScan{std::move(settings), std::move(*outcome.report), outcome.profile};
}

void write_result(CliContext& context, std::string_view json) {
  context.out << json << '\n';
  context.out.flush();
}

void write_message(CliContext& context, std::string_view message) {
  context.err << message << '\n';
  context.err.flush();
}

}  // namespace quillmere
