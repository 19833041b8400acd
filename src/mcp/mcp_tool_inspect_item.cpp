/*
 * Answers an inspect call by checking the asked path against a scan run for this call, stopping at
 * the first failure and returning its text.
 */
#include "mcp/mcp_tools.h"
#include "model/cleanup_json.h"
#include "service/xray_access.h"

namespace quillmere {

McpToolOutcome run_inspect_item_tool(const nlohmann::json& arguments, McpContext& context) {
  const nlohmann::json* path = mcp_argument(arguments, "path");
  // Checked before the scan: a call without a usable path costs nothing.
  if (path == nullptr || !path->is_string()) return McpToolOutcome::failure(kMissingPathText);
  ValueOrError<McpScan> scan = context.load_and_scan();
  if (!scan.ok()) return McpToolOutcome::failure(scan.error());
  // The path is judged by the items just scanned, not by a list the client got from an earlier
  // call.
  ValueOrError<InspectResult> inspected = check_inspect_path(
      path->get<std::string>(), scan.value().report.items, context.folders.profile);
  if (!inspected.ok()) return McpToolOutcome::failure(inspected.error());
  return inspect_result_to_value(inspected.value());
}

}  // namespace quillmere
