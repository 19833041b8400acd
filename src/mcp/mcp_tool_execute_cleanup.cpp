#include <cstdio>

#include "mcp/mcp_tools.h"
#include "model/cleanup_json.h"
#include "service/proposal_service.h"

namespace quillmere {
namespace {

// Shows the agent-cleanup notification after an execution where something was removed or
// nothing failed; the tool answers an execution where every item failed with an error instead.
class NotifyingEvents final : public Events {
 public:
  explicit NotifyingEvents(const McpContext& context) : context_(context) {}

  void cleanup_finished(const ProposalExecution& execution) override {
    const CleanupResult& result = execution.result;
    if (result.failed > 0 && result.succeeded == 0) return;
    if (context_.show_toast) {
      context_.show_toast(kAgentCleanupTitle, cleanup_notification_body(result));
    }
  }

 private:
  const McpContext& context_;
};

}  // namespace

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

  // Confirmed above; the agent's executions never stop for caution items and carry no
  // running-tool warnings.
  ExecuteRequest request;
  request.proposal_id = id->get<std::string>();
  request.mode = DeleteMode::kRecycleBin;
  request.confirmed = true;
  request.allow_cautious = true;
  NotifyingEvents events(context);
  ExecuteOutcome executed = execute_saved_proposal(context, request, events);
  if (!executed.ok()) return McpToolOutcome::failure(executed.error);

  const CleanupResult& result = executed.execution->result;
  if (result.failed > 0 && result.succeeded == 0) {
    std::string text = cleanup_result_to_pretty_json(result);
    return McpToolOutcome::failure(text.empty() ? std::string(kCleanupFailedText) : text);
  }
  nlohmann::json value = nlohmann::json::object();
  value["action"] = executed.execution->proposal.action;
  value["result"] = cleanup_result_to_value(result);
  return value;
}

}  // namespace quillmere
