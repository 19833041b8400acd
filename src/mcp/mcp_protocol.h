// The MCP server's JSON-RPC layer: which messages are answered, the four methods, the reply
// envelopes and the dispatch of tool calls by name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/value_or_error.h"

namespace quillmere {

inline constexpr const char* kMcpProtocolVersion = "2024-11-05";
inline constexpr const char* kMcpServerName = "quillmere";
inline constexpr int kMcpMethodNotFound = -32601;

// What a tool handler gives back: a JSON value (success) or the error text shown to the agent.
using McpToolOutcome = ValueOrError<nlohmann::json>;

// One tool as the server sees it. `handler` receives the call's `arguments` exactly as sent (an
// empty object when the call had none); it may throw only on a bug, which the dispatch turns
// into a tool error.
struct McpTool {
  std::string name;
  std::string description;
  nlohmann::json input_schema;
  std::function<McpToolOutcome(const nlohmann::json& arguments)> handler;
};

// The reply to a successful tool call: {"id", "jsonrpc": "2.0", "result": {"content": [{"text":
// value pretty-printed (two-space indent, no final line feed), "type": "text"}]}}.
nlohmann::json mcp_tool_result(const nlohmann::json& id, const nlohmann::json& value);

// The reply to a failed tool call: as mcp_tool_result with `message` as the text unchanged, and
// `isError` true beside `content`. Still a JSON-RPC success.
nlohmann::json mcp_tool_error(const nlohmann::json& id, std::string_view message);

// The only JSON-RPC error: {"error": {"code": -32601, "message": "Method not found: {method}"},
// "id", "jsonrpc": "2.0"}.
nlohmann::json mcp_method_not_found(const nlohmann::json& id, std::string_view method);

// The result of "tools/list": {"tools": [descriptor...]} in the order of `tools`, each
// descriptor {"description", "inputSchema", "name"}.
nlohmann::json mcp_tools_list(const std::vector<McpTool>& tools);

// The result of "initialize", whatever the client offered: capabilities {"tools": {}},
// protocolVersion "2024-11-05", serverInfo {"name": "quillmere", "version": kVersion}.
nlohmann::json mcp_initialize_result();

// Turns one input line (its line feed already removed) into a message: drops one trailing
// carriage return, trims Unicode White_Space, then reads exactly one strict JSON value (no
// byte-order mark, depth below 128). Nothing for a blank line or one that does not parse.
std::optional<nlohmann::json> parse_mcp_line(std::string_view line);

// The reply to one message, or nothing when it is not a request: a non-object, an object
// without an `id` member (an `id` of null is present), or a method that begins with
// "notifications/". `method` is read when it is text (else ""), `params` as given (else null);
// `jsonrpc` is not checked. "ping" gives {}, "initialize" and "tools/list" their fixed results,
// "tools/call" runs the tool named by params.name (text, else "") with params.arguments (any
// value, else {}) and wraps its outcome; an unknown name gives the tool error "Unknown tool:
// {name}". Any other method, compared exactly, gives mcp_method_not_found. A handler that
// throws gives the tool error "Internal error: {what}"; nothing escapes.
std::optional<nlohmann::json> handle_mcp_message(const nlohmann::json& message,
                                                 const std::vector<McpTool>& tools);

}  // namespace quillmere
