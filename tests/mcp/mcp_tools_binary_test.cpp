// Black-box tests of the five MCP tools of `quillmere --mcp` on a fixture home: argument rules,
// errors before any scan, and a proposal carried out into the Trash.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mcp/mcp_run.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::BinaryRun;
using test_support::FakeHome;
using test_support::McpRunOptions;
using test_support::run_mcp;
using test_support::tool_call_line;

// What one tools/call answered.
struct ToolReply {
  bool is_error = false;
  std::string text;
  json value;  // the parsed text of a success
};

// Reads bytes unchanged. A file that cannot be opened gives an empty string, not an error, so
// callers that need the file to exist check that separately.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each call() starts a new server on the same home. Whatever one call leaves for the next, such as
// a proposal or the statistics, therefore has to travel through files on disk.
class McpToolsBinaryTest : public ::testing::Test {
 protected:
  // An empty reason means that private PID namespaces work here. Where they do not, the tests that
  // carry out a real proposal skip themselves and the others run among the machine's own
  // processes.
  void SetUp() override { private_pids_ = test_support::private_pids_unavailable().empty(); }

  // Runs the calls in one server, the i-th with id i, and returns their replies in order.
  std::vector<ToolReply> call(const std::vector<std::pair<std::string, json>>& calls,
                              const McpRunOptions& extra = {}) {
    std::string input;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      input += tool_call_line(static_cast<int>(i), calls[i].first, calls[i].second);
    }
    McpRunOptions options = extra;
    // Set after copying the extra options, so the fixture's choice replaces whatever the caller
    // had there.
    options.private_pids = private_pids_;
    BinaryRun r = run_mcp(home_, input, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    std::vector<ToolReply> replies;
    for (const std::string& line : test_support::output_lines(r.out)) {
      json reply = json::parse(line);
      // The number of replies stored so far is the id expected next, so a lost or reordered reply
      // is noticed at its position.
      EXPECT_EQ(reply["id"], replies.size());
      ToolReply t;
      // A success has no isError key at all, so the default has to stand in for it.
      t.is_error = reply["result"].value("isError", false);
      t.text = reply["result"]["content"][0]["text"];
      // Error texts are plain sentences, and parsing one as JSON would throw.
      if (!t.is_error) t.value = json::parse(t.text);
      replies.push_back(std::move(t));
    }
    EXPECT_EQ(replies.size(), calls.size()) << r.out;
    // The count check above does not end the test. Resizing lets callers index by call number even
    // after a mismatch; missing replies are then empty.
    replies.resize(calls.size());
    return replies;
  }

  std::string settings_file() const { return home_.roaming() + "/Quillmere/settings.json"; }

  // 35 Claude history sessions, a Claude cache and a Codex cache: 37 items.
  void build_items() {
    // The session folders are dated 100 hours before this moment. The filter test expects them
    // under "history_old".
    std::int64_t now = test_support::now_epoch();
    for (std::uint64_t i = 0; i < 35; ++i) {
      // Names run from sess-100 to sess-134, all with three digits, so a search for one number
      // matches a single session. The sizes differ by one byte from one to the next.
      std::string name = ".claude/file-history/sess-" + std::to_string(100 + i);
      home_.write_sized_file(name + "/data", 1000 + i);
      home_.set_tree_time(name, now - 100 * 3600);
    }
    // 3 << 19 is 1,572,864 bytes, or 1.5 MiB. Going up two levels from blob.bin passes models and
    // gives the cache folder, which is the item itself.
    claude_cache_ =
        fs::path(home_.write_file(".claude/cache/models/blob.bin", std::string(3 << 19, 'x')))
            .parent_path()
            .parent_path()
            .string();
    home_.write_file(".codex/cache/blob", std::string(4096, 'y'));
  }

  FakeHome home_;
  bool private_pids_ = false;
  // Empty until build_items has run.
  std::string claude_cache_;
};

