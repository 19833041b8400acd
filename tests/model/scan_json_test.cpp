// The compact, pretty and value forms of the scan records, byte for byte.
#include "model/scan_json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "json/value_writer.h"
#include "text/text.h"

namespace quillmere {
namespace {

// An item with every optional field absent.
ScanItem bare_item() {
  // The twelve optional fields are left unset, and so are heavyArtifactsBytes and the three plain
  // flags, whose expected 0 and false come from the defaults of the struct. Changing such a
  // default would change the expected texts.
  ScanItem item;
  item.id = "cache::/tmp/x";
  item.app = AppKind::kClaude;
  item.appLabel = "Claude";
  item.category = ItemCategory::kCache;
  item.sessionState = SessionState::kSafeCache;
  item.riskLevel = RiskLevel::kSafeZeroLoss;
  item.impactCode = "regenerable_cache";
  item.name = "x";
  item.path = "/tmp/x";
  item.sizeBytes = 4096;
  item.lastModifiedEpoch = 1700000000;
  // A whole number of hours, chosen to show that the writers keep the decimal part: 3.0 must not
  // become 3.
  item.ageHours = 3.0;
  item.sessionNote = "Cache";
  return item;
}

// An item with every optional field present and awkward values.
ScanItem full_item() {
  ScanItem item;
  item.id = "git-wt::c:\\users\\me\\wt";
  item.app = AppKind::kCodexChatGpt;
  item.appLabel = "Codex / ChatGPT";
  item.category = ItemCategory::kWorktree;
  item.sessionState = SessionState::kNeedsReview;
  item.riskLevel = RiskLevel::kCautionBackup;
  item.impactCode = "dirty_worktree";
  // The name mixes a two-byte UTF-8 letter, which must pass through unescaped, with control
  // character 7, which JSON allows only as an escape.
  item.name = "caf\xC3\xA9\x07";
  item.path = "C:\\Users\\me\\wt";
  // The largest 64-bit unsigned value. It does not fit a signed integer, and a double could not
  // hold it exactly, so any detour through either type would show in the text.
  item.sizeBytes = std::numeric_limits<std::uint64_t>::max();
  item.lastModifiedEpoch = -86400;
  // A fraction with no exact binary form. It is expected back as 0.3333333333333333, with 16
  // digits.
  item.ageHours = 1.0 / 3.0;
  item.sessionId = "s1";
  item.sessionNote = "note\n";
  item.parentRepo = "/r";
  item.branch = "feat/x";
  item.isDirty = true;
  item.isMerged = false;
  // The largest 32-bit unsigned value, which would turn negative if it were handled as a signed
  // 32-bit number.
  item.unpushedCommits = 4294967295u;
  item.githubRepo = "o/r";
  // Above 4294967295, so this number is cut short if any step narrows it to 32 bits.
  item.prNumber = 5000000000ull;
  item.prState = "OPEN";
  item.prTitle = "T \"q\"";
  item.prUrl = "https://github.com/o/r/pull/1";
  item.heavyArtifactsBytes = 7;
  item.isPinned = true;
  item.isPermanentBranch = true;
  item.safeToAutoSelect = true;
  item.activeReason = "running";
  return item;
}

// `pretty` with the white space between tokens removed (strings kept as they are).
std::string squeeze(const std::string& pretty) {
  // Walks the text once, remembering whether it is inside a string. Inside, characters are copied
  // as they are; outside, blanks and newlines are dropped, so `"a": 1` becomes `"a":1` while the
  // blanks in "Codex / ChatGPT" stay. Other white space outside strings is kept and would make a
  // comparison fail.
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < pretty.size(); ++i) {
    const char c = pretty[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\') {
        // The character after a backslash is copied without being examined, so the \" in the pull
        // request title does not end the string. This relies on well-formed JSON, where a
        // backslash is always followed by another character.
        out.push_back(pretty[++i]);
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out.push_back(c);
    } else if (c != ' ' && c != '\n') {
      out.push_back(c);
    }
  }
  return out;
}

// All 29 keys in the order in which the record is written, with null for unset optionals. Keys are
// never left out, so a new field in the record needs an entry here and in the pretty and sorted
// texts below.
constexpr const char* kBareCompact =
    R"({"id":"cache::/tmp/x","app":"claude","appLabel":"Claude","category":"cache",)"
    R"("sessionState":"safe_cache","riskLevel":"safe_zero_loss","impactCode":"regenerable_cache",)"
    R"("name":"x","path":"/tmp/x","sizeBytes":4096,"lastModifiedEpoch":1700000000,)"
    R"("ageHours":3.0,"sessionId":null,"sessionNote":"Cache","parentRepo":null,"branch":null,)"
    R"("isDirty":null,"isMerged":null,"unpushedCommits":null,"githubRepo":null,"prNumber":null,)"
    R"("prState":null,"prTitle":null,"prUrl":null,"heavyArtifactsBytes":0,"isPinned":false,)"
    R"("isPermanentBranch":false,"safeToAutoSelect":false,"activeReason":null})";

TEST(ScanJsonTest, BareItemCompactHasAll29KeysTwelveNull) {
  const std::string text = scan_item_to_json(bare_item());
  EXPECT_EQ(text, kBareCompact);

  const json::ParsedValue parsed = json::parse_value(text);
  ASSERT_TRUE(parsed.ok());
  // Parsing merges repeated keys, so a size of 29 means 29 different names and not just 29 written
  // pairs.
  EXPECT_EQ(parsed.value->size(), 29u);
  int nulls = 0;
  // The twelve nulls are sessionId, parentRepo, branch, isDirty, isMerged, unpushedCommits,
  // githubRepo, prNumber, the three other pr fields and activeReason.
  for (const auto& member : parsed.value->items()) nulls += member.value().is_null() ? 1 : 0;
  EXPECT_EQ(nulls, 12);
}

TEST(ScanJsonTest, BareItemPretty) {
  const std::string want = R"({
  "id": "cache::/tmp/x",
  "app": "claude",
  "appLabel": "Claude",
  "category": "cache",
  "sessionState": "safe_cache",
  "riskLevel": "safe_zero_loss",
  "impactCode": "regenerable_cache",
  "name": "x",
  "path": "/tmp/x",
  "sizeBytes": 4096,
  "lastModifiedEpoch": 1700000000,
  "ageHours": 3.0,
  "sessionId": null,
  "sessionNote": "Cache",
  "parentRepo": null,
  "branch": null,
  "isDirty": null,
  "isMerged": null,
  "unpushedCommits": null,
  "githubRepo": null,
  "prNumber": null,
  "prState": null,
  "prTitle": null,
  "prUrl": null,
  "heavyArtifactsBytes": 0,
  "isPinned": false,
  "isPermanentBranch": false,
  "safeToAutoSelect": false,
  "activeReason": null
})";
  EXPECT_EQ(scan_item_to_pretty_json(bare_item()), want);
}

