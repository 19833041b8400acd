/*
 * Runs the execute subcommand: parses the arguments, applies the cheap refusals, scans, executes
 * the proposal against the fresh report and writes the result as JSON. Missing confirmation or a
 * missing --force ends with kCliRefused before the scan starts, while a proposal that cannot be
 * loaded ends with kCliFailed. Freed bytes are recorded through a callback in the execution
 * context.
 */
#include "agent_bridge/cli_args.h"
#include "agent_bridge/cli_commands.h"
#include "agent_bridge/cli_context.h"
#include "agent_bridge/cli_execute.h"
#include "cleanup/proposals.h"
#include "model/cleanup_json.h"
#include "stores/config_dir.h"
#include "stores/freed_space.h"

namespace quillmere {

int run_execute_command(const std::vector<std::string>& args, CliContext& context) {
  ValueOrError<ExecuteArgs> parsed = parse_execute_args(args);
  if (!parsed.ok()) {
    write_message(context, parsed.error());
    return kCliRefused;
  }
  const ExecuteArgs& options = parsed.value();
  const std::string& id = options.proposal_id;
  if (!options.confirmed) {
    write_message(context,
                  "Confirmation required: --cli execute refuses to run without --confirm "
                  "(or --confirm-proposal " +
                      id + "). Nothing was deleted.");
    return kCliRefused;
  }

  const std::string dir = proposals_dir(config_dir(context.folders));
  // Loaded ahead of the scan so that a bad id or a missing --force costs no scan;
  // execute_confirmed loads it and tests the flag again afterwards.
  ValueOrError<LoadedProposal> proposal = load_proposal(dir, id);
  if (!proposal.ok()) {
    write_message(context, proposal.error());
    return kCliFailed;
  }
  if (proposal.value().record.hasCautionOrDirty && !options.force) {
    write_message(context, "Refused: proposal '" + id +
                               "' contains caution or dirty items (hasCautionOrDirty=true). Pass "
                               "--force together with --confirm after reviewing.");
    return kCliRefused;
  }

  std::optional<CliScan> scan = load_and_scan(context);
  if (!scan) return kCliFailed;
  const platform::KnownFolders& folders = context.folders;
  // The callback holds a reference into context.folders, so context must outlive execution.
  ExecutionContext execution{
      removal_context(folders),
      [&folders](std::uint64_t bytes, DeleteMode mode) { add_freed_bytes(folders, bytes, mode); }};
  ConfirmedExecution request{options.mode, options.confirmed, options.force};
  ValueOrError<ProposalExecution> executed =
      execute_confirmed(dir, id, request, scan->report, execution);
  if (!executed.ok()) {
    write_message(context, executed.error());
    return kCliFailed;
  }
  const CleanupResult& result = executed.value().result;
  write_result(context, cleanup_result_to_pretty_json(result));
  // Partial success is still kCliOk: 3 removed and 1 failed gives kCliOk, 0 removed and 1 failed
  // gives kCliFailed, and an empty result with 0 of both gives kCliOk.
  return result.failed > 0 && result.succeeded == 0 ? kCliFailed : kCliOk;
}

}  // namespace quillmere
