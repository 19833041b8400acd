/*
 * Checks the argument handling of the propose and execute subcommands as plain functions, without
 * starting the program. For propose, separate helpers read an option's value, look for an unknown
 * option, look for an option without its value, and split the list of ids. For execute, a single
 * parse returns either the complete settings or the first error as a finished message. In all of
 * these tables the subcommand stands at index 0 and the options follow it. Matching is exact,
 * including letter case.
 */
#include "cli/cli_args.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using Args = std::vector<std::string>;

// The lookup returns whatever argument follows the name, even one that looks like an option, and
// does not judge it. A name standing last has no follower and is passed over, so "--preset a
// --preset" still gives "a".
TEST(CliArgsTest, FirstOptionValueTakesTheFirstOccurrenceWithAFollower) {
  struct Case {
    const char* name;
    Args args;
    std::optional<std::string> preset;
  };
  const Case cases[] = {
      {"absent", {"propose"}, std::nullopt},
      {"plain", {"propose", "--preset", "deep"}, "deep"},
      {"first wins", {"propose", "--preset", "deep", "--preset", "express"}, "deep"},
      {"last without value", {"propose", "--preset"}, std::nullopt},
      {"value may look like an option", {"propose", "--preset", "--action"}, "--action"},
      {"earlier with follower beats later", {"propose", "--preset", "a", "--preset"}, "a"},
      {"other letter case", {"propose", "--Preset", "deep"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_option_value(c.args, "--preset"), c.preset) << c.name;
  }
}

// The check knows nothing of values: in "--item-ids --x" the second word is reported although it
// stands where a value belongs. Arguments with a single dash and plain words pass unreported, and
// the first argument is skipped because it is the subcommand.
TEST(CliArgsTest, UnknownProposeOptionChecksOnlyDoubleDashArguments) {
  struct Case {
    const char* name;
    Args args;
    std::optional<std::string> unknown;
  };
  const Case cases[] = {
      {"known options",
       {"propose", "--preset", "deep", "--action", "diet", "--item-ids", "a"},
       std::nullopt},
      {"wrong case", {"propose", "--Preset", "deep"}, "--Preset"},
      {"single dash not checked", {"propose", "-x"}, std::nullopt},
      {"bare double dash", {"propose", "--"}, "--"},
      {"value beginning with double dash", {"propose", "--item-ids", "--x"}, "--x"},
      {"positional word ignored", {"propose", "deep"}, std::nullopt},
      {"first bad one reported", {"propose", "--a", "--b"}, "--a"},
      {"subcommand itself not checked", {"--propose"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unknown_propose_option(c.args), c.unknown) << c.name;
  }
}

// Every occurrence is checked, not just the one whose value is used. In "--action delete --action"
// first_option_value would find "delete", yet the trailing repeat is still an error. An empty
// string is a value, so it is not reported here.
TEST(CliArgsTest, MissingProposeValueNamesAnOptionWithoutItsValue) {
  struct Case {
    const char* name;
    Args args;
    std::optional<std::string> missing;
  };
  const Case cases[] = {
      {"all given",
       {"propose", "--preset", "deep", "--action", "diet", "--item-ids", "a"},
       std::nullopt},
      {"no options", {"propose"}, std::nullopt},
      {"standing last", {"propose", "--item-ids"}, "Missing value after --item-ids"},
      {"followed by an option",
       {"propose", "--preset", "--action", "diet"},
       "Missing value after --preset"},
      {"an empty value is a value", {"propose", "--item-ids", ""}, std::nullopt},
      {"a later occurrence without its value",
       {"propose", "--action", "delete", "--action"},
       "Missing value after --action"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(missing_propose_value(c.args), c.missing) << c.name;
  }
}

TEST(CliArgsTest, SplitItemIdsTrimsAndDropsEmptyPieces) {
  struct Case {
    const char* name;
    std::string value;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"blanks and commas only", " , ,\t,", {}},
      {"trimmed with trailing comma", " a , \u00a0 , b ,", {"a", "b"}},
      {"duplicates kept in order", "b,a,b", {"b", "a", "b"}},
      {"unicode white space trimmed", "\u2003x\u2003", {"x"}},
      {"inner blanks kept", "a b", {"a b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_item_ids(c.value), c.ids) << c.name;
  }
}

// Options may repeat and the last one wins, so a confirmation can be compared with the proposal
// only when the whole line has been read. With "--proposal p1 --proposal p2 --confirm-proposal p2"
// the final id is p2 and it is confirmed. A confirmation that differs is no parse error; it just
// leaves confirmed false. Without --mode the recycle bin is used.
TEST(CliArgsTest, ParseExecuteArgsAcceptsOptionsInAnyOrder) {
  struct Case {
    const char* name;
    Args args;
    std::string id;
    bool confirmed;
    bool force;
    DeleteMode mode;
  };
  const Case cases[] = {
      {"unconfirmed", {"execute", "--proposal", "p1"}, "p1", false, false, DeleteMode::kRecycleBin},
      {"confirm flag",
       {"execute", "--proposal", "p1", "--confirm"},
       "p1",
       true,
       false,
       DeleteMode::kRecycleBin},
      {"confirmation before id",
       {"execute", "--confirm-proposal", "p1", "--proposal", "p1"},
       "p1",
       true,
       false,
       DeleteMode::kRecycleBin},
      {"confirmation differs in case",
       {"execute", "--proposal", "p1", "--confirm-proposal", "P1"},
       "p1",
       false,
       false,
       DeleteMode::kRecycleBin},
      {"last proposal wins",
       {"execute", "--proposal", "p1", "--proposal", "p2", "--confirm-proposal", "p2"},
       "p2",
       true,
       false,
       DeleteMode::kRecycleBin},
      {"last confirmation wins",
       {"execute", "--proposal", "p1", "--confirm-proposal", "p1", "--confirm-proposal", "x"},
       "p1",
       false,
       false,
       DeleteMode::kRecycleBin},
      {"permanent and force",
       {"execute", "--force", "--mode", "permanent", "--proposal", "p", "--confirm"},
       "p",
       true,
       true,
       DeleteMode::kPermanent},
      {"last mode wins",
       {"execute", "--proposal", "p", "--mode", "permanent", "--mode", "recycle_bin"},
       "p",
       false,
       false,
       DeleteMode::kRecycleBin},
  };
  for (const Case& c : cases) {
    ValueOrError<ExecuteArgs> parsed = parse_execute_args(c.args);
    // The assertion stops the test before value() is called on a result that holds an error.
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error();
    EXPECT_EQ(parsed.value().proposal_id, c.id) << c.name;
    EXPECT_EQ(parsed.value().confirmed, c.confirmed) << c.name;
    EXPECT_EQ(parsed.value().force, c.force) << c.name;
    EXPECT_EQ(parsed.value().mode, c.mode) << c.name;
  }
}

TEST(CliArgsTest, ParseExecuteArgsReportsTheFirstError) {
  // Written out in full so that a change of the wording shows up here; the binary's tests expect
  // the same text.
  const std::string usage =
      "Usage: quillmere --cli execute --proposal <id> --confirm [--mode recycle_bin|permanent] "
      "[--force]";
  struct Case {
    const char* name;
    Args args;
    std::string error;
  };
  // An option name in the place of a value is refused instead of being taken as the value, so
  // "--proposal --confirm" cannot turn "--confirm" into an id. The usage line appears alone when
  // no proposal is named, and after the message for an unknown option; other errors come without
  // it. Parsing stops at the first error, which is why "--bogus" hides the bad mode after it.
  const Case cases[] = {
      {"nothing", {"execute"}, usage},
      {"no proposal", {"execute", "--confirm"}, usage},
      {"missing proposal value", {"execute", "--proposal"}, "Missing value after --proposal"},
      {"an option where the proposal id belongs",
       {"execute", "--proposal", "--confirm"},
       "Missing value after --proposal"},
      {"an option where the confirmation id belongs",
       {"execute", "--proposal", "p", "--confirm-proposal", "--force"},
       "Missing value after --confirm-proposal"},
      {"an option where the mode belongs",
       {"execute", "--proposal", "p", "--mode", "--confirm"},
       "Missing value after --mode"},
      {"missing confirmation value",
       {"execute", "--proposal", "p", "--confirm-proposal"},
       "Missing value after --confirm-proposal"},
      {"missing mode value",
       {"execute", "--proposal", "p", "--mode"},
       "Missing value after --mode"},
      {"invalid mode",
       {"execute", "--proposal", "p1", "--mode", "trash"},
       "Invalid mode 'trash'. Use 'recycle_bin' or 'permanent'."},
      {"mode in other case",
       {"execute", "--proposal", "p1", "--mode", "Permanent"},
       "Invalid mode 'Permanent'. Use 'recycle_bin' or 'permanent'."},
      {"positional", {"execute", "--proposal", "p1", "extra"}, "Unknown option 'extra'. " + usage},
      {"first error ends the parse",
       {"execute", "--bogus", "--mode", "trash"},
       "Unknown option '--bogus'. " + usage},
  };
  for (const Case& c : cases) {
    ValueOrError<ExecuteArgs> parsed = parse_execute_args(c.args);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
