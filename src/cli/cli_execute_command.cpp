/*
 * Runs `execute` from arguments to exit code: the parsed options are copied into an
 * `ExecuteRequest`, `execute_saved_proposal` does the work, and its outcome is turned into JSON on
 * `out` or a message on `err`. Option errors return before the session is used.
 */
#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "model/cleanup_json.h"
#include "service/proposal_service.h"

namespace quillmere {

int run_execute_command(const std::vector<std::string>& args, CliContext& context) {
  ValueOrError<ExecuteArgs> parsed = parse_execute_args(args);
  if (!parsed.ok()) {
    write_message(context, parsed.error());
    return kCliRefused;
  }
  // Both references point into `parsed`, which must outlive them.
  const ExecuteArgs& options = parsed.value();
  const std::string& id = options.proposal_id;

  ExecuteRequest request;
  request.proposal_id = id;
  request.mode = options.mode;
  request.confirmed = options.confirmed;
  // `--force` fills only this field; it does not count as confirmation, which travels separately
  // in `confirmed`.
  request.allow_cautious = options.force;
  request.warn_running_tools = true;
  Events ignored;
  ExecuteOutcome outcome = execute_saved_proposal(context.session, request, ignored);
  if (!outcome.ok()) {
    // The two refusals have the command line's own texts and exit code.
    if (outcome.failed_step == ExecuteStep::kConfirmation) {
      write_message(context,
                    "Confirmation required: --cli execute refuses to run without --confirm "
                    "(or --confirm-proposal " +
                        id + "). Nothing was deleted.");
      return kCliRefused;
    }
    if (outcome.failed_step == ExecuteStep::kCaution) {
      write_message(context, "Refused: proposal '" + id +
                                 "' contains caution or dirty items (hasCautionOrDirty=true). Pass "
                                 "--force together with --confirm after reviewing.");
      return kCliRefused;
    }
    write_message(context, outcome.error);
    return kCliFailed;
  }
  const CleanupResult& result = outcome.execution->result;
  write_result(context, cleanup_result_to_pretty_json(result));
  // Partial success still counts as success: 2 succeeded and 1 failed gives `kCliOk`, 0 succeeded
  // and 3 failed gives `kCliFailed`. With both counts at 0 the result is `kCliOk`.
  return result.failed > 0 && result.succeeded == 0 ? kCliFailed : kCliOk;
}

}  // namespace quillmere
