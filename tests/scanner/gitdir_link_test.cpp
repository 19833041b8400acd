/*
 * Exercises read_gitdir_link, which takes the first "gitdir:" line of a checkout's .git file and
 * returns the folder that holds the last .git component of its path, or nothing. The tests place
 * various .git entries in a sandbox and compare the returned text, covering the parsing rules,
 * entries that are not regular files, the size limit, and a worktree created by git itself.
 */
#include "scanner/gitdir_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

using test_support::GitSandbox;

class GitdirLinkTest : public ::testing::Test {
 protected:
  // A checkout folder whose ".git" file holds `content`.
  std::string checkout_with(const std::string& content) {
    // Each call writes to the same checkout, so a table row replaces the content of the row before
    // it.
    std::string checkout = sandbox_.path("checkout");
    GitSandbox::write_file(checkout + "/.git", content);
    return checkout;
  }

  GitSandbox sandbox_;
};

// Works on the text alone, as none of the named repositories is created. The .git component is
// matched in any case and the last one counts, so /a/.git/b/.git/worktrees/x gives /a/.git/b,
// while the "gitdir:" prefix must be lower case.
TEST_F(GitdirLinkTest, FollowsTheTableOfRules) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> expected;  // "@" stands for the checkout folder
  };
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
    // A relative target is joined to the checkout without being normalised: "@/.." expects the
    // checkout path followed by a literal "/..".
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
  // Asserted because without the FIFO the next check would pass merely for lack of a .git entry.
  ASSERT_TRUE(platform::run_child({"mkfifo", sandbox_.path("fifo/.git")}).ok());
  EXPECT_EQ(read_gitdir_link(sandbox_.path("fifo")), std::nullopt) << "fifo";

  // The first line is valid, so only the size can cause the refusal: 28 bytes of text plus 1 MiB
  // of padding.
  std::string padded = "gitdir: /r/.git/worktrees/x\n" + std::string(1 << 20, '#');
  EXPECT_EQ(read_gitdir_link(checkout_with(padded)), std::nullopt) << "over 1 MiB";
  // Cuts the text to exactly 1048576 bytes, showing that the limit is inclusive.
  padded.resize(1 << 20);
  EXPECT_EQ(read_gitdir_link(checkout_with(padded)), "/r") << "exactly 1 MiB";
}

TEST_F(GitdirLinkTest, FindsTheRepositoryOfARealLinkedWorktree) {
  std::string repo = sandbox_.init_repo("repo");
  std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "feature"});
  // Git writes a path below the main repository's .git/worktrees into the file, and cutting at
  // .git gives the repository back.
  EXPECT_EQ(read_gitdir_link(worktree), repo);
}

TEST_F(GitdirLinkTest, FollowsALinkNamedGitToAFile) {
  GitSandbox::write_file(sandbox_.path("target-file"), "gitdir: /r/.git/worktrees/x\n");
  GitSandbox::make_folder(sandbox_.path("checkout"));
  // A symbolic link is followed as long as it leads to a regular file.
  std::filesystem::create_symlink(sandbox_.path("target-file"), sandbox_.path("checkout/.git"));
  EXPECT_EQ(read_gitdir_link(sandbox_.path("checkout")), "/r");
}

}  // namespace
}  // namespace quillmere
