/*
 * Checks the path from gh's JSON to the fields of a ScanItem. parse_gh_pr_list reads the records
 * of gh's own list command, and parse_rest_commit_pr_list reads the differently shaped REST
 * records, which to_gh_pr then turns into the common GhPr. apply_pull_request copies a GhPr into
 * an item or clears the fields. Both parsers return nullopt for a list they cannot read in full,
 * which stays distinct from an empty list. No process is started; the inputs are literals.
 */
#include "github/gh_pr.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// A bare object without list brackets, so the cases can wrap it, repeat it, or pass it as it is to
// show that a lone object is refused.
const char* const kOnePr =
    R"({"number":12,"state":"OPEN","title":"Fix","url":"https://github.com/o/r/pull/12",)"
    R"("headRefName":"feature","headRefOid":"abc1234"})";

// Must stay equal to kOnePr field by field, as the accepted cases built from that text compare
// against it.
GhPr one_pr() {
  return {12, "OPEN", "Fix", "https://github.com/o/r/pull/12", "feature", "abc1234"};
}

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// A one-element list whose record carries an unknown key holding arrays nested so that the
// deepest one sits at nesting level `level` (the list itself is level 1, the record level 2).
std::string list_with_nesting(std::size_t level) {
  // Two levels are used up by the list and the record, so level 127 needs 125 nested arrays. A
  // level below 2 would wrap around in the unsigned subtraction.
  return R"([{"number":12,"state":"OPEN","title":"Fix","url":"https://github.com/o/r/pull/12",)"
         R"("headRefName":"feature","headRefOid":"abc1234","extra":)" +
         nested_arrays(level - 2) + "}]";
}