// Sorting is by character, so a key that begins another one comes first, as app does before
// appLabel, and isPermanentBranch comes before isPinned. The number form 3.0 has to survive the
// step through the value as well.
TEST(ScanJsonTest, BareItemValueSortsKeysWithActiveReasonFirst) {
  const std::string want =
      R"({"activeReason":null,"ageHours":3.0,"app":"claude","appLabel":"Claude","branch":null,)"
      R"("category":"cache","githubRepo":null,"heavyArtifactsBytes":0,"id":"cache::/tmp/x",)"
      R"("impactCode":"regenerable_cache","isDirty":null,"isMerged":null,)"
      R"("isPermanentBranch":false,"isPinned":false,"lastModifiedEpoch":1700000000,"name":"x",)"
      R"("parentRepo":null,"path":"/tmp/x","prNumber":null,"prState":null,"prTitle":null,)"
      R"("prUrl":null,"riskLevel":"safe_zero_loss","safeToAutoSelect":false,"sessionId":null,)"
      R"("sessionNote":"Cache","sessionState":"safe_cache","sizeBytes":4096,)"
      R"("unpushedCommits":null})";
  EXPECT_EQ(json::value_to_json(scan_item_to_value(bare_item())), want);
}

TEST(ScanJsonTest, FullItemCompactKeepsWidthsSignsAndEscapes) {
  // One piece is an ordinary literal because a raw string would not turn \xC3\xA9 into bytes. In
  // the raw pieces a backslash stands for itself, so note\n there means the two-character escape
  // that JSON requires and not a line break.
  const std::string want =
      R"({"id":"git-wt::c:\\users\\me\\wt","app":"codex_chat_gpt","appLabel":"Codex / ChatGPT",)"
      R"("category":"worktree","sessionState":"needs_review","riskLevel":"caution_backup",)"
      "\"impactCode\":\"dirty_worktree\",\"name\":\"caf\xC3\xA9\\u0007\","
      R"("path":"C:\\Users\\me\\wt","sizeBytes":18446744073709551615,)"
      R"("lastModifiedEpoch":-86400,"ageHours":0.3333333333333333,"sessionId":"s1",)"
      R"("sessionNote":"note\n","parentRepo":"/r","branch":"feat/x","isDirty":true,)"
      R"("isMerged":false,"unpushedCommits":4294967295,"githubRepo":"o/r",)"
      R"("prNumber":5000000000,"prState":"OPEN","prTitle":"T \"q\"",)"
      R"("prUrl":"https://github.com/o/r/pull/1","heavyArtifactsBytes":7,"isPinned":true,)"
      R"("isPermanentBranch":true,"safeToAutoSelect":true,"activeReason":"running"})";
  EXPECT_EQ(scan_item_to_json(full_item()), want);
}

