/*
 * Serves the tool call that creates a cleanup proposal: it reads the optional JSON arguments,
 * scans through the context, and returns the new proposal as a JSON value. A failed scan, request
 * or creation becomes a failure outcome with that step's error text.
 */
#include "agent_bridge/mcp_tools.h"
#include "cleanup/proposals.h"
#include "model/cleanup_json.h"
#include "stores/config_dir.h"

namespace quillmere {

McpToolOutcome run_propose_cleanup_tool(const nlohmann::json& arguments, McpContext& context) {
  std::optional<std::string> preset;
  // A preset that is not a string is treated as if it were absent, with no error; action and
  // item_ids follow the same rule, and action then keeps "delete".
  if (const nlohmann::json* p = mcp_argument(arguments, "preset"); p && p->is_string()) {
    preset = p->get<std::string>();
  }
  std::string action = "delete";
  if (const nlohmann::json* a = mcp_argument(arguments, "action"); a && a->is_string()) {
    action = a->get<std::string>();
  }
  // A given array, even an empty one or one without texts, is a list and wins over the preset.
  std::optional<std::vector<std::string>> item_ids;
  if (const nlohmann::json* ids = mcp_argument(arguments, "item_ids"); ids && ids->is_array()) {
    item_ids.emplace();
    for (const nlohmann::json& id : *ids) {
      // Entries that are not strings are skipped: ["a", 5, "b"] gives a and b, and [5] gives an
      // empty list that still counts as given.
      if (id.is_string()) item_ids->push_back(id.get<std::string>());
    }
  }

  ValueOrError<McpScan> scan = context.load_and_scan();
  if (!scan.ok()) return McpToolOutcome::failure(scan.error());
  ValueOrError<ProposalRequest> request = parse_proposal_request(preset, item_ids, action);
  if (!request.ok()) return McpToolOutcome::failure(request.error());
  ValueOrError<CleanupProposal> proposal =
      create_proposal(proposals_dir(config_dir(context.folders)), scan.value().report.items,
                      request.value(), context.stamp);
  if (!proposal.ok()) return McpToolOutcome::failure(proposal.error());
  return proposal_to_value(proposal.value());
}

}  // namespace quillmere
