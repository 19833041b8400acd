/*
 * Turns one input line into a JSON message, and one message into at most one reply. parse_mcp_line
 * reads the text, handle_mcp_message decides whether an answer is due and picks it by method name,
 * and a tool call goes on to the handler whose name matches in the given table. A failing tool
 * comes back as an ordinary result marked isError, while an unknown method gets a JSON-RPC error.
 * No state is kept here between messages, so tools can be called without an initialize first.
 */
#include "mcp/mcp_protocol.h"

#include <exception>

#include "json/reader.h"
#include "json/value_writer.h"
#include "text/text.h"
#include "version/version.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kNotificationPrefix = "notifications/";

// Copies `id` back in whatever JSON type it came, so a number, a text or a null returns unchanged
// for the client to match.
Json reply(const Json& id, Json result) {
  Json r = Json::object();
  r["id"] = id;
  r["jsonrpc"] = "2.0";
  r["result"] = std::move(result);
  return r;
}

Json text_content(std::string text) {
  Json item = Json::object();
  item["text"] = std::move(text);
  item["type"] = "text";
  return Json::array({std::move(item)});
}

Json tool_call(const Json& id, const Json& params, const std::vector<McpTool>& tools) {
  std::string name;
  Json arguments = Json::object();
  if (params.is_object()) {
    auto n = params.find("name");
    if (n != params.end() && n->is_string()) name = n->get<std::string>();
    auto a = params.find("arguments");
    if (a != params.end()) arguments = *a;
  }
  for (const McpTool& tool : tools) {
    // Names are compared exactly and a match returns on every path below, so a later tool of the
    // same name is never reached.
    if (tool.name != name) continue;
    // The try also covers building the reply: an exception while the outcome is being printed
    // becomes a tool error just like one from the handler.
    try {
      McpToolOutcome outcome = tool.handler(arguments);
      if (!outcome.ok()) return mcp_tool_error(id, outcome.error());
      return mcp_tool_result(id, outcome.value());
    } catch (const std::exception& e) {
      return mcp_tool_error(id, std::string("Internal error: ") + e.what());
    } catch (...) {
      return mcp_tool_error(id, "Internal error");
    }
  }
  // A call whose name is absent or not a text arrives here with an empty name, unless a tool is
  // registered under one.
  return mcp_tool_error(id, "Unknown tool: " + name);
}

}  // namespace

Json mcp_tool_result(const Json& id, const Json& value) {
  Json result = Json::object();
  result["content"] = text_content(json::value_to_pretty_json(value));
  return reply(id, std::move(result));
}

Json mcp_tool_error(const Json& id, std::string_view message) {
  Json result = Json::object();
  result["content"] = text_content(std::string(message));
  result["isError"] = true;
  return reply(id, std::move(result));
}

Json mcp_method_not_found(const Json& id, std::string_view method) {
  Json error = Json::object();
  error["code"] = kMcpMethodNotFound;
  error["message"] = "Method not found: " + std::string(method);
  Json r = Json::object();
  r["error"] = std::move(error);
  r["id"] = id;
  r["jsonrpc"] = "2.0";
  return r;
}

Json mcp_tools_list(const std::vector<McpTool>& tools) {
  Json list = Json::array();
  for (const McpTool& tool : tools) {
    Json descriptor = Json::object();
    descriptor["description"] = tool.description;
    descriptor["inputSchema"] = tool.input_schema;
    descriptor["name"] = tool.name;
    list.push_back(std::move(descriptor));
  }
  Json result = Json::object();
  result["tools"] = std::move(list);
  return result;
}

Json mcp_initialize_result() {
  Json capabilities = Json::object();
  capabilities["tools"] = Json::object();
  Json server = Json::object();
  server["name"] = kMcpServerName;
  server["version"] = kVersion;
  Json result = Json::object();
  result["capabilities"] = std::move(capabilities);
  result["protocolVersion"] = kMcpProtocolVersion;
  result["serverInfo"] = std::move(server);
  return result;
}

std::optional<Json> parse_mcp_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view text = text::trim_white_space(line);
  if (text.empty()) return std::nullopt;
  json::ParsedValue parsed = json::parse_value(text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(*parsed.value);
}

std::optional<Json> handle_mcp_message(const Json& message, const std::vector<McpTool>& tools) {
  if (!message.is_object()) return std::nullopt;
  auto id_member = message.find("id");
  if (id_member == message.end()) return std::nullopt;
  const Json& id = *id_member;

  std::string method;
  if (auto m = message.find("method"); m != message.end() && m->is_string()) {
    method = m->get<std::string>();
  }
  // A method such as "notifications/initialized" stays unanswered even when the message carries an
  // id; without this test it would fall through to the method-not-found reply.
  if (method.starts_with(kNotificationPrefix)) return std::nullopt;
  Json params = nullptr;
  if (auto p = message.find("params"); p != message.end()) params = *p;

  if (method == "ping") return reply(id, Json::object());
  if (method == "initialize") return reply(id, mcp_initialize_result());
  if (method == "tools/list") return reply(id, mcp_tools_list(tools));
  if (method == "tools/call") return tool_call(id, params, tools);
  // A missing or non-text method ends here too, as an empty name after "Method not found: ".
  return mcp_method_not_found(id, method);
}

}  // namespace quillmere