TEST_F(McpToolsBinaryTest, ArgumentErrorsComeBeforeAnyScan) {
  const std::string permission =
      "Permission required: user_confirmed must be true after asking the user for approval.";
  const std::string permanent =
      "Permanent deletion is disabled in MCP mode for safety. Use mode: 'recycle_bin'.";
  struct Case {
    const char* name;
    const char* tool;
    json arguments;
    std::string error;
  };
  // Some cases break two rules to fix the order of the checks. Without a confirmation the missing
  // id is not mentioned, and with a missing id the forbidden mode is not mentioned. The
  // confirmation has to be the JSON value true: the text "true" and the number 1 are both refused.
  const Case cases[] = {
      {"inspect without path", "quillmere_inspect_item", json::object(),
       "Missing required argument: path"},
      {"inspect with a number",
       "quillmere_inspect_item",
       {{"path", 5}},
       "Missing required argument: path"},
      {"inspect with null",
       "quillmere_inspect_item",
       {{"path", nullptr}},
       "Missing required argument: path"},
      {"inspect, arguments not an object", "quillmere_inspect_item", json::array({"/"}),
       "Missing required argument: path"},
      {"execute, confirmation absent",
       "quillmere_execute_cleanup",
       {{"proposal_id", "p"}},
       permission},
      {"execute, confirmation false",
       "quillmere_execute_cleanup",
       {{"proposal_id", "p"}, {"user_confirmed", false}},
       permission},
      {"execute, confirmation as text, id missing",
       "quillmere_execute_cleanup",
       {{"user_confirmed", "true"}},
       permission},
      {"execute, confirmation 1",
       "quillmere_execute_cleanup",
       {{"proposal_id", "p"}, {"user_confirmed", 1}},
       permission},
      {"execute, id missing",
       "quillmere_execute_cleanup",
       {{"user_confirmed", true}},
       "Missing required argument: proposal_id"},
      {"execute, id a number",
       "quillmere_execute_cleanup",
       {{"user_confirmed", true}, {"proposal_id", 7}, {"mode", "permanent"}},
       "Missing required argument: proposal_id"},
      {"execute permanent",
       "quillmere_execute_cleanup",
       {{"user_confirmed", true}, {"proposal_id", "prop_1_1"}, {"mode", "permanent"}},
       permanent},
      {"execute, mode in other case",
       "quillmere_execute_cleanup",
       {{"user_confirmed", true}, {"proposal_id", "prop_1_1"}, {"mode", "Recycle_Bin"}},
       permanent},
  };
  // The cases go to one server in one run, so the settings file checked at the end covers them
  // together.
  std::vector<std::pair<std::string, json>> calls;
  for (const Case& c : cases) calls.emplace_back(c.tool, c.arguments);
  std::vector<ToolReply> replies = call(calls);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    EXPECT_TRUE(replies[i].is_error) << cases[i].name;
    EXPECT_EQ(replies[i].text, cases[i].error) << cases[i].name;
  }
  EXPECT_FALSE(fs::exists(settings_file())) << "a scan reads (and so writes) the settings first";
}

