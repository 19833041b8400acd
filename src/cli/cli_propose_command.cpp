/*
 * Turns the propose options into one request, lets the proposal service judge it, and writes the
 * proposal as JSON. Malformed options are refused before the service is called; an error from the
 * service counts as a failed run instead.
 */
#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "model/cleanup_json.h"
#include "service/proposal_service.h"

namespace quillmere {

int run_propose_command(const std::vector<std::string>& args, CliContext& context) {
  if (std::optional<std::string> unknown = unknown_propose_option(args)) {
    write_message(context, "Unknown option '" + *unknown + "'. " + std::string(kProposeUsage));
    return kCliRefused;
  }
  if (std::optional<std::string> missing = missing_propose_value(args)) {
    write_message(context, *missing + ". " + std::string(kProposeUsage));
    return kCliRefused;
  }
  ProposeRequest request;
  request.preset = first_option_value(args, "--preset");
  // Without --action the request asks for "delete"; an absent --preset stays empty, and absent
  // --item-ids leave the request's default in place.
  request.action = first_option_value(args, "--action").value_or("delete");
  if (std::optional<std::string> ids = first_option_value(args, "--item-ids")) {
    request.item_ids = split_item_ids(*ids);
  }

  ValueOrError<CleanupProposal> proposal = propose_cleanup(context.session, request);
  if (!proposal.ok()) {
    write_message(context, proposal.error());
    return kCliFailed;
  }
  write_result(context, proposal_to_pretty_json(proposal.value()));
  return kCliOk;
}

}  // namespace quillmere
