// Black-box tests of the command line's scan-based subcommands on a fixture home.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/binary_run.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::BinaryRun;
using test_support::FakeHome;
using test_support::read_text;
using test_support::run_quillmere;

// Top-level keys of a JSON object text in the order they are written.
std::vector<std::string> written_keys(const std::string& text, const nlohmann::json& value) {
  // The parsed object hands out its keys sorted by name, so their order in the output has to be
  // recovered from the text. Each key is searched for with a line break and exactly two spaces
  // before it, which keeps keys of nested objects, indented further, from matching. The pairs then
  // sort by position first: keys found at 40 and 12 come out with the one at 12 in front.
  std::vector<std::pair<std::size_t, std::string>> found;
  for (auto it = value.begin(); it != value.end(); ++it) {
    found.emplace_back(text.find("\n  \"" + it.key() + "\": "), it.key());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> keys;
  for (const auto& [pos, key] : found) keys.push_back(key);
  return keys;
}

class CliScanBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty string means that private PID namespaces work here; otherwise it is the reason
    // shown. Skipping in SetUp keeps the test body from running.
    std::string why = test_support::private_pids_unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }

  // The binary in a private PID namespace: agents running on this machine would otherwise turn
  // the fixture's caches into live, caution items.
  BinaryRun run(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"--cli"};
    all.insert(all.end(), args.begin(), args.end());
    // The last argument asks for the private PID namespace. Each run gets "--cli" put in front, so
    // an empty list runs the bare "--cli".
    return run_quillmere(home_, all, true);
  }

  // 25 Claude file-history sessions (history items), two of them aged 12.35 and 2.25 hours and
  // the largest, so they stay in the first 20; and one Claude cache folder (a safe cache).
  void build_sessions() {
    // Twenty-five small sessions and two large ones make the 27 items that the tests count. The
    // small ones are 100 hours old and hold 1000 to 1024 bytes. The large ones are 44460 s (12.35
    // h) and 8100 s (2.25 h) old, both halfway between two values of one decimal place.
    std::int64_t now = test_support::now_epoch();
    for (std::uint64_t i = 0; i < 25; ++i) {
      std::string name = "sess-" + std::to_string(100 + i);
      home_.write_sized_file(".claude/file-history/" + name + "/data", 1000 + i);
      // The time is set after the file is written, since writing would make the folder recent
      // again.
      home_.set_tree_time(".claude/file-history/" + name, now - 100 * 3600);
    }
    home_.write_sized_file(".claude/file-history/sess-age1235/data", 900000);
    home_.set_tree_time(".claude/file-history/sess-age1235", now - 44460);
    home_.write_sized_file(".claude/file-history/sess-age0225/data", 800000);
    home_.set_tree_time(".claude/file-history/sess-age0225", now - 8100);
  }

  // Returns the cache folder, not the models folder inside it, because the former is what gets
  // proposed and removed as one item.
  std::string build_cache() const {
    home_.write_file(".claude/cache/models/blob.bin", std::string(4096, 'x'));
    return home_.path(".claude/cache");
  }

  FakeHome home_;
};