TEST(GhPrReaderTest, ReadsWholeListsOrNothing) {
  struct Case {
    const char* name;
    std::string json;
    // An empty vector means a valid list without records; nullopt means that the text was refused.
    std::optional<std::vector<GhPr>> expected;
  };
  const std::vector<GhPr> one = {one_pr()};
  // Unknown keys are skipped, but the six known ones must each appear exactly once with the right
  // type. A record may also be an array, where position replaces the key, so five values are too
  // few. The number must be a plain unsigned integer: 18446744073709551615 is the largest 64-bit
  // value and one more fails, as do 12.0 and 1e2, although both are whole numbers. One bad record
  // loses the good ones beside it.
  const Case cases[] = {
      {"one record", std::string("[") + kOnePr + "]", one},
      {"empty array", "[]", std::vector<GhPr>{}},
      {"white space and line feeds around", std::string(" \r\n\t[\n  ") + kOnePr + "\n]\n", one},
      {"keys in another order",
       R"([{"headRefOid":"abc1234","headRefName":"feature","url":"https://github.com/o/r/pull/12",)"
       R"("title":"Fix","state":"OPEN","number":12}])",
       one},
      {"extra author object",
       R"([{"author":{"login":"me","x":[1,2.5,null]},"number":12,"state":"OPEN","title":"Fix",)"
       R"("url":"https://github.com/o/r/pull/12","headRefName":"feature","headRefOid":"abc1234"}])",
       one},
      {"record as an array of six values",
       R"([[12,"OPEN","Fix","https://github.com/o/r/pull/12","feature","abc1234"]])", one},
      {"escapes decoded",
       R"([{"number":1,"state":"OPEN","title":"a\"b\\c\u00e9\ud83d\ude00","url":"u",)"
       R"("headRefName":"h","headRefOid":"o"}])",
       std::vector<GhPr>{{1, "OPEN", "a\"b\\c\xC3\xA9\xF0\x9F\x98\x80", "u", "h", "o"}}},
      {"largest number",
       R"([{"number":18446744073709551615,"state":"s","title":"t","url":"u",)"
       R"("headRefName":"h","headRefOid":"o"}])",
       std::vector<GhPr>{{18446744073709551615ull, "s", "t", "u", "h", "o"}}},
      {"nesting of 127 levels", list_with_nesting(127), one},
      // Failures: the whole list is gone.
      {"nesting of 128 levels", list_with_nesting(128), std::nullopt},
      {"title null",
       R"([{"number":12,"state":"OPEN","title":null,"url":"u",)"
       R"("headRefName":"h","headRefOid":"o"}])",
       std::nullopt},
      {"one bad record among good ones",
       std::string("[") + kOnePr + R"(,{"number":13,"state":"OPEN","title":"x","url":"u"}])",
       std::nullopt},
      {"number 12.0",
       R"([{"number":12.0,"state":"s","title":"t","url":"u","headRefName":"h",)"
       R"("headRefOid":"o"}])",
       std::nullopt},
      {"number -1",
       R"([{"number":-1,"state":"s","title":"t","url":"u","headRefName":"h",)"
       R"("headRefOid":"o"}])",
       std::nullopt},
      {"number 1e2",
       R"([{"number":1e2,"state":"s","title":"t","url":"u","headRefName":"h",)"
       R"("headRefOid":"o"}])",
       std::nullopt},
      {"number above 64 bits",
       R"([{"number":18446744073709551616,"state":"s","title":"t","url":"u",)"
       R"("headRefName":"h","headRefOid":"o"}])",
       std::nullopt},
      {"number as text",
       R"([{"number":"12","state":"s","title":"t","url":"u","headRefName":"h",)"
       R"("headRefOid":"o"}])",
       std::nullopt},
      {"state as number",
       R"([{"number":12,"state":1,"title":"t","url":"u","headRefName":"h",)"
       R"("headRefOid":"o"}])",
       std::nullopt},
      {"duplicate key",
       R"([{"number":12,"number":12,"state":"s","title":"t","url":"u",)"
       R"("headRefName":"h","headRefOid":"o"}])",
       std::nullopt},
      {"missing key", R"([{"number":12,"state":"s","title":"t","url":"u","headRefName":"h"}])",
       std::nullopt},
      {"array record of five values", R"([[12,"OPEN","Fix","u","feature"]])", std::nullopt},
      {"object instead of array", kOnePr, std::nullopt},
      {"second array after the first", "[][]", std::nullopt},
      {"text after the array", "[] x", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF[]", std::nullopt},
      {"trailing comma", std::string("[") + kOnePr + ",]", std::nullopt},
      {"unterminated", std::string("[") + kOnePr, std::nullopt},
      {"invalid UTF-8 in a text",
       "[{\"number\":1,\"state\":\"s\",\"title\":\"\xFF\",\"url\":\"u\",\"headRefName\":\"h\","
       "\"headRefOid\":\"o\"}]",
       std::nullopt},
      {"lone surrogate escape",
       R"([{"number":1,"state":"s","title":"\ud800","url":"u","headRefName":"h",)"
       R"("headRefOid":"o"}])",
       std::nullopt},
      {"raw control character in a text",
       "[{\"number\":1,\"state\":\"s\",\"title\":\"a\nb\",\"url\":\"u\",\"headRefName\":\"h\","
       "\"headRefOid\":\"o\"}]",
       std::nullopt},
      {"empty output", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_gh_pr_list(c.json), c.expected) << c.name;
}

TEST(GhPrReaderTest, ReadsRestCommitPulls) {
  const RestCommitPr merged = {7,
                               "closed",
                               "T",
                               "https://github.com/o/r/pull/7",
                               {"feat", "abc1234"},
                               "2024-01-01T00:00:00Z"};
  // Differs from merged only in the missing merge time; its state is still "closed". The parser is
  // expected to give this same value for a null merged_at and for an absent one.
  RestCommitPr open = merged;
  open.merged_at.reset();
  struct Case {
    const char* name;
    std::string json;
    std::optional<std::vector<RestCommitPr>> expected;
  };
  // An extra key such as repo in the head object is ignored, while a third value in the array form
  // of head is an error, since an array has no names by which to tell extras. In the array record
  // the closing null stands in the place of merged_at. A merged_at of another type, such as 5,
  // fails the list instead of counting as absent.
  const Case cases[] = {
      {"merged_at text",
       R"([{"number":7,"state":"closed","title":"T","html_url":"https://github.com/o/r/pull/7",)"
       R"("head":{"ref":"feat","sha":"abc1234","repo":{}},"merged_at":"2024-01-01T00:00:00Z"}])",
       std::vector<RestCommitPr>{merged}},
      {"merged_at null",
       R"([{"number":7,"state":"closed","title":"T","html_url":"https://github.com/o/r/pull/7",)"
       R"("head":{"ref":"feat","sha":"abc1234"},"merged_at":null}])",
       std::vector<RestCommitPr>{open}},
      {"merged_at missing",
       R"([{"number":7,"state":"closed","title":"T","html_url":"https://github.com/o/r/pull/7",)"
       R"("head":{"ref":"feat","sha":"abc1234"}}])",
       std::vector<RestCommitPr>{open}},
      {"arrays for the record and its head",
       R"([[7,"closed","T","https://github.com/o/r/pull/7",["feat","abc1234"],null]])",
       std::vector<RestCommitPr>{open}},
      {"merged_at a number",
       R"([{"number":7,"state":"closed","title":"T","html_url":"u",)"
       R"("head":{"ref":"feat","sha":"abc1234"},"merged_at":5}])",
       std::nullopt},
      {"head without sha",
       R"([{"number":7,"state":"closed","title":"T","html_url":"u","head":{"ref":"feat"}}])",
       std::nullopt},
      {"head of three values", R"([[7,"closed","T","u",["feat","abc1234","x"],null]])",
       std::nullopt},
      {"url instead of html_url",
       R"([{"number":7,"state":"closed","title":"T","url":"u",)"
       R"("head":{"ref":"feat","sha":"abc1234"}}])",
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_rest_commit_pr_list(c.json), c.expected) << c.name;
}

TEST(GhPrConversionTest, MergedWhenMergedAtIsPresentElseUpperCasedState) {
  struct Case {
    const char* name;
    std::string state;
    std::optional<std::string> merged_at;
    std::string expected;
  };
  // Presence of the merge time decides, not its content: an empty string still gives MERGED, even
  // for an open state. Without it the state is upper-cased by Unicode rules, so the two bytes C3
  // 9F (ß) become SS. That literal is split because the following e is a hex digit and would be
  // taken into the escape.
  const Case cases[] = {
      {"closed and merged", "closed", "2024-01-01T00:00:00Z", "MERGED"},
      {"open with an empty merge time", "open", "", "MERGED"},
      {"closed, not merged", "closed", std::nullopt, "CLOSED"},
      {"open", "open", std::nullopt, "OPEN"},
      {"Unicode upper-casing",
       "stra\xC3\x9F"
       "e",
       std::nullopt, "STRASSE"},
  };
  for (const Case& c : cases) {
    // Only the state may change in the conversion; the nested head is flattened into the last two
    // fields, and SHA1 keeps its capitals.
    RestCommitPr rest{3,          c.state, "Title", "https://github.com/o/r/pull/3", {"br", "SHA1"},
                      c.merged_at};
    GhPr expected{3, c.expected, "Title", "https://github.com/o/r/pull/3", "br", "SHA1"};
    EXPECT_EQ(to_gh_pr(rest), expected) << c.name;
  }
}

TEST(ApplyPullRequestTest, FillsOrClearsTheFourItemFields) {
  ScanItem item;
  // The state is lower case on purpose: the upper-casing belongs to to_gh_pr, and this step must
  // not repeat it.
  apply_pull_request(item, GhPr{42, "merged", "Title", "https://github.com/o/r/pull/42", "b", "s"});
  EXPECT_EQ(item.prNumber, 42u);
  EXPECT_EQ(item.prState, "merged") << "the state is kept as gh spelled it";
  EXPECT_EQ(item.prTitle, "Title");
  EXPECT_EQ(item.prUrl, "https://github.com/o/r/pull/42");

  // Uses the item filled above, because on a fresh one the fields would be empty anyway and the
  // clearing would go untested.
  apply_pull_request(item, std::nullopt);
  EXPECT_EQ(item.prNumber, std::nullopt);
  EXPECT_EQ(item.prState, std::nullopt);
  EXPECT_EQ(item.prTitle, std::nullopt);
  EXPECT_EQ(item.prUrl, std::nullopt);
}

}  // namespace
}  // namespace quillmere
