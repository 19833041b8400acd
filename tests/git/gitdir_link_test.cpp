/*
 * Checks two ways of getting from a checkout to its repository. read_gitdir_link takes the path
 * out of the checkout's .git file and cuts it at a .git component, without asking whether that
 * repository exists. read_registered_repo is stricter and also wants the registration inside the
 * repository to name the checkout back. The tests write .git files by hand for the text rules and
 * use real worktrees from the sandbox where git's own bookkeeping matters.
 */
#include "git/gitdir_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

using test_support::GitSandbox;

// GoogleTest builds a new fixture object for each test, so folder names such as "repo" can recur
// from test to test without clashing.
class GitdirLinkTest : public ::testing::Test {
 protected:
  // A checkout folder whose ".git" file holds `content`.
  std::string checkout_with(const std::string& content) {
    // The path is the same on each call, so within one test a later call replaces the .git file of
    // the earlier one.
    std::string checkout = sandbox_.path("checkout");
    GitSandbox::write_file(checkout + "/.git", content);
    return checkout;
  }

  GitSandbox sandbox_;
};

TEST_F(GitdirLinkTest, FollowsTheTableOfRules) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> expected;  // "@" stands for the checkout folder
  };
  // The result is what stands before the last component that equals .git in any letter case:
  // /a/.git/b/.git/worktrees/x gives /a/.git/b, and /.git/worktrees/x gives the root itself. The
  // gitdir: prefix is matched in lower case only and may be repeated. A relative target is
  // appended to the checkout path and its dots stay unresolved, so ../.git/modules/lib ends as the
  // checkout path plus "/..".
  const Case cases[] = {
      {"usual line", "gitdir: /src/app/.git/worktrees/feature-x\n", "/src/app"},
      {"comment first, blanks around", "# note\n   gitdir:   /r/.git/worktrees/x  \n", "/r"},
      {"CRLF line end", "gitdir: /r/.git/worktrees/x\r\n", "/r"},
      {"no line end", "gitdir: /r/.git/worktrees/x", "/r"},
      {"prefix repeated", "gitdir:gitdir: /r/.git/modules/m", "/r"},
      {"capital component", "gitdir: /r/.GIT/worktrees/x", "/r"},
      {"mixed-case component", "gitdir: /r/.Git/worktrees/x", "/r"},
      {"innermost .git wins", "gitdir: /a/.git/b/.git/worktrees/x", "/a/.git/b"},
      {"target is the .git folder", "gitdir: /r/.git", "/r"},
      {"repository at the root", "gitdir: /.git/worktrees/x", "/"},
      {"relative, unresolved", "gitdir: ../.git/modules/lib", "@/.."},
      {"relative without dots", "gitdir: sub/.git", "@/sub"},
      {"no .git component", "gitdir: /r/worktrees/x", std::nullopt},
      {"near miss: .gitx", "gitdir: /r/.gitx/worktrees/x", std::nullopt},
      {"near miss: git without dot", "gitdir: /r/git/worktrees/x", std::nullopt},
      {"capital prefix is not a gitdir line", "Gitdir: /r/.git/worktrees/x", std::nullopt},
      {"no gitdir line", "# only a comment\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"invalid UTF-8", "gitdir: /r/.git/worktrees/\xff", std::nullopt},
      {"first gitdir line wins", "gitdir: /one/.git/x\ngitdir: /two/.git/x\n", "/one"},
  };
  for (const Case& c : cases) {
    std::string checkout = checkout_with(c.content);
    std::optional<std::string> expected = c.expected;
    // The sandbox path is known only at run time, so "@/sub" becomes the checkout path followed by
    // "/sub" here.
    if (expected && expected->starts_with("@")) expected = checkout + expected->substr(1);
    EXPECT_EQ(read_gitdir_link(checkout), expected) << c.name;
  }
}

TEST_F(GitdirLinkTest, AbsentWhenGitIsAFolderOrMissing) {
  std::string repo = sandbox_.init_repo("repo");
  EXPECT_EQ(read_gitdir_link(repo), std::nullopt) << ".git folder";
  GitSandbox::make_folder(sandbox_.path("plain"));
  EXPECT_EQ(read_gitdir_link(sandbox_.path("plain")), std::nullopt) << "no .git";
  EXPECT_EQ(read_gitdir_link(sandbox_.path("missing")), std::nullopt) << "missing checkout";
}

TEST_F(GitdirLinkTest, NeverOpensAFifoAndRefusesAHugeFile) {
  // A FIFO named .git would block a plain open until someone writes to it.
  GitSandbox::make_folder(sandbox_.path("fifo"));
  // Fatal on failure, because without the FIFO the next check would pass merely for a missing
  // .git.
  ASSERT_TRUE(platform::run_child({"mkfifo", sandbox_.path("fifo/.git")}).ok());
  EXPECT_EQ(read_gitdir_link(sandbox_.path("fifo")), std::nullopt) << "fifo";

  // The gitdir line is 28 bytes, so the file has 1048604 bytes, 28 over the limit. The resize
  // below drops only padding and lands on 1048576, which shows that the limit itself is still
  // accepted.
  std::string padded = "gitdir: /r/.git/worktrees/x\n" + std::string(1 << 20, '#');
  EXPECT_EQ(read_gitdir_link(checkout_with(padded)), std::nullopt) << "over 1 MiB";
  padded.resize(1 << 20);
  EXPECT_EQ(read_gitdir_link(checkout_with(padded)), "/r") << "exactly 1 MiB";
}

