/*
 * Builds the record that shows how to connect an agent to this executable, and writes it as JSON.
 * A store install skips the path lookup; otherwise the path found feeds both the MCP configuration
 * and the quoted summary command. The functions share no state, so a record can also be built for
 * a path the caller supplies.
 */
#include "service/agent_integration.h"

#include "json/record_codec.h"
#include "json/value_writer.h"
#include "platform/current_exe.h"
#include "platform/store_install.h"
#include "text/text.h"

namespace quillmere {

std::optional<std::string> current_exe_text() {
  platform::ExePath exe = platform::current_exe();
  // An empty path counts as unreadable even without an error, so callers handle one kind of
  // absence.
  if (exe.error.failed() || exe.path.empty()) return std::nullopt;
  return text::to_text_lossy(exe.path);
}

nlohmann::json mcp_client_config(const std::string& command) {
  nlohmann::json server = nlohmann::json::object();
  server["args"] = nlohmann::json::array({"--mcp"});
  server["command"] = command;
  nlohmann::json servers = nlohmann::json::object();
  servers["quillmere"] = std::move(server);
  nlohmann::json config = nlohmann::json::object();
  config["mcpServers"] = std::move(servers);
  return config;
}

std::string shell_double_quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    // A POSIX shell still interprets these four characters inside double quotes, so a$b is written
    // as "a\$b" and $b is not expanded.
    if (c == '"' || c == '$' || c == '`' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

AgentIntegrationInfo agent_integration_info(bool store,
                                            const std::optional<std::string>& exe_path) {
  AgentIntegrationInfo info;
  info.isStoreManaged = store;
  info.exePath = store || !exe_path ? std::string(kExeNameFallback) : *exe_path;
  // The path goes in unquoted because the JSON writer does its own escaping; only the command line
  // below needs shell quoting.
  info.mcpJson = json::value_to_pretty_json(mcp_client_config(info.exePath));
  info.cliSummaryCmd = store ? std::string(kExeNameFallback) + " --cli summary"
                             : shell_double_quote(info.exePath) + " --cli summary";
  return info;
}

AgentIntegrationInfo get_agent_integration_info() {
  bool store = platform::is_store_install();
  return agent_integration_info(store, store ? std::nullopt : current_exe_text());
}

constexpr auto json_fields(std::type_identity<AgentIntegrationInfo>) {
  return json::RecordFields{
      "AgentIntegrationInfo",
      json::field("exePath", &AgentIntegrationInfo::exePath),
      json::field("mcpJson", &AgentIntegrationInfo::mcpJson),
      json::field("cliSummaryCmd", &AgentIntegrationInfo::cliSummaryCmd),
      json::field("isStoreManaged", &AgentIntegrationInfo::isStoreManaged),
  };
}

std::string write_agent_integration_info(const AgentIntegrationInfo& info) {
  return json::record_text(info, json::RecordWriter::Style::kCompact);
}

}  // namespace quillmere
