/*
 * Condenses a fresh scan into the command-line form of the summary. The saved-bytes total comes
 * from the settings returned with that scan, not from the report.
 */
#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "json/value_writer.h"
#include "service/summary_json.h"

namespace quillmere {

int run_summary_command(const std::vector<std::string>& /*args*/, CliContext& context) {
  std::optional<ScanSnapshot> scan = load_and_scan(context);
  if (!scan) return kCliFailed;
  nlohmann::json summary =
      build_summary(scan->report, scan->settings.totalSavedBytes, SummaryForm::kCommandLine);
  write_result(context, json::value_to_pretty_json(summary));
  return kCliOk;
}

}  // namespace quillmere
