/*
 * Builds the table of tools that the protocol layer lists and dispatches on, and the context their
 * handlers share. Each entry pairs a name, a description and a schema with a lambda that passes
 * the arguments and the shared context to the tool's run function. The schemas only tell the
 * client what to send: no call is checked against them here, so handlers that take arguments look
 * them up with mcp_argument and test the types themselves.
 */
#include "mcp/mcp_tools.h"

#include <utility>

#include "platform/notify.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

Json property(const char* type, const char* description) {
  Json p = Json::object();
  p["type"] = type;
  p["description"] = description;
  return p;
}

Json property_with_enum(const char* type, const char* description, Json values) {
  Json p = property(type, description);
  p["enum"] = std::move(values);
  return p;
}

// The result is open: JSON Schema admits unlisted members and requires none unless told otherwise,
// so callers add `required` or `additionalProperties` where they need them.
Json schema(Json properties) {
  Json s = Json::object();
  s["type"] = "object";
  s["properties"] = std::move(properties);
  return s;
}

Json summary_schema() {
  Json s = schema(Json::object());
  s["additionalProperties"] = false;
  return s;
}

Json list_items_schema() {
  Json p = Json::object();
  p["app"] =
      property("string",
               "Filter by app: claude, cursor, antigravity, codex_chat_gpt, hermes, git_workspace");
  p["risk_level"] = property(
      "string", "Filter by risk: safe_zero_loss, history_old, caution_backup, protected_active");
  p["search"] = property("string", "Substring filter on name, path, branch, or PR");
  // The 30 is plain text and does not follow kDefaultListLimit, so a change to one needs the same
  // change to the other.
  p["limit"] = property("integer", "Max items to return (default 30)");
  return schema(std::move(p));
}

Json inspect_item_schema() {
  Json p = Json::object();
  p["path"] = property("string", "Absolute path of the item to inspect");
  Json s = schema(std::move(p));
  s["required"] = Json::array({"path"});
  return s;
}

Json propose_cleanup_schema() {
  Json p = Json::object();
  p["preset"] = property_with_enum(
      "string",
      "'express' = zero-risk orphans/caches; 'recommended' = express + safe inactive >7d; "
      "'deep' = includes old >30d history",
      Json::array({"express", "recommended", "deep"}));
  Json ids = property("array", "Specific item IDs to propose instead of preset");
  // The inner pair becomes one member, giving {"type": "string"} as the schema of each entry. The
  // handler skips entries of another type instead of refusing the call.
  ids["items"] = Json::object({{"type", "string"}});
  p["item_ids"] = std::move(ids);
  p["action"] = property_with_enum(
      "string",
      "'delete' removes items; 'diet' removes only heavy build/node_modules artifacts inside "
      "worktrees",
      Json::array({"delete", "diet"}));
  return schema(std::move(p));
}

Json execute_cleanup_schema() {
  Json p = Json::object();
  p["proposal_id"] = property("string", "Proposal ID returned by quillmere_propose_cleanup");
  // The type alone also admits false; it is the handler that turns down anything but true.
  p["user_confirmed"] =
      property("boolean", "Must be true, confirming the user reviewed and approved the proposal");
  p["mode"] = property_with_enum(
      "string",
      "Moves targets safely to the OS Recycle Bin / Trash (permanent deletion is disabled in MCP "
      "mode)",
      Json::array({"recycle_bin"}));
  Json s = schema(std::move(p));
  // `mode` is not listed because a call without it goes to the Trash, just as one naming
  // recycle_bin does.
  s["required"] = Json::array({"proposal_id", "user_confirmed"});
  return s;
}

}  // namespace

McpContext system_mcp_context(const platform::KnownFolders& folders) {
  // The first initializer fills the Session base and the second show_toast, so the order of
  // McpContext's members matters here.
  return {system_session(folders), [](const std::string& title, const std::string& body) {
            platform::show_toast(title, body);
          }};
}

std::vector<McpTool> mcp_tools(McpContext& context) {
  // The lambdas copy this pointer, not the context, so all the handlers work on one McpContext,
  // which must stay at the same address while the table is in use.
  McpContext* c = &context;
  return {
      {kMcpSummaryTool,
       "Scan AI tool sessions (Claude, Cursor, Antigravity, Codex/ChatGPT, Hermes), git "
       "worktrees, GitHub PR states, and caches. Returns totals, active protected sessions, and "
       "top 20 space hogs with risk levels.",
       summary_schema(), [c](const Json& args) { return run_summary_tool(args, *c); }},
      {kMcpListItemsTool, "List and filter detected worktrees, sessions, histories, and caches.",
       list_items_schema(), [c](const Json& args) { return run_list_items_tool(args, *c); }},
      {kMcpInspectItemTool,
       "Inspect internal files and top space-consuming children of a specific worktree or cache "
       "folder (X-Ray).",
       inspect_item_schema(), [c](const Json& args) { return run_inspect_item_tool(args, *c); }},
      {kMcpProposeCleanupTool,
       "Create a permission-gated cleanup or worktree-diet proposal WITHOUT deleting anything. "
       "Always show the returned proposal summary to the user and obtain confirmation before "
       "calling quillmere_execute_cleanup.",
       propose_cleanup_schema(),
       [c](const Json& args) { return run_propose_cleanup_tool(args, *c); }},
      {kMcpExecuteCleanupTool,
       "Execute a previously created cleanup proposal ONLY after the user has explicitly "
       "confirmed it.",
       execute_cleanup_schema(),
       [c](const Json& args) { return run_execute_cleanup_tool(args, *c); }},
  };
}

// The pointer leads into `arguments`, so it is good only while that value lives unchanged. A
// member given as null yields a pointer to a JSON null, not nullptr, so callers still need their
// type check.
const Json* mcp_argument(const Json& arguments, const char* name) {
  if (!arguments.is_object()) return nullptr;
  auto it = arguments.find(name);
  return it == arguments.end() ? nullptr : &*it;
}

}  // namespace quillmere
