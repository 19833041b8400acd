/*
 * Pins down the JSON summary built from a scan report, in its command-line and agent forms. The
 * tests fill a report by hand, pass it to build_summary with the saved-bytes total, and compare
 * keys, values and finally the whole written text. Smaller tests cover the parts that feed into
 * it: rounding of ages, the entry of one item, the cut after twenty items, and the sums for each
 * tool. The agent form is the command-line form with some keys left out, so the tests check the
 * key sets as strictly as the values.
 */
#include "service/summary_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/value_writer.h"

namespace quillmere {
namespace {

// The default nlohmann::json object keeps its keys sorted, so the expected lists are alphabetical
// and do not depend on the order in which the summary sets them.
std::vector<std::string> keys_of(const nlohmann::json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The number n shows up in the id, name, path and size, so an expected value can be traced to its
// item: item 1 has 101 bytes and item 2 has 102.
ScanItem make_item(int n, AppKind app = AppKind::kClaude) {
  ScanItem item;
  item.id = "cache::/h/item-" + std::to_string(n);
  item.app = app;
  item.appLabel = std::string(app_label(app));
  item.name = "item-" + std::to_string(n);
  item.path = "/h/item-" + std::to_string(n);
  item.sizeBytes = static_cast<std::uint64_t>(100 + n);
  item.ageHours = 1.0;
  return item;
}

ScanReport report_with_items(int count) {
  ScanReport report;
  for (int i = 0; i < count; ++i) report.items.push_back(make_item(i));
  return report;
}

// Ages keep one decimal. The half cases tell the rounding rule apart from others: 2.25 is exact in
// binary, and ten times it is 22.5, which goes to 23 and so 2.3, where rounding halves to even
// would give 2.2. Likewise -2.25 becomes -2.3, away from zero and not up to -2.2.
TEST(SummaryJsonTest, AgeHoursRoundsHalvesAwayFromZero) {
  struct Case {
    double age;
    double rounded;
  };
  const Case cases[] = {{12.34, 12.3}, {12.35, 12.4}, {2.25, 2.3},  {0.05, 0.1},
                        {0.04, 0.0},   {3.0, 3.0},    {-2.25, -2.3}};
  for (const Case& c : cases) {
    nlohmann::json value = rounded_age_hours(c.age);
    // Whole ages must stay floating-point numbers, so that 3.0 does not turn into the integer 3 in
    // the JSON.
    ASSERT_TRUE(value.is_number_float()) << c.age;
    // The comparison is exact, so the result must be the very double that the literal stands for,
    // with no leftover error in the last digits.
    EXPECT_EQ(value.get<double>(), c.rounded) << c.age;
  }
  // JSON has no way to write infinity or NaN, so such ages become null. The largest double is
  // itself finite, but ten times it overflows to infinity, and it has to end as null too.
  const double not_finite[] = {std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::max()};
  for (double age : not_finite) EXPECT_TRUE(rounded_age_hours(age).is_null()) << age;
}

TEST(SummaryJsonTest, ItemEntryKeysByForm) {
  ScanItem item = make_item(1);
  item.branch = "feature";
  // A value that is set to false must be written as false. Only an unset optional, like prState
  // here, becomes null.
  item.isDirty = false;
  // This number is above 4294967295, so it would be cut short if it passed through a 32-bit
  // integer on its way.
  item.prNumber = 5000000000ULL;
  item.category = ItemCategory::kWorktree;
  item.sessionState = SessionState::kNeedsReview;
  item.riskLevel = RiskLevel::kCautionBackup;
  nlohmann::json cli = item_json(item, SummaryForm::kCommandLine);
  EXPECT_EQ(keys_of(cli),
            (std::vector<std::string>{"ageHours", "app", "appLabel", "branch", "category",
                                      "heavyArtifactsBytes", "id", "impactCode", "isDirty", "name",
                                      "path", "prNumber", "prState", "riskLevel",
                                      "safeToAutoSelect", "sessionState", "sizeBytes"}));
  // An item's "app" holds the display form "Claude", while the entries under "apps" and
  // "activeSessions" use the lower-case "claude". Readers of the JSON depend on both spellings.
  EXPECT_EQ(cli["app"], "Claude");
  EXPECT_EQ(cli["appLabel"], "Claude");
  EXPECT_EQ(cli["category"], "worktree");
  EXPECT_EQ(cli["sessionState"], "needs_review");
  EXPECT_EQ(cli["riskLevel"], "caution_backup");
  EXPECT_EQ(cli["isDirty"], false);
  EXPECT_EQ(cli["prNumber"].get<std::uint64_t>(), 5000000000ULL);
  EXPECT_TRUE(cli["prState"].is_null());
  nlohmann::json agent = item_json(item, SummaryForm::kAgent);
  EXPECT_FALSE(agent.contains("appLabel"));
  // The command-line entry has 17 keys; without appLabel 16 remain, so the size check shows that
  // nothing else was dropped or added.
  EXPECT_EQ(agent.size(), 16u);
}

TEST(SummaryJsonTest, TruncatesAfterTwentyItems) {
  struct Case {
    int items;
    std::size_t shown;
    bool truncated;
  };
  // The limit itself is the edge case: 20 items are all shown and not marked as truncated, while
  // 21 show 20 and are.
  const Case cases[] = {{0, 0, false}, {1, 1, false}, {20, 20, false}, {21, 20, true}};
  for (const Case& c : cases) {
    nlohmann::json summary =
        build_summary(report_with_items(c.items), 7, SummaryForm::kCommandLine);
    EXPECT_EQ(summary["topItems"].size(), c.shown) << c.items;
    EXPECT_EQ(summary["topItemsCount"].get<std::uint64_t>(), c.shown) << c.items;
    // The total counts the items of the report, not those shown, so with 21 items it says 21
    // beside a topItemsCount of 20.
    EXPECT_EQ(summary["totalItemsCount"].get<std::uint64_t>(), std::uint64_t(c.items)) << c.items;
    EXPECT_EQ(summary["topItemsTruncated"], c.truncated) << c.items;
    // The command-line form carries the same flag under two names, and they have to agree.
    EXPECT_EQ(summary["truncated"], c.truncated) << c.items;
    EXPECT_EQ(summary["totalSavedBytes"].get<std::uint64_t>(), 7u) << c.items;
    // An empty list has no first entry to look at, and the non-const operator[] would add a null
    // one to it.
    if (c.shown > 0) {
      EXPECT_EQ(summary["topItems"][0]["name"], "item-0") << "report order";
    }
  }
}

TEST(SummaryJsonTest, CommandLineFormKeys) {
  nlohmann::json summary = build_summary(report_with_items(2), 0, SummaryForm::kCommandLine);
  EXPECT_EQ(keys_of(summary),
            (std::vector<std::string>{
                "activeSessions", "activeSessionsCount", "apps", "dietReclaimableBytes",
                "durationMs", "ghAvailable", "ghHint", "ghUser", "safeReclaimableBytes",
                "scannedAtEpoch", "topItems", "topItemsCount", "topItemsTruncated",
                "totalItemsCount", "totalReclaimableBytes", "totalSavedBytes", "truncated"}));
  nlohmann::json agent = build_summary(report_with_items(2), 0, SummaryForm::kAgent);
  // The 17 command-line keys lose topItemsCount, topItemsTruncated and truncated, which leaves 14.
  // An agent can still see a cut by comparing the length of topItems with totalItemsCount.
  EXPECT_EQ(agent.size(), 14u);
  EXPECT_FALSE(agent.contains("truncated"));
  EXPECT_FALSE(agent.contains("topItemsCount"));
}

TEST(SummaryJsonTest, GhHintOnlyWithoutGh) {
  ScanReport report;
  report.ghAvailable = true;
  report.ghUser = "octo";
  nlohmann::json with_gh = build_summary(report, 0, SummaryForm::kCommandLine);
  // The key stays in place with a null value when gh is available, so the set of keys does not
  // depend on the login.
  EXPECT_TRUE(with_gh["ghHint"].is_null());
  EXPECT_EQ(with_gh["ghUser"], "octo");
  report.ghAvailable = false;
  report.ghUser.reset();
  nlohmann::json without = build_summary(report, 0, SummaryForm::kCommandLine);
  EXPECT_EQ(without["ghHint"],
            "GitHub CLI (gh) not authenticated \u2014 PR merge status cannot be checked "
            "automatically; run 'gh auth login'.");
  EXPECT_TRUE(without["ghUser"].is_null());
}

// Two Claude items, one active and one not safe to select, both count towards the tool's size: 10
// + 20 = 30. Only the size is summed from the items; reclaimableBytes is passed on from the tool's
// summary as the 5 set here.
TEST(SummaryJsonTest, AppEntriesSumEveryItemOfTheirTool) {
  ScanReport report;
  AppSummary claude;
  claude.app = AppKind::kClaude;
  claude.label = "Claude";
  claude.detectedPaths = {"/h/.claude"};
  claude.reclaimableBytes = 5;
  claude.totalItems = 2;
  AppSummary hermes;
  hermes.app = AppKind::kHermes;
  hermes.label = "Hermes";
  report.apps = {claude, hermes};
  ScanItem a = make_item(1);
  a.sizeBytes = 10;
  a.sessionState = SessionState::kActive;
  ScanItem b = make_item(2);
  b.sizeBytes = 20;
  b.safeToAutoSelect = false;
  // This item's tool has no entry in the report, so its 103 bytes must not leak into either of the
  // two that do.
  ScanItem other = make_item(3, AppKind::kCursor);
  report.items = {a, b, other};

  nlohmann::json cli = build_summary(report, 0, SummaryForm::kCommandLine);
  const nlohmann::json& entry = cli["apps"][0];
  EXPECT_EQ(keys_of(entry),
            (std::vector<std::string>{"activeSessionsCount", "app", "appLabel", "detectedPaths",
                                      "label", "processRunning", "reclaimableBytes", "totalItems",
                                      "totalSizeBytes"}));
  EXPECT_EQ(entry["app"], "claude");
  EXPECT_EQ(entry["appLabel"], "Claude");
  EXPECT_EQ(entry["totalSizeBytes"].get<std::uint64_t>(), 30u);
  EXPECT_EQ(entry["reclaimableBytes"].get<std::uint64_t>(), 5u);
  // A tool without items gets a plain 0, not null or a missing key.
  EXPECT_EQ(cli["apps"][1]["totalSizeBytes"].get<std::uint64_t>(), 0u);

  nlohmann::json agent = build_summary(report, 0, SummaryForm::kAgent);
  // In the agent form the tool entries lack appLabel and totalSizeBytes, so the sum over the items
  // shows only on the command line.
  EXPECT_EQ(keys_of(agent["apps"][0]),
            (std::vector<std::string>{"activeSessionsCount", "app", "detectedPaths", "label",
                                      "processRunning", "reclaimableBytes", "totalItems"}));
}

// The count and the list differ on purpose: the stopped session, whose isRunning keeps its
// default, is listed but not counted, giving a count of 1 beside a list of 2.
TEST(SummaryJsonTest, CountsOnlyRunningSessionsButListsAll) {
  ScanReport report;
  ActiveSession running;
  running.sessionId = "a";
  running.isRunning = true;
  ActiveSession stopped;
  stopped.sessionId = "b";
  report.activeSessions = {running, stopped};
  nlohmann::json summary = build_summary(report, 0, SummaryForm::kCommandLine);
  EXPECT_EQ(summary["activeSessionsCount"].get<std::uint64_t>(), 1u);
  ASSERT_EQ(summary["activeSessions"].size(), 2u);
  EXPECT_EQ(keys_of(summary["activeSessions"][0]),
            (std::vector<std::string>{"app", "appLabel", "cwd", "isRunning", "name", "pid",
                                      "sessionId", "status"}));
}

TEST(SummaryJsonTest, TotalSizeSaturates) {
  ScanReport report;
  // The app is left at its default, which has to match the kClaude that make_item uses, or no item
  // would be summed into this entry.
  AppSummary claude;
  report.apps = {claude};
  ScanItem a = make_item(1);
  // Adding 5 to this size would wrap around to 3 in 64 bits. The sum must stop at the largest
  // value instead, so that a huge tool never looks almost empty.
  a.sizeBytes = UINT64_MAX - 1;
  ScanItem b = make_item(2);
  b.sizeBytes = 5;
  report.items = {a, b};
  nlohmann::json summary = build_summary(report, 0, SummaryForm::kCommandLine);
  EXPECT_EQ(summary["apps"][0]["totalSizeBytes"].get<std::uint64_t>(), UINT64_MAX);
}

// The whole text of both forms, with every shown field set, so that no value changes its form.
TEST(SummaryJsonTest, WholeTextOfBothForms) {
  ScanReport report;
  // A negative time shows that the value stays signed; passed through an unsigned type it would
  // come out as a huge number.
  report.scannedAtEpoch = -5;
  report.durationMs = 12;
  report.totalReclaimableBytes = 300;
  report.safeReclaimableBytes = 200;
  report.dietReclaimableBytes = 100;
  // The workspace roots are set but appear in neither expected text, so a summary that began to
  // expose them would fail. The parentRepo and prTitle of the worktree below serve the same end.
  report.workspaceRoots = {"/w"};
  report.ghAvailable = true;
  report.ghUser = "octo";
  AppSummary claude;
  claude.app = AppKind::kClaude;
  claude.label = "Claude";
  claude.detectedPaths = {"/h/.claude"};
  claude.processRunning = true;
  claude.activeSessionsCount = 1;
  claude.totalItems = 2;
  claude.reclaimableBytes = 5;
  report.apps = {claude};
  ActiveSession session;
  session.app = AppKind::kClaude;
  session.appLabel = "Claude";
  session.sessionId = "s-1";
  session.pid = 42;
  session.cwd = "/w/app";
  session.name = "app";
  session.status = "busy";
  session.isRunning = true;
  report.activeSessions = {session};
  ScanItem worktree = make_item(1);
  worktree.category = ItemCategory::kWorktree;
  worktree.sessionState = SessionState::kNeedsReview;
  worktree.riskLevel = RiskLevel::kCautionBackup;
  worktree.impactCode = "IMPACT_WT";
  // The text shows 12.4, so the rounding is checked through the writer as well, where a stray last
  // digit would be visible.
  worktree.ageHours = 12.35;
  worktree.branch = "feat/x";
  worktree.isDirty = true;
  worktree.prNumber = 7;
  worktree.prState = "OPEN";
  worktree.heavyArtifactsBytes = 9;
  worktree.safeToAutoSelect = false;
  worktree.parentRepo = "/w/app";
  worktree.prTitle = "not shown";
  // Category, session state and risk are left at their defaults, which the text gives as "cache",
  // "safe_cache" and "safe_zero_loss". The unset branch, isDirty and pull request fields come out
  // as null.
  ScanItem cache = make_item(2);
  cache.ageHours = std::numeric_limits<double>::infinity();
  cache.safeToAutoSelect = true;
  report.items = {worktree, cache};

  // The raw string pieces join into one line without spaces, its keys sorted at every level. The
  // totalSizeBytes of 203 is the sum of the two items, 101 + 102, while totalItems and
  // reclaimableBytes repeat what the tool's summary says.
  const std::string cli =
      R"({"activeSessions":[{"app":"claude","appLabel":"Claude","cwd":"/w/app","isRunning":true,)"
      R"("name":"app","pid":42,"sessionId":"s-1","status":"busy"}],"activeSessionsCount":1,)"
      R"("apps":[{"activeSessionsCount":1,"app":"claude","appLabel":"Claude",)"
      R"("detectedPaths":["/h/.claude"],"label":"Claude","processRunning":true,)"
      R"("reclaimableBytes":5,"totalItems":2,"totalSizeBytes":203}],"dietReclaimableBytes":100,)"
      R"("durationMs":12,"ghAvailable":true,"ghHint":null,"ghUser":"octo",)"
      R"("safeReclaimableBytes":200,"scannedAtEpoch":-5,"topItems":[{"ageHours":12.4,)"
      R"("app":"Claude","appLabel":"Claude","branch":"feat/x","category":"worktree",)"
      R"("heavyArtifactsBytes":9,"id":"cache::/h/item-1","impactCode":"IMPACT_WT","isDirty":true,)"
      R"("name":"item-1","path":"/h/item-1","prNumber":7,"prState":"OPEN",)"
      R"("riskLevel":"caution_backup","safeToAutoSelect":false,"sessionState":"needs_review",)"
      R"("sizeBytes":101},{"ageHours":null,"app":"Claude","appLabel":"Claude","branch":null,)"
      R"("category":"cache","heavyArtifactsBytes":0,"id":"cache::/h/item-2","impactCode":"",)"
      R"("isDirty":null,"name":"item-2","path":"/h/item-2","prNumber":null,"prState":null,)"
      R"("riskLevel":"safe_zero_loss","safeToAutoSelect":true,"sessionState":"safe_cache",)"
      R"("sizeBytes":102}],"topItemsCount":2,"topItemsTruncated":false,"totalItemsCount":2,)"
      R"("totalReclaimableBytes":300,"totalSavedBytes":77,"truncated":false})";
  // Compared with the text above, this one lacks appLabel in tools and items, totalSizeBytes, and
  // the three keys about the cut list. The sessions keep their appLabel in both forms.
  const std::string agent =
      R"({"activeSessions":[{"app":"claude","appLabel":"Claude","cwd":"/w/app","isRunning":true,)"
      R"("name":"app","pid":42,"sessionId":"s-1","status":"busy"}],"activeSessionsCount":1,)"
      R"("apps":[{"activeSessionsCount":1,"app":"claude","detectedPaths":["/h/.claude"],)"
      R"("label":"Claude","processRunning":true,"reclaimableBytes":5,"totalItems":2}],)"
      R"("dietReclaimableBytes":100,"durationMs":12,"ghAvailable":true,"ghHint":null,)"
      R"("ghUser":"octo","safeReclaimableBytes":200,"scannedAtEpoch":-5,"topItems":[{)"
      R"("ageHours":12.4,"app":"Claude","branch":"feat/x","category":"worktree",)"
      R"("heavyArtifactsBytes":9,"id":"cache::/h/item-1","impactCode":"IMPACT_WT","isDirty":true,)"
      R"("name":"item-1","path":"/h/item-1","prNumber":7,"prState":"OPEN",)"
      R"("riskLevel":"caution_backup","safeToAutoSelect":false,"sessionState":"needs_review",)"
      R"("sizeBytes":101},{"ageHours":null,"app":"Claude","branch":null,"category":"cache",)"
      R"("heavyArtifactsBytes":0,"id":"cache::/h/item-2","impactCode":"","isDirty":null,)"
      R"("name":"item-2","path":"/h/item-2","prNumber":null,"prState":null,)"
      R"("riskLevel":"safe_zero_loss","safeToAutoSelect":true,"sessionState":"safe_cache",)"
      R"("sizeBytes":102}],"totalItemsCount":2,"totalReclaimableBytes":300,"totalSavedBytes":77})";
  // The saved total of 77 comes from the argument, since the report holds no such figure. Any
  // change to a key, a value or the number format breaks these comparisons.
  EXPECT_EQ(json::value_to_json(build_summary(report, 77, SummaryForm::kCommandLine)), cli);
  EXPECT_EQ(json::value_to_json(build_summary(report, 77, SummaryForm::kAgent)), agent);
}

}  // namespace
}  // namespace quillmere
