/*
 * Turns raw argument vectors into option values or error texts. The `propose` options are handled
 * by small separate helpers, while `parse_execute_args` checks and stores everything in one
 * left-to-right pass. Index 0 holds the subcommand, so the checking loops start at 1.
 */
#include "cli/cli_args.h"

#include "text/text.h"

namespace quillmere {

std::optional<std::string> first_option_value(const std::vector<std::string>& args,
                                              std::string_view option) {
  // Pairs start at (subcommand, first option); the subcommand can match but has no value role.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    // The first match with a follower wins, unlike in `parse_execute_args`, where a later value
    // replaces an earlier one. {"propose", "--preset", "deep", "--preset"} gives "deep".
    if (args[i] == option) return args[i + 1];
  }
  return std::nullopt;
}

std::optional<std::string> unknown_propose_option(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A bare "--" passes this test and is reported as unknown, while "-x" is skipped.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) continue;
    if (arg == "--preset" || arg == "--action" || arg == "--item-ids") continue;
    return arg;
  }
  return std::nullopt;
}

std::optional<std::string> missing_propose_value(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg != "--preset" && arg != "--action" && arg != "--item-ids") continue;
    if (i + 1 == args.size() || args[i + 1].starts_with("--")) {
      return "Missing value after " + arg;
    }
    // The value was just found not to begin with "--", so it cannot be an option and is stepped
    // over.
    ++i;
  }
  return std::nullopt;
}

std::vector<std::string> split_item_ids(std::string_view value) {
  std::vector<std::string> ids;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = value.find(',', start);
    std::string_view piece = value.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    std::string_view trimmed = text::trim_white_space(piece);
    // Copies the piece, so the ids do not depend on the buffer behind `value`. For "a, ,b," the
    // pieces are "a", " ", "b" and "", and the result is "a", "b".
    if (!trimmed.empty()) ids.emplace_back(trimmed);
    if (comma == std::string_view::npos) break;
    // After a trailing comma `start` equals the size, which `substr` still accepts: the last round
    // sees an empty piece and ends.
    start = comma + 1;
  }
  return ids;
}

ValueOrError<ExecuteArgs> parse_execute_args(const std::vector<std::string>& args) {
  using Result = ValueOrError<ExecuteArgs>;
  ExecuteArgs parsed;
  std::optional<std::string> proposal;
  std::optional<std::string> confirmation;
  bool confirm_flag = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An option where a value belongs means the value was left out.
    bool has_next = i + 1 < args.size() && !args[i + 1].starts_with("--");
    if (arg == "--proposal") {
      if (!has_next) return Result::failure("Missing value after --proposal");
      // Moving `i` onto the value keeps the loop from reading it as an option of its own.
      proposal = args[++i];
    } else if (arg == "--confirm-proposal") {
      if (!has_next) return Result::failure("Missing value after --confirm-proposal");
      confirmation = args[++i];
    } else if (arg == "--mode") {
      if (!has_next) return Result::failure("Missing value after --mode");
      const std::string& mode = args[++i];
      if (mode == "recycle_bin") {
        parsed.mode = DeleteMode::kRecycleBin;
      } else if (mode == "permanent") {
        parsed.mode = DeleteMode::kPermanent;
      } else {
        return Result::failure("Invalid mode '" + mode + "'. Use 'recycle_bin' or 'permanent'.");
      }
    } else if (arg == "--confirm") {
      confirm_flag = true;
    } else if (arg == "--force") {
      parsed.force = true;
    } else {
      return Result::failure("Unknown option '" + arg + "'. " + std::string(kExecuteUsage));
    }
  }
  if (!proposal) return Result::failure(std::string(kExecuteUsage));
  parsed.proposal_id = *proposal;
  // Compared only after the loop, so `--confirm-proposal p1 --proposal p1` confirms in either
  // order. A missing or different confirmation is no parse error: `confirmed` stays false and the
  // caller must act on it.
  parsed.confirmed = confirm_flag || (confirmation && *confirmation == parsed.proposal_id);
  return parsed;
}

}  // namespace quillmere