TEST_F(McpToolsBinaryTest, ListLimitForms) {
  build_items();
  struct Case {
    const char* name;
    json arguments;
    std::size_t count;
  };
  // A limit counts when it is an integer of zero or more. Anything else, even the whole float
  // 10.0, falls back to 30 and is not reported as an error. The home holds 37 items, so the
  // default really cuts the list, while 100 returns everything.
  const Case cases[] = {
      {"no limit", json::object(), 30},
      {"zero", {{"limit", 0}}, 0},
      {"five", {{"limit", 5}}, 5},
      {"above the item count", {{"limit", 100}}, 37},
      {"negative", {{"limit", -1}}, 30},
      {"fraction", {{"limit", 2.5}}, 30},
      {"whole float", {{"limit", 10.0}}, 30},
      {"text", {{"limit", "5"}}, 30},
      {"null", {{"limit", nullptr}}, 30},
      {"arguments not an object", json::array({5}), 30},
  };
  std::vector<std::pair<std::string, json>> calls;
  for (const Case& c : cases) calls.emplace_back("quillmere_list_items", c.arguments);
  std::vector<ToolReply> replies = call(calls);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    ASSERT_FALSE(replies[i].is_error) << cases[i].name << ": " << replies[i].text;
    EXPECT_EQ(replies[i].value["count"], cases[i].count) << cases[i].name;
    EXPECT_EQ(replies[i].value["items"].size(), cases[i].count) << cases[i].name;
  }
  // Items are full ScanItem values, keys in byte order.
  const json& first = replies[0].value["items"][0];
  // A fixed number of keys makes an added or dropped field show up here.
  EXPECT_EQ(first.size(), 29u);
  EXPECT_TRUE(first.contains("sessionNote"));
  // Key order and indentation are checked in the raw text, since the parsed object sorts its keys
  // anyway.
  EXPECT_NE(replies[0].text.find("\"count\": 30,\n  \"items\": [\n    {\n      \"activeReason\""),
            std::string::npos)
      << replies[0].text.substr(0, 200);
}

TEST_F(McpToolsBinaryTest, ListFiltersByAppRiskAndSearch) {
  build_items();
  const std::string home = home_.home();
  struct Case {
    const char* name;
    json arguments;
    std::size_t count;
  };
  // App and risk filters compare the whole word without regard to case, so "codex" and "safe"
  // match nothing. A filter of the wrong type is ignored: the number 1 as app leaves all 37 items.
  // The search looks for a substring, and "claude cache " followed by the home matches because
  // name and path are searched as one text.
  const Case cases[] = {
      {"app by wire name", {{"app", "claude"}}, 36},
      {"app in capitals", {{"app", "Claude"}}, 36},
      {"app by lower-cased label", {{"app", "codex / chatgpt"}}, 1},
      {"app by label in other case", {{"app", "CODEX / ChatGPT"}}, 1},
      {"app by codex wire name", {{"app", "codex_chat_gpt"}}, 1},
      {"app by a prefix", {{"app", "codex"}}, 0},
      {"app not a text", {{"app", 1}}, 37},
      {"risk in capitals", {{"risk_level", "SAFE_ZERO_LOSS"}}, 2},
      {"risk by prefix", {{"risk_level", "safe"}}, 0},
      {"risk history", {{"risk_level", "history_old"}}, 35},
      {"empty search", {{"search", ""}, {"limit", 3}}, 3},
      {"search in capitals", {{"search", "SESS-107"}}, 1},
      {"search across name and path", {{"search", "claude cache " + home}}, 1},
      {"search that is in no item", {{"search", "nowhere-at-all"}}, 0},
      {"filters together", {{"app", "claude"}, {"risk_level", "safe_zero_loss"}}, 1},
      {"count is what is returned", {{"risk_level", "history_old"}, {"limit", 4}}, 4},
  };
  std::vector<std::pair<std::string, json>> calls;
  for (const Case& c : cases) {
    json arguments = c.arguments;
    // The default of 30 would hide the real number of matches, such as 36. Cases that test the
    // limit itself keep their own.
    if (!arguments.contains("limit")) arguments["limit"] = 100;
    calls.emplace_back("quillmere_list_items", arguments);
  }
  std::vector<ToolReply> replies = call(calls);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    ASSERT_FALSE(replies[i].is_error) << cases[i].name << ": " << replies[i].text;
    EXPECT_EQ(replies[i].value["count"], cases[i].count) << cases[i].name;
  }
  // The fixed indexes here and below refer to positions in the case table, so a case inserted
  // earlier would shift them.
  for (const json& item : replies[1].value["items"]) EXPECT_EQ(item["app"], "claude");
  EXPECT_EQ(replies[2].value["items"][0]["app"], "codex_chat_gpt");
  EXPECT_EQ(replies[12].value["items"][0]["path"], claude_cache_);
}

