#include "cli/cli_commands.h"
#include "cli/cli_context.h"
#include "json/value_writer.h"
#include "service/agent_integration.h"

namespace quillmere {

// Unlike the dashboard's copy this names the executable's path even in a store install.
int run_mcp_config_command(const std::vector<std::string>& /*args*/, CliContext& context) {
  std::string command = current_exe_text().value_or(std::string(kExeNameFallback));
  write_result(context, json::value_to_pretty_json(mcp_client_config(command)));
  return kCliOk;
}

}  // namespace quillmere
