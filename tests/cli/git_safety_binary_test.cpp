// Black-box: the real binary scans and cleans a repository that configures commands for git to
// run (fsmonitor, filters, every hook, a fetch command) and none of them runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp/mcp_run.h"
#include "support/binary_run.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"
#include "support/git_traps.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::BinaryRun;
using test_support::FakeHome;
using test_support::GitSandbox;
using test_support::GitTraps;
using test_support::present;

// Builds one repository with four linked worktrees, arms command traps in it, then drives the real
// binary through summaries, a scan and two cleanings and checks that no trap fired. The setup
// takes each worktree to a different state: two stay ordinary, one is locked and one loses its
// folder, so that only its registration is left. The maps of worktree and registration paths,
// keyed by short name, tie the setup to the items that the scan reports. Each step is a process of
// its own, and they share state only through the same home and repository.
class GitSafetyBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = test_support::private_pids_unavailable();
    // A skip in SetUp also keeps the test body from running, so it never sees the empty maps.
    if (!why.empty()) GTEST_SKIP() << why;

    repo_ = git_.init_repo("work/app");
    traps_.add_attributes(repo_);
    // Each name serves as folder suffix, branch and map key: "perm" gives trees/app-perm on branch
    // perm.
    for (const char* name : {"perm", "trash", "locked", "gone"}) {
      worktrees_[name] =
          git_.add_worktree(repo_, git_.path(std::string("trees/app-") + name), {"-b", name});
      registrations_[name] = git_.registration_of(repo_, worktrees_[name]);
    }
    git_.lock_worktree(repo_, worktrees_["locked"]);
    GitSandbox::remove_tree(worktrees_["gone"]);
    // Armed last, so that none of the git commands of the setup above run with the traps in place.
    traps_.arm(repo_);

    // Old files: git has to read every one (through its filter) to tell whether it changed.
    const std::int64_t old = test_support::hours_before(test_support::now_epoch(), 100);
    // "gone" is left out because its folder no longer exists. Its registration is aged instead, by
    // 24 * 120 hours or 120 days, beyond git's default of three months.
    for (const char* name : {"perm", "trash", "locked"}) home_.set_tree_time(worktrees_[name], old);
    // Gone for longer than git's grace for pruning: zero loss, so it may be cleaned.
    home_.set_tree_time(registrations_["gone"],
                        test_support::hours_before(test_support::now_epoch(), 24 * 120));
    home_.set_time(repo_ + "/notes.txt", old);
    home_.set_time(repo_ + "/guide.md", old);
    home_.set_time(repo_ + "/app.cfg", old);
    // The only configured root is work, which holds the repository; the worktrees lie outside it,
    // under trees.
    home_.write_file(home_.roaming() + "/Quillmere/settings.json",
                     json({{"workspaceRoots", {git_.path("work")}}}).dump());
  }

  BinaryRun run(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"--cli"};
    all.insert(all.end(), args.begin(), args.end());
    return test_support::run_quillmere(home_, all, true);
  }

  // The scan's items by path.
  std::map<std::string, json> scan_items() const {
    BinaryRun r = run({"scan"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, json> items;
    // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded
    // above and leaves here with an empty map.
    if (r.exit_code != 0) return items;
    const json report = json::parse(r.out);
    for (const json& item : report["items"]) items[item["path"]] = item;
    return items;
  }

  // Proposes `ids` for deletion and executes the proposal in `mode`; the execution's result.
  json clean(const std::vector<std::string>& ids, const std::string& mode) const {
    std::string joined;
    // Ids "a" and "b" become "a,b"; the first gets no comma.
    for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
    BinaryRun proposed = run({"propose", "--item-ids", joined});
    EXPECT_EQ(proposed.exit_code, 0) << proposed.err;
    if (proposed.exit_code != 0) return json::object();
    const std::string id = json::parse(proposed.out)["proposalId"];
    // Without --force, so the items have to be accepted on --confirm alone.
    BinaryRun executed = run({"execute", "--proposal", id, "--confirm", "--mode", mode});
    EXPECT_EQ(executed.exit_code, 0) << executed.err;
    return executed.exit_code == 0 ? json::parse(executed.out) : json::object();
  }

  GitSandbox git_;  // first: it points HOME at itself before anything runs git
  FakeHome home_;
  // Built from git_, so it has to be declared after it: members are constructed in declaration
  // order.
  GitTraps traps_{git_};
  std::string repo_;
  std::map<std::string, std::string> worktrees_;
  std::map<std::string, std::string> registrations_;
};

TEST_F(GitSafetyBinaryTest, ScanningAndCleaningRunNothingTheRepositoryConfigures) {
  BinaryRun summary = run({"summary"});
  ASSERT_EQ(summary.exit_code, 0) << summary.err;
  test_support::McpRunOptions mcp;
  mcp.private_pids = true;
  BinaryRun mcp_summary = test_support::run_mcp(
      home_, test_support::tool_call_line(1, "quillmere_summary", json::object()), mcp);
  EXPECT_EQ(mcp_summary.exit_code, 0) << mcp_summary.err;
  EXPECT_NE(mcp_summary.out.find("totalItemsCount"), std::string::npos) << mcp_summary.out;

  std::map<std::string, json> items = scan_items();
  std::string paths;
  for (const auto& [path, item] : items) paths += path + "\n";
  // Checked with count, since the lookups below use operator[], which would quietly add a null
  // item for a missing path.
  ASSERT_TRUE(items.count(worktrees_["perm"]) && items.count(worktrees_["trash"]) &&
              items.count(worktrees_["locked"]) && items.count(registrations_["gone"]))
      << "the scan found the worktrees and the orphaned registration:\n"
      << paths;
  for (const char* name : {"perm", "trash"}) {
    const json& item = items[worktrees_[name]];
    EXPECT_EQ(item["isDirty"], false) << name << ": git answered, and the files are unchanged";
    EXPECT_EQ(item["riskLevel"], "safe_zero_loss") << name;
  }
  const json& locked = items[worktrees_["locked"]];
  EXPECT_EQ(locked["impactCode"], "locked_worktree");
  EXPECT_EQ(locked["riskLevel"], "caution_backup");
  EXPECT_EQ(locked["safeToAutoSelect"], false);
  // Checked before any cleaning, so that a failure tells which phase ran a command.
  EXPECT_EQ(traps_.fired(), std::vector<std::string>{}) << "scanning ran something";

  json permanent =
      clean({items[worktrees_["perm"]]["id"], items[registrations_["gone"]]["id"]}, "permanent");
  EXPECT_EQ(permanent["succeeded"], 2) << permanent.dump();
  json trashed = clean({items[worktrees_["trash"]]["id"]}, "recycle_bin");
  EXPECT_EQ(trashed["succeeded"], 1) << trashed.dump();
  EXPECT_EQ(traps_.fired(), std::vector<std::string>{}) << "cleaning ran something";

  // The folder of "gone" was already missing, so for it only the registration check tests the
  // cleaning.
  for (const char* name : {"perm", "trash", "gone"}) {
    EXPECT_FALSE(present(worktrees_[name])) << name;
    // The Trash keeps the registration, for a checkout put back from there.
    EXPECT_EQ(present(registrations_[name]), std::string(name) == "trash") << name;
  }
  // Never proposed, so its checkout and git's lock file must outlast the removal of its siblings.
  EXPECT_TRUE(present(worktrees_["locked"] + "/README.md"));
  EXPECT_TRUE(present(registrations_["locked"] + "/locked"));
}

}  // namespace
}  // namespace quillmere