TEST_F(McpToolsBinaryTest, InspectGoesThroughThePathCheck) {
  build_items();
  home_.write_file("private/notes.txt", "secret");
  // The first path lies inside a detected item without being one, and is allowed. The second
  // exists but belongs to nothing detected. The third is outside too, yet it gets the message
  // about a missing path, so existence is checked before access.
  std::vector<ToolReply> replies = call({
      {"quillmere_inspect_item", {{"path", claude_cache_ + "/models"}}},
      {"quillmere_inspect_item", {{"path", home_.path("private")}}},
      {"quillmere_inspect_item", {{"path", home_.path("private/none")}}},
  });
  ASSERT_FALSE(replies[0].is_error) << replies[0].text;
  EXPECT_EQ(replies[0].value["path"], claude_cache_ + "/models");
  EXPECT_TRUE(replies[1].is_error);
  EXPECT_EQ(replies[1].text,
            "Access denied: inspection is restricted to detected Quillmere items and AI agent "
            "directories");
  EXPECT_TRUE(replies[2].is_error);
  EXPECT_EQ(replies[2].text, "Path no longer exists on disk");
}

TEST_F(McpToolsBinaryTest, ProposeReadsItsArgumentsAsGiven) {
  build_items();
  // The id is taken from one server and used in the next, which works because the same item gets
  // the same id in both runs.
  std::vector<ToolReply> listed = call({{"quillmere_list_items", {{"app", "codex_chat_gpt"}}}});
  ASSERT_EQ(listed[0].value["count"], 1) << listed[0].text;
  std::string codex_id = listed[0].value["items"][0]["id"];
  // An empty id list is a choice of nothing, so the preset beside it is not used instead. In a
  // mixed list the number is skipped and the valid id kept. Action and preset must match in case
  // when they are text, but values of another type count as absent.
  std::vector<ToolReply> replies = call({
      {"quillmere_propose_cleanup", {{"item_ids", json::array()}, {"preset", "deep"}}},
      {"quillmere_propose_cleanup", {{"item_ids", json::array({1, codex_id})}}},
      {"quillmere_propose_cleanup", {{"action", "Delete"}}},
      {"quillmere_propose_cleanup", {{"preset", "Express"}}},
      {"quillmere_propose_cleanup", {{"preset", 5}, {"action", 7}, {"item_ids", "x"}}},
  });
  EXPECT_TRUE(replies[0].is_error);
  EXPECT_EQ(replies[0].text, "No eligible items matched the proposal criteria");
  ASSERT_FALSE(replies[1].is_error) << replies[1].text;
  EXPECT_EQ(replies[1].value["itemIds"], json::array({codex_id}));
  EXPECT_EQ(replies[1].value["action"], "delete");
  EXPECT_TRUE(replies[2].is_error);
  EXPECT_EQ(replies[2].text, "Unknown action 'Delete'. Use 'delete' or 'diet'.");
  EXPECT_TRUE(replies[3].is_error);
  EXPECT_EQ(replies[3].text, "Unknown preset 'Express'. Use 'express', 'recommended', or 'deep'.");
  ASSERT_FALSE(replies[4].is_error) << "wrong types fall back to express and delete";
  // With the defaults the two caches are selected and the 35 sessions are not.
  EXPECT_EQ(replies[4].value["itemIds"].size(), 2u) << replies[4].text;
  EXPECT_TRUE(fs::exists(home_.path(".codex/cache/blob"))) << "proposing deletes nothing";
}

TEST_F(McpToolsBinaryTest, ExecuteRunsInTheTrashWhateverTheModeType) {
  // Nothing has been proposed, so no call can remove anything, and the error shows how far each
  // one got. A numeric mode passes the mode check and reaches the lookup just as "recycle_bin"
  // does. The id with a slash is turned away by its format before a lookup.
  std::vector<ToolReply> replies = call({
      {"quillmere_execute_cleanup",
       {{"user_confirmed", true}, {"proposal_id", "prop_1_1"}, {"mode", 5}}},
      {"quillmere_execute_cleanup",
       {{"user_confirmed", true}, {"proposal_id", "prop_1_1"}, {"mode", "recycle_bin"}}},
      {"quillmere_execute_cleanup", {{"user_confirmed", true}, {"proposal_id", "../x"}}},
  });
  EXPECT_EQ(replies[0].text, "Proposal not found or already executed/expired");
  EXPECT_EQ(replies[1].text, "Proposal not found or already executed/expired");
  EXPECT_EQ(replies[2].text, "Invalid proposal_id format");
}

