#include "cleanup/worktree_removal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;

TEST(WorktreeRemovalTest, ParsesLockedWorktreesFromPorcelain) {
  const std::string porcelain =
      "worktree /repo\nHEAD abc\nbranch refs/heads/main\n\n"
      "worktree /wt/plain\nHEAD abc\ndetached\n\n"
      "worktree /wt/locked\nHEAD abc\nbranch refs/heads/x\nlocked\n\n"
      "worktree /wt/with reason\nHEAD abc\nlocked on a USB disk\n\n"
      "worktree /wt/lockedish\nHEAD abc\nlockedx\n\n"
      "worktree /wt/prunable\nHEAD abc\nprunable gitdir file points to non-existent location\n";
  EXPECT_EQ(parse_locked_worktrees(porcelain),
            (std::vector<std::string>{"/wt/locked", "/wt/with reason"}));
  EXPECT_TRUE(parse_locked_worktrees("").empty());
}

TEST(WorktreeRemovalTest, TellsMainCheckoutsAndLockedWorktreesApart) {
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  const std::string plain = sandbox.add_worktree(repo, sandbox.path("plain"), {"-b", "plain"});
  const std::string locked = sandbox.add_worktree(repo, sandbox.path("locked"), {"-b", "locked"});
  sandbox.git(repo, {"worktree", "lock", locked});

  EXPECT_TRUE(is_main_checkout(repo));
  EXPECT_FALSE(is_main_checkout(plain)) << "a linked worktree has a .git file";
  EXPECT_FALSE(is_main_checkout(sandbox.path("nowhere")));
  EXPECT_TRUE(is_locked_worktree(locked, repo));
  EXPECT_TRUE(is_locked_worktree(locked, "")) << "found through its .git file alone";
  EXPECT_FALSE(is_locked_worktree(plain, repo));
  EXPECT_FALSE(is_locked_worktree(repo, repo));
}

TEST(WorktreeRemovalTest, RemovesAnUnlockedWorktreeThroughGit) {
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  const std::string worktree = sandbox.add_worktree(repo, sandbox.path("wt"), {"-b", "wt"});
  GitSandbox::write_file(worktree + "/dirty.txt", "uncommitted");

  WorktreeRemoval removal = remove_worktree_permanently(worktree, repo);
  EXPECT_TRUE(removal.ok()) << removal.error;
  EXPECT_FALSE(fs::exists(worktree));
}

}  // namespace
}  // namespace quillmere
