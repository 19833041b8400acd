// The JSON forms of the cleanup, X-Ray and proposal records, and reading proposals back.
#include "model/cleanup_json.h"

#include <string>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "json/value_writer.h"

namespace quillmere {
namespace {

// Pins the exact JSON text of cleanup results, inspect results and cleanup proposals, and then
// reads proposals back from text. Small builder functions supply the records, and each record is
// checked in a form that keeps field order and in a value form whose keys come out sorted. The
// proposal sample text serves in both directions: the writer must produce it, and the reader must
// accept it and yield a record that writes the same text. The read tests also pin each error
// message with its line and column, so a change in wording or in the point of detection shows up
// here.
CleanupResult two_outcomes() {
  CleanupResult result;
  result.totalRequested = 2;
  result.succeeded = 1;
  result.failed = 1;
  result.totalFreedBytes = 10;
  result.outcomes = {{"a::1", "/a/1", true, 10, std::nullopt},
                     {"a::2", "/a/2", false, 0, std::string("Access denied")}};
  return result;
}

// An empty warnings list drops its key altogether, while an empty outcomes list is still written
// as []. The same rule has to hold in the compact, pretty and value forms, so a reader of the JSON
// must treat a missing warnings key as no warnings.
TEST(CleanupJsonTest, EmptyResultHasNoWarningsKeyInAnyForm) {
  const CleanupResult result;
  EXPECT_EQ(cleanup_result_to_json(result),
            R"({"totalRequested":0,"succeeded":0,"failed":0,"totalFreedBytes":0,"outcomes":[]})");
  EXPECT_EQ(cleanup_result_to_pretty_json(result), R"({
  "totalRequested": 0,
  "succeeded": 0,
  "failed": 0,
  "totalFreedBytes": 0,
  "outcomes": []
})");
  // The value form goes through nlohmann::json, whose objects keep their keys sorted. That is why
  // failed comes first here, and why totalFreedBytes precedes totalRequested: they first differ at
  // F against R.
  EXPECT_EQ(json::value_to_json(cleanup_result_to_value(result)),
            R"({"failed":0,"outcomes":[],"succeeded":0,"totalFreedBytes":0,"totalRequested":0})");
}

// The error key is present for both outcomes: null when the optional is unset, the message
// otherwise. Success and failure therefore have the same set of keys, unlike the warnings key of
// the enclosing result.
TEST(CleanupJsonTest, OutcomesWriteErrorOrNull) {
  const CleanupResult result = two_outcomes();
  EXPECT_EQ(cleanup_result_to_json(result),
            R"({"totalRequested":2,"succeeded":1,"failed":1,"totalFreedBytes":10,"outcomes":[)"
            R"({"id":"a::1","path":"/a/1","success":true,"freedBytes":10,"error":null},)"
            R"({"id":"a::2","path":"/a/2","success":false,"freedBytes":0,)"
            R"("error":"Access denied"}]})");
  EXPECT_EQ(json::value_to_json(cleanup_result_to_value(result)),
            R"({"failed":1,"outcomes":[)"
            R"({"error":null,"freedBytes":10,"id":"a::1","path":"/a/1","success":true},)"
            R"({"error":"Access denied","freedBytes":0,"id":"a::2","path":"/a/2",)"
            R"("success":false}],"succeeded":1,"totalFreedBytes":10,"totalRequested":2})");
  // Converting one outcome alone must give the same object as the one nested in the result's
  // outcomes array above.
  EXPECT_EQ(json::value_to_json(cleanup_outcome_to_value(result.outcomes[0])),
            R"({"error":null,"freedBytes":10,"id":"a::1","path":"/a/1","success":true})");
}

TEST(CleanupJsonTest, PrettyResultWithAFailedOutcome) {
  EXPECT_EQ(cleanup_result_to_pretty_json(two_outcomes()), R"({
  "totalRequested": 2,
  "succeeded": 1,
  "failed": 1,
  "totalFreedBytes": 10,
  "outcomes": [
    {
      "id": "a::1",
      "path": "/a/1",
      "success": true,
      "freedBytes": 10,
      "error": null
    },
    {
      "id": "a::2",
      "path": "/a/2",
      "success": false,
      "freedBytes": 0,
      "error": "Access denied"
    }
  ]
})");
}

