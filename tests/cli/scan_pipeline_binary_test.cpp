// Black-box tests of `--cli scan` and `--cli profile`: the real binary on a temporary home, in a
// private PID namespace so that no agent of the machine counts as running.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/child_process.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::FakeHome;
using test_support::GitSandbox;

// What one run of the binary gave back. An exit code of -1 stands for a child that never started
// or ran out of time, so a check against 0 fails for those too.
struct BinaryResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The namespace command: a new user namespace mapping us to root (so git trusts the fixture's
// repositories) and a new PID namespace with its own /proc.
const std::vector<std::string> kUnshare = {"unshare", "--user",  "--map-root-user", "--pid",
                                           "--fork",  "--mount", "--mount-proc"};

// Runs the binary against a temporary home. gtest builds a new fixture object for each test, so no
// test sees the folders or the last output of another.
class ScanPipelineBinaryTest : public ::testing::Test {
 protected:
  // Tries the same unshare prefix that run() uses, but with `true` as the command, so a failure
  // here comes from the namespaces and not from the binary. The test is then skipped, with
  // unshare's own message as the reason.
  void SetUp() override {
    std::vector<std::string> probe = kUnshare;
    probe.push_back("true");
    platform::ChildOptions quiet;
    quiet.capture_stderr = true;
    platform::ChildResult result = platform::run_child(probe, quiet);
    if (!result.ok())
      GTEST_SKIP() << "no private PID namespace here: " << result.error << result.err;
  }

  // Puts the unshare prefix before the binary and its arguments, then runs it with both output
  // streams captured. The checks on the result are left to the caller, since scan and profile
  // expect different output.
  BinaryResult run(const std::string& subcommand) const {
    std::vector<std::string> argv = kUnshare;
    argv.insert(argv.end(), {QUILLMERE_BINARY, "--cli", subcommand});
    platform::ChildOptions options;
    options.capture_stderr = true;
    // A hung binary ends as exit code -1 after two minutes instead of blocking the test run.
    options.timeout = std::chrono::seconds(120);
    options.extra_env = {"HOME=" + home_.home(), "XDG_CONFIG_HOME=" + home_.roaming(),
                         "XDG_DATA_HOME=" + home_.local(),
                         "PATH=" + home_.home() + "/bin:/usr/local/bin:/usr/bin:/bin"};
    platform::ChildResult child = platform::run_child(argv, options);
    // The child's exit code counts only if it started and finished in time; otherwise the result
    // says -1, whatever the child's record holds.
    return {child.started && !child.timed_out ? child.exit_code : -1, child.out, child.err};
  }

  // Runs a scan, keeps its raw text in last_out_ for checks that parsing would lose, and returns
  // the parsed report. It uses EXPECT, as gtest's ASSERT macros can't be used in a function that
  // returns a value. Empty output gives an empty object, and text that isn't JSON makes the parse
  // throw, which fails the test.
  json scan_json() {
    BinaryResult result = run("scan");
    last_out_ = result.out;
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_FALSE(result.out.empty());
    if (result.out.empty()) return json::object();
    // Together these two lines ask for exactly one newline at the end: the last character is one
    // and the character before it is not.
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_NE(result.out[result.out.size() - 2], '\n');
    return json::parse(result.out);
  }

  GitSandbox git_;  // first: it points HOME at itself before anything runs git
  FakeHome home_;
  std::string last_out_;  // the standard output of the last scan_json()
};

// A home without agent folders must still list the six apps, in this fixed order and with zero
// counts, so a reader of the report can rely on an entry for each app.
TEST_F(ScanPipelineBinaryTest, EmptyMachineGivesSixEmptyAppsAndZeroTotals) {
  json report = scan_json();
  const std::vector<std::string> order = {"claude",         "antigravity", "cursor",
                                          "codex_chat_gpt", "hermes",      "git_workspace"};
  // An ASSERT, because the loop below indexes the apps by position. If the scan printed nothing,
  // report["apps"] reads as null, whose size is 0, and the test stops here.
  ASSERT_EQ(report["apps"].size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const json& app = report["apps"][i];
    EXPECT_EQ(app["app"], order[i]) << i;
    EXPECT_TRUE(app["detectedPaths"].empty()) << order[i];
    EXPECT_EQ(app["processRunning"], false) << order[i];
    EXPECT_EQ(app["activeSessionsCount"], 0) << order[i];
    EXPECT_EQ(app["totalItems"], 0) << order[i];
    EXPECT_EQ(app["reclaimableBytes"], 0) << order[i];
  }
  // A null value also counts as empty in this JSON library, so it is the key list at the end of
  // the test that shows these arrays are really in the report.
  EXPECT_TRUE(report["items"].empty());
  EXPECT_TRUE(report["activeSessions"].empty());
  EXPECT_EQ(report["totalReclaimableBytes"], 0);
  EXPECT_EQ(report["safeReclaimableBytes"], 0);
  EXPECT_EQ(report["dietReclaimableBytes"], 0);
  EXPECT_EQ(report["ghAvailable"], false);
  EXPECT_TRUE(report["ghUser"].is_null());

  // The report's own keys, in their fixed order (the parsed object does not keep it).
  std::vector<std::string> keys;
  // Finds the top-level keys by their indentation: a newline, exactly two spaces and a quote. A
  // nested key is indented further, so a space stands where the quote should be and it doesn't
  // match.
  std::size_t at = 0;
  while ((at = last_out_.find("\n  \"", at)) != std::string::npos) {
    // Steps over the four matched characters, to the first letter of the key. For "apps" the next
    // quote is then four characters on, so substr takes just those four; the next search continues
    // from there.
    at += 4;
    keys.push_back(last_out_.substr(at, last_out_.find('"', at) - at));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"scannedAtEpoch", "durationMs", "apps",
                                            "activeSessions", "items", "totalReclaimableBytes",
                                            "safeReclaimableBytes", "dietReclaimableBytes",
                                            "workspaceRoots", "ghAvailable", "ghUser"}));
}

