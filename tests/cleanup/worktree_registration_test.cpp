#include "cleanup/worktree_registration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;
using test_support::present;

class WorktreeRegistrationTest : public ::testing::Test {
 protected:
  GitSandbox sandbox_;
};

TEST_F(WorktreeRegistrationTest, FindsOnlyTheRepositorysOwnRegistrationOfThatWorktree) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string other = sandbox_.init_repo("other");
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "wt"});
  const std::string registration = sandbox_.registration_of(repo, worktree);
  const std::string foreign = sandbox_.add_worktree(other, sandbox_.path("foreign"), {"-b", "f"});
  const std::string gone = sandbox_.add_worktree(repo, sandbox_.path("gone"), {"-b", "g"});
  const std::string gone_registration = sandbox_.registration_of(repo, gone);
  GitSandbox::remove_tree(gone);
  // A checkout whose ".git" names the registration of another worktree.
  GitSandbox::write_file(sandbox_.path("liar/.git"), "gitdir: " + registration + "\n");

  struct Case {
    const char* name;
    std::string worktree;
    std::string repo;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"through its .git file", worktree, repo, registration},
      {"spelled with a trailing slash", worktree + "/", repo, registration},
      {"gone: found by its gitdir", gone, repo, gone_registration},
      {"another repository's worktree", foreign, repo, std::nullopt},
      {"a .git naming someone else's registration", sandbox_.path("liar"), repo, std::nullopt},
      {"no repository given", worktree, "", std::nullopt},
      {"not a repository", worktree, sandbox_.path("nowhere"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_worktree_registration(c.worktree, c.repo), c.expected) << c.name;
  }
}

TEST_F(WorktreeRegistrationTest, RemovesOnlyAStaleUnlockedRegistration) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string live = sandbox_.add_worktree(repo, sandbox_.path("live"), {"-b", "live"});
  const std::string stale = sandbox_.add_worktree(repo, sandbox_.path("stale"), {"-b", "s"});
  const std::string locked = sandbox_.add_worktree(repo, sandbox_.path("locked"), {"-b", "l"});
  sandbox_.lock_worktree(repo, locked);
  const std::string live_registration = sandbox_.registration_of(repo, live);
  const std::string stale_registration = sandbox_.registration_of(repo, stale);
  const std::string locked_registration = sandbox_.registration_of(repo, locked);
  GitSandbox::remove_tree(stale);
  GitSandbox::remove_tree(locked);
  GitSandbox::write_file(sandbox_.path("elsewhere/gitdir"), "/nowhere/.git\n");
  fs::create_directory_symlink(stale_registration, repo + "/.git/worktrees/link-to-stale");

  struct Case {
    const char* name;
    std::string registration;
    bool removed;
  };
  const Case cases[] = {
      {"its worktree is still there", live_registration, false},
      {"locked", locked_registration, false},
      {"not inside a worktrees folder", sandbox_.path("elsewhere"), false},
      {"a link to a registration", repo + "/.git/worktrees/link-to-stale", false},
      {"stale and unlocked", stale_registration, true},
  };
  for (const Case& c : cases) {
    RegistrationRemoval removal = remove_stale_registration(c.registration);
    EXPECT_EQ(removal.ok(), c.removed) << c.name << ": " << removal.error;
    EXPECT_EQ(present(c.registration), !c.removed) << c.name;
  }
  EXPECT_TRUE(remove_stale_registration(stale_registration).ok()) << "already gone";
  EXPECT_TRUE(present(sandbox_.path("elsewhere/gitdir")));
  EXPECT_NE(sandbox_.git(repo, {"worktree", "list"}).find(locked), std::string::npos);
}

}  // namespace
}  // namespace quillmere