TEST(CleanupJsonTest, OneWarningComesLastInEveryForm) {
  CleanupResult result = two_outcomes();
  // Only the successful outcome stays, but the counts are left alone. The expected text still says
  // 2 requested and 1 failed beside a single outcome, which shows that the writer copies the
  // stored counts and does not derive them from the list.
  result.outcomes.resize(1);
  result.warnings = {"w1"};
  EXPECT_EQ(cleanup_result_to_json(result),
            R"({"totalRequested":2,"succeeded":1,"failed":1,"totalFreedBytes":10,"outcomes":[)"
            R"({"id":"a::1","path":"/a/1","success":true,"freedBytes":10,"error":null}],)"
            R"("warnings":["w1"]})");
  EXPECT_EQ(cleanup_result_to_pretty_json(result), R"({
  "totalRequested": 2,
  "succeeded": 1,
  "failed": 1,
  "totalFreedBytes": 10,
  "outcomes": [
    {
      "id": "a::1",
      "path": "/a/1",
      "success": true,
      "freedBytes": 10,
      "error": null
    }
  ],
  "warnings": [
    "w1"
  ]
})");
  const std::string value = json::value_to_json(cleanup_result_to_value(result));
  // The expected tail is 19 characters long: 1 for the comma, 10 for the quoted key, 1 for the
  // colon, 6 for the array and 1 for the closing brace. The number must change with the literal.
  // The key is last in the sorted form too, because w comes after the t of totalRequested.
  EXPECT_EQ(value.substr(value.size() - 19), R"(,"warnings":["w1"]})") << value;
}

// An empty topEntries list is written as [], not left out as warnings would be. In the value form
// topEntries moves ahead of both totals, since "top" sorts before "tot".
TEST(CleanupJsonTest, InspectResultForms) {
  InspectResult empty;
  empty.path = "/e";
  EXPECT_EQ(inspect_result_to_json(empty),
            R"({"path":"/e","totalFiles":0,"totalDirs":0,"topEntries":[]})");
  EXPECT_EQ(inspect_result_to_pretty_json(empty), R"({
  "path": "/e",
  "totalFiles": 0,
  "totalDirs": 0,
  "topEntries": []
})");
  EXPECT_EQ(json::value_to_json(inspect_result_to_value(empty)),
            R"({"path":"/e","topEntries":[],"totalDirs":0,"totalFiles":0})");

  InspectResult result;
  result.path = "/p";
  // The totals stand apart from the list: 3 files and 1 directory are written as given, although
  // topEntries holds just one of each.
  result.totalFiles = 3;
  result.totalDirs = 1;
  // These are positional initialisers in the order name, path, sizeBytes, isDir, so reordering the
  // struct's fields would break or silently change them. The entries must come out in this order
  // in each form, because sorting applies to object keys and not to array elements.
  result.topEntries = {{"node_modules", "/p/node_modules", 900, true},
                       {"a.txt", "/p/a.txt", 5, false}};
  EXPECT_EQ(inspect_result_to_json(result),
            R"({"path":"/p","totalFiles":3,"totalDirs":1,"topEntries":[)"
            R"({"name":"node_modules","path":"/p/node_modules","sizeBytes":900,"isDir":true},)"
            R"({"name":"a.txt","path":"/p/a.txt","sizeBytes":5,"isDir":false}]})");
  EXPECT_EQ(json::value_to_json(inspect_result_to_value(result)),
            R"({"path":"/p","topEntries":[)"
            R"({"isDir":true,"name":"node_modules","path":"/p/node_modules","sizeBytes":900},)"
            R"({"isDir":false,"name":"a.txt","path":"/p/a.txt","sizeBytes":5}],)"
            R"("totalDirs":1,"totalFiles":3})");
  EXPECT_EQ(json::value_to_json(inspect_entry_to_value(result.topEntries[1])),
            R"({"isDir":false,"name":"a.txt","path":"/p/a.txt","sizeBytes":5})");
  EXPECT_EQ(inspect_result_to_pretty_json(result), R"({
  "path": "/p",
  "totalFiles": 3,
  "totalDirs": 1,
  "topEntries": [
    {
      "name": "node_modules",
      "path": "/p/node_modules",
      "sizeBytes": 900,
      "isDir": true
    },
    {
      "name": "a.txt",
      "path": "/p/a.txt",
      "sizeBytes": 5,
      "isDir": false
    }
  ]
})");
}

