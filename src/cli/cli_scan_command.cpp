/*
 * Runs a scan and writes its whole report as JSON; a scan that yields nothing ends in the failure
 * code.
 */
#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "model/scan_json.h"

namespace quillmere {

int run_scan_command(const std::vector<std::string>& /*args*/, CliContext& context) {
  std::optional<ScanSnapshot> scan = load_and_scan(context);
  if (!scan) return kCliFailed;
  write_result(context, scan_report_to_pretty_json(scan->report));
  return kCliOk;
}

}  // namespace quillmere
