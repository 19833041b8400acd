/*
 * Checks the MCP tools from the list filter and the notification text up to whole tool calls. The
 * filter and notification tests are tables over plain values. The others share a fixture whose
 * context points at a fake home, so cleanups act on real files there, while the scan and the toast
 * are lambdas that count and record. A test fills items_ before it calls a tool, and a cleanup is
 * proposed first because execution needs the id the proposal returned.
 */
#include "mcp/mcp_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "model/cleanup_json.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test_support::FakeHome;

// The id doubles as the name, so searches can match on it. Size, branch and title keep their
// defaults, and tests that need them set them afterwards.
ScanItem item(const std::string& id, AppKind app, const std::string& path) {
  ScanItem i;
  i.id = id;
  i.app = app;
  i.appLabel = std::string(app_label(app));
  i.name = id;
  i.path = path;
  i.category = ItemCategory::kCache;
  i.sessionState = SessionState::kSafeCache;
  i.riskLevel = RiskLevel::kSafeZeroLoss;
  i.safeToAutoSelect = true;
  return i;
}

std::vector<std::string> ids_of(const std::vector<ScanItem>& items) {
  std::vector<std::string> ids;
  for (const ScanItem& i : items) ids.push_back(i.id);
  return ids;
}

TEST(McpToolsTest, ListFilterReadsOnlyUsableArguments) {
  struct Case {
    const char* name;
    Json arguments;
    std::size_t limit;
  };
  // Only a non-negative integer counts as a limit; everything else, even 10.0, falls back to 30
  // without an error. The literals 0 and 7 are stored by nlohmann as signed integers and the
  // largest one as unsigned, so the reader has to accept both kinds.
  const Case cases[] = {
      {"absent", Json::object(), 30},
      {"zero", {{"limit", 0}}, 0},
      {"seven", {{"limit", 7}}, 7},
      {"largest",
       {{"limit", std::numeric_limits<std::uint64_t>::max()}},
       static_cast<std::size_t>(std::numeric_limits<std::uint64_t>::max())},
      {"negative", {{"limit", -1}}, 30},
      {"fraction", {{"limit", 2.5}}, 30},
      {"whole float", {{"limit", 10.0}}, 30},
      {"text", {{"limit", "5"}}, 30},
      {"bool", {{"limit", true}}, 30},
      {"not an object", Json::array({{"limit", 3}}), 30},
  };
  for (const Case& c : cases) EXPECT_EQ(read_list_filter(c.arguments).limit, c.limit) << c.name;

  // Lower-casing happens while the arguments are read. U+0130 becomes two code points, i and a
  // combining dot, which a byte-wise ASCII conversion would miss.
  ListFilter f = read_list_filter(
      {{"app", "CODEX / ChatGPT"}, {"risk_level", "SAFE_ZERO_LOSS"}, {"search", "\u0130X"}});
  EXPECT_EQ(f.app, "codex / chatgpt");
  EXPECT_EQ(f.risk_level, "safe_zero_loss");
  EXPECT_EQ(f.search, "i\u0307x") << "full Unicode lower-casing";
  // A value of the wrong type leaves its field unset, just as if the argument were absent.
  ListFilter wrong = read_list_filter({{"app", 1}, {"risk_level", nullptr}, {"search", {"x"}}});
  EXPECT_FALSE(wrong.app);
  EXPECT_FALSE(wrong.risk_level);
  EXPECT_FALSE(wrong.search);
}