// The record that kSamplePretty spells out, so the two must be changed together. Its two previews
// cover both states of the optional fields: the first leaves isDirty and prState unset, the second
// sets them.
CleanupProposal sample_proposal() {
  CleanupProposal p;
  p.proposalId = "prop_1700000000_42";
  p.createdAtEpoch = 1700000000;
  p.action = "delete";
  p.itemIds = {"cache::/a", "git-wt::/b"};
  ProposalItemPreview bare{
      "cache::/a",  "a",         "Claude", "/a", 100, 0, RiskLevel::kSafeZeroLoss,
      std::nullopt, std::nullopt};
  ProposalItemPreview full{
      "git-wt::/b",         "b", "Git / Workspace", "/b", 200, 50, RiskLevel::kCautionBackup, true,
      std::string("MERGED")};
  p.itemsPreview = {bare, full};
  // The total is 100 + 200 from the two sizeBytes values; the 50 heavy bytes of the second preview
  // are not added on top. It is set by hand here, as is the flag below, which matches the second
  // preview being both dirty and at caution level.
  p.totalBytes = 300;
  p.hasCautionOrDirty = true;
  return p;
}

// Used as expected output in one test and as input in another, so an edit here affects both
// writing and reading. Nesting adds two spaces a level, risk levels appear as their wire names,
// unset optionals as null, and there is no newline after the last brace.
constexpr const char* kSamplePretty = R"({
  "proposalId": "prop_1700000000_42",
  "createdAtEpoch": 1700000000,
  "action": "delete",
  "itemIds": [
    "cache::/a",
    "git-wt::/b"
  ],
  "itemsPreview": [
    {
      "id": "cache::/a",
      "name": "a",
      "appLabel": "Claude",
      "path": "/a",
      "sizeBytes": 100,
      "heavyArtifactsBytes": 0,
      "riskLevel": "safe_zero_loss",
      "isDirty": null,
      "prState": null
    },
    {
      "id": "git-wt::/b",
      "name": "b",
      "appLabel": "Git / Workspace",
      "path": "/b",
      "sizeBytes": 200,
      "heavyArtifactsBytes": 50,
      "riskLevel": "caution_backup",
      "isDirty": true,
      "prState": "MERGED"
    }
  ],
  "totalBytes": 300,
  "hasCautionOrDirty": true
})";

TEST(CleanupJsonTest, ProposalPrettyAndValue) {
  EXPECT_EQ(proposal_to_pretty_json(sample_proposal()), kSamplePretty);
  // Keys are sorted at both levels, in the proposal and in each preview, while itemIds and
  // itemsPreview keep the order in which the record holds them.
  EXPECT_EQ(json::value_to_json(proposal_to_value(sample_proposal())),
            R"({"action":"delete","createdAtEpoch":1700000000,"hasCautionOrDirty":true,)"
            R"("itemIds":["cache::/a","git-wt::/b"],"itemsPreview":[)"
            R"({"appLabel":"Claude","heavyArtifactsBytes":0,"id":"cache::/a","isDirty":null,)"
            R"("name":"a","path":"/a","prState":null,"riskLevel":"safe_zero_loss",)"
            R"("sizeBytes":100},)"
            R"({"appLabel":"Git / Workspace","heavyArtifactsBytes":50,"id":"git-wt::/b",)"
            R"("isDirty":true,"name":"b","path":"/b","prState":"MERGED",)"
            R"("riskLevel":"caution_backup","sizeBytes":200}],)"
            R"("proposalId":"prop_1700000000_42","totalBytes":300})");

  // A default proposal still writes all seven keys, with empty strings, zeros, false and [] in
  // place of content. No key is dropped for being empty.
  CleanupProposal empty;
  EXPECT_EQ(json::value_to_json(proposal_to_value(empty)),
            R"({"action":"","createdAtEpoch":0,"hasCautionOrDirty":false,"itemIds":[],)"
            R"("itemsPreview":[],"proposalId":"","totalBytes":0})");
  EXPECT_EQ(proposal_to_pretty_json(empty), R"({
  "proposalId": "",
  "createdAtEpoch": 0,
  "action": "",
  "itemIds": [],
  "itemsPreview": [],
  "totalBytes": 0,
  "hasCautionOrDirty": false
})");
}