TEST(ScanJsonTest, FullItemValueKeepsIntegerWidthsAndSigns) {
  // The value is const, so indexing it with a key that does not exist is undefined behaviour in
  // nlohmann::json. The keys used below must therefore be ones that the conversion always writes.
  const nlohmann::json v = scan_item_to_value(full_item());
  // Checks the stored kind as well as the number, since a value kept as a double could look right
  // at first and lose its last digits.
  EXPECT_TRUE(v["sizeBytes"].is_number_unsigned());
  EXPECT_EQ(v["sizeBytes"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  // This check is true for signed and unsigned integers alike; the comparison on the next line is
  // what proves that the sign was kept.
  EXPECT_TRUE(v["lastModifiedEpoch"].is_number_integer());
  EXPECT_EQ(v["lastModifiedEpoch"].get<std::int64_t>(), -86400);
  EXPECT_TRUE(v["ageHours"].is_number_float());
  const std::string text = json::value_to_json(v);
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // beginning of the text.
  EXPECT_EQ(text.rfind(R"({"activeReason":"running","ageHours":0.3333333333333333,)", 0), 0u)
      << text;
  // The comma after the digits is part of the search, so a longer number that merely begins with
  // these digits would not match.
  EXPECT_NE(text.find(R"("prNumber":5000000000,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("sizeBytes":18446744073709551615,)"), std::string::npos) << text;
  EXPECT_NE(text.find("\"name\":\"caf\xC3\xA9\\u0007\""), std::string::npos) << text;
  EXPECT_NE(text.find(R"("path":"C:\\Users\\me\\wt")"), std::string::npos) << text;
}

TEST(ScanJsonTest, AgeHoursForms) {
  struct Row {
    const char* name;
    double age;
    const char* text;
  };
  // JSON has no way to write a NaN or an infinity, so both become null. Zero keeps its decimal
  // part like any other age.
  const Row rows[] = {
      {"three hours", 3.0, "3.0"},
      {"fresh", 0.0, "0.0"},
      {"third of an hour", 1.0 / 3.0, "0.3333333333333333"},
      {"not a number", std::nan(""), "null"},
      {"infinite", std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Row& row : rows) {
    ScanItem item = bare_item();
    item.ageHours = row.age;
    // The closing comma makes the match cover the whole number. It can be relied on because
    // ageHours is not the last key in either form: sessionId follows it in the record, app in the
    // sorted value.
    const std::string want = std::string("\"ageHours\":") + row.text + ",";
    EXPECT_NE(scan_item_to_json(item).find(want), std::string::npos) << row.name;
    EXPECT_NE(json::value_to_json(scan_item_to_value(item)).find(want), std::string::npos)
        << row.name;
  }
  ScanItem item = bare_item();
  item.ageHours = std::nan("");
  // The value itself already holds null, not a floating point NaN that merely prints as null. Code
  // that inspects the value without writing it out sees the same result as a reader of the text.
  EXPECT_TRUE(scan_item_to_value(item)["ageHours"].is_null());
}

TEST(ScanJsonTest, InvalidUtf8PathIsWrittenWithReplacementCharacter) {
  ScanItem item = bare_item();
  // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
  // and the letter b is one. The bad byte is replaced in this call, before the path enters the
  // item, so the writers receive valid UTF-8.
  item.path = text::to_text_lossy(
      "/tmp/a\xFF"
      "b");
  // The three bytes EF BF BD are the UTF-8 form of the replacement character U+FFFD, and one
  // invalid byte yields one of them. The split before b is needed here for the same reason.
  const std::string want =
      "\"path\":\"/tmp/a\xEF\xBF\xBD"
      "b\"";
  EXPECT_NE(scan_item_to_json(item).find(want), std::string::npos);
  EXPECT_NE(scan_item_to_pretty_json(item).find("\"path\": \"/tmp/a\xEF\xBF\xBD"
                                                "b\""),
            std::string::npos);
  EXPECT_NE(json::value_to_json(scan_item_to_value(item)).find(want), std::string::npos);
}

// Sets only the kind and the label, so the expected zeros, false and empty list come from the
// defaults of the struct.
AppSummary hermes_summary() {
  AppSummary summary;
  summary.app = AppKind::kHermes;
  summary.label = "Hermes";
  return summary;
}

// Leaves pid, cwd and name unset, which gives the session its three nulls, and leaves isRunning at
// its default of false.
ActiveSession bare_session() {
  ActiveSession session;
  session.app = AppKind::kClaude;
  session.appLabel = "Claude";
  session.sessionId = "abc";
  session.status = "active";
  return session;
}

TEST(ScanJsonTest, AppSummaryForms) {
  // A summary is written into a writer supplied by the caller, and the text is then taken from
  // that writer. Written alone like this, its fields are indented by two spaces; inside a report
  // they sit deeper.
  json::RecordWriter pretty(json::RecordWriter::Style::kPretty);
  write_app_summary(pretty, hermes_summary());
  EXPECT_EQ(pretty.text(), R"({
  "app": "hermes",
  "label": "Hermes",
  "detectedPaths": [],
  "processRunning": false,
  "activeSessionsCount": 0,
  "totalItems": 0,
  "reclaimableBytes": 0
})");

  AppSummary summary;
  summary.app = AppKind::kGitWorkspace;
  summary.label = "Git / Workspace";
  // The list holds plain text and is written unchanged, even when an entry is a count and not a
  // path.
  summary.detectedPaths = {"3 repos"};
  summary.processRunning = true;
  summary.activeSessionsCount = 1;
  summary.totalItems = 2;
  summary.reclaimableBytes = 3;
  EXPECT_EQ(json::value_to_json(app_summary_to_value(summary)),
            R"({"activeSessionsCount":1,"app":"git_workspace","detectedPaths":["3 repos"],)"
            R"("label":"Git / Workspace","processRunning":true,"reclaimableBytes":3,)"
            R"("totalItems":2})");
  EXPECT_EQ(json::value_to_json(app_summary_to_value(hermes_summary())),
            R"({"activeSessionsCount":0,"app":"hermes","detectedPaths":[],"label":"Hermes",)"
            R"("processRunning":false,"reclaimableBytes":0,"totalItems":0})");
}

TEST(ScanJsonTest, ActiveSessionForms) {
  // A writer built without a style is compact, as the expected text shows; pretty output has to be
  // asked for.
  json::RecordWriter compact;
  write_active_session(compact, bare_session());
  EXPECT_EQ(compact.text(),
            R"({"app":"claude","appLabel":"Claude","sessionId":"abc","pid":null,"cwd":null,)"
            R"("name":null,"status":"active","isRunning":false})");
  EXPECT_EQ(json::value_to_json(active_session_to_value(bare_session())),
            R"({"app":"claude","appLabel":"Claude","cwd":null,"isRunning":false,"name":null,)"
            R"("pid":null,"sessionId":"abc","status":"active"})");

  ActiveSession session = bare_session();
  // The process id must keep the full unsigned 32-bit range, so its largest value is used.
  session.pid = 4294967295u;
  session.cwd = "/w";
  session.name = "n";
  session.isRunning = true;
  EXPECT_EQ(json::value_to_json(active_session_to_value(session)),
            R"({"app":"claude","appLabel":"Claude","cwd":"/w","isRunning":true,"name":"n",)"
            R"("pid":4294967295,"sessionId":"abc","status":"active"})");
}

// Covers the two pairings of record and style that the previous tests leave out: the summary in
// compact form and the session in pretty form. Setting two of the three optionals shows that each
// null is decided separately.
TEST(ScanJsonTest, SummaryCompactAndSessionPretty) {
  json::RecordWriter compact;
  write_app_summary(compact, hermes_summary());
  EXPECT_EQ(compact.text(),
            R"({"app":"hermes","label":"Hermes","detectedPaths":[],"processRunning":false,)"
            R"("activeSessionsCount":0,"totalItems":0,"reclaimableBytes":0})");

  ActiveSession session = bare_session();
  session.pid = 7;
  session.cwd = "/w";
  json::RecordWriter pretty(json::RecordWriter::Style::kPretty);
  write_active_session(pretty, session);
  EXPECT_EQ(pretty.text(), R"({
  "app": "claude",
  "appLabel": "Claude",
  "sessionId": "abc",
  "pid": 7,
  "cwd": "/w",
  "name": null,
  "status": "active",
  "isRunning": false
})");
}

TEST(ScanJsonTest, EmptyReportCompactAndPretty) {
  // An untouched report still writes all of its keys. Lists are [] when empty, while ghUser is
  // null, because it is optional and unset.
  const ScanReport report;
  EXPECT_EQ(scan_report_to_json(report),
            R"({"scannedAtEpoch":0,"durationMs":0,"apps":[],"activeSessions":[],"items":[],)"
            R"("totalReclaimableBytes":0,"safeReclaimableBytes":0,"dietReclaimableBytes":0,)"
            R"("workspaceRoots":[],"ghAvailable":false,"ghUser":null})");
  EXPECT_EQ(scan_report_to_pretty_json(report), R"({
  "scannedAtEpoch": 0,
  "durationMs": 0,
  "apps": [],
  "activeSessions": [],
  "items": [],
  "totalReclaimableBytes": 0,
  "safeReclaimableBytes": 0,
  "dietReclaimableBytes": 0,
  "workspaceRoots": [],
  "ghAvailable": false,
  "ghUser": null
})");
}