TEST(McpToolsTest, ListFilterMatchesByWireNameLabelRiskAndJoinedText) {
  std::vector<ScanItem> items = {
      item("claude-1", AppKind::kClaude, "/h/.claude/a"),
      item("codex-1", AppKind::kCodexChatGpt, "/h/.codex/b"),
      item("wt-1", AppKind::kGitWorkspace, "/h/work/wt-1"),
      item("claude-2", AppKind::kClaude, "/h/.claude/c"),
  };
  // The searched text is name, path, branch and title joined by single blanks, then lower-cased.
  // This item gives "wt-1 /h/work/wt-1 feature/login fix the bridge".
  items[2].branch = "feature/Login";
  items[2].prTitle = "Fix the Bridge";
  items[2].riskLevel = RiskLevel::kCautionBackup;
  items[3].prTitle = "lonely";  // no branch: its blank stays, "c  lonely"

  struct Case {
    const char* name;
    ListFilter filter;
    std::vector<std::string> ids;
  };
  auto filter = [](std::optional<std::string> app, std::optional<std::string> risk,
                   std::optional<std::string> search, std::size_t limit = 30) {
    // Built without read_list_filter, so the cases must spell their values in lower case, as that
    // function would deliver them.
    return ListFilter{std::move(app), std::move(risk), std::move(search), limit};
  };
  // App and risk must match in full: "codex" equals neither "codex_chat_gpt" nor "codex / chatgpt"
  // and finds nothing. Search is a substring match, so an empty one matches every item and only
  // the limit of 2 cuts the list. "/a  " needs both blanks left by the missing branch and title.
  const Case cases[] = {
      {"no filter", filter({}, {}, {}), {"claude-1", "codex-1", "wt-1", "claude-2"}},
      {"wire name", filter("claude", {}, {}), {"claude-1", "claude-2"}},
      {"codex wire name", filter("codex_chat_gpt", {}, {}), {"codex-1"}},
      {"lower-cased label", filter("codex / chatgpt", {}, {}), {"codex-1"}},
      {"label prefix", filter("codex", {}, {}), {}},
      {"label of git", filter("git / workspace", {}, {}), {"wt-1"}},
      {"risk", filter({}, "caution_backup", {}), {"wt-1"}},
      {"risk prefix", filter({}, "caution", {}), {}},
      {"pull-request title", filter({}, {}, "the bridge"), {"wt-1"}},
      {"branch", filter({}, {}, "feature/login"), {"wt-1"}},
      {"name into path", filter({}, {}, "claude-1 /h/.cl"), {"claude-1"}},
      {"path into branch into title", filter({}, {}, "wt-1 feature/login fix"), {"wt-1"}},
      {"absent branch keeps its blank", filter({}, {}, "/c  lonely"), {"claude-2"}},
      {"absent parts at the end", filter({}, {}, "/a  "), {"claude-1"}},
      {"empty search", filter({}, {}, "", 2), {"claude-1", "codex-1"}},
      {"limit stops early", filter("claude", {}, {}, 1), {"claude-1"}},
      {"limit zero", filter({}, {}, {}, 0), {}},
      {"filters together", filter("claude", {}, "/c"), {"claude-2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids_of(filter_list_items(items, c.filter)), c.ids) << c.name;
  }
}

TEST(McpToolsTest, NotificationBodyHasOneDecimal) {
  struct Case {
    std::uint64_t succeeded;
    std::uint64_t bytes;
    const char* body;
  };
  // One MB is 1048576 bytes, so 13107200 gives 12.5. The rounding edge lies at 52428.8 bytes, a
  // twentieth of that: 52428 shows 0.0 and 52429 shows 0.1. Large totals stay in MB.
  const Case cases[] = {
      {3, 13107200, "Cleaned 3 item(s) (12.5 MB freed)"},
      {0, 0, "Cleaned 0 item(s) (0.0 MB freed)"},
      {1, 52428, "Cleaned 1 item(s) (0.0 MB freed)"},
      {1, 52429, "Cleaned 1 item(s) (0.1 MB freed)"},
      {2, 1048576ULL * 1024, "Cleaned 2 item(s) (1024.0 MB freed)"},
  };
  for (const Case& c : cases) {
    CleanupResult r;
    r.succeeded = c.succeeded;
    r.totalFreedBytes = c.bytes;
    EXPECT_EQ(cleanup_notification_body(r), c.body) << c.bytes;
  }
}

// A context over a fake home whose scan returns `items` and counts how often it ran, and whose
// notifications are recorded.
class McpToolsContextTest : public ::testing::Test {
 protected:
  // The lambdas capture the fixture and read items_ when they run, so a test can fill the list
  // after construction.
  McpToolsContextTest() {
    context_.folders = home_.folders();
    context_.load_and_scan = [this]() -> ValueOrError<McpScan> {
      // Counted so that a test can prove a call was turned down before scanning.
      ++scans_;
      McpScan scan;
      scan.settings.totalSavedBytes = 77;
      scan.report.items = items_;
      return scan;
    };
    context_.show_toast = [this](const std::string& title, const std::string& body) {
      toasts_.push_back(title + "|" + body);
    };
    // The fixed number reappears in proposal ids, where a test looks for "_4242".
    context_.stamp = {[] { return test_support::now_epoch(); }, 4242};
  }

  // Asks for the tool list on each call, so a test can replace part of context_ beforehand. An
  // unknown name fails the test and yields a failed outcome instead of crashing.
  McpToolOutcome call(const char* tool, const Json& arguments) {
    for (McpTool& t : mcp_tools(context_)) {
      if (t.name == tool) return t.handler(arguments);
    }
    ADD_FAILURE() << "no tool " << tool;
    return McpToolOutcome::failure("");
  }

  // Uses EXPECT because ASSERT needs a function returning void. The checks on ok() keep value()
  // from being read on a failure; the caller then gets an empty id.
  std::string propose(const std::vector<std::string>& ids) {
    McpToolOutcome proposed = call(kMcpProposeCleanupTool, {{"item_ids", ids}});
    EXPECT_TRUE(proposed.ok()) << (proposed.ok() ? "" : proposed.error());
    return proposed.ok() ? proposed.value()["proposalId"].get<std::string>() : "";
  }

  FakeHome home_;
  McpContext context_;
  std::vector<ScanItem> items_;
  // Starts at 0 in each test, since gtest builds a new fixture for every one. A test that replaces
  // load_and_scan also stops the counting.
  int scans_ = 0;
  std::vector<std::string> toasts_;
};

TEST_F(McpToolsContextTest, TheToolsAreListedInOrder) {
  std::vector<std::string> names;
  for (const McpTool& t : mcp_tools(context_)) names.push_back(t.name);
  // Spelled out rather than taken from the constants, so changing a constant's text fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"quillmere_summary", "quillmere_list_items",
                                             "quillmere_inspect_item", "quillmere_propose_cleanup",
                                             "quillmere_execute_cleanup"}));
}