TEST_F(McpToolsBinaryTest, RefusedExecutionsLeaveARealProposalAlone) {
  // The last part of this test really removes files, so it runs just where the machine's agent
  // processes can be hidden from the server.
  if (!private_pids_) GTEST_SKIP() << test_support::private_pids_unavailable();
  build_items();
  std::vector<ToolReply> proposed = call({{"quillmere_propose_cleanup", {{"preset", "express"}}}});
  ASSERT_FALSE(proposed[0].is_error) << proposed[0].text;
  std::string id = proposed[0].value["proposalId"];
  std::string config = home_.roaming() + "/Quillmere";
  std::string file = config + "/proposals/" + id + ".json";
  // A valid proposal one folder up: an id that climbs out of the proposals folder must not
  // reach it.
  fs::copy_file(file, config + "/x.json");
  // Taken after the proposal, whose scan has already written the file, so a later difference can
  // come just from the refused calls.
  const std::string settings = read_file(settings_file());

  const std::string permission =
      "Permission required: user_confirmed must be true after asking the user for approval.";
  const std::string permanent =
      "Permanent deletion is disabled in MCP mode for safety. Use mode: 'recycle_bin'.";
  struct Case {
    const char* name;
    json arguments;
    std::string error;
  };
  // The id is real, so a single check that let a case through would carry out the cleanup. The id
  // that climbs out and back into the proposals folder names the true file and is still refused:
  // the form of the id decides, not where it leads. An empty mode is text and therefore not a
  // valid one, unlike the number used further down.
  const Case cases[] = {
      {"no confirmation", {{"proposal_id", id}}, permission},
      {"confirmation false", {{"proposal_id", id}, {"user_confirmed", false}}, permission},
      {"confirmation as text", {{"proposal_id", id}, {"user_confirmed", "true"}}, permission},
      {"confirmation 1", {{"proposal_id", id}, {"user_confirmed", 1}}, permission},
      {"confirmation in an array", {{"proposal_id", id}, {"user_confirmed", {true}}}, permission},
      {"permanent",
       {{"proposal_id", id}, {"user_confirmed", true}, {"mode", "permanent"}},
       permanent},
      {"mode in other case",
       {{"proposal_id", id}, {"user_confirmed", true}, {"mode", "Recycle_Bin"}},
       permanent},
      {"empty mode", {{"proposal_id", id}, {"user_confirmed", true}, {"mode", ""}}, permanent},
      {"climbing id",
       {{"proposal_id", "../x"}, {"user_confirmed", true}},
       "Invalid proposal_id format"},
      {"climbing into the folder",
       {{"proposal_id", "../proposals/" + id}, {"user_confirmed", true}},
       "Invalid proposal_id format"},
      {"absolute path",
       {{"proposal_id", config + "/x"}, {"user_confirmed", true}},
       "Invalid proposal_id format"},
      {"empty id", {{"proposal_id", ""}, {"user_confirmed", true}}, "Invalid proposal_id format"},
  };
  std::vector<std::pair<std::string, json>> calls;
  for (const Case& c : cases) calls.emplace_back("quillmere_execute_cleanup", c.arguments);
  std::vector<ToolReply> replies = call(calls);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    EXPECT_TRUE(replies[i].is_error) << cases[i].name;
    EXPECT_EQ(replies[i].text, cases[i].error) << cases[i].name;
  }
  // Error texts alone would not prove that nothing happened, so the disk is checked as well:
  // items, proposal, Trash and statistics.
  EXPECT_TRUE(fs::exists(claude_cache_)) << "nothing may be removed";
  EXPECT_TRUE(fs::exists(home_.path(".codex/cache/blob")));
  EXPECT_TRUE(fs::exists(file)) << "the proposal stays";
  EXPECT_TRUE(fs::exists(config + "/x.json"));
  EXPECT_FALSE(fs::exists(home_.local() + "/Trash"));
  EXPECT_EQ(read_file(settings_file()), settings) << "no statistics were recorded";

  // A mode that is not text means the Trash: the proposal runs, and nothing is lost for good.
  std::vector<ToolReply> executed =
      call({{"quillmere_execute_cleanup",
             {{"proposal_id", id}, {"user_confirmed", true}, {"mode", 5}}}});
  ASSERT_FALSE(executed[0].is_error) << executed[0].text;
  // Both caches succeed, which also shows that the refusals above did not use up the proposal.
  EXPECT_EQ(executed[0].value["result"]["succeeded"], 2);
  EXPECT_FALSE(fs::exists(claude_cache_));
  EXPECT_TRUE(fs::exists(home_.local() + "/Trash/files/cache/models/blob.bin"));
  // Both folders are called "cache", so the second one gets a number in the Trash and does not
  // overwrite the first.
  EXPECT_TRUE(fs::exists(home_.local() + "/Trash/files/cache_2/blob"))
      << "both caches went to the Trash";
  json saved = json::parse(read_file(settings_file()));
  // Files in the Trash still take up space, so they are counted as trashed and not as freed on
  // disk.
  EXPECT_EQ(saved["totalFreedDiskBytes"], 0);
  EXPECT_EQ(saved["totalTrashedBytes"], executed[0].value["result"]["totalFreedBytes"]);
  EXPECT_TRUE(fs::exists(config + "/x.json")) << "the copy outside the folder is untouched";
}

