#include "mcp/mcp_tools.h"
#include "model/cleanup_json.h"
#include "service/proposal_service.h"

namespace quillmere {

McpToolOutcome run_propose_cleanup_tool(const nlohmann::json& arguments, McpContext& context) {
  ProposeRequest request;
  if (const nlohmann::json* p = mcp_argument(arguments, "preset"); p && p->is_string()) {
    request.preset = p->get<std::string>();
  }
  if (const nlohmann::json* a = mcp_argument(arguments, "action"); a && a->is_string()) {
    request.action = a->get<std::string>();
  }
  // A given array, even an empty one or one without texts, is a list and wins over the preset.
  if (const nlohmann::json* ids = mcp_argument(arguments, "item_ids"); ids && ids->is_array()) {
    request.item_ids.emplace();
    for (const nlohmann::json& id : *ids) {
      if (id.is_string()) request.item_ids->push_back(id.get<std::string>());
    }
  }

  ValueOrError<CleanupProposal> proposal = propose_cleanup(context, request);
  if (!proposal.ok()) return McpToolOutcome::failure(proposal.error());
  return proposal_to_value(proposal.value());
}

}  // namespace quillmere