ScanReport small_report() {
  ScanReport report;
  report.scannedAtEpoch = 1700010800;
  report.durationMs = 12;
  report.apps = {hermes_summary()};
  report.activeSessions = {bare_session()};
  // The pair brings together an item full of nulls and one whose strings hold blanks, quotes,
  // backslashes and control characters. That makes the report a demanding input for squeeze, which
  // must tell white space in strings from layout.
  report.items = {bare_item(), full_item()};
  report.totalReclaimableBytes = 4096;
  report.workspaceRoots = {"/home/me/code"};
  report.ghAvailable = true;
  report.ghUser = "me";
  return report;
}

// Records inside a list have their braces at four spaces and their fields at six, against zero and
// two when written alone, so the writer must track depth across the nested calls. Empty lists stay
// on one line as [] even in pretty form.
TEST(ScanJsonTest, ReportPrettyNestsRecordsAtTheirLevel) {
  ScanReport report;
  report.apps = {hermes_summary()};
  report.activeSessions = {bare_session()};
  report.workspaceRoots = {"/a", "/b"};
  report.ghUser = "me";
  EXPECT_EQ(scan_report_to_pretty_json(report), R"({
  "scannedAtEpoch": 0,
  "durationMs": 0,
  "apps": [
    {
      "app": "hermes",
      "label": "Hermes",
      "detectedPaths": [],
      "processRunning": false,
      "activeSessionsCount": 0,
      "totalItems": 0,
      "reclaimableBytes": 0
    }
  ],
  "activeSessions": [
    {
      "app": "claude",
      "appLabel": "Claude",
      "sessionId": "abc",
      "pid": null,
      "cwd": null,
      "name": null,
      "status": "active",
      "isRunning": false
    }
  ],
  "items": [],
  "totalReclaimableBytes": 0,
  "safeReclaimableBytes": 0,
  "dietReclaimableBytes": 0,
  "workspaceRoots": [
    "/a",
    "/b"
  ],
  "ghAvailable": false,
  "ghUser": "me"
})");
}

