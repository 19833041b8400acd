/*
 * Holds the command line's help as fixed texts, one function per text. Each function builds its
 * string on the first call and returns a reference to that same string from then on, so callers
 * can keep the reference without copying. The subcommand texts share one signature because the
 * subcommand table stores the functions' addresses. Nothing ties the literals to the option
 * parsers or usage lines, so a changed option has to be changed here as well.
 */
#include "cli/cli_help.h"

namespace quillmere {

// Also the fallback when `cli_subcommand_help` finds no text for a name. `profile` can be run but
// is left out of this list, as it is from the unknown-command message.
const std::string& cli_general_help() {
  static const std::string text =
      "quillmere --cli <subcommand> [OPTIONS]\n"
      "\n"
      "SUBCOMMANDS:\n"
      "  summary       Truncated overview (top 20 items); use --cli scan for the full list\n"
      "  scan          Full ScanReport JSON with all items\n"
      "  inspect       Inspect contents of a detected path: --cli inspect <path>\n"
      "  propose       Build cleanup proposal: --cli propose [--preset ...] [--action ...]\n"
      "  execute       Run cleanup proposal: --cli execute --proposal <id> --confirm\n"
      "  mcp-config    Print MCP server JSON config\n"
      "\n"
      "JSON FIELD MAPPING:\n"
      "  summary.apps[]           label / appLabel, reclaimableBytes, totalSizeBytes, totalItems\n"
      "  summary.topItems[]       name, sizeBytes, appLabel (truncated=true if totalItemsCount > "
      "20)\n"
      "  scan.items[]             name, sizeBytes, appLabel\n"
      "  propose.itemsPreview[]   name, sizeBytes, appLabel\n"
      "\n"
      "Run 'quillmere --cli <subcommand> --help' for subcommand flags and a copy-paste example.\n"
      "\n"
      "EXAMPLE:\n"
      "  quillmere --cli propose --preset express --action delete\n";
  return text;
}

// The limit of 20 items is also written in the general help, so the two texts have to change
// together.
const std::string& summary_help() {
  static const std::string text =
      "quillmere --cli summary\n"
      "\n"
      "NOTE: summary is a truncated overview (top 20 items); use '--cli scan' for the full items "
      "list.\n"
      "\n"
      "OUTPUT FIELDS:\n"
      "  truncated / topItemsTruncated   boolean (true when totalItemsCount > topItemsCount)\n"
      "  apps[]                          label/appLabel, reclaimableBytes (reclaimable only), "
      "totalSizeBytes (all mapped items), totalItems\n"
      "  topItems[]                      name, sizeBytes, appLabel (alias of app)\n"
      "\n"
      "EXAMPLE:\n"
      "  quillmere --cli summary\n";
  return text;
}

const std::string& scan_help() {
  static const std::string text =
      "quillmere --cli scan\n"
      "\n"
      "Run a full untruncated environment scan and print ScanReport JSON.\n"
      "\n"
      "OUTPUT FIELDS:\n"
      "  items[]   name, sizeBytes, appLabel, riskLevel, safeToAutoSelect, path\n"
      "  apps[]    label, reclaimableBytes, totalItems, processRunning\n"
      "\n"
      "EXAMPLE:\n"
      "  quillmere --cli scan\n";
  return text;
}

// The escaped quotes are printed as part of the example, so a path with spaces copied in the same
// form reaches the program as one argument.
const std::string& inspect_help() {
  static const std::string text =
      "quillmere --cli inspect <path>\n"
      "\n"
      "Inspect files and subdirectories inside a detected item or AI agent directory.\n"
      "\n"
      "EXAMPLE:\n"
      "  quillmere --cli inspect \"/home/dev/.codex/worktrees/repo\"\n";
  return text;
}

// The three options are the ones `unknown_propose_option` lets through and `missing_propose_value`
// demands a value for; an option added only to this text would be refused as unknown. The first
// line repeats `kProposeUsage` without its "Usage: " prefix.
const std::string& propose_help() {
  static const std::string text =
      "quillmere --cli propose [--preset express|recommended|deep] [--action delete|diet] "
      "[--item-ids id1,id2]\n"
      "\n"
      "Build a cleanup proposal without deleting any files. Returns proposalId and "
      "itemsPreview[].\n"
      "\n"
      "OPTIONS:\n"
      "  --preset <name>       express (default, SafeZeroLoss), recommended (+7d HistoryOld), deep "
      "(+30d HistoryOld)\n"
      "  --action <mode>       delete (default) or diet (strip build artifacts only)\n"
      "  --item-ids <ids>      Comma-separated item IDs instead of preset\n"
      "\n"
      "OUTPUT FIELDS:\n"
      "  itemsPreview[]        name, sizeBytes, appLabel, riskLevel, isDirty, prState\n"
      "\n"
      "EXAMPLE:\n"
      "  quillmere --cli propose --preset recommended --action delete\n";
  return text;
}

// Mirrors `parse_execute_args`: `recycle_bin` is the default because `ExecuteArgs` starts with it,
// and `--confirm-proposal` counts only when its value equals the `--proposal` id. The first line
// repeats `kExecuteUsage` without its "Usage: " prefix.
const std::string& execute_help() {
  static const std::string text =
      "quillmere --cli execute --proposal <id> --confirm [--mode recycle_bin|permanent] [--force]\n"
      "\n"
      "Execute a saved proposal created by '--cli propose'. Refuses without --confirm.\n"
      "\n"
      "OPTIONS:\n"
      "  --proposal <id>           Proposal ID returned by '--cli propose'\n"
      "  --confirm                 Required explicit confirmation flag\n"
      "  --confirm-proposal <id>   Alternative confirmation matching proposal ID\n"
      "  --mode <mode>             recycle_bin (default) or permanent\n"
      "  --force                   Required when hasCautionOrDirty=true\n"
      "\n"
      "EXAMPLE:\n"
      "  quillmere --cli execute --proposal prop_1700000000_1234 --confirm --mode recycle_bin\n";
  return text;
}

const std::string& mcp_config_help() {
  static const std::string text =
      "quillmere --cli mcp-config\n"
      "\n"
      "Print ready-to-paste MCP client JSON configuration pointing to this binary.\n"
      "\n"
      "EXAMPLE:\n"
      "  quillmere --cli mcp-config\n";
  // Like the other texts it ends with a single line feed; `print_help` adds the empty line, so a
  // text that brought its own would print two.
  return text;
}

}  // namespace quillmere
