// Reads the options of the command line's propose and execute subcommands. Pure: no I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/enums.h"
#include "model/value_or_error.h"

namespace quillmere {

// The usage line of `execute`, also its message when "--proposal" is missing.
inline constexpr std::string_view kExecuteUsage =
    "Usage: quillmere --cli execute --proposal <id> --confirm [--mode recycle_bin|permanent] "
    "[--force]";

// The usage line of `propose`, appended to its unknown-option message.
inline constexpr std::string_view kProposeUsage =
    "Usage: quillmere --cli propose [--preset express|recommended|deep] [--action delete|diet] "
    "[--item-ids id1,id2]";

// The value of `option` among `args` (the subcommand first): the element after the first
// element equal to `option` that has a follower, whatever that follower is (it may begin with
// "--"). The subcommand itself is never a value. An option standing last has no value, so an
// earlier occurrence with a follower wins over a later one. Absent when none is found.
std::optional<std::string> first_option_value(const std::vector<std::string>& args,
                                              std::string_view option);

// The first argument after the subcommand that is at least two bytes long, begins with "--"
// and is not exactly "--preset", "--action" or "--item-ids" (values beginning with "--" are
// checked too); absent when all pass. Arguments not beginning with "--" are never refused.
std::optional<std::string> unknown_propose_option(const std::vector<std::string>& args);

// "Missing value after <option>" for the first "--preset", "--action" or "--item-ids" after the
// subcommand that stands last or is followed by an argument beginning with "--" (an option where
// its value belongs); absent when every one has its value.
std::optional<std::string> missing_propose_value(const std::vector<std::string>& args);

// Splits an "--item-ids" value at every ",", trims each piece of Unicode White_Space and drops
// the pieces left empty; order and duplicates are kept. "" and " , ," give an empty list.
std::vector<std::string> split_item_ids(std::string_view value);

// The parsed options of `execute`.
struct ExecuteArgs {
  std::string proposal_id;                    // the last "--proposal" value
  DeleteMode mode = DeleteMode::kRecycleBin;  // the last "--mode" value
  bool confirmed = false;  // "--confirm", or the last "--confirm-proposal" equals the id
  bool force = false;      // "--force" was given
};

// Parses `args` (the subcommand first, then its options) left to right; the first error ends
// the parse with its usage text: "Missing value after --proposal" (also --confirm-proposal,
// --mode), "Invalid mode '{}'. ...", "Unknown option '{}'. <usage>" for any other argument, and
// kExecuteUsage when no "--proposal" was given. An option that stands last, or is followed by an
// argument beginning with "--", misses its value: "--proposal --confirm" is refused, never read
// as the id "--confirm".
ValueOrError<ExecuteArgs> parse_execute_args(const std::vector<std::string>& args);

}  // namespace quillmere
