/*
 * Runs a scan and writes the profile gathered with it, not the report; without a scan nothing is
 * written here.
 */
#include "cli/cli_commands.h"
#include "cli/cli_context.h"

namespace quillmere {

int run_profile_command(const std::vector<std::string>& /*args*/, CliContext& context) {
  std::optional<ScanSnapshot> scan = load_and_scan(context);
  if (!scan) return kCliFailed;
  std::string text;
  write_scan_profile(scan->profile, text);
  write_result(context, text);
  return kCliOk;
}

}  // namespace quillmere