TEST(ScanJsonTest, CompactAndPrettyHoldTheSameKeysInTheSameOrder) {
  const ScanReport report = small_report();
  const std::string compact = scan_report_to_json(report);
  const std::string pretty = scan_report_to_pretty_json(report);
  // Equality after removing the layout proves that both styles write the same keys, values and
  // order, so the long expected texts need not be repeated for full items.
  EXPECT_EQ(squeeze(pretty), compact);
  // Pretty text ends with its closing brace; a caller that wants a final newline has to add it.
  EXPECT_NE(pretty.back(), '\n');
  // Squeezing the compact text must change nothing. This also guards the check above, which would
  // otherwise not show that the compact form is free of layout.
  EXPECT_EQ(squeeze(compact), compact) << "no white space outside strings";
}

TEST(ScanJsonTest, ReportValueWholeText) {
  EXPECT_EQ(json::value_to_json(scan_report_to_value(ScanReport())),
            R"({"activeSessions":[],"apps":[],"dietReclaimableBytes":0,"durationMs":0,)"
            R"("ghAvailable":false,"ghUser":null,"items":[],"safeReclaimableBytes":0,)"
            R"("scannedAtEpoch":0,"totalReclaimableBytes":0,"workspaceRoots":[]})");

  ScanReport report;
  report.scannedAtEpoch = -1;
  report.durationMs = 12;
  report.apps = {hermes_summary()};
  report.activeSessions = {bare_session()};
  report.items = {bare_item()};
  report.totalReclaimableBytes = 4096;
  report.safeReclaimableBytes = 4096;
  report.dietReclaimableBytes = 1;
  // The roots are given out of alphabetical order on purpose: they must come out as /b, /a, since
  // only object keys are sorted and lists keep their order.
  report.workspaceRoots = {"/b", "/a"};
  report.ghAvailable = true;
  report.ghUser = "me";
  // The item text is taken from its own conversion, which another test compares with a literal.
  // What this test adds is that the item is embedded in the report unchanged.
  const std::string item = json::value_to_json(scan_item_to_value(bare_item()));
  EXPECT_EQ(json::value_to_json(scan_report_to_value(report)),
            R"({"activeSessions":[{"app":"claude","appLabel":"Claude","cwd":null,)"
            R"("isRunning":false,"name":null,"pid":null,"sessionId":"abc","status":"active"}],)"
            R"("apps":[{"activeSessionsCount":0,"app":"hermes","detectedPaths":[],)"
            R"("label":"Hermes","processRunning":false,"reclaimableBytes":0,"totalItems":0}],)"
            R"("dietReclaimableBytes":1,"durationMs":12,"ghAvailable":true,"ghUser":"me",)"
            R"("items":[)" +
                item +
                R"(],"safeReclaimableBytes":4096,"scannedAtEpoch":-1,)"
                R"("totalReclaimableBytes":4096,"workspaceRoots":["/b","/a"]})");
}

// Looks for short fragments where sorting shows at each level: activeSessions opens the report,
// activeReason opens both items, and workspaceRoots closes it. The fragment that begins with a
// closing brace and a comma also shows that the full item still follows the bare one.
TEST(ScanJsonTest, ReportValueSortsEveryObject) {
  const std::string text = json::value_to_json(scan_report_to_value(small_report()));
  EXPECT_EQ(text.rfind(R"({"activeSessions":[{"app":"claude",)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("items":[{"activeReason":null,"ageHours":3.0,)"), std::string::npos);
  EXPECT_NE(text.find(R"(},{"activeReason":"running",)"), std::string::npos);
  EXPECT_NE(text.find(R"("workspaceRoots":["/home/me/code"]})"), std::string::npos);
}

}  // namespace
}  // namespace quillmere