TEST(CleanupJsonTest, ProposalReadsBackEqual) {
  const ValueOrError<CleanupProposal> read = read_cleanup_proposal(kSamplePretty);
  // The assertion ends the test on a failed read, so the lines below never take a value from a
  // result that holds an error. The error text is streamed only when the check fails.
  ASSERT_TRUE(read.ok()) << read.error();
  const CleanupProposal& p = read.value();
  EXPECT_EQ(p.proposalId, "prop_1700000000_42");
  EXPECT_EQ(p.createdAtEpoch, 1700000000);
  // This has to be an assertion and not an expectation, because the next lines index elements 0
  // and 1, which would be undefined behaviour on a shorter vector.
  ASSERT_EQ(p.itemsPreview.size(), 2u);
  EXPECT_EQ(p.itemsPreview[0].isDirty, std::nullopt);
  EXPECT_EQ(p.itemsPreview[1].riskLevel, RiskLevel::kCautionBackup);
  EXPECT_EQ(p.itemsPreview[1].prState, std::optional<std::string>("MERGED"));
  // Every field is written, so equal texts mean equal records.
  EXPECT_EQ(proposal_to_pretty_json(p), kSamplePretty);
}

// One preview as compact text with `extra` spliced in before the closing brace.
std::string preview_text(const std::string& extra = "") {
  // These are the seven required fields, without isDirty and prState. The text stops right after a
  // value, so a non-empty `extra` must begin with its own comma. This part is 116 characters long,
  // and the column in the duplicate prState row of PreviewForms depends on that length.
  return R"({"id":"i","name":"n","appLabel":"Claude","path":"/p","sizeBytes":1,)"
         R"("heavyArtifactsBytes":2,"riskLevel":"history_old")" +
         extra + "}";
}

// Keys are matched by exact name, wherever they stand. Both "extra", with its nested object and
// array, and "Action", with a capital letter and a number as its value, count as unknown and are
// skipped whole. White space after the closing brace is accepted.
TEST(CleanupJsonTest, ProposalKeysInAnyOrderAndUnknownKeysSkipped) {
  const std::string text =
      R"({"hasCautionOrDirty":false,"totalBytes":9,"extra":{"a":[1,{"b":null}],"c":"x"},)"
      R"("itemsPreview":[)" +
      preview_text() +
      R"(],"itemIds":["i"],"action":"diet",)"
      R"("createdAtEpoch":-5,"Action":7,"proposalId":"p"} )"
      "\n";
  const ValueOrError<CleanupProposal> read = read_cleanup_proposal(text);
  ASSERT_TRUE(read.ok()) << read.error();
  const CleanupProposal& p = read.value();
  EXPECT_EQ(p.proposalId, "p");
  // The creation time is signed, so a negative value is read as it stands, whereas the byte totals
  // refuse a minus sign.
  EXPECT_EQ(p.createdAtEpoch, -5);
  EXPECT_EQ(p.action, "diet");
  EXPECT_EQ(p.itemIds, std::vector<std::string>{"i"});
  // The 9 is taken from the text although the only preview has a size of 1, so reading does not
  // compare the total with the items.
  EXPECT_EQ(p.totalBytes, 9u);
  EXPECT_FALSE(p.hasCautionOrDirty);
  ASSERT_EQ(p.itemsPreview.size(), 1u);
  EXPECT_EQ(p.itemsPreview[0].riskLevel, RiskLevel::kHistoryOld);
}

