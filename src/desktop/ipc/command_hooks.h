// The bodies of the dashboard commands that the support, update and installation parts provide.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "desktop/ipc/ipc_dispatcher.h"

namespace quillmere {

// The network services a build was made with, for the page to tell the user before anything is
// pressed: without one, the page disables its buttons and says why.
struct BuildServices {
  bool support_service = false;  // tickets can be sent (a support address was configured)
  bool update_feed = false;  // releases can be checked (a feed and its signing key were configured)
};

// The page's arguments of submit_support_ticket, read and checked by the dispatcher.
struct SupportTicketArgs {
  std::string kind;
  std::string message;
  std::optional<std::string> email;
  bool include_diagnostics = false;
};

// Each hook answers its command; the dispatcher runs it inline on the UI thread or on a task's
// thread as the comment says. A hook that is not set gives the answer after the arrow.
struct CommandHooks {
  // Inline; unset → "null". Bound to `duplicate_install_warning_reply`
  // (instance/duplicate_install.cpp) in system_hooks.cpp.
  std::function<IpcReply()> get_duplicate_install_warning;
  // Inline; unset → error "Support is not available in this build". Bound to
  // `get_support_diagnostics_preview` (support/support_diagnostics.cpp) in system_hooks.cpp.
  std::function<IpcReply()> get_support_diagnostics_preview;
  // Task; unset → "ERR_SUPPORT_NETWORK". Bound to `submit_support_ticket` with
  // `built_in_support_endpoint` (support/support_ticket.cpp) in system_hooks.cpp.
  std::function<IpcReply(const SupportTicketArgs&)> submit_support_ticket;
  // Task; unset → "Updater init failed: updates are not configured in this build". Bound to
  // `check_for_update` with `system_update_environment` (updates/update_commands.cpp) in
  // system_hooks.cpp.
  std::function<IpcReply()> check_for_update;
  // Task; unset → same as check_for_update. Bound to `install_update` with
  // `system_update_environment` (updates/update_commands.cpp) in system_hooks.cpp.
  std::function<IpcReply()> install_update;
  // What get_build_services answers (inline); by default neither service, as the unset hooks
  // above have none. Set to `built_in_services` in system_hooks.cpp.
  BuildServices services;
};

}  // namespace quillmere