TEST_F(GitdirLinkTest, FindsTheRepositoryOfARealLinkedWorktree) {
  std::string repo = sandbox_.init_repo("repo");
  std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "feature"});
  EXPECT_EQ(read_gitdir_link(worktree), repo);
}

// This reader follows a symbolic link named .git as long as it ends at a regular file;
// read_registered_repo refuses such a link in the test below.
TEST_F(GitdirLinkTest, FollowsALinkNamedGitToAFile) {
  GitSandbox::write_file(sandbox_.path("target-file"), "gitdir: /r/.git/worktrees/x\n");
  GitSandbox::make_folder(sandbox_.path("checkout"));
  std::filesystem::create_symlink(sandbox_.path("target-file"), sandbox_.path("checkout/.git"));
  EXPECT_EQ(read_gitdir_link(sandbox_.path("checkout")), "/r");
}

// A repository is the checkout's only when the link goes both ways: a ".git" file can name any
// registration, but only git writes the registration's "gitdir" back to the checkout.
TEST_F(GitdirLinkTest, FollowsOnlyARegistrationThatNamesTheCheckoutBack) {
  namespace fs = std::filesystem;
  const std::string repo = sandbox_.init_repo("repo");
  const std::string real = sandbox_.add_worktree(repo, sandbox_.path("trees/real"), {"-b", "real"});

  const std::string victim = sandbox_.init_repo("private/victim");
  const std::string victim_wt =
      sandbox_.add_worktree(victim, sandbox_.path("private/victim-x"), {"-b", "x"});
  // Noted down so that the forged .git files below can point at registrations git really made for
  // other checkouts.
  const std::string victim_registration = sandbox_.registration_of(victim, victim_wt);
  const std::string gone =
      sandbox_.add_worktree(victim, sandbox_.path("private/gone"), {"-b", "g"});
  const std::string gone_registration = sandbox_.registration_of(victim, gone);
  // Git keeps a registration when its worktree folder is merely deleted, so gone_registration
  // still names a checkout that no longer exists.
  GitSandbox::remove_tree(gone);

  // Writes just the checkout's half of the link. The registration named by target keeps its own
  // gitdir file, which does not lead back to the forged folder.
  auto forged = [&](const std::string& folder, const std::string& target) {
    GitSandbox::write_file(sandbox_.path("agent/" + folder + "/.git"), "gitdir: " + target + "\n");
    return sandbox_.path("agent/" + folder);
  };

  const std::string live_forgery = forged("live", victim_registration);
  const std::string gone_forgery = forged("gone", gone_registration);
  const std::string no_registration = forged("none", victim + "/.git/worktrees/nothing");

  const std::string git_link = sandbox_.path("agent/git-link");
  GitSandbox::make_folder(git_link);
  fs::create_symlink(victim_wt + "/.git", git_link + "/.git");

  const std::string hard_link = sandbox_.path("agent/hard-link");
  GitSandbox::make_folder(hard_link);
  // Both names share one inode, so comparing file identity would accept this folder. The refusal
  // has to come from the path: the registration names victim_wt/.git, not this one.
  fs::create_hard_link(victim_wt + "/.git", hard_link + "/.git");

  const std::string folder_link = sandbox_.path("agent/folder-link");
  // Here the checkout path itself is the link, so the .git found through it is the genuine one of
  // victim_wt; the answer must still be nullopt.
  fs::create_directory_symlink(victim_wt, folder_link);

  // The registration itself reached through a link to the real one.
  fs::create_directory_symlink(victim_registration, sandbox_.path("linked-registration"));
  const std::string registration_link = forged("reg-link", sandbox_.path("linked-registration"));

  // The same repository written through a linked parent folder: still two-way.
  fs::create_directory_symlink(sandbox_.root(), sandbox_.path("root-link"));
  const std::string through_link =
      sandbox_.add_worktree(repo, sandbox_.path("trees/via"), {"-b", "via"});
  const std::string via_registration = sandbox_.registration_of(repo, through_link);
  // Only the last path component of the registration is kept, and the part before it is respelled
  // through root-link. The link still goes both ways, and the expected repository keeps the
  // spelling written here.
  GitSandbox::write_file(through_link + "/.git",
                         "gitdir: " + sandbox_.path("root-link/repo/.git/worktrees/") +
                             via_registration.substr(via_registration.rfind('/') + 1) + "\n");

  // git's relative form of the back link.
  const std::string relative =
      sandbox_.add_worktree(repo, sandbox_.path("trees/rel"), {"-b", "rel"});
  // The path counts from the registration folder: from repo/.git/worktrees/rel four steps up lead
  // to the sandbox root, and trees/rel/.git is the checkout's own file.
  GitSandbox::write_file(sandbox_.registration_of(repo, relative) + "/gitdir",
                         "../../../../trees/rel/.git\n");

  struct Case {
    std::string name;
    std::string checkout;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"a worktree git made", real, repo},
      {"a registration naming the checkout relatively", relative, repo},
      {"the repository written through a link", through_link, sandbox_.path("root-link/repo")},
      {"naming another checkout's registration", live_forgery, std::nullopt},
      {"naming a vanished worktree's registration", gone_forgery, std::nullopt},
      {"naming no registration", no_registration, std::nullopt},
      {"a .git that links to another checkout's", git_link, std::nullopt},
      {"a .git hard-linked to another checkout's", hard_link, std::nullopt},
      {"a checkout that links to another", folder_link, std::nullopt},
      {"a registration reached through a link", registration_link, std::nullopt},
      {"a .git folder", repo, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_registered_repo(c.checkout), c.want) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