TEST_F(McpToolsContextTest, SummaryIsTheAgentFormWithTheSavedTotal) {
  items_ = {item("a", AppKind::kClaude, "/h/a")};
  McpToolOutcome summary = call(kMcpSummaryTool, {{"ignored", 1}});
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary.value()["totalSavedBytes"], 77);
  EXPECT_EQ(summary.value()["totalItemsCount"], 1);
  // item() did fill appLabel, so its absence shows that the agent form drops it.
  EXPECT_FALSE(summary.value()["topItems"][0].contains("appLabel"));
  EXPECT_EQ(scans_, 1);
}

TEST_F(McpToolsContextTest, ArgumentErrorsRunNoScan) {
  struct Case {
    const char* name;
    const char* tool;
    Json arguments;
    const char* error;
  };
  // The cases also pin the order of checks. The unconfirmed call lacks an id too, yet the
  // confirmation error wins; the call without an id has mode "x", yet the id error wins. The text
  // "true" is no confirmation, and an empty mode is refused like "permanent".
  const Case cases[] = {
      {"inspect without path", kMcpInspectItemTool, Json::object(), kMissingPathText},
      {"inspect with a list", kMcpInspectItemTool, {{"path", {"/"}}}, kMissingPathText},
      {"execute unconfirmed",
       kMcpExecuteCleanupTool,
       {{"user_confirmed", "true"}},
       kNotConfirmedText},
      {"execute without id",
       kMcpExecuteCleanupTool,
       {{"user_confirmed", true}, {"mode", "x"}},
       kMissingProposalIdText},
      {"execute permanent",
       kMcpExecuteCleanupTool,
       {{"user_confirmed", true}, {"proposal_id", "p"}, {"mode", "permanent"}},
       kPermanentRefusedText},
      {"execute with an empty mode",
       kMcpExecuteCleanupTool,
       {{"user_confirmed", true}, {"proposal_id", "p"}, {"mode", ""}},
       kPermanentRefusedText},
  };
  for (const Case& c : cases) {
    McpToolOutcome outcome = call(c.tool, c.arguments);
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.error(), c.error) << c.name;
  }
  // Checked once after the loop, so it covers all the cases together.
  EXPECT_EQ(scans_, 0);
}

TEST_F(McpToolsContextTest, AScanThatFailsIsTheToolsError) {
  // The message must reach the caller unchanged from both tools that scan.
  context_.load_and_scan = []() { return ValueOrError<McpScan>::failure("Scan failed: x"); };
  const Json no_arguments = Json::object();
  for (const char* tool : {kMcpSummaryTool, kMcpListItemsTool}) {
    McpToolOutcome outcome = call(tool, no_arguments);
    ASSERT_FALSE(outcome.ok()) << tool;
    EXPECT_EQ(outcome.error(), "Scan failed: x") << tool;
  }
}

