/*
 * Connects the session to the two output streams: results go to `out`, messages to `err`, flushed
 * at once, and a failed scan becomes a message plus an empty optional.
 */
#include "cli/cli_context.h"

#include <ostream>
#include <utility>

namespace quillmere {

std::optional<ScanSnapshot> load_and_scan(CliContext& context) {
  ValueOrError<ScanSnapshot> scan = context.session.load_and_scan();
  if (!scan.ok()) {
    write_message(context, scan.error());
    return std::nullopt;
  }
  return std::move(scan).value();
}

void write_result(CliContext& context, std::string_view json) {
  context.out << json << '\n';
  context.out.flush();
}

void write_message(CliContext& context, std::string_view message) {
  context.err << message << '\n';
  context.err.flush();
}

}  // namespace quillmere
