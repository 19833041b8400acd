/*
 * Checks how the HEAD file of a git worktree registration is parsed, how a repository's prune
 * grace is read, and whether such a HEAD can still be reached once the worktree's folder is gone.
 * The parser is fed plain strings, while the fixture's tests run git on repositories built in a
 * GitSandbox. There, vanished() turns a new worktree into a registration without a folder, some of
 * these then get their HEAD replaced or removed, and the resulting paths go to
 * registration_head_reachable() in one table.
 */
#include "scanner/registration_reach.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

using test_support::GitSandbox;

constexpr std::int64_t kOneDay = 24 * 3600;
const std::string kSha1Id = "0123456789abcdef0123456789abcdef01234567";
// Adds 24 hex digits to the 40 above, giving the 64 of a SHA-256 id. It must stay below kSha1Id,
// since these strings are initialized in the order they are defined.
const std::string kSha256Id = kSha1Id + "0123456789abcdef01234567";

// An accepted branch keeps its full refs/heads/ name, and the line end and the blank after "ref:"
// are optional. Suffixes such as ~3, ^{tree} and @{1} must be refused because git would read them
// as revision expressions and resolve something other than the branch's tip.
TEST(RegistrationHeadTest, AcceptsOnlyABranchOrAnObjectId) {
  struct Case {
    std::string name;
    std::string content;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"branch", "ref: refs/heads/feature\n", "refs/heads/feature"},
      {"branch with slashes, CRLF", "ref: refs/heads/team/x-1\r\n", "refs/heads/team/x-1"},
      {"branch without line end", "ref:refs/heads/main", "refs/heads/main"},
      {"detached sha1", kSha1Id + "\n", kSha1Id},
      {"detached sha256", kSha256Id + "\n", kSha256Id},
      {"empty", "", std::nullopt},
      {"garbage", "hello\n", std::nullopt},
      {"upper-case hex", "0123456789ABCDEF0123456789ABCDEF01234567\n", std::nullopt},
      {"short id", "0123456789abcdef\n", std::nullopt},
      {"tag", "ref: refs/tags/v1\n", std::nullopt},
      {"remote-tracking", "ref: refs/remotes/origin/main\n", std::nullopt},
      {"bare name", "ref: main\n", std::nullopt},
      {"empty branch", "ref: refs/heads/\n", std::nullopt},
      {"revision syntax", "ref: refs/heads/main~3\n", std::nullopt},
      {"peel syntax", "ref: refs/heads/main^{tree}\n", std::nullopt},
      {"reflog syntax", "ref: refs/heads/main@{1}\n", std::nullopt},
      {"range", "ref: refs/heads/a..b\n", std::nullopt},
      {"option-like", "ref: refs/heads/-x\n", std::nullopt},
      {"blank inside", "ref: refs/heads/a b\n", std::nullopt},
      {"second line ignored", "garbage\n" + kSha1Id + "\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_registration_head(c.content), c.want) << c.name;
  }
}

class RegistrationReachTest : public ::testing::Test {
 protected:
  void SetUp() override { repo_ = sandbox_.init_repo("app"); }

  // The registration git made for a worktree at sandbox/<name>, whose folder is then deleted.
  std::string vanished(const std::string& name, const std::vector<std::string>& options) {
    std::string wt = sandbox_.add_worktree(repo_, sandbox_.path(name), options);
    std::string registration = sandbox_.registration_of(repo_, wt);
    // Deleting the folder directly, not through git worktree remove, leaves the registration in
    // the repository.
    GitSandbox::remove_tree(wt);
    return registration;
  }

  GitSandbox sandbox_;
  std::string repo_;
};

TEST_F(RegistrationReachTest, ReadsTheRepositorysPruneGrace) {
  struct Case {
    std::string name;
    std::optional<std::string> value;
    PruneGrace want;
  };
  const Case cases[] = {
      {"unset", std::nullopt, default_prune_grace()},
      {"never", "never", PruneGrace{true, 0}},
      {"now", "now", PruneGrace{false, 0}},
      {"two weeks", "2.weeks.ago", PruneGrace{false, 14 * kOneDay}},
      {"unparsable", "next tuesday", default_prune_grace()},
  };
  int index = 0;
  for (const Case& c : cases) {
    // A repository of its own per case keeps a configured value from leaking into the next one.
    const std::string repo = sandbox_.init_repo("grace-" + std::to_string(index++));
    if (c.value) sandbox_.git(repo, {"config", "gc.worktreePruneExpire", *c.value});
    std::optional<PruneGrace> got = read_prune_grace(repo);
    // Stops here on nullopt, because the next lines dereference the result.
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(got->never, c.want.never) << c.name;
    EXPECT_EQ(got->seconds, c.want.seconds) << c.name;
  }
}

