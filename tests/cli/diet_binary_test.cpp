// Black-box: a diet proposed and executed through the real binary frees a worktree's build
// folders and leaves alone heavy-named folders that hold work, naming each in a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/binary_run.h"
#include "support/diet_traps.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

using nlohmann::json;
using test_support::BinaryRun;
using test_support::DietTrap;
using test_support::FakeHome;
using test_support::GitSandbox;
using test_support::present;

BinaryRun run(const FakeHome& home, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--cli"};
  all.insert(all.end(), args.begin(), args.end());
  return test_support::run_quillmere(home, all, true);
}

TEST(DietBinaryTest, HeavyNamedFoldersHoldingWorkStayInEveryMode) {
  const std::string why = test_support::private_pids_unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  for (DietTrap trap : test_support::kEveryDietTrap) {
    for (const char* mode : {"permanent", "recycle_bin"}) {
      SCOPED_TRACE(std::string(test_support::diet_trap_name(trap)) + ", " + mode);
      GitSandbox git;  // first: it points HOME at itself before anything runs git
      FakeHome home;
      const std::string repo = git.init_repo("work/app");
      const std::string worktree = git.add_worktree(repo, git.path("trees/app-wt"), {"-b", "wt"});
      GitSandbox::write_file(worktree + "/node_modules/pkg/index.js", std::string(8192, 'j'));
      const test_support::BuiltTrap built =
          test_support::build_diet_trap(git, repo, worktree, trap);
      home.set_tree_time(worktree, test_support::hours_before(test_support::now_epoch(), 100));
      home.write_file(home.roaming() + "/Quillmere/settings.json",
                      json({{"workspaceRoots", {git.path("work")}}}).dump());
      const std::string listed_before = git.git(repo, {"worktree", "list", "--porcelain"});

      BinaryRun proposed = run(home, {"propose", "--action", "diet"});
      ASSERT_EQ(proposed.exit_code, 0) << proposed.err;
      const json proposal = json::parse(proposed.out);
      // --force: the person has read the list, caution items included, and confirms it whole.
      BinaryRun executed = run(home, {"execute", "--proposal", proposal["proposalId"], "--confirm",
                                      "--force", "--mode", mode});
      ASSERT_EQ(executed.exit_code, 0) << executed.out << executed.err;
      const json result = json::parse(executed.out);

      EXPECT_FALSE(present(worktree + "/node_modules")) << executed.out;
      EXPECT_TRUE(present(built.work_file));
      bool warned = false;
      for (const json& warning : result.value("warnings", json::array())) {
        warned = warned ||
                 warning.get<std::string>().starts_with("Diet left '" + built.folder + "' alone: ");
      }
      EXPECT_TRUE(warned) << executed.out;
      EXPECT_EQ(git.git(repo, {"worktree", "list", "--porcelain"}), listed_before);
    }
  }
}

}  // namespace
}  // namespace quillmere
