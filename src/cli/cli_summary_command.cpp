#include "agent_bridge/cli_commands.h"
#include "agent_bridge/cli_context.h"
#include "agent_bridge/summary_json.h"
#include "json/value_writer.h"

namespace quillmere {

int run_summary_command(const std::vector<std::string>& /*args*/, CliContext& context) {
  std::optional<CliScan> scan = load_and_scan(context);
  if (!scan) return kCliFailed;
  nlohmann::json summary =
      build_summary(scan->report, scan->settings.totalSavedBytes, SummaryForm::kCommandLine);
  write_result(context, json::value_to_pretty_json(summary));
  return kCliOk;
}

}  // namespace quillmere