// Without git the answer is nullopt, not the default grace that an unset value gives. SetUp has
// already made the repository, so only the reading runs under the changed PATH.
TEST_F(RegistrationReachTest, TheGraceIsUnknownWithoutGit) {
  // Copied into a string because setenv below may invalidate the pointer getenv returned.
  std::string old_path = std::getenv("PATH");
  GitSandbox::make_folder(sandbox_.path("empty-bin"));
  setenv("PATH", sandbox_.path("empty-bin").c_str(), 1);
  std::optional<PruneGrace> got = read_prune_grace(repo_);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_FALSE(got.has_value());
}

TEST_F(RegistrationReachTest, AHeadIsReachableOnlyThroughABranchOrRemoteTrackingRef) {
  const std::string on_branch = vanished("on-branch", {"-b", "kept"});

  const std::string branch_gone = vanished("branch-gone", {"-b", "dropped"});
  // git refuses to delete a branch a registration still has checked out.
  sandbox_.git(repo_, {"update-ref", "-d", "refs/heads/dropped"});

  const std::string detached_on_main = vanished("detached-main", {"--detach"});

  // A commit made on a detached HEAD, found on no branch: the registration holds it.
  std::string lone_wt = sandbox_.add_worktree(repo_, sandbox_.path("lone"), {"--detach"});
  // Moves only the detached HEAD of this worktree, so no branch comes to contain the commit.
  sandbox_.commit(lone_wt, "only-here.txt");
  const std::string lone = sandbox_.registration_of(repo_, lone_wt);
  GitSandbox::remove_tree(lone_wt);

  // The same kind of commit, also on a remote-tracking ref.
  std::string pushed_wt = sandbox_.add_worktree(repo_, sandbox_.path("pushed"), {"--detach"});
  const std::string pushed_commit = sandbox_.commit(pushed_wt, "pushed.txt");
  sandbox_.set_remote_ref(repo_, "pushed", pushed_commit);
  const std::string pushed = sandbox_.registration_of(repo_, pushed_wt);
  GitSandbox::remove_tree(pushed_wt);

  const std::string unknown_object = vanished("unknown-object", {"--detach"});
  // Well formed, so the parser accepts it; the repository is what lacks the object.
  GitSandbox::write_file(unknown_object + "/HEAD", kSha1Id + "\n");

  const std::string no_head = vanished("no-head", {"--detach"});
  std::filesystem::remove(no_head + "/HEAD");

  const std::string tree_head = vanished("tree-head", {"--detach"});
  // A tree id has the same form as a commit id and names an object git does have, so parsing and
  // an existence check alone would let it pass.
  GitSandbox::write_file(tree_head + "/HEAD",
                         sandbox_.git(repo_, {"rev-parse", "HEAD^{tree}"}) + "\n");

  // Last: git worktree add would wait on it.
  const std::string fifo_head = vanished("fifo-head", {"--detach"});
  std::filesystem::remove(fifo_head + "/HEAD");
  ASSERT_TRUE(platform::run_child({"mkfifo", fifo_head + "/HEAD"}).ok());

  struct Case {
    std::string name;
    std::string registration;
    bool want;
  };
  const Case cases[] = {
      {"branch that exists", on_branch, true},
      {"branch deleted", branch_gone, false},
      {"detached on main", detached_on_main, true},
      {"detached commit on no branch", lone, false},
      {"detached commit on a remote-tracking ref", pushed, true},
      {"object git does not have", unknown_object, false},
      {"no HEAD file", no_head, false},
      {"HEAD is a FIFO", fifo_head, false},
      {"HEAD names a tree", tree_head, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registration_head_reachable(repo_, c.registration), c.want) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