TEST(CleanupJsonTest, PreviewWithoutOptionalsReadsAbsentAndWritesNull) {
  const std::string text = preview_text();
  json::Reader reader(text);
  ProposalItemPreview preview;
  ASSERT_TRUE(read_proposal_item_preview(reader, preview)) << reader.error().text();
  // Reading the preview stops at the end of its value. This separate call is what establishes that
  // nothing else follows in the text.
  ASSERT_TRUE(reader.finish());
  EXPECT_EQ(preview.isDirty, std::nullopt);
  EXPECT_EQ(preview.prState, std::nullopt);
  // An absent key and a null both read as an unset optional, and writing always gives null. Text
  // without these keys therefore does not come back unchanged: it gains isDirty and prState.
  EXPECT_EQ(json::value_to_json(proposal_item_preview_to_value(preview)),
            R"({"appLabel":"Claude","heavyArtifactsBytes":2,"id":"i","isDirty":null,"name":"n",)"
            R"("path":"/p","prState":null,"riskLevel":"history_old","sizeBytes":1})");
}

TEST(CleanupJsonTest, PreviewForms) {
  struct Row {
    const char* name;
    std::string text;
    std::string error;  // empty: reads
  };
  const std::string unknown_risk =
      "unknown variant `risky`, expected one of `safe_zero_loss`, `history_old`, "
      "`caution_backup`, `protected_active`";
  // Columns count from 1 and mostly point at the last character consumed. In the unknown risk row
  // the text before the value is 98 characters and "risky" with its quotes takes 7, giving 105.
  // The array form needs all nine values in declaration order: eight fail at the closing bracket
  // in column 44, while ten fail at the surplus 0 in column 50. When several required fields are
  // missing, as in the missing id row, the first declared one is named.
  const Row rows[] = {
      {"optionals null", preview_text(R"(,"isDirty":null,"prState":null)"), ""},
      {"optionals set", preview_text(R"(,"isDirty":false,"prState":"OPEN")"), ""},
      {"risk as one-key object",
       R"({"id":"i","name":"n","appLabel":"a","path":"/p","sizeBytes":1,)"
       R"("heavyArtifactsBytes":2,"riskLevel":{"caution_backup":null}})",
       ""},
      {"array of nine", R"(["i","n","a","/p",1,2,"safe_zero_loss",null,null])", ""},
      {"array of eight", R"(["i","n","a","/p",1,2,"safe_zero_loss",null])",
       "invalid length 8, expected struct ProposalItemPreview with 9 elements at line 1 column 44"},
      {"array of ten", R"(["i","n","a","/p",1,2,"safe_zero_loss",null,null,0])",
       "trailing characters at line 1 column 50"},
      {"unknown risk",
       R"({"id":"i","name":"n","appLabel":"a","path":"/p","sizeBytes":1,)"
       R"("heavyArtifactsBytes":2,"riskLevel":"risky"})",
       unknown_risk + " at line 1 column 105"},
      {"risk as index",
       R"({"id":"i","name":"n","appLabel":"a","path":"/p","sizeBytes":1,)"
       R"("heavyArtifactsBytes":2,"riskLevel":2})",
       "expected value at line 1 column 99"},
      {"missing id", R"({"name":"n"})", "missing field `id` at line 1 column 12"},
      {"duplicate optional", preview_text(R"(,"prState":null,"prState":null)"),
       "duplicate field `prState` at line 1 column 141"},
      {"negative size", R"({"id":"i","name":"n","appLabel":"a","path":"/p","sizeBytes":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 62"},
      {"null name", R"({"id":"i","name":null})",
       "invalid type: null, expected a string at line 1 column 21"},
      {"string", R"("x")",
       "invalid type: string \"x\", expected struct ProposalItemPreview at line 1 column 3"},
  };
  for (const Row& row : rows) {
    json::Reader reader(row.text);
    ProposalItemPreview preview;
    // The second call runs only if the read succeeded, so a failed read keeps its own message. A
    // surplus tenth array element counts as a failure of either step, as both lead to the same
    // error check.
    const bool ok = read_proposal_item_preview(reader, preview) && reader.finish();
    if (row.error.empty()) {
      EXPECT_TRUE(ok) << row.name << ": " << reader.error().text();
    } else {
      EXPECT_FALSE(ok) << row.name;
      EXPECT_EQ(reader.error().text(), row.error) << row.name;
    }
  }
}

