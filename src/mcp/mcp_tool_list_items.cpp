/*
 * Answers a list call by scanning, reading the filters and keeping the items that pass, in scan
 * order. Text filters are lower-cased once, when read; the matching relies on that and lower-cases
 * only the item's label and search text. All given filters must pass.
 */
#include "mcp/mcp_tools.h"
#include "model/enums.h"
#include "model/scan_json.h"
#include "text/text.h"

namespace quillmere {
namespace {

std::optional<std::string> lower_text_argument(const nlohmann::json& arguments, const char* name) {
  const nlohmann::json* value = mcp_argument(arguments, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return text::to_lower(value->get_ref<const std::string&>());
}

bool passes(const ScanItem& item, const ListFilter& filter) {
  // Fails only when both names differ from the filter. The wire name is compared as it stands, so
  // one with a capital letter could not match.
  if (filter.app && wire_name(item.app) != *filter.app &&
      text::to_lower(item.appLabel) != *filter.app) {
    return false;
  }
  if (filter.risk_level && wire_name(item.riskLevel) != *filter.risk_level) return false;
  if (filter.search && !filter.search->empty()) {
    // One joined text, so a search may span the end of one part and the start of the next.
    std::string haystack = item.name + " " + item.path + " " + item.branch.value_or("") + " " +
                           item.prTitle.value_or("");
    // An item "api" at "/w/api" with no branch and the PR title "Fix" is searched as "api /w/api
    // fix", with two blanks where the branch would be.
    if (text::to_lower(haystack).find(*filter.search) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

ListFilter read_list_filter(const nlohmann::json& arguments) {
  ListFilter filter;
  filter.app = lower_text_argument(arguments, "app");
  filter.risk_level = lower_text_argument(arguments, "risk_level");
  filter.search = lower_text_argument(arguments, "search");
  const nlohmann::json* limit = mcp_argument(arguments, "limit");
  // Only a whole JSON integer counts: the reader keeps 10.0 a float, so it falls back too.
  if (limit != nullptr && limit->is_number_integer() &&
      (limit->is_number_unsigned() || limit->get<std::int64_t>() >= 0)) {
    // The value is known to be non-negative, so the conversion keeps it. Where size_t has 32 bits,
    // the cap stops wrapping: 4294967297 would otherwise turn into 1.
    std::uint64_t n = limit->get<std::uint64_t>();
    filter.limit = n > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(n);
  }
  return filter;
}

std::vector<ScanItem> filter_list_items(const std::vector<ScanItem>& items,
                                        const ListFilter& filter) {
  std::vector<ScanItem> kept;
  for (const ScanItem& item : items) {
    if (kept.size() >= filter.limit) break;
    if (passes(item, filter)) kept.push_back(item);
  }
  return kept;
}

McpToolOutcome run_list_items_tool(const nlohmann::json& arguments, McpContext& context) {
  ValueOrError<McpScan> scan = context.load_and_scan();
  if (!scan.ok()) return McpToolOutcome::failure(scan.error());
  std::vector<ScanItem> kept =
      filter_list_items(scan.value().report.items, read_list_filter(arguments));
  nlohmann::json list = nlohmann::json::array();
  for (const ScanItem& item : kept) list.push_back(scan_item_to_value(item));
  nlohmann::json result = nlohmann::json::object();
  // Counts the items returned, so a count equal to the limit may mean that further items matched.
  result["count"] = kept.size();
  result["items"] = std::move(list);
  return result;
}

}  // namespace quillmere
