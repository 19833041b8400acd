/*
 * Runs the functions that find, check and remove a worktree's registration against real git
 * repositories built in a sandbox. A lookup takes a worktree and a repository and yields a
 * registration path or nothing. A check yields a path together with an id, and a later removal can
 * be given that id so that it acts only on the folder that was checked. Removal answers with a
 * kind (done, gone or refused), and the tests compare that answer with what is left on disk.
 * Worktree folders are deleted by hand, not through git, because that is what leaves a stale
 * registration behind.
 */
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

// GoogleTest builds a new fixture object for each test, so the repositories of one test live in
// another GitSandbox object than those of the next.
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
  // Only the checkout goes; the folder under .git/worktrees stays, and with no .git file left to
  // read, the lookup has to match the path stored in the registration's gitdir file.
  GitSandbox::remove_tree(gone);
  // A checkout whose ".git" names the registration of another worktree.
  GitSandbox::write_file(sandbox_.path("liar/.git"), "gitdir: " + registration + "\n");

  struct Case {
    const char* name;
    std::string worktree;
    std::string repo;
    std::optional<std::string> expected;
  };
  // The foreign worktree does have a registration, but in the other repository, and the liar's
  // pointer leads to a real registration whose worktree is elsewhere. Both must give nothing,
  // since a caller could otherwise remove a registration that belongs to a different worktree.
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
  // The link lies directly in the worktrees folder and leads to a removable registration, so only
  // its being a link can cause the refusal.
  fs::create_directory_symlink(stale_registration, repo + "/.git/worktrees/link-to-stale");

  struct Case {
    const char* name;
    std::string registration;
    StepKind kind;
  };
  // The stale row stands last because it is the one that deletes: run earlier, it would leave the
  // link row pointing at nothing.
  const Case cases[] = {
      {"its worktree is still there", live_registration, StepKind::kRefused},
      {"locked", locked_registration, StepKind::kRefused},
      {"not inside a worktrees folder", sandbox_.path("elsewhere"), StepKind::kRefused},
      {"a link to a registration", repo + "/.git/worktrees/link-to-stale", StepKind::kRefused},
      {"stale and unlocked", stale_registration, StepKind::kDone},
  };
  const RemovalContext context;
  for (const Case& c : cases) {
    const StepResult removal = remove_stale_registration(c.registration, context);
    EXPECT_EQ(removal.kind, c.kind) << c.name << ": " << removal.text;
    EXPECT_EQ(present(c.registration), c.kind != StepKind::kDone) << c.name;
  }
  // A second removal answers kGone, so callers can tell an already finished job from a refusal.
  EXPECT_EQ(remove_stale_registration(stale_registration, context).kind, StepKind::kGone)
      << "already gone";
  EXPECT_TRUE(present(sandbox_.path("elsewhere/gitdir")));
  // git itself must still list the locked worktree even though its folder is gone.
  EXPECT_NE(sandbox_.git(repo, {"worktree", "list"}).find(locked), std::string::npos);
}

// The registration is reached from the repository without following a link, and removed only
// while it is the folder that was checked.
TEST_F(WorktreeRegistrationTest, ChecksTheRegistrationReachedWithoutALinkAndRemovesOnlyThat) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "wt"});
  const std::string registration = sandbox_.registration_of(repo, worktree);
  const RemovalContext context;
  const std::optional<CheckedRegistration> checked =
      check_worktree_registration(worktree, repo, context);
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(checked->path, registration);
  GitSandbox::remove_tree(worktree);

  // Another folder in its place since the check is not the registration that was checked.
  fs::rename(registration, registration + "-moved");
  // The replacement looks stale too, as its gitdir names a path that does not exist. Without the
  // id from the check it would be a candidate for removal.
  GitSandbox::write_file(registration + "/gitdir", "/nowhere/.git\n");
  const StepResult swapped = remove_stale_registration(registration, context, checked->id);
  EXPECT_EQ(swapped.kind, StepKind::kRefused) << swapped.text;
  EXPECT_TRUE(present(registration + "/gitdir"));
  GitSandbox::remove_tree(registration);
  // Renaming keeps the identity of the folder, so the id taken before the swap is accepted again.
  fs::rename(registration + "-moved", registration);
  EXPECT_EQ(remove_stale_registration(registration, context, checked->id).kind, StepKind::kDone);
  EXPECT_FALSE(present(registration));

  // With the registrations folder a link, nothing is checked and nothing removed through it.
  const std::string other = sandbox_.add_worktree(repo, sandbox_.path("other"), {"-b", "o"});
  const std::string worktrees = repo + "/.git/worktrees";
  fs::rename(worktrees, sandbox_.path("worktrees-elsewhere"));
  fs::create_directory_symlink(sandbox_.path("worktrees-elsewhere"), worktrees);
  EXPECT_FALSE(check_worktree_registration(other, repo, context).has_value());
  // With its worktree gone the registration is stale, which leaves the linked worktrees folder as
  // the ground for refusing.
  GitSandbox::remove_tree(other);
  EXPECT_EQ(remove_stale_registration(worktrees + "/other", context).kind, StepKind::kRefused);
  EXPECT_TRUE(present(sandbox_.path("worktrees-elsewhere/other/gitdir")));
}

}  // namespace
}  // namespace quillmere