TEST(CleanupJsonTest, ProposalReadErrors) {
  const std::string preview = preview_text();
  // The seven fields of a valid proposal in declaration order, for the array form.
  const std::string fields = R"("p",1,"delete",["i"],[)" + preview + R"(],3,true)";
  struct Row {
    const char* name;
    std::string text;
    std::string error;  // empty: reads
  };
  const std::string no_total = R"({"proposalId":"p","createdAtEpoch":1,"action":"delete",)"
                               R"("itemIds":[],"itemsPreview":[],"hasCautionOrDirty":true})";
  const std::string six = R"(["p",1,"delete",[],[],3])";
  // With n as the length of `fields`, the surplus 0 sits at n + 3, after the opening bracket, the
  // fields and a comma; the x after the array sits at n + 4, after both brackets and a blank. A
  // missing field is reported at the closing brace, hence the full text size. Values are checked
  // as they are met: the bad risk row lacks most proposal fields, yet fails on the risk at column
  // 46 of the whole text.
  const Row rows[] = {
      {"array of seven", "[" + fields + "]", ""},
      {"array of six", six,
       "invalid length 6, expected struct CleanupProposal with 7 elements at line 1 column " +
           std::to_string(six.size())},
      {"array of eight", "[" + fields + ",0]",
       "trailing characters at line 1 column " + std::to_string(fields.size() + 3)},
      {"missing totalBytes", no_total,
       "missing field `totalBytes` at line 1 column " + std::to_string(no_total.size())},
      {"duplicate action", R"({"proposalId":"p","action":"delete","action":"diet"})",
       "duplicate field `action` at line 1 column 44"},
      {"string", R"("x")",
       "invalid type: string \"x\", expected struct CleanupProposal at line 1 column 3"},
      {"number", "12",
       "invalid type: integer `12`, expected struct CleanupProposal at line 1 column 2"},
      {"null id", R"({"proposalId":null})",
       "invalid type: null, expected a string at line 1 column 18"},
      {"float epoch", R"({"proposalId":"p","createdAtEpoch":1.0})",
       "invalid type: floating point `1.0`, expected i64 at line 1 column 38"},
      {"negative total", R"({"totalBytes":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 16"},
      {"id list of numbers", R"({"itemIds":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 13"},
      {"text after", "[" + fields + "] x",
       "trailing characters at line 1 column " + std::to_string(fields.size() + 4)},
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"bad preview risk", R"({"itemsPreview":[{"riskLevel":"Safe_zero_loss"}]})",
       "unknown variant `Safe_zero_loss`, expected one of `safe_zero_loss`, `history_old`, "
       "`caution_backup`, `protected_active` at line 1 column 46"},
  };
  for (const Row& row : rows) {
    const ValueOrError<CleanupProposal> read = read_cleanup_proposal(row.text);
    if (row.error.empty()) {
      EXPECT_TRUE(read.ok()) << row.name << ": " << read.error();
    } else {
      // An unexpected success ends the whole test here, because the next line asks for the error.
      // Rows after it are then not checked, whereas a wrong message lets the loop go on.
      ASSERT_FALSE(read.ok()) << row.name;
      EXPECT_EQ(read.error(), row.error) << row.name;
    }
  }
}

}  // namespace
}  // namespace quillmere
