/*
 * Checks how git gets called: which filter driver names come out of a NUL-separated listing, which
 * arguments precede a subcommand, which folder bounds git's upward search, and what a bounded run
 * reports. The first three tests feed plain strings to one function each. The RunGitTest cases run
 * in a sandbox and join the pieces: a run with top_level_only set needs a ceiling, so a folder for
 * which ceiling_for gives nothing must not start git.
 */
#include "git/git_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/git_fixture.h"

namespace quillmere {
namespace {

TEST(ParseFilterDriversTest, TakesTheNameBetweenTheFirstAndLastDot) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> drivers;
  };
  // In filter.odd=name.x.clean the first dot ends the section and the last one starts the key,
  // which leaves odd=name.x. filter.clean has a single dot and filter..clean nothing between its
  // two, so neither yields a name. The s suffix keeps the embedded NULs in the string; the last
  // listing shows that a final entry without a NUL still counts.
  const Case cases[] = {
      {"empty", "", {}},
      {"one driver, keys once each", "filter.lfs.clean\0filter.lfs.process\0"s, {"lfs"}},
      {"dots and '=' in the name",
       "filter.odd=name.x.clean\0filter.a.b.c.smudge\0"s,
       {"odd=name.x", "a.b.c"}},
      {"case and spaces kept", "filter.My Driver.required\0"s, {"My Driver"}},
      {"no name", "filter.clean\0filter..clean\0"s, {}},
      {"other sections", "core.fsmonitor\0filterx.a.clean\0filter.b.clean"s, {"b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_filter_drivers(c.listing), c.drivers) << c.name;
  }
}

TEST(GitArgvTest, SettingsPrecedeTheFolderWhichStaysOneArgument) {
  const std::vector<std::string> argv = git_argv("/w/a b;$(x)", {"status", "--porcelain"});
  // Stops the test before the fixed indexes and end() - 4 could reach outside a short vector.
  ASSERT_GE(argv.size(), 6u);
  EXPECT_EQ(argv[0], "git");
  EXPECT_EQ(argv[1], "--no-pager");
  EXPECT_EQ(argv[2], "-c");
  EXPECT_EQ(argv[3], "core.fsmonitor=false");
  EXPECT_EQ((std::vector<std::string>(argv.end() - 4, argv.end())),
            (std::vector<std::string>{"-C", "/w/a b;$(x)", "status", "--porcelain"}));
}

TEST(CeilingForTest, NamesTheParentOfAnAbsoluteFolderOnly) {
  struct Case {
    const char* folder;
    std::optional<std::string> ceiling;
  };
  // Git reads its ceilings as a ':'-separated list, so /x:y/b has no usable parent while /a/b:c
  // still gives /a.
  const Case cases[] = {
      {"/a/b", "/a"},           {"/a/b/", "/a"},         {"/a//b", "/a"},    {"/a", "/"},
      {"/a/b:c", "/a"},  // a ':' in the folder's own name does not reach the list
      {"/x:y/b", std::nullopt}, {"/", std::nullopt},     {"", std::nullopt}, {"a/b", std::nullopt},
      {"/a/.", std::nullopt},   {"/a/..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ceiling_for(c.folder), c.ceiling) << c.folder;
}

// A folder inside a repository that has no working ".git" of its own: without a ceiling git
// walks up and answers for the repository around it.
TEST(RunGitTest, ATopLevelRunNeverAnswersForTheRepositoryAround) {
  test_support::GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  sandbox.commit(repo, ".gitignore", ".claude/\n");
  const std::string linked = sandbox.add_worktree(repo, sandbox.path("linked"), {"-b", "l"});
  const std::string trees = repo + "/.claude/worktrees";
  test_support::GitSandbox::make_folder(trees + "/plain");
  test_support::GitSandbox::make_folder(trees + "/empty-git/.git");
  test_support::GitSandbox::write_file(trees + "/garbled/.git", "not a gitdir line\n");
  struct Case {
    const char* name;
    std::string folder;
    bool own_answer;                       // a checkout of its own: answers with a ceiling too
    std::optional<std::string> unbounded;  // the top level git names without a ceiling
  };
  const Case cases[] = {
      {"the repository itself", repo, true, repo},
      {"a linked worktree", linked, true, linked},
      {"a folder without .git", trees + "/plain", false, repo},
      {"an empty .git folder", trees + "/empty-git", false, repo},
      {"a garbled .git file", trees + "/garbled", false, std::nullopt},
  };
  for (const Case& c : cases) {
    GitChildOptions bounded;
    bounded.top_level_only = true;
    const GitRun with = run_git(c.folder, {"rev-parse", "--show-toplevel"}, bounded);
    EXPECT_EQ(with.ok, c.own_answer) << c.name;
    if (c.own_answer) {
      EXPECT_EQ(with.text, c.folder) << c.name;
    }
    // The garbled .git file gets no answer here either: git stops with an error at a malformed
    // .git file instead of walking on up.
    const GitRun without = run_git(c.folder, {"rev-parse", "--show-toplevel"});
    EXPECT_EQ(without.ok ? std::optional<std::string>(without.text) : std::nullopt, c.unbounded)
        << c.name;
  }
}

TEST(RunGitTest, ATopLevelRunOfAFolderWithoutCeilingStartsNothing) {
  test_support::GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("x:y/repo");
  GitChildOptions bounded;
  bounded.top_level_only = true;
  // Besides the ':' in the parent path, the list tries a relative spelling and a closing dot
  // component. A false started tells this refusal from a git that ran and failed.
  for (const std::string& folder : {repo, std::string("x:y/repo"), repo + "/."}) {
    const GitRun run = run_git(folder, {"rev-parse", "--show-toplevel"}, bounded);
    EXPECT_FALSE(run.started) << folder;
    EXPECT_FALSE(run.ok) << folder;
  }
}

}  // namespace
}  // namespace quillmere