// Checks the raw text line by line, since the parsed object would hide key order and layout, and
// then parses it for the values that an empty home fixes at zero.
TEST_F(ScanPipelineBinaryTest, ProfilePrintsTheEighteenKeysInOrder) {
  BinaryResult result = run("profile");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> keys = {"totalMs",
                                         "processCaptureMs",
                                         "ghDetectMs",
                                         "claudeMs",
                                         "antigravityMs",
                                         "cursorMs",
                                         "codexMs",
                                         "hermesMs",
                                         "workspaceDiscoveryMs",
                                         "workspaceWorktreesMs",
                                         "calcDirSizeMs",
                                         "calcDirSizeCalls",
                                         "calcWtSizeMs",
                                         "calcWtSizeCalls",
                                         "ghPrMs",
                                         "ghPrCalls",
                                         "totalItems",
                                         "discoveredRepos"};
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits the output into lines. The final newline leaves start equal to the size, so it adds no
  // empty line, but a second newline at the end would add one and break the line count below.
  while (start < result.out.size()) {
    std::size_t end = result.out.find('\n', start);
    if (end == std::string::npos) end = result.out.size();
    lines.push_back(result.out.substr(start, end - start));
    start = end + 1;
  }
  // Eighteen keys plus the two brace lines make 20. It must be an ASSERT, as the loop below reads
  // lines[i + 1].
  ASSERT_EQ(lines.size(), keys.size() + 2) << result.out;
  EXPECT_EQ(lines.front(), "{");
  EXPECT_EQ(lines.back(), "}");
  EXPECT_EQ(result.out.back(), '\n');
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string prefix = "  \"" + keys[i] + "\": ";
    // rfind with position 0 can match only at the start of the line, so this tests the prefix: two
    // spaces, the quoted key, a colon and one space.
    ASSERT_EQ(lines[i + 1].rfind(prefix, 0), 0u) << keys[i] << " in " << lines[i + 1];
    std::string value = lines[i + 1].substr(prefix.size());
    // A comma must follow each value but the last. It is removed before the digit check; on the
    // last line it stays, so a trailing comma there fails that check.
    if (i + 1 < keys.size()) {
      ASSERT_FALSE(value.empty());
      EXPECT_EQ(value.back(), ',') << keys[i];
      value.pop_back();
    }
    // Needed beside the next line, because all_of is true for an empty string. Together they
    // demand a whole number with no sign, fraction or quotes.
    EXPECT_FALSE(value.empty()) << keys[i];
    EXPECT_TRUE(std::all_of(value.begin(), value.end(), ::isdigit)) << keys[i] << ": " << value;
  }
  json profile = json::parse(result.out);
  EXPECT_EQ(profile["totalItems"], 0);
  EXPECT_EQ(profile["discoveredRepos"], 0);
  EXPECT_EQ(profile["calcWtSizeCalls"], 0);
  EXPECT_EQ(profile["ghPrCalls"], 0);
}

