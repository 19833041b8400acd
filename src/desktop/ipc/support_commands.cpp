// The dashboard's support and update commands: their arguments, then the hooks' bodies.
#include <utility>

#include "desktop/ipc/ipc_commands.h"

namespace quillmere {

// A hook that is not set tests false and is answered with an error text instead of being called;
// the other commands here do the same.
IpcReply run_get_support_diagnostics_preview(const CommandContext& context,
                                             const CommandArgs& /*args*/) {
  const auto& hook = context.hooks.get_support_diagnostics_preview;
  return hook ? hook() : IpcReply::error(kSupportUnavailableError);
}

// Reads the arguments in a fixed order and stops at the first one that fails, so the hook is
// handed a ticket only once all four fields are filled in.
IpcReply run_submit_support_ticket(const CommandContext& context, const CommandArgs& args) {
  SupportTicketArgs ticket;
  ValueOrError<std::string> kind = args.text("kind");
  if (!kind.ok()) return IpcReply::error(kind.error());
  ticket.kind = std::move(kind).value();
  ValueOrError<std::string> message = args.text("message");
  if (!message.ok()) return IpcReply::error(message.error());
  ticket.message = std::move(message).value();
  ValueOrError<std::optional<std::string>> email = args.optional_text("email");
  // Being ok does not mean there is an address: the value is itself optional and may be empty.
  if (!email.ok()) return IpcReply::error(email.error());
  ticket.email = std::move(email).value();
  ValueOrError<bool> include = args.flag("includeDiagnostics");
  if (!include.ok()) return IpcReply::error(include.error());
  ticket.include_diagnostics = include.value();

  const auto& hook = context.hooks.submit_support_ticket;
  // The page gets the same error here as when send_support_ticket cannot reach the service.
  return hook ? hook(ticket) : IpcReply::error(kSupportNetworkError);
}

IpcReply run_check_for_update(const CommandContext& context, const CommandArgs& /*args*/) {
  const auto& hook = context.hooks.check_for_update;
  return hook ? hook() : IpcReply::error(kUpdaterUnavailableError);
}

IpcReply run_install_update(const CommandContext& context, const CommandArgs& /*args*/) {
  const auto& hook = context.hooks.install_update;
  return hook ? hook() : IpcReply::error(kUpdaterUnavailableError);
}

}  // namespace quillmere
