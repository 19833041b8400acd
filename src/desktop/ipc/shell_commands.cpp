// The dashboard's hand-overs to the desktop: folder, web address, Trash.
#include <optional>
#include <string>

#include "desktop/ipc/ipc_commands.h"
#include "desktop/ipc/shell_actions.h"

namespace quillmere {
namespace {

// Maps the openers' convention to a reply: a filled optional becomes the error, an empty one the
// JSON text null, as these commands have no result to give.
IpcReply null_or_error(const std::optional<std::string>& error) {
  return error ? IpcReply::error(*error) : IpcReply::value("null");
}

}  // namespace

IpcReply run_open_in_explorer(const CommandContext& /*context*/, const CommandArgs& args) {
  ValueOrError<std::string> path = args.text("path");
  // An argument that cannot be read ends the command with its own error, before the desktop is
  // asked for anything.
  if (!path.ok()) return IpcReply::error(path.error());
  return null_or_error(open_in_explorer(path.value()));
}

IpcReply run_open_url_in_browser(const CommandContext& /*context*/, const CommandArgs& args) {
  ValueOrError<std::string> url = args.text("url");
  if (!url.ok()) return IpcReply::error(url.error());
  return null_or_error(launch_url(url.value()));
}

IpcReply run_open_recycle_bin(const CommandContext& /*context*/, const CommandArgs& /*args*/) {
  return null_or_error(open_recycle_bin());
}

}  // namespace quillmere
