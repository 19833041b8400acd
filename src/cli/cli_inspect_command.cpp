/*
 * Answers one inspect request by checking the given path against the items of a fresh scan and the
 * profile folder, and writes the verdict as JSON.
 */
#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "model/cleanup_json.h"
#include "service/xray_access.h"

namespace quillmere {

int run_inspect_command(const std::vector<std::string>& args, CliContext& context) {
  // The path is read from args[1], so a shorter list is refused before a scan is spent on it.
  if (args.size() < 2) {
    write_message(context, "Usage: quillmere --cli inspect <path>");
    return kCliRefused;
  }
  // The scan comes first, also for a path that does not exist.
  std::optional<ScanSnapshot> scan = load_and_scan(context);
  if (!scan) return kCliFailed;
  ValueOrError<InspectResult> inspected =
      check_inspect_path(args[1], scan->report.items, context.session.folders.profile);
  if (!inspected.ok()) {
    write_message(context, inspected.error());
    return kCliFailed;
  }
  write_result(context, inspect_result_to_pretty_json(inspected.value()));
  return kCliOk;
}

}  // namespace quillmere