TEST_F(McpToolsContextTest, ExecutionWhereEveryItemFailsAnswersTheResultAndDoesNotNotify) {
  // The home folder itself is protected: its removal is refused, the item counts as failed.
  items_ = {item("home", AppKind::kClaude, home_.home())};
  std::string id = propose({"home"});
  McpToolOutcome executed =
      call(kMcpExecuteCleanupTool, {{"proposal_id", id}, {"user_confirmed", true}});
  // With no success at all the outcome is an error, and its text is the whole result as indented
  // JSON, so the caller still learns why each item failed.
  ASSERT_FALSE(executed.ok());
  CleanupResult expected;
  expected.totalRequested = 1;
  expected.failed = 1;
  expected.outcomes.push_back(
      {"home", home_.home(), false, 0, std::string("Caminho protegido bloqueado por segurança")});
  EXPECT_EQ(executed.error(), cleanup_result_to_pretty_json(expected));
  // A plain nlohmann object sorts its keys, which would put "failed" ahead of "totalRequested".
  // rfind with position 0 tests for a prefix.
  EXPECT_EQ(executed.error().rfind("{\n  \"totalRequested\": 1,", 0), 0u) << "declaration order";
  EXPECT_TRUE(toasts_.empty());
  EXPECT_TRUE(fs::exists(home_.home()));
}

TEST_F(McpToolsContextTest, OneSuccessBesideAFailureNotifiesOnce) {
  std::string cache = home_.write_file("stuff/cache/blob", std::string(2 << 20, 'z'));
  // The item is the folder, not the blob, so the cleanup has to move the whole directory.
  cache = fs::path(cache).parent_path().string();
  items_ = {item("cache", AppKind::kClaude, cache), item("home", AppKind::kClaude, home_.home())};
  // Matches the blob: 2 << 20 is 2097152 bytes, the 2.0 MB expected in the toast.
  items_[0].sizeBytes = 2 << 20;
  std::string id = propose({"cache", "home"});
  // A mode that is not text counts as absent, so 5 passes where an empty string is refused. One
  // success is enough for an ok outcome, with the failure reported inside the result.
  McpToolOutcome executed =
      call(kMcpExecuteCleanupTool, {{"proposal_id", id}, {"user_confirmed", true}, {"mode", 5}});
  ASSERT_TRUE(executed.ok()) << executed.error();
  EXPECT_EQ(executed.value()["action"], "delete");
  EXPECT_EQ(executed.value()["result"]["succeeded"], 1);
  EXPECT_EQ(executed.value()["result"]["failed"], 1);
  EXPECT_EQ(toasts_, (std::vector<std::string>{
                         "Quillmere \u2014 Agent Cleanup|Cleaned 1 item(s) (2.0 MB freed)"}));
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_TRUE(fs::exists(home_.local() + "/Trash/files/cache/blob")) << "to the Trash";
}

TEST_F(McpToolsContextTest, ProposalsKeepTextIdsInOrderWithDuplicates) {
  items_ = {item("a", AppKind::kClaude, home_.make_folder("a")),
            item("b", AppKind::kClaude, home_.make_folder("b"))};
  // The number and the null are skipped without failing the call, and the repeated "b" selects its
  // item once.
  McpToolOutcome proposed =
      call(kMcpProposeCleanupTool,
           {{"item_ids", Json::array({"b", 3, "a", "b", nullptr})}, {"preset", "nonsense"}});
  ASSERT_TRUE(proposed.ok()) << proposed.error();
  // Selection by id keeps the scan's order; the preset is not looked at.
  EXPECT_EQ(proposed.value()["itemIds"], Json::array({"a", "b"}));
  std::string id = proposed.value()["proposalId"];
  EXPECT_EQ(id.rfind("prop_", 0), 0u);
  EXPECT_NE(id.find("_4242"), std::string::npos);
  // The proposal is already on disk when the call returns, in a file named after its id.
  EXPECT_TRUE(fs::exists(home_.roaming() + "/Quillmere/proposals/" + id + ".json"));
}

}  // namespace
}  // namespace quillmere
