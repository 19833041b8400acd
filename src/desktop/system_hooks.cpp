#include "desktop/system_hooks.h"

#include "desktop/instance/duplicate_install.h"
#include "desktop/support/support_diagnostics.h"
#include "desktop/support/support_ticket.h"
#include "desktop/updates/update_commands.h"
#include "network_settings/network_settings.h"

namespace quillmere {

CommandHooks system_command_hooks(const DesktopCore& core) {
  CommandHooks hooks;
  hooks.get_duplicate_install_warning = [state = core.state] {
    return duplicate_install_warning_reply(*state);
  };
  hooks.get_support_diagnostics_preview = [state = core.state] {
    return get_support_diagnostics_preview(*state);
  };
  hooks.submit_support_ticket = [state = core.state,
                                 shell = core.shell](const SupportTicketArgs& args) {
    return submit_support_ticket(*state, args, built_in_support_endpoint(),
                                 [shell](const std::string& line) { shell->log_line(line); });
  };
  hooks.check_for_update = [] { return check_for_update(system_update_environment()); };
  hooks.install_update = [] { return install_update(system_update_environment()); };
  hooks.services = built_in_services();
  return hooks;
}

BuildServices built_in_services() {
  BuildServices services;
  services.support_service = *kSupportBaseUrl != '\0';
  services.update_feed = *kUpdateFeedBaseUrl != '\0' && *kUpdatePublicKey != '\0';
  return services;
}

}  // namespace quillmere
