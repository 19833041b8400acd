// What the dashboard shows to connect an AI agent: the MCP client configuration for this
// executable and the command line that prints a summary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillmere {

// The name the program goes by when its path is unknown or a store manages it.
inline constexpr std::string_view kExeNameFallback = "quillmere";

struct AgentIntegrationInfo {
  std::string exePath;        // store install: "quillmere"; else the executable's path, or
                              // "quillmere" when it cannot be read
  std::string mcpJson;        // mcp_client_config(exePath), pretty, no final line feed
  std::string cliSummaryCmd;  // store: "quillmere --cli summary"; else the quoted exePath and
                              // " --cli summary"
  bool isStoreManaged = false;
};

// The running executable's path as text (invalid UTF-8 replaced by U+FFFD); nothing when the
// path cannot be read.
std::optional<std::string> current_exe_text();

// The configuration an MCP client needs to start `command` as this program's MCP server:
// {"mcpServers": {"quillmere": {"args": ["--mcp"], "command": command}}}, a free value.
nlohmann::json mcp_client_config(const std::string& command);

// `text` in double quotes, with `"`, `$`, "`" and `\` escaped by a backslash, so that a POSIX
// shell reads it back as exactly one word holding `text`.
std::string shell_double_quote(std::string_view text);

// The record for a store install (`store`) or for the executable at `exe_path` (nothing:
// unknown). Pure.
AgentIntegrationInfo agent_integration_info(bool store, const std::optional<std::string>& exe_path);

// The record for this running installation. Reads no file; cannot fail.
AgentIntegrationInfo get_agent_integration_info();

// The record as compact JSON, keys in declaration order, for the dashboard.
std::string write_agent_integration_info(const AgentIntegrationInfo& info);

}  // namespace quillmere
