/*
 * Binds the page's support and update commands to what this build was configured with, and reports
 * which of those services exist. Each hook is a thin lambda that hands over to a function in the
 * support, instance or update code when the page calls it. The program's state and shell come from
 * the core passed in, while endpoints and the update environment are made afresh on each call.
 */
#include "desktop/system_hooks.h"

#include "desktop/instance/duplicate_install.h"
#include "desktop/support/support_diagnostics.h"
#include "desktop/support/support_ticket.h"
#include "desktop/updates/update_commands.h"
#include "network_settings/network_settings.h"

namespace quillmere {

// The lambdas copy core.state and core.shell instead of referring to `core`, so the reference need
// not outlive this call.
CommandHooks system_command_hooks(const DesktopCore& core) {
  CommandHooks hooks;
  // Bound to duplicate_install_warning_reply (instance/duplicate_install.cpp).
  hooks.get_duplicate_install_warning = [state = core.state] {
    return duplicate_install_warning_reply(*state);
  };
  // Bound to get_support_diagnostics_preview (support/support_diagnostics.cpp).
  hooks.get_support_diagnostics_preview = [state = core.state] {
    return get_support_diagnostics_preview(*state);
  };
  // Bound to submit_support_ticket at built_in_support_endpoint, logging through the shell
  // (support/support_ticket.cpp).
  hooks.submit_support_ticket = [state = core.state,
                                 shell = core.shell](const SupportTicketArgs& args) {
    return submit_support_ticket(*state, args, built_in_support_endpoint(),
                                 [shell](const std::string& line) { shell->log_line(line); });
  };
  // Bound to check_for_update and install_update in system_update_environment
  // (updates/update_commands.cpp).
  hooks.check_for_update = [] { return check_for_update(system_update_environment()); };
  hooks.install_update = [] { return install_update(system_update_environment()); };
  // Set to built_in_services, below.
  hooks.services = built_in_services();
  return hooks;
}

BuildServices built_in_services() {
  BuildServices services;
  // Looks only at the first character, so the constant must point at real text, and an empty one
  // means not configured.
  services.support_service = *kSupportBaseUrl != '\0';
  services.update_feed = *kUpdateFeedBaseUrl != '\0' && *kUpdatePublicKey != '\0';
  return services;
}

}  // namespace quillmere
