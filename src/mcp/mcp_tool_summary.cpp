/*
 * Rescans on each call and builds the summary from that report and the saved-bytes total in the
 * settings read with it.
 */
#include "mcp/mcp_tools.h"
#include "service/summary_json.h"

namespace quillmere {

McpToolOutcome run_summary_tool(const nlohmann::json&, McpContext& context) {
  ValueOrError<McpScan> scan = context.load_and_scan();
  if (!scan.ok()) return McpToolOutcome::failure(scan.error());
  return build_summary(scan.value().report, scan.value().settings.totalSavedBytes,
                       SummaryForm::kAgent);
}

}  // namespace quillmere