TEST_F(CliScanBinaryTest, SummaryListsTwentyOfSeventeenKeysEach) {
  build_sessions();
  // Without a subcommand the program prints the summary; the run further down names it and adds
  // arguments that are ignored.
  BinaryRun r = run({});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.out.back(), '\n');
  nlohmann::json summary = nlohmann::json::parse(r.out);
  std::vector<std::string> keys = written_keys(r.out, summary);
  // Sorted keys are part of the summary's format. The scan report below is written in a fixed
  // order of its own instead.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "free value keys in byte order";
  EXPECT_EQ(keys.size(), 17u);
  EXPECT_EQ(summary["totalItemsCount"], 27);
  // The list is cut at 20 while totalItemsCount still reports all 27, and the truncation flags
  // tell a reader that the list is not complete.
  EXPECT_EQ(summary["topItemsCount"], 20);
  EXPECT_EQ(summary["topItemsTruncated"], true);
  EXPECT_EQ(summary["truncated"], true);
  ASSERT_EQ(summary["topItems"].size(), 20u);
  for (const nlohmann::json& item : summary["topItems"]) EXPECT_EQ(item.size(), 17u);
  EXPECT_EQ(summary["apps"].size(), 6u);
  EXPECT_EQ(summary["ghAvailable"], false);
  EXPECT_TRUE(summary["ghHint"].is_string());

  // Maps the last part of each path to its age as JSON text, so that the printed digits are
  // compared and not a floating-point value.
  std::map<std::string, std::string> age_text;
  for (const nlohmann::json& item : summary["topItems"]) {
    std::string path = item["path"];
    age_text[path.substr(path.rfind('/') + 1)] = item["ageHours"].dump();
  }
  // 12.35 becomes 12.4 and 2.25 becomes 2.3, so halves round up. The time the run itself takes
  // does no harm: either figure would change only after a further 360 seconds.
  EXPECT_EQ(age_text["sess-age1235"], "12.4");
  EXPECT_EQ(age_text["sess-age0225"], "2.3");
  // Searched for in the raw output, since the point is how the number is written: a whole number
  // of hours must still look like a decimal number.
  EXPECT_NE(r.out.find("\"ageHours\": 100.0,"), std::string::npos) << "whole hours keep .0";

  BinaryRun same = run({"summary", "ignored", "args"});
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_EQ(nlohmann::json::parse(same.out)["totalItemsCount"], 27);
}

