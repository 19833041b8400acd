#include <cstdio>

#include "agent_bridge/mcp_tools.h"
#include "cleanup/proposal_execution.h"
#include "cleanup/proposals.h"
#include "model/cleanup_json.h"
#include "stores/config_dir.h"

namespace quillmere {

std::string cleanup_notification_body(const CleanupResult& result) {
  char megabytes[64];
  std::snprintf(megabytes, sizeof megabytes, "%.1f",
                static_cast<double>(result.totalFreedBytes) / 1048576.0);
  return "Cleaned " + std::to_string(result.succeeded) + " item(s) (" + megabytes + " MB freed)";
}

McpToolOutcome run_execute_cleanup_tool(const nlohmann::json& arguments, McpContext& context) {
  const nlohmann::json* confirmed = mcp_argument(arguments, "user_confirmed");
  if (confirmed == nullptr || !confirmed->is_boolean() || !confirmed->get<bool>()) {
    return McpToolOutcome::failure(kNotConfirmedText);
  }
  const nlohmann::json* id = mcp_argument(arguments, "proposal_id");
  if (id == nullptr || !id->is_string()) return McpToolOutcome::failure(kMissingProposalIdText);
  // Only the Trash: a mode that is text must name it exactly; any other type means the default.
  if (const nlohmann::json* mode = mcp_argument(arguments, "mode");
      mode && mode->is_string() && mode->get_ref<const std::string&>() != "recycle_bin") {
    return McpToolOutcome::failure(kPermanentRefusedText);
  }

  ValueOrError<McpScan> scan = context.load_and_scan();
  if (!scan.ok()) return McpToolOutcome::failure(scan.error());
  ValueOrError<ProposalExecution> executed = execute_proposal(
      proposals_dir(config_dir(context.folders)), id->get_ref<const std::string&>(),
      DeleteMode::kRecycleBin, scan.value().report.items, execution_context(context.folders));
  if (!executed.ok()) return McpToolOutcome::failure(executed.error());

  const CleanupResult& result = executed.value().result;
  if (result.failed > 0 && result.succeeded == 0) {
    std::string text = cleanup_result_to_pretty_json(result);
    return McpToolOutcome::failure(text.empty() ? std::string(kCleanupFailedText) : text);
  }
  if (context.show_toast) context.show_toast(kAgentCleanupTitle, cleanup_notification_body(result));
  nlohmann::json value = nlohmann::json::object();
  value["action"] = executed.value().proposal.action;
  value["result"] = cleanup_result_to_value(result);
  return value;
}

}  // namespace quillmere