TEST_F(McpToolsBinaryTest, ProposeThenExecuteIntoTheTrashAndNotify) {
  if (!private_pids_) GTEST_SKIP() << test_support::private_pids_unavailable();
  build_items();
  const std::string notified = home_.root() + "/notified";
  // The fake notifier writes its arguments one per line to a temporary file and then renames it.
  // The server's input is held open until the final name exists, so that name must not appear
  // before the content is complete. Home's bin folder comes first in PATH, which puts this script
  // ahead of the system's program.
  home_.write_file(
      "bin/notify-send",
      "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\nmv \"$0.tmp\" " + notified + "\n");
  // The server can run the script only with the execute permission, which this sets along with
  // read and write for the owner.
  fs::permissions(home_.path("bin/notify-send"), fs::perms::owner_all);

  std::vector<ToolReply> proposed = call({{"quillmere_propose_cleanup", {{"preset", "express"}}}});
  ASSERT_FALSE(proposed[0].is_error) << proposed[0].text;
  // A reference into the reply list, which has to stay alive and unchanged while it is used.
  const json& proposal = proposed[0].value;
  std::string id = proposal["proposalId"];
  ASSERT_EQ(proposal["itemIds"].size(), 2u) << proposed[0].text;
  std::string file = home_.roaming() + "/Quillmere/proposals/" + id + ".json";
  ASSERT_TRUE(fs::exists(file));
  nlohmann::json saved = json::parse(read_file(file));
  EXPECT_EQ(saved, proposal) << "the saved proposal is what was returned";
  EXPECT_FALSE(fs::exists(notified)) << "proposing notifies nobody";

  McpRunOptions wait_for_notifier;
  // The notifier runs detached, and the end of the private namespace would kill it together with
  // the server. Holding the input open gives it time to finish.
  wait_for_notifier.hold_until_file = notified;
  std::vector<ToolReply> executed =
      call({{"quillmere_execute_cleanup", {{"proposal_id", id}, {"user_confirmed", true}}}},
           wait_for_notifier);
  ASSERT_FALSE(executed[0].is_error) << executed[0].text;
  const json& value = executed[0].value;
  EXPECT_EQ(value["action"], "delete");
  EXPECT_EQ(value["result"]["succeeded"], 2);
  EXPECT_EQ(value["result"]["failed"], 0);
  EXPECT_FALSE(value["result"].contains("warnings"));
  std::uint64_t freed = value["result"]["totalFreedBytes"];
  // 1,572,864 and 4,096 bytes make 1,576,960. The sessions are not part of the express proposal
  // and add nothing.
  EXPECT_EQ(freed, (3u << 19) + 4096u);
  EXPECT_FALSE(fs::exists(claude_cache_));
  EXPECT_TRUE(fs::exists(home_.local() + "/Trash/files/cache/models/blob.bin"));
  EXPECT_FALSE(fs::exists(file)) << "an executed proposal is gone";
  json settings = json::parse(read_file(settings_file()));
  EXPECT_EQ(settings["totalTrashedBytes"], freed);
  EXPECT_EQ(settings["totalFreedDiskBytes"], 0);

  char megabytes[32];
  // 1,576,960 divided by 1,048,576 is about 1.504, which is printed as 1.5. Repeating the
  // calculation here ties the message to the byte count in the reply.
  std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(freed) / 1048576.0);
  // The "--" ends the options, so a title or body starting with a dash would not be read as one.
  // The title and the body are separate arguments and so appear on separate lines.
  EXPECT_EQ(read_file(notified),
            std::string("-a\nQuillmere\n--\nQuillmere \u2014 Agent Cleanup\n") +
                "Cleaned 2 item(s) (" + megabytes + " MB freed)\n");
  EXPECT_EQ(std::string(megabytes), "1.5");

  // A proposal can be used once. This is a new server, so the refusal comes from the removed file
  // and not from something kept in memory.
  std::vector<ToolReply> again =
      call({{"quillmere_execute_cleanup", {{"proposal_id", id}, {"user_confirmed", true}}}});
  EXPECT_TRUE(again[0].is_error);
  EXPECT_EQ(again[0].text, "Proposal not found or already executed/expired");
}

