/*
 * Runs the propose subcommand: it turns the options into a request, scans, and stores a proposal
 * built from the scanned items, which it prints as JSON without removing any of them.
 */
#include "agent_bridge/cli_args.h"
#include "agent_bridge/cli_commands.h"
#include "agent_bridge/cli_context.h"
#include "cleanup/proposals.h"
#include "model/cleanup_json.h"
#include "stores/config_dir.h"

namespace quillmere {

int run_propose_command(const std::vector<std::string>& args, CliContext& context) {
  if (std::optional<std::string> unknown = unknown_propose_option(args)) {
    write_message(context, "Unknown option '" + *unknown + "'. " + std::string(kProposeUsage));
    return kCliRefused;
  }
  std::optional<std::string> preset = first_option_value(args, "--preset");
  std::string action = first_option_value(args, "--action").value_or("delete");
  // Stays empty when --item-ids is absent, which parse_proposal_request can tell apart from a list
  // that was given.
  std::optional<std::vector<std::string>> item_ids;
  if (std::optional<std::string> ids = first_option_value(args, "--item-ids")) {
    item_ids = split_item_ids(*ids);
  }

  std::optional<CliScan> scan = load_and_scan(context);
  if (!scan) return kCliFailed;
  // Parsed after the scan, so a rejected preset, id list or action shows up only then and ends
  // with kCliFailed, whereas an unknown option ends with kCliRefused before scanning.
  ValueOrError<ProposalRequest> request = parse_proposal_request(preset, item_ids, action);
  if (!request.ok()) {
    write_message(context, request.error());
    return kCliFailed;
  }
  ValueOrError<CleanupProposal> proposal =
      create_proposal(proposals_dir(config_dir(context.folders)), scan->report.items,
                      request.value(), system_proposal_stamp());
  if (!proposal.ok()) {
    write_message(context, proposal.error());
    return kCliFailed;
  }
  write_result(context, proposal_to_pretty_json(proposal.value()));
  return kCliOk;
}

}  // namespace quillmere
