// The five MCP tools: their descriptors, what each handler needs, and the pure pieces of their
// argument rules.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp/mcp_protocol.h"
#include "model/cleanup_records.h"
#include "model/scan_records.h"
#include "platform/known_folders.h"
#include "service/session.h"

namespace quillmere {

inline constexpr const char* kMcpSummaryTool = "quillmere_summary";
inline constexpr const char* kMcpListItemsTool = "quillmere_list_items";
inline constexpr const char* kMcpInspectItemTool = "quillmere_inspect_item";
inline constexpr const char* kMcpProposeCleanupTool = "quillmere_propose_cleanup";
inline constexpr const char* kMcpExecuteCleanupTool = "quillmere_execute_cleanup";

// Error texts of the tools' own argument rules, byte for byte.
inline constexpr const char* kMissingPathText = "Missing required argument: path";
inline constexpr const char* kMissingProposalIdText = "Missing required argument: proposal_id";
inline constexpr const char* kNotConfirmedText =
    "Permission required: user_confirmed must be true after asking the user for approval.";
inline constexpr const char* kPermanentRefusedText =
    "Permanent deletion is disabled in MCP mode for safety. Use mode: 'recycle_bin'.";
inline constexpr const char* kCleanupFailedText = "Cleanup failed";
inline constexpr const char* kAgentCleanupTitle = "Quillmere \u2014 Agent Cleanup";

// The list size when `limit` is not a non-negative integer.
inline constexpr std::size_t kDefaultListLimit = 30;

// The settings a tool read and the fresh scan it ran with them.
using McpScan = ScanSnapshot;

// What the tools work with: the shared session (whose load_and_scan failure text, "Scan failed:
// {why}", a tool returns as its error) and the notifier. system_mcp_context gives the real
// machine, tests inject parts.
struct McpContext : Session {
  // Shows a notification and returns at once (platform::show_toast).
  std::function<void(const std::string& title, const std::string& body)> show_toast;
};

// The context of this process on this machine, over `folders` resolved once by the caller.
McpContext system_mcp_context(const platform::KnownFolders& folders);

// The five tools in their listed order (summary, list_items, inspect_item, propose_cleanup,
// execute_cleanup) with their fixed descriptions and input schemas, each handler bound to
// `context`, which must outlive the returned table.
std::vector<McpTool> mcp_tools(McpContext& context);

// The filters of quillmere_list_items, already read from the arguments.
struct ListFilter {
  std::optional<std::string> app;         // lower-cased; wire name or lower-cased label
  std::optional<std::string> risk_level;  // lower-cased; the RiskLevel wire name
  std::optional<std::string> search;      // lower-cased; substring of name, path, branch, PR title
  std::size_t limit = kDefaultListLimit;
};

// Reads `arguments`: app, risk_level and search when they are texts, each lower-cased (full
// Unicode mapping); limit when it is a JSON integer >= 0 (0 kept), else kDefaultListLimit (a
// negative number, a float such as 2.5 or 10.0, a text such as "5"). Members of another type,
// or arguments that are not an object, count as not given.
ListFilter read_list_filter(const nlohmann::json& arguments);

// The items of `items` (scan order) that pass every given filter, at most `filter.limit` of
// them; stops at the limit, so limit 0 looks at nothing. `app` matches the AppKind wire name or
// the lower-cased appLabel; `risk_level` the RiskLevel wire name; `search` is a substring of
// "{name} {path} {branch} {prTitle}" lower-cased (absent parts empty, their blanks kept; an
// empty search matches all).
std::vector<ScanItem> filter_list_items(const std::vector<ScanItem>& items,
                                        const ListFilter& filter);

// "Cleaned {succeeded} item(s) ({MB} MB freed)", MB being totalFreedBytes / 1048576 with one
// digit after the point ("12.5", "0.0").
std::string cleanup_notification_body(const CleanupResult& result);

// The handlers, each taking the call's `arguments` as sent (members are read only when it is an
// object; a member of another JSON type than the one read counts as absent). Every one that
// looks at items runs context.load_and_scan, whose failure text is returned as the error.

// quillmere_summary: build_summary of a fresh scan with the settings' totalSavedBytes, agent
// form. Arguments are ignored.
McpToolOutcome run_summary_tool(const nlohmann::json& arguments, McpContext& context);

// quillmere_list_items: {"count", "items"} of filter_list_items(report items,
// read_list_filter(arguments)), items as ScanItem values. No error of its own.
McpToolOutcome run_list_items_tool(const nlohmann::json& arguments, McpContext& context);

// quillmere_inspect_item: `path` not a text gives kMissingPathText before any scan; otherwise
// check_inspect_path(path as given, report items, profile folder): the InspectResult value or
// its error text unchanged.
McpToolOutcome run_inspect_item_tool(const nlohmann::json& arguments, McpContext& context);

// quillmere_propose_cleanup: `preset` (text, else none), `action` (text, else "delete") and
// `item_ids` (an array: its texts in order, duplicates kept; even empty it is a list that wins
// over the preset) passed unchanged to propose_cleanup (a fresh scan, then create_proposal in
// the proposals folder of the configuration folder). The saved proposal's value, or the scan's
// or create_proposal's text. Deletes nothing.
McpToolOutcome run_propose_cleanup_tool(const nlohmann::json& arguments, McpContext& context);

// quillmere_execute_cleanup, checked in this order before any scan: `user_confirmed` not the
// JSON true: kNotConfirmedText; `proposal_id` not a text: kMissingProposalIdText; `mode` a text
// other than exactly "recycle_bin": kPermanentRefusedText (any other type means recycle_bin).
// Then execute_saved_proposal into the Trash, confirmed, caution items allowed, without
// running-tool warnings: the proposal is loaded, then a fresh scan runs and the proposal is
// carried out over its items (any failing step's text unchanged). When no item succeeded and
// one failed: the CleanupResult as pretty JSON is the error (or kCleanupFailedText should that
// be empty), with no notification. Otherwise one notification (kAgentCleanupTitle,
// cleanup_notification_body) and {"action", "result"}.
McpToolOutcome run_execute_cleanup_tool(const nlohmann::json& arguments, McpContext& context);

// The member `name` of `arguments` when `arguments` is an object that has it, else nullptr.
const nlohmann::json* mcp_argument(const nlohmann::json& arguments, const char* name);

}  // namespace quillmere