TEST_F(McpToolsBinaryTest, ANotifierWithoutASessionBusStaysSilent) {
  if (!private_pids_) GTEST_SKIP() << test_support::private_pids_unavailable();
  // This test puts no fake notifier into the home, so the system's own program is found through
  // PATH and has to be installed.
  if (!fs::exists("/usr/bin/notify-send")) GTEST_SKIP() << "libnotify-bin is not installed";
  build_items();
  std::vector<ToolReply> proposed = call({{"quillmere_propose_cleanup", json::object()}});
  ASSERT_FALSE(proposed[0].is_error) << proposed[0].text;
  // The machine's notify-send, pointed at a session bus that is not there: it fails, and what
  // it says about that must reach neither the protocol nor standard error.
  McpRunOptions no_bus;
  no_bus.extra_env = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + home_.root() + "/no-bus", "DISPLAY="};
  // The lines are built by hand because call() hides the raw output, which is what matters here.
  // The summary after the cleanup shows that the server still answers once the notifier has been
  // started.
  std::string input =
      test_support::tool_call_line(
          0, "quillmere_execute_cleanup",
          {{"proposal_id", proposed[0].value["proposalId"]}, {"user_confirmed", true}}) +
      test_support::tool_call_line(1, "quillmere_summary", json::object());
  // Needed here because run_mcp is called directly, without the fixture's call() that would set
  // it.
  no_bus.private_pids = true;
  BinaryRun r = run_mcp(home_, input, no_bus);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = test_support::output_lines(r.out);
  // Exactly two lines: text from the notifier on standard output would add a line or spoil the
  // JSON of one.
  ASSERT_EQ(lines.size(), 2u) << r.out;
  json executed = json::parse(lines[0]);
  // A failed notification does not turn a successful cleanup into an error.
  EXPECT_FALSE(executed["result"].contains("isError")) << lines[0];
  EXPECT_EQ(json::parse(lines[1])["id"], 1);
  EXPECT_FALSE(fs::exists(claude_cache_));
}

}  // namespace
}  // namespace quillmere
