/*
 * Covers what has to be known before a worktree is deleted, and the deletion itself. Locked
 * worktrees are recognised from git's porcelain listing, and main checkouts are told from linked
 * worktrees by what their .git entry is or points to. The removal tests then delete worktrees that
 * hold uncommitted files, are reached through a link, or have another file system mounted inside.
 * They look at both the returned result and the disk, because a refusal must also leave the
 * contents in place. The mount tests need a private mount namespace and skip themselves where a
 * mount cannot be made.
 */
#include "cleanup/worktree_removal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/git_fixture.h"
#include "support/private_mount.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;

// A record counts as locked when it has a line that is exactly "locked" or "locked" followed by a
// space and a reason. "lockedx" shares the prefix and must not match, and a path with a space has
// to come back whole. The last record ends without a blank line, as the end of the text closes it
// too.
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
  EXPECT_EQ(is_locked_worktree(locked, repo), true);
  // An empty repository is allowed here: the worktree's own .git file leads to the registration
  // that holds the lock.
  EXPECT_EQ(is_locked_worktree(locked, ""), true) << "found through its .git file alone";
  EXPECT_EQ(is_locked_worktree(plain, repo), false);
  EXPECT_EQ(is_locked_worktree(repo, repo), false);
}

// The program deletes the folder itself; no git command deletes anything, so the registration
// is still there for the caller to remove.
TEST(WorktreeRemovalTest, RemovesAnUnlockedWorktreeItselfWithoutGit) {
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  const std::string worktree = sandbox.add_worktree(repo, sandbox.path("wt"), {"-b", "wt"});
  const std::string registration = sandbox.registration_of(repo, worktree);
  // An untracked file makes git's own "worktree remove" refuse unless it is forced; this removal
  // has to succeed regardless.
  GitSandbox::write_file(worktree + "/dirty.txt", "uncommitted");

  platform::RemoveResult removal = remove_worktree_permanently(worktree);
  EXPECT_TRUE(removal.ok()) << removal.error;
  EXPECT_FALSE(fs::exists(worktree));
  EXPECT_TRUE(fs::exists(registration + "/gitdir"));
}

TEST(WorktreeRemovalTest, RemovesALinkAsTheLinkAndKeepsTheWorktreeItNames) {
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  const std::string worktree = sandbox.add_worktree(repo, sandbox.path("wt"), {"-b", "feature"});
  const std::string link = sandbox.path("wt-link");
  fs::create_directory_symlink(worktree, link);

  // The NUL is added through the string constructor because a literal would end at it. Read as a C
  // string, the path would shrink to the worktree's own path, so it has to be refused whole.
  platform::RemoveResult cut = remove_worktree_permanently(worktree + std::string(1, '\0') + "x");
  EXPECT_FALSE(cut.ok()) << "a NUL byte would hand git the worktree itself";
  EXPECT_TRUE(fs::exists(worktree + "/README.md"));

  platform::RemoveResult removal = remove_worktree_permanently(link);
  EXPECT_TRUE(removal.ok()) << removal.error;
  // symlink_status looks at the link itself. A plain exists() follows it, and would also report
  // false if the worktree had been deleted and the link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(worktree + "/README.md"));
  EXPECT_NE(sandbox.git(repo, {"worktree", "list"}).find(worktree), std::string::npos);
}

TEST(WorktreeRemovalTest, TellsLinkedWorktreesFromCheckoutsWithAGitFile) {
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  const std::string linked = sandbox.add_worktree(repo, sandbox.path("linked"), {"-b", "l"});
  const std::string separate = sandbox.path("separate");
  // This leaves a .git file in the checkout that points to separate.git, so the presence of a .git
  // file alone does not make a linked worktree.
  sandbox.git(sandbox.root(),
              {"init", "-q", "--separate-git-dir", sandbox.path("separate.git"), separate});
  GitSandbox::write_file(sandbox.path("odd/.git"), "not a git pointer\n");
  GitSandbox::write_file(sandbox.path("relative/.git"), "gitdir: ../repo/.git/worktrees/x\n");
  GitSandbox::make_folder(sandbox.path("linked-dot/.git"));
  struct Case {
    const char* name;
    std::string path;
    bool main;
  };
  // Only a pointer into a worktrees folder makes a checkout linked. The relative one names a
  // registration that was never created, so the text of the pointer decides. A .git file that
  // cannot be understood counts as a main checkout.
  const Case cases[] = {
      {"linked worktree", linked, false},
      {"relative registration", sandbox.path("relative"), false},
      {"no .git at all", sandbox.path("nowhere"), false},
      {"main checkout", repo, true},
      {"separate git folder", separate, true},
      {"unreadable pointer", sandbox.path("odd"), true},
      {".git folder", sandbox.path("linked-dot"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_main_checkout(c.path), c.main) << c.name;
  }
}

TEST(WorktreeRemovalTest, NeverEmptiesAFileSystemMountedInsideTheWorktree) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  const std::string worktree = sandbox.add_worktree(repo, sandbox.path("wt"), {"-b", "feature"});
  test_support::TmpfsMount mount(worktree + "/data");
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  GitSandbox::write_file(mount.folder() + "/mounted.txt", "mounted data");

  platform::RemoveResult removal = remove_worktree_permanently(worktree);
  EXPECT_FALSE(removal.ok());
  EXPECT_TRUE(fs::exists(mount.folder() + "/mounted.txt"));
  // README.md has to survive as well: finding the mount must stop the removal before the
  // worktree's own files go.
  EXPECT_TRUE(fs::exists(worktree + "/README.md"));
}

// A bind mount of a folder from the same file system has the same device number as its
// surroundings, so comparing device numbers does not reveal it. Covering /proc takes the mount
// table away too, and the removal must still refuse.
TEST(WorktreeRemovalTest, NeverEmptiesABindMountWithoutAMountTable) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  const std::string worktree = sandbox.add_worktree(repo, sandbox.path("wt"), {"-b", "feature"});
  GitSandbox::write_file(sandbox.path("elsewhere/data.txt"), "bound data");
  GitSandbox::make_folder(worktree + "/bound");
  platform::ChildResult bound =
      platform::run_child({"mount", "--bind", sandbox.path("elsewhere"), worktree + "/bound"});
  if (!bound.ok()) GTEST_SKIP() << "no bind mount can be made here: " << bound.error;
  {
    // The inner block ends the life of this object, and with it the cover over /proc, before
    // umount is run below.
    test_support::TmpfsMount hidden_proc("/proc");
    if (!hidden_proc.ok()) GTEST_SKIP() << "/proc cannot be covered here: " << hidden_proc.error();
    platform::RemoveResult removal = remove_worktree_permanently(worktree);
    EXPECT_FALSE(removal.ok());
    EXPECT_TRUE(fs::exists(sandbox.path("elsewhere/data.txt")));
  }
  // A lazy unmount detaches the folder at once even if something still uses it, and it happens
  // before the sandbox goes out of scope.
  platform::run_child({"umount", "-l", worktree + "/bound"});
}

}  // namespace
}  // namespace quillmere