TEST_F(CliScanBinaryTest, SummaryOfAnEmptyHome) {
  BinaryRun r = run({"summary"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  nlohmann::json summary = nlohmann::json::parse(r.out);
  // An empty result is an empty array and not null, so a reader can loop over it without a special
  // case.
  EXPECT_EQ(summary["topItems"], nlohmann::json::array());
  EXPECT_EQ(summary["topItemsCount"], 0);
  EXPECT_EQ(summary["truncated"], false);
  EXPECT_EQ(summary["totalSavedBytes"], 0);
}

// Unlike the summary, the scan lists all 27 items. Comparing the whole list of top-level keys
// fixes their order and also fails when a key is added or dropped.
TEST_F(CliScanBinaryTest, ScanPrintsEveryItemAndProfileItsTimings) {
  build_sessions();
  BinaryRun r = run({"scan"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  nlohmann::json report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["items"].size(), 27u);
  EXPECT_EQ(written_keys(r.out, report),
            (std::vector<std::string>{"scannedAtEpoch", "durationMs", "apps", "activeSessions",
                                      "items", "totalReclaimableBytes", "safeReclaimableBytes",
                                      "dietReclaimableBytes", "workspaceRoots", "ghAvailable",
                                      "ghUser"}));
  BinaryRun profile = run({"profile"});
  ASSERT_EQ(profile.exit_code, 0) << profile.err;
  nlohmann::json timings = nlohmann::json::parse(profile.out);
  EXPECT_EQ(timings.size(), 18u);
  EXPECT_EQ(timings["totalItems"], 27);
}

TEST_F(CliScanBinaryTest, InspectGoesThroughThePathCheck) {
  build_cache();
  home_.write_file(".codex/sessions/2026/s.jsonl", "{}\n");
  home_.write_file("private/notes.txt", "secret");
  // The link itself lies outside any agent folder and only its target lies inside one, so the path
  // check has to follow the link.
  home_.make_link("codex-link", home_.path(".codex/sessions"));
  struct Case {
    const char* name;
    std::string path;
    int exit_code;
    std::string err;
  };
  const std::string denied =
      "Access denied: inspection is restricted to detected Quillmere items and AI agent "
      "directories\n";
  // The home contains agent folders but is not in one, so it is denied like any other outside
  // folder. The last row lies in a folder that is out of bounds and still gets the message about a
  // path that is gone, which shows that existence is tested before access.
  const Case cases[] = {
      {"item folder", home_.path(".claude/cache/models"), 0, ""},
      {"agent folder", home_.path(".codex/sessions"), 0, ""},
      {"link into an agent folder", home_.path("codex-link"), 0, ""},
      {"outside", home_.path("private"), 1, denied},
      {"the home itself", home_.home(), 1, denied},
      {"missing", home_.path("private/nope"), 1, "Path no longer exists on disk\n"},
  };
  for (const Case& c : cases) {
    BinaryRun r = run({"inspect", c.path, "ignored"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    if (c.exit_code == 0) {
      nlohmann::json result = nlohmann::json::parse(r.out);
      // The link is resolved for the check only; the result repeats the path as the caller wrote
      // it.
      EXPECT_EQ(result["path"], c.path) << c.name << ": inspected as given";
    } else {
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
}

// Follows one proposal through its life: propose writes a file named after the id, execute reads
// it, moves the item to the trash, updates the statistics and deletes the file. The two runs share
// nothing but the files in the home.
TEST_F(CliScanBinaryTest, ProposeThenExecuteIntoTheTrash) {
  std::string cache = build_cache();
  BinaryRun proposed = run({"propose", "--preset", "express"});
  ASSERT_EQ(proposed.exit_code, 0) << proposed.err;
  nlohmann::json proposal = nlohmann::json::parse(proposed.out);
  std::string id = proposal["proposalId"];
  // The cache folder is the only item in this home, so the figures below can be exact.
  ASSERT_EQ(proposal["itemIds"].size(), 1u) << proposed.out;
  EXPECT_EQ(proposal["action"], "delete");
  std::string file = home_.roaming() + "/Quillmere/proposals/" + id + ".json";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(read_text(file) + "\n", proposed.out) << "the file holds what was printed";
  EXPECT_TRUE(fs::exists(cache)) << "proposing deletes nothing";

  BinaryRun executed = run({"execute", "--proposal", id, "--confirm"});
  ASSERT_EQ(executed.exit_code, 0) << executed.err;
  nlohmann::json result = nlohmann::json::parse(executed.out);
  EXPECT_EQ(result["totalRequested"], 1);
  EXPECT_EQ(result["succeeded"], 1);
  EXPECT_FALSE(fs::exists(cache));
  // The folder moves as a whole into files/ of the trash below the data folder, keeping its name
  // and its contents.
  EXPECT_TRUE(fs::exists(home_.local() + "/Trash/files/cache/models/blob.bin"));
  EXPECT_FALSE(fs::exists(file)) << "an executed proposal is gone";
  nlohmann::json settings =
      nlohmann::json::parse(read_text(home_.roaming() + "/Quillmere/settings.json"));
  // Trashed bytes count as trashed and as saved, but not as freed disk space, since the trash
  // still holds them.
  std::uint64_t freed = result["totalFreedBytes"];
  EXPECT_GT(freed, 0u);
  EXPECT_EQ(settings["totalTrashedBytes"], freed);
  EXPECT_EQ(settings["totalSavedBytes"], freed);
  EXPECT_EQ(settings["totalFreedDiskBytes"], 0);

  // A proposal can be used once. With its file gone, a repeat fails just like an id that never
  // existed.
  BinaryRun again = run({"execute", "--proposal", id, "--confirm"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err, "Proposal not found or already executed/expired\n");
  EXPECT_EQ(again.out, "");
}

TEST_F(CliScanBinaryTest, RefusalsLeaveARealProposalAndItsItemsAlone) {
  std::string cache = build_cache();
  BinaryRun proposed = run({"propose"});
  ASSERT_EQ(proposed.exit_code, 0) << proposed.err;
  std::string id = nlohmann::json::parse(proposed.out)["proposalId"];
  std::string config = home_.roaming() + "/Quillmere";
  std::string file = config + "/proposals/" + id + ".json";
  // A valid proposal one folder up: an id that climbs out of the proposals folder must not
  // reach it.
  fs::copy_file(file, config + "/x.json");
  // The comparison of ids is exact, so the upper-case form must not confirm. For that the id has
  // to contain a lower-case letter.
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Taken after propose, whose scan has already written the file, so that any later difference
  // comes from a refused execution.
  const std::string settings = read_text(config + "/settings.json");

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const std::string unconfirmed =
      "Confirmation required: --cli execute refuses to run without "
      "--confirm (or --confirm-proposal " +
      id + "). Nothing was deleted.\n";
  // Code 2 marks what the command line alone decides, code 1 an id that is turned down when the
  // proposal is to be loaded. "../proposals/" plus the id would lead to the real file, and is
  // still rejected for its form. In the third row "other" was confirmed, but the later --proposal
  // replaced it, so the confirmation no longer fits.
  const Case cases[] = {
      {"no confirmation", {"execute", "--proposal", id}, 2, unconfirmed},
      {"confirmation in other case",
       {"execute", "--proposal", id, "--confirm-proposal", upper},
       2,
       unconfirmed},
      {"confirmation of an earlier id",
       {"execute", "--proposal", "other", "--proposal", id, "--confirm-proposal", "other"},
       2,
       unconfirmed},
      {"bad mode",
       {"execute", "--proposal", id, "--confirm", "--mode", "trash"},
       2,
       "Invalid mode 'trash'. Use 'recycle_bin' or 'permanent'.\n"},
      {"climbing id",
       {"execute", "--proposal", "../x", "--confirm"},
       1,
       "Invalid proposal_id format\n"},
      {"climbing into the folder",
       {"execute", "--proposal", "../proposals/" + id, "--confirm"},
       1,
       "Invalid proposal_id format\n"},
      {"id with the file extension",
       {"execute", "--proposal", id + ".json", "--confirm"},
       1,
       "Invalid proposal_id format\n"},
  };
  // Nothing may change in any row, so each row finds the same proposal, cache and settings as the
  // one before.
  for (const Case& c : cases) {
    BinaryRun r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_TRUE(fs::exists(cache)) << c.name << ": nothing may be removed";
    EXPECT_TRUE(fs::exists(file)) << c.name << ": the proposal stays";
    EXPECT_TRUE(fs::exists(config + "/x.json")) << c.name;
    EXPECT_FALSE(fs::exists(home_.local() + "/Trash")) << c.name;
    EXPECT_EQ(read_text(config + "/settings.json"), settings) << c.name << ": no statistics";
  }
}

// Every file below `folder` with its length, links not followed; nothing when it is gone.
std::map<std::string, std::uintmax_t> files_below(const std::string& folder) {
  std::map<std::string, std::uintmax_t> files;
  std::error_code ec;
  // The error_code overloads keep a folder that cannot be opened from throwing; the walk then ends
  // and returns what it has. By default the iterator does not descend into linked folders.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The link test is needed as well, because is_regular_file follows a link and would count its
    // target.
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    files[it->path().string()] = it->file_size(ec);
  }
  return files;
}

// Links planted in the agents' worktree folders lead to the user's own folders and to a project
// with build folders; whatever is proposed and executed, in any mode and as a diet, none of it
// is listed or touched.
TEST_F(CliScanBinaryTest, LinksInAgentFoldersNeverTurnTheirTargetsIntoItems) {
  const std::int64_t old = test_support::now_epoch() - 30 * 24 * 3600;
  const std::vector<std::string> own = {".ssh", "Documents", "Pictures", "work"};
  home_.write_sized_file(".ssh/id_ed25519", 5000);
  home_.write_sized_file("Documents/taxes/2024.pdf", 9000);
  home_.write_sized_file("Pictures/cat.jpg", 7000);
  home_.make_folder("work/app/.git/objects");
  home_.write_sized_file("work/app/src/main.rs", 6000);
  home_.write_sized_file("work/app/target/debug/app", 8000);
  home_.write_sized_file("work/web/dist/app.js", 8000);
  home_.write_sized_file("work/coverage/lcov.info", 8000);
  // Set after all files exist. At 30 days old the folders cannot be left out of the report merely
  // for being recent.
  for (const std::string& folder : own) home_.set_tree_time(folder, old);
  std::map<std::string, std::uintmax_t> before;
  // The keys are full paths below different folders, so merging drops no entry.
  for (const std::string& folder : own) before.merge(files_below(home_.path(folder)));

  // Two links lead to the home itself, which contains all the other folders and the links too.
  // Following them would reach everything, and could go round in circles.
  const std::vector<std::string> links = {
      home_.make_link(".codex/worktrees/h", home_.home()),
      home_.make_link(".gemini/antigravity/worktrees/conv", home_.home()),
      home_.make_link(".cursor/worktrees/x", home_.path("work")),
      home_.make_link(".cursor/worktrees/app", home_.path("work/app")),
  };
  home_.make_folder(".codex/worktrees/real");
  // This link lies inside a real folder among the worktrees, so the entries below such a folder
  // have to be checked for links, not just the folder itself.
  home_.make_link(".codex/worktrees/real/docs", home_.path("Documents"));

  BinaryRun scanned = run({"scan"});
  ASSERT_EQ(scanned.exit_code, 0) << scanned.err;
  const nlohmann::json report = nlohmann::json::parse(scanned.out);
  for (const nlohmann::json& item : report["items"]) {
    const std::string path = item["path"];
    for (const std::string& link : links) {
      // rfind with position 0 gives 0 only when the path begins with the given text. This rules
      // out the link itself as an item as well as anything below it.
      EXPECT_NE(path.rfind(link, 0), 0u) << path << " was reached through " << link;
    }
    for (const std::string& folder : own) {
      EXPECT_NE(path.rfind(home_.path(folder), 0), 0u) << path;
    }
    EXPECT_NE(path, home_.path(".codex/worktrees/real/docs"));
  }

  // Twelve rounds, from two actions, three presets and two modes, all working on the same home.
  // --force is passed so that a caution flag does not stop an execution early. The results of the
  // executions are not checked, since what counts is the state of the folders afterwards.
  for (const char* action : {"delete", "diet"}) {
    for (const char* preset : {"express", "recommended", "deep"}) {
      for (const char* mode : {"permanent", "recycle_bin"}) {
        BinaryRun proposed = run({"propose", "--preset", preset, "--action", action});
        if (proposed.exit_code != 0) continue;  // nothing to propose
        std::string id = nlohmann::json::parse(proposed.out)["proposalId"];
        run({"execute", "--proposal", id, "--confirm", "--force", "--mode", mode});
      }
    }
  }
  std::map<std::string, std::uintmax_t> after;
  for (const std::string& folder : own) after.merge(files_below(home_.path(folder)));
  // Comparing paths and lengths catches a file that was removed, added or changed in size,
  // including build output that a diet might have taken.
  EXPECT_EQ(after, before);
  for (const std::string& link : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
}

TEST_F(CliScanBinaryTest, CautiousProposalNeedsForce) {
  std::string cache = build_cache();
  BinaryRun proposed = run({"propose"});
  ASSERT_EQ(proposed.exit_code, 0) << proposed.err;
  std::string id = nlohmann::json::parse(proposed.out)["proposalId"];
  std::string file = home_.roaming() + "/Quillmere/proposals/" + id + ".json";
  std::string text = read_text(file);
  // The stored proposal is edited by hand, because the cache alone gives one without caution. This
  // relies on the exact text that propose writes, with one space after the colon.
  std::size_t flag = text.find("\"hasCautionOrDirty\": false");
  ASSERT_NE(flag, std::string::npos);
  // 26 is the length of the text searched for above, from the opening quote to the end of "false",
  // so the comma after it stays.
  text.replace(flag, 26, "\"hasCautionOrDirty\": true");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

  // The id is confirmed correctly, so the refusal comes from the flag alone. Confirmation and
  // force are two separate consents.
  BinaryRun refused = run({"execute", "--confirm-proposal", id, "--proposal", id});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "Refused: proposal '" + id +
                             "' contains caution or dirty items (hasCautionOrDirty=true). Pass "
                             "--force together with --confirm after reviewing.\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(fs::exists(cache));
  // The refusal must keep the file, as the forced run below uses the same proposal.
  EXPECT_TRUE(fs::exists(file));

  BinaryRun forced =
      run({"execute", "--proposal", id, "--confirm", "--force", "--mode", "permanent"});
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_FALSE(fs::exists(home_.local() + "/Trash/files/cache")) << "permanent, not trashed";
  nlohmann::json settings =
      nlohmann::json::parse(read_text(home_.roaming() + "/Quillmere/settings.json"));
  // A permanent deletion counts as freed disk space, in contrast to the trash, where that figure
  // stays 0.
  EXPECT_EQ(settings["totalFreedDiskBytes"], nlohmann::json::parse(forced.out)["totalFreedBytes"]);
}

// A decoy process runs beside the execution, in its private PID namespace. Its name reaches it
// only through the environment and its own file name, so nothing else in the namespace (the
// shell that starts it, say) names an agent. The execution starts once the decoy has said it
// is up under its name.
TEST_F(CliScanBinaryTest, WarnsWhenTheItemsToolWasRunning) {
  struct Case {
    const char* name;
    const char* decoy;
    bool warns;
  };
  const Case cases[] = {
      {"a process named after Claude", "claude-agent", true},
      {"a process named after no agent", "sleeper-agent", false},
  };
  int row = 0;
  for (const Case& c : cases) {
    // Each row makes a session of its own, sess-1 and then sess-2, since the first is deleted by
    // the time the second row runs.
    const std::string session = ".claude/file-history/sess-" + std::to_string(++row);
    home_.write_sized_file(session + "/data", 5000);
    home_.set_tree_time(session, test_support::now_epoch() - 200 * 3600);
    BinaryRun scanned = run({"scan"});
    ASSERT_EQ(scanned.exit_code, 0) << c.name << ": " << scanned.err;
    const nlohmann::json report = nlohmann::json::parse(scanned.out);
    // Stays null when no item has the session's path, which the is_object assertion below turns
    // into a readable failure.
    nlohmann::json item;
    for (const nlohmann::json& candidate : report["items"]) {
      if (candidate["path"] == home_.path(session)) item = candidate;
    }
    ASSERT_TRUE(item.is_object()) << c.name << ": " << scanned.out;
    // Naming the one id keeps the proposal to this session, so exactly one success is expected.
    BinaryRun proposed = run({"propose", "--item-ids", item["id"]});
    ASSERT_EQ(proposed.exit_code, 0) << c.name << ": " << proposed.err;
    std::string id = nlohmann::json::parse(proposed.out)["proposalId"];

    // Not the last command of the script, so the shell stays and keeps the decoy's name.
    const std::string decoy = home_.write_file(home_.root() + "/decoys/" + c.decoy,
                                               "#!/bin/sh\necho up\nsleep 60\nexit 0\n");
    fs::permissions(decoy, fs::perms::owner_all);
    // In the script $0 is the binary and $1 the proposal id. Descriptor 3 reads what the decoy
    // prints, and the read waits until "up" arrives; anything else ends the script with code 3.
    // Without this wait the execution could look at the processes before the decoy has its name.
    std::vector<std::string> argv = test_support::private_pids_prefix();
    argv.insert(argv.end(), {"bash", "-c",
                             "exec 3< <(\"$DECOY\"); read -r up <&3; [ \"$up\" = up ] || exit 3; "
                             "\"$0\" --cli execute --proposal \"$1\" --confirm",
                             QUILLMERE_BINARY, id});
    platform::ChildOptions options;
    options.capture_stderr = true;
    // This run does not go through run(), so the home, configuration and data folders have to be
    // passed here. DECOY brings the path in without putting it on the command line of the shell.
    options.extra_env = {"HOME=" + home_.home(), "XDG_CONFIG_HOME=" + home_.roaming(),
                         "XDG_DATA_HOME=" + home_.local(), "DECOY=" + decoy};
    platform::ChildResult executed = platform::run_child(argv, options);
    ASSERT_TRUE(executed.ok()) << c.name << ": " << executed.err;
    nlohmann::json result = nlohmann::json::parse(executed.out);
    EXPECT_EQ(result["succeeded"], 1) << c.name;
    std::string path = item["path"];
    // Reading a key that is absent from a non-const JSON object yields null, so a result without
    // warnings matches whether the key is null or not there at all.
    nlohmann::json warnings;  // null: none
    if (c.warns) {
      warnings = nlohmann::json::array();
      warnings.push_back("Claude was running while '" + item["name"].get<std::string>() + "' (" +
                         path +
                         ") was removed \u2014 part of the active environment may have been "
                         "deleted.");
    }
    EXPECT_EQ(result["warnings"], warnings) << c.name;
    EXPECT_FALSE(fs::exists(path)) << c.name;
  }
}

TEST_F(CliScanBinaryTest, ANonBlockingStandardOutputGetsTheWholeReport) {
  // 400 sessions make a report of several pipe buffers. The reader's pipe is non-blocking and
  // it starts reading only after a pause, so writes meet a full pipe and must wait rather than
  // drop the rest of the report. perl (an essential Debian package) sets the flag.
  std::int64_t now = test_support::now_epoch();
  for (int i = 0; i < 400; ++i) {
    std::string name = ".claude/file-history/sess-" + std::to_string(1000 + i);
    home_.write_sized_file(name + "/data", 100);
    home_.set_tree_time(name, now - 100 * 3600);
  }
  // The flag belongs to the open pipe end, so the child's standard output, a duplicate of it, is
  // non-blocking too. The parent must close its own copy of the writing end, or its read to the
  // end of the data would never finish. Unsetting $/ makes that read take everything at once, and
  // the child's exit code is passed on as the script's own.
  const std::string script = R"(
use Fcntl;
pipe(my $out_r, my $out_w) or die;
my $flags = fcntl($out_w, F_GETFL, 0); fcntl($out_w, F_SETFL, $flags | O_NONBLOCK) or die;
my $pid = fork();
if (!$pid) { close $out_r; open(STDOUT, '>&', $out_w) or die; exec @ARGV or die; }
close $out_w;
sleep 1;
local $/; my $text = <$out_r>;
waitpid($pid, 0);
print $text;
exit($? >> 8);
)";
  std::vector<std::string> argv = test_support::private_pids_prefix();
  argv.insert(argv.end(), {"perl", "-e", script, QUILLMERE_BINARY, "--cli", "scan"});
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.extra_env = {"HOME=" + home_.home(), "XDG_CONFIG_HOME=" + home_.roaming(),
                       "XDG_DATA_HOME=" + home_.local(),
                       "PATH=" + home_.home() + "/bin:/usr/local/bin:/usr/bin:/bin"};
  platform::ChildResult r = platform::run_child(argv, options);
  ASSERT_TRUE(r.ok()) << r.error << r.err;
  // 4 << 16 is 262144 bytes, four times the 65536 that a Linux pipe holds by default. A smaller
  // report might fit into the pipe and never meet a full one.
  ASSERT_GT(r.out.size(), std::size_t{4} << 16) << "the report outgrows a pipe";
  // Parsing without exceptions returns a discarded value for broken text, so a report that was cut
  // fails with its length in the message.
  nlohmann::json report = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << "cut after " << r.out.size() << " bytes";
  EXPECT_EQ(report["items"].size(), 400u);
}

TEST_F(CliScanBinaryTest, ClosedStandardOutputDoesNotKillTheProgram) {
  build_sessions();
  // The reader closes the pipe at once, long before the scan ends and the report is written;
  // without SIGPIPE ignored the program would die by the signal and pipefail would report 141.
  platform::ChildOptions options;
  options.extra_env = {"HOME=" + home_.home(), "XDG_CONFIG_HOME=" + home_.roaming(),
                       "XDG_DATA_HOME=" + home_.local()};
  // The right side closes its input and sleeps, so the report has no reader. pipefail makes the
  // program's failure the status of the pipeline, and echo prints that status. The shell itself
  // succeeds because echo does, so the printed "0" is what shows how the program ended.
  platform::ChildResult r = platform::run_child(
      {"bash", "-c", "set -o pipefail; \"$0\" --cli scan | { exec 0<&-; sleep 0.5; }; echo \"$?\"",
       QUILLMERE_BINARY},
      options);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.out, "0\n");
}

}  // namespace
}  // namespace quillmere
