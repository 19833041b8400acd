/*
 * Looks a command name up in a small table, runs the matching function on the calling thread and
 * passes its reply to the callback. The functions turn failed reads into error replies, and
 * successful ones into JSON text.
 */
#include "desktop/core_dispatcher.h"

#include <exception>
#include <utility>

#include "model/scan_json.h"
#include "stores/app_settings.h"

namespace quillmere {
namespace {

IpcReply run_get_settings(const DesktopCore& core) {
  ValueOrError<AppSettings> settings = get_settings(*core.state, *core.backend);
  if (!settings.ok()) return IpcReply::error(settings.error());
  return IpcReply::value(app_settings_to_json(settings.value()));
}

IpcReply run_get_last_scan(const DesktopCore& core) {
  ValueOrError<std::optional<ScanReport>> stored = get_last_scan(*core.state);
  if (!stored.ok()) return IpcReply::error(stored.error());
  // No report yet is a normal answer, not an error: the page gets the JSON literal null.
  if (!stored.value()) return IpcReply::value("null");
  return IpcReply::value(scan_report_to_json(*stored.value()));
}

struct InlineCommand {
  const char* name;
  IpcReply (*run)(const DesktopCore& core);
};

constexpr InlineCommand kCommands[] = {
    {"get_settings", run_get_settings},
    {"get_last_scan", run_get_last_scan},
};

}  // namespace

void CoreDispatcher::dispatch(const std::string& cmd, const std::string& /*args_json*/,
                              IpcDone done) {
  // Starts as the not-found reply, which stands unless a table entry matches.
  IpcReply reply = IpcReply::error(command_not_found_error(cmd));
  for (const InlineCommand& command : kCommands) {
    if (cmd != command.name) continue;
    // An exception from a command becomes an error reply, so the page still gets its answer.
    try {
      reply = command.run(core_);
    } catch (const std::exception& e) {
      reply = IpcReply::error("Command " + cmd + " failed: " + e.what());
    }
    break;
  }
  done(std::move(reply));
}

}  // namespace quillmere