// Every entry below `root`: path -> (type and size, modification time in nanoseconds).
std::map<std::string, std::pair<std::string, std::int64_t>> listing(const std::string& root,
                                                                    const std::string& skip) {
  std::map<std::string, std::pair<std::string, std::int64_t>> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string path = it->path().string();
    // Compares plain text, so the skipped path, what lies below it and any sibling whose name
    // begins the same way are left out. Without disable_recursion_pending the walk would still go
    // down into the skipped folder.
    if (path.rfind(skip, 0) == 0) {
      it.disable_recursion_pending();
      continue;
    }
    // symlink_status doesn't follow links, so a symlink is recorded as "other" and not as the file
    // or folder it points to.
    const fs::file_status status = it->symlink_status();
    std::string kind = fs::is_directory(status) ? "dir"
                       : fs::is_regular_file(status)
                           ? "file " + std::to_string(fs::file_size(it->path()))
                           : "other";
    // The count starts from the file clock's own epoch, which need not be 1970. It serves to
    // compare two listings, not to be read as a date.
    const auto time = fs::last_write_time(it->path()).time_since_epoch();
    out[path] = {kind, std::chrono::duration_cast<std::chrono::nanoseconds>(time).count()};
  }
  return out;
}

// A home with every agent's folders, two repositories with worktrees of every kind and a
// stand-in gh that is logged in and knows two pull requests.
class ScanPipelineFixtureTest : public ScanPipelineBinaryTest {
 protected:
  // Builds the whole machine state before the binary runs. File times are set after the files and
  // commits of a tree are written, because writing would make them new again.
  void SetUp() override {
    ScanPipelineBinaryTest::SetUp();
    // GTEST_SKIP in the base class returns only from the base SetUp, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    const std::int64_t old = test_support::hours_before(test_support::now_epoch(), 100);

    app_ = git_.init_repo("work/app");
    git_.add_github_origin(app_, "acme/app");
    const std::string base = git_.git(app_, {"rev-parse", "HEAD"});
    // origin/main stands at the first commit, so a branch made from it without a commit of its own
    // has nothing that main lacks. That is what makes the worktrees without commits count as
    // merged locally.
    git_.set_remote_ref(app_, "main", base);
    merged_ = git_.add_worktree(app_, git_.path("trees/app-merged"), {"-b", "merged-local"});
    dirty_ = git_.add_worktree(app_, git_.path("trees/app-dirty"), {"-b", "dirty"});
    // An uncommitted file that does two jobs: it makes the worktree dirty and gives it at least
    // 30000 bytes of heavy artifacts.
    GitSandbox::write_file(dirty_ + "/node_modules/left/index.js", std::string(30000, 'n'));
    unpushed_ = git_.add_worktree(app_, git_.path("trees/app-unpushed"), {"-b", "unpushed"});
    // This commit is on no remote ref, which gives the one unpushed commit the test expects.
    git_.commit(unpushed_, "work.txt");
    open_ = git_.add_worktree(app_, git_.path("trees/app-open"), {"-b", "pr-open"});
    git_.commit(open_, "open.txt");
    pr_merged_ = git_.add_worktree(app_, git_.path("trees/app-prmerged"), {"-b", "pr-merged"});
    // The remote ref is set to the new commit, so nothing is unpushed, yet main doesn't contain
    // it. That the work was merged can be learned only from pull request 8.
    git_.set_remote_ref(app_, "pr-merged", git_.commit(pr_merged_, "done.txt"));
    permanent_ = git_.add_worktree(app_, git_.path("trees/app.staging"), {"-b", "stage"});
    claude_ = git_.add_worktree(app_, app_ + "/.claude/worktrees/tidy", {"-b", "tidy"});
    const std::string gone = git_.add_worktree(app_, git_.path("trees/app-gone"), {"-b", "gone"});
    // The registration's path is taken while the worktree still exists. The folder is then deleted
    // without telling git, which leaves the registration behind in the repository as an orphan.
    orphan_registration_ = git_.registration_of(app_, gone);
    GitSandbox::remove_tree(gone);

    lib_ = git_.init_repo("work/lib");
    git_.add_github_origin(lib_, "acme/lib");
    git_.set_remote_ref(lib_, "main", git_.git(lib_, {"rev-parse", "HEAD"}));
    pinned_ = git_.add_worktree(lib_, git_.path("trees/lib-pinned"), {"-b", "keep"});
    cursor_ = git_.add_worktree(lib_, home_.path(".cursor/worktrees/lib/fix"), {"-b", "fix"});
    codex_ = git_.add_worktree(lib_, home_.path(".codex/worktrees/ab12/lib"), {"-b", "cx"});

    // The ten worktrees that still exist; the deleted one is left out.
    // ProfileCountsTheFixturesWork expects this same number.
    for (const std::string& wt : {merged_, dirty_, unpushed_, open_, pr_merged_, permanent_,
                                  claude_, pinned_, cursor_, codex_}) {
      home_.set_tree_time(wt, old);
    }

    home_.write_sized_file(".claude/cache/models.bin", 9000);
    home_.write_sized_file(".claude/file-history/sess-old/edit.txt", 12000);
    home_.write_sized_file(".gemini/antigravity/cache/blob.bin", 8000);
    home_.write_sized_file(home_.roaming() + "/Cursor/Cache/data_0", 7000);
    home_.write_sized_file(".codex/cache/c.bin", 6000);
    home_.write_sized_file(home_.local() + "/hermes/logs/gateway.log", 5000);
    // Comes after the cache files and after the worktrees below .codex, so that nothing in these
    // folders is newer than the chosen time.
    for (const char* folder : {".claude", ".gemini", ".codex"}) home_.set_tree_time(folder, old);
    home_.set_tree_time(home_.roaming() + "/Cursor", old);
    home_.set_tree_time(home_.local() + "/hermes", old);
    home_.set_time(".cursor", old);

    // The root covers the two repositories but not the trees folder beside them, so the worktrees
    // there are reached through their repositories. The pinned path has a trailing slash on
    // purpose: the pin must still match the worktree, whose path has none.
    const json settings = {{"workspaceRoots", {git_.path("work")}},
                           {"pinnedPaths", {pinned_ + "/"}},
                           {"githubIntegrationEnabled", true}};
    home_.write_file(home_.roaming() + "/Quillmere/settings.json", settings.dump());

    // Pull requests are tied to worktrees by headRefName, which repeats the branch names pr-open
    // and pr-merged used above.
    const json prs = json::array({{{"number", 7},
                                   {"state", "OPEN"},
                                   {"title", "Open work"},
                                   {"url", "https://github.com/acme/app/pull/7"},
                                   {"headRefName", "pr-open"},
                                   {"headRefOid", "0000000"}},
                                  {{"number", 8},
                                   {"state", "MERGED"},
                                   {"title", "Done work"},
                                   {"url", "https://github.com/acme/app/pull/8"},
                                   {"headRefName", "pr-merged"},
                                   {"headRefOid", "0000000"}}});
    home_.write_file(home_.root() + "/gh-app.json", prs.dump());
    home_.write_file("bin/gh",
                     "#!/bin/sh\n"
                     "case \"$*\" in\n"
                     "  'api user --jq .login') echo ' octo ' ;;\n"
                     "  'pr list --repo acme/app '*) cat '" +
                         home_.root() +
                         "/gh-app.json' ;;\n"
                         "  'pr list --repo acme/lib '*) echo '[]' ;;\n"
                         "  *) exit 1 ;;\n"
                         "esac\n");
    // Without the execute bits the PATH lookup would pass over this file.
    fs::permissions(home_.path("bin/gh"), fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
  }

  // Finds the item with this path, with or without a trailing slash, and gives null if there is
  // none. Two matches fail the test, as one folder must not be offered twice. The pointer goes
  // into the report, so it is valid only while that report lives unchanged.
  static const json* item_at(const json& report, const std::string& path) {
    const json* found = nullptr;
    int count = 0;
    for (const json& item : report["items"]) {
      std::string p = item["path"];
      if (p == path || p == path + "/") {
        found = &item;
        ++count;
      }
    }
    EXPECT_LE(count, 1) << path;
    return found;
  }

  // Paths set by SetUp: two repositories, the registration left by the deleted worktree, and the
  // ten worktrees that the tests look up.
  std::string app_, lib_, merged_, dirty_, unpushed_, open_, pr_merged_, permanent_, claude_,
      orphan_registration_, pinned_, cursor_, codex_;
};

TEST_F(ScanPipelineFixtureTest, ReportsEveryWorktreeKindWithItsStateRiskAndNote) {
  // Both listings must be taken before the scan. The binary's own settings folder is left out of
  // the first, so what it writes there doesn't count as a change.
  const auto before = listing(home_.root(), home_.roaming() + "/Quillmere");
  const auto sandbox_before = listing(git_.root(), git_.root() + "/.none");
  json report = scan_json();
  EXPECT_EQ(listing(home_.root(), home_.roaming() + "/Quillmere"), before);
  // A scan must only read. The listing includes the .git folders, so even an index rewritten by a
  // git call would show up here as a new time or size.
  EXPECT_EQ(listing(git_.root(), git_.root() + "/.none"), sandbox_before);

  // One expected worktree item. The name appears only in failure messages, and the id and note are
  // compared by their beginning, since the rest depends on temporary paths or further wording.
  struct Expect {
    std::string name;
    std::string path;
    std::string id_prefix;
    std::string impact;
    std::string risk;
    std::string state;
    bool safe;
    std::string note_prefix;
  };
  const std::string d = " \u2014 ";
  // Some rows show which finding wins. The dirty tree is merged too and keeps that note and state,
  // but its impact and risk come from the uncommitted file. The tree of PR 7 also has an unpushed
  // commit, yet is reported as pr_open. The staging tree has no work of its own and is still
  // protected.
  const std::vector<Expect> rows = {
      {"merged locally", merged_, "git-wt", "branch_merged_local", "safe_zero_loss", "orphaned",
       true, "Merged locally into default branch" + d},
      {"dirty", dirty_, "git-wt", "dirty_worktree", "caution_backup", "orphaned", false,
       "Merged locally into default branch" + d},
      {"unpushed", unpushed_, "git-wt", "unpushed_commits", "caution_backup", "inactive_session",
       false, "Worktree Git vinculada a "},
      {"open pr", open_, "git-wt", "pr_open", "caution_backup", "needs_review", false,
       "GitHub PR #7 still open" + d},
      {"merged pr", pr_merged_, "git-wt", "pr_merged_clean", "safe_zero_loss", "orphaned", true,
       "GitHub PR #8 merged" + d},
      {"permanent", permanent_, "git-wt", "permanent_branch", "protected_active", "protected",
       false, "Protected permanent checkout/branch" + d},
      {"claude", claude_, "repo-claude-wt", "branch_merged_local", "safe_zero_loss", "orphaned",
       true, "Merged locally into default branch" + d + "Worktree Claude"},
      {"cursor", cursor_, "cursor-wt", "branch_merged_local", "safe_zero_loss", "orphaned", true,
       "Merged locally into default branch" + d + "Cursor worktree checkout"},
      {"codex", codex_, "codex-wt", "branch_merged_local", "safe_zero_loss", "orphaned", true,
       "Merged locally into default branch" + d + "Worktree isolada"},
  };
  for (const Expect& row : rows) {
    const json* item = item_at(report, row.path);
    // Stops at a row that isn't in the report, as the lines below dereference the pointer.
    ASSERT_NE(item, nullptr) << row.name;
    EXPECT_EQ((*item)["id"].get<std::string>().rfind(row.id_prefix + "::", 0), 0u) << row.name;
    EXPECT_EQ((*item)["category"], "worktree") << row.name;
    EXPECT_EQ((*item)["impactCode"], row.impact) << row.name;
    EXPECT_EQ((*item)["riskLevel"], row.risk) << row.name;
    EXPECT_EQ((*item)["sessionState"], row.state) << row.name;
    EXPECT_EQ((*item)["safeToAutoSelect"], row.safe) << row.name;
    EXPECT_EQ((*item)["sessionNote"].get<std::string>().rfind(row.note_prefix, 0), 0u)
        << row.name << ": " << (*item)["sessionNote"];
    EXPECT_EQ((*item)["isPinned"], false) << row.name;
  }
  const json* open = item_at(report, open_);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ((*open)["prNumber"], 7);
  EXPECT_EQ((*open)["prState"], "OPEN");
  EXPECT_EQ((*open)["githubRepo"], "acme/app");
  const json* dirty = item_at(report, dirty_);
  ASSERT_NE(dirty, nullptr);
  EXPECT_EQ((*dirty)["isDirty"], true);
  // A lower bound, so the check doesn't depend on how the size of files on disk is counted.
  EXPECT_GE((*dirty)["heavyArtifactsBytes"].get<std::uint64_t>(), 30000u);
  const json* unpushed = item_at(report, unpushed_);
  ASSERT_NE(unpushed, nullptr);
  EXPECT_EQ((*unpushed)["unpushedCommits"], 1);

  const json* pinned = item_at(report, pinned_);
  ASSERT_NE(pinned, nullptr);
  EXPECT_EQ((*pinned)["isPinned"], true);
  EXPECT_EQ((*pinned)["sessionState"], "protected");
  const json* orphan = item_at(report, orphan_registration_);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ((*orphan)["category"], "orphaned_git_meta");
  // The repository's main checkout must never be offered for removal, only its worktrees.
  EXPECT_EQ(item_at(report, app_), nullptr);

  // One cache item of each agent.
  for (const std::string& cache :
       {home_.path(".claude/cache"), home_.path(".gemini/antigravity/cache"),
        home_.roaming() + "/Cursor/Cache", home_.path(".codex/cache"),
        home_.local() + "/hermes/logs"}) {
    const json* item = item_at(report, cache);
    ASSERT_NE(item, nullptr) << cache;
    EXPECT_EQ((*item)["category"], "cache") << cache;
    EXPECT_EQ((*item)["sessionState"], "safe_cache") << cache;
  }

  // Summaries: detected folders of every agent, the repository count, no process running.
  const std::map<std::string, std::string> detected = {
      {"claude", home_.path(".claude")},     {"antigravity", home_.path(".gemini/antigravity")},
      {"cursor", home_.path(".cursor")},     {"codex_chat_gpt", home_.path(".codex")},
      {"hermes", home_.local() + "/hermes"}, {"git_workspace", "2 Git repositories scanned"}};
  for (const json& app : report["apps"]) {
    const std::string name = app["app"];
    const auto& paths = app["detectedPaths"];
    // Searches the list instead of comparing it, so an app may report further folders. An app name
    // outside the map makes at() throw and fails the test.
    EXPECT_NE(std::find(paths.begin(), paths.end(), detected.at(name)), paths.end()) << name;
    EXPECT_EQ(app["processRunning"], false) << name;
  }
  EXPECT_EQ(report["apps"][5]["detectedPaths"].back(), "2 Git repositories scanned");
  EXPECT_EQ(report["ghAvailable"], true);
  EXPECT_EQ(report["ghUser"], "octo");
  EXPECT_EQ(report["workspaceRoots"], json::array({git_.path("work")}));

  // Report order and the totals, recomputed from the items.
  const std::set<std::string> reclaimable = {"orphaned", "inactive_session", "safe_cache",
                                             "needs_review"};
  std::uint64_t total = 0, safe = 0, diet = 0;
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> per_app;
  bool seen_kept = false;
  std::uint64_t last_size = UINT64_MAX;
  // Recomputes order and sums in one pass. Reclaimable items come first and kept ones after, with
  // sizes that never grow within either group.
  for (const json& item : report["items"]) {
    const bool r = reclaimable.count(item["sessionState"].get<std::string>()) != 0;
    const std::string app = item["app"];
    const std::uint64_t size = item["sizeBytes"];
    EXPECT_FALSE(r && seen_kept) << item["id"] << " reclaimable after a kept item";
    // At the first kept item the size limit starts over. With reclaimable sizes 12000 and 9000, a
    // kept item of 30000 may follow, and only the kept items after it must not be larger.
    if (!r && !seen_kept) {
      seen_kept = true;
      last_size = UINT64_MAX;
    }
    EXPECT_LE(size, last_size) << item["id"];
    last_size = size;
    // The item count includes kept items, while the bytes added below come from reclaimable ones
    // alone.
    ++per_app[app].first;
    if (!r) continue;
    per_app[app].second += size;
    total += size;
    // The dirty worktree shows the difference: its whole size goes into total and its heavy
    // artifacts, 30000 bytes or more, into diet, but its caution_backup risk keeps it out of safe.
    if (item["riskLevel"] == "safe_zero_loss" && item["safeToAutoSelect"] == true &&
        item["isPinned"] == false) {
      safe += size;
    }
    if (item["isPinned"] == false) diet += item["heavyArtifactsBytes"].get<std::uint64_t>();
  }
  // Without this, a report full of zeros would agree with sums that are zero as well.
  EXPECT_GT(total, 0u);
  std::set<std::string> ids;
  for (const json& item : report["items"]) {
    EXPECT_TRUE(ids.insert(item["id"].get<std::string>()).second) << "repeated id " << item["id"];
  }
  EXPECT_EQ(report["totalReclaimableBytes"], total);
  EXPECT_EQ(report["safeReclaimableBytes"], safe);
  EXPECT_EQ(report["dietReclaimableBytes"], diet);
  for (const json& app : report["apps"]) {
    const std::string name = app["app"];
    // An app without items gets a fresh pair of zeros from operator[], so its summary must say 0
    // for both.
    EXPECT_EQ(app["totalItems"], per_app[name].first) << name;
    EXPECT_EQ(app["reclaimableBytes"], per_app[name].second) << name;
  }
}

TEST_F(ScanPipelineFixtureTest, ProfileCountsTheFixturesWork) {
  BinaryResult result = run("profile");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  json profile = json::parse(result.out);
  EXPECT_EQ(profile["discoveredRepos"], 2);
  // Seven worktrees of app and three of lib; the deleted one has no folder left to measure.
  EXPECT_EQ(profile["calcWtSizeCalls"], 10);
  EXPECT_EQ(profile["ghPrCalls"], 10);
  // A loose bound: the ten worktrees, the orphaned registration and the five cache folders already
  // make 16, and agents may report more.
  EXPECT_GT(profile["totalItems"].get<std::uint64_t>(), 12u);
  EXPECT_GT(profile["calcDirSizeCalls"].get<std::uint64_t>(), 0u);
}

}  // namespace
}  // namespace quillmere
