/*
 * Checks which folders count as repositories below a set of workspace roots, and under which
 * spelling they are reported. discover_workspace_repos() searches one root as written, down to two
 * levels; discover_repos_in_roots() takes several roots and works from their resolved absolute
 * paths, so links, dots and repeated roots collapse into one. add_resolved_repo() and
 * PathComponentsLess are tested for merging spellings of single paths. The trees are plain folders
 * with a .git entry, not real repositories, and tests about relative roots switch the working
 * folder through CurrentFolder.
 */
#include "scanner/repo_discovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/git_fixture.h"

namespace quillmere {
namespace {

using test_support::GitSandbox;

class RepoDiscoveryTest : public ::testing::Test {
 protected:
  // Marks `relative` as a repository: discovery only looks for a ".git" entry.
  std::string repo_at(const std::string& relative) {
    GitSandbox::make_folder(sandbox_.path(relative + "/.git"));
    return sandbox_.path(relative);
  }

  // Sorts by plain string order, so expected lists must be written that way: upper case before
  // lower case, a folder before what lies in it.
  static std::vector<std::string> sorted(const RepoSet& set) {
    std::vector<std::string> list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
  }

  GitSandbox sandbox_;
};

TEST_F(RepoDiscoveryTest, FindsRootChildAndGrandchildRepositories) {
  std::string root = repo_at("w");
  std::string api = repo_at("w/api");
  std::string core = repo_at("w/libs/core");
  EXPECT_EQ(sorted(discover_workspace_repos(root)), (std::vector<std::string>{root, api, core}));
}

// w/app/inner lies two levels down, within the search depth, so only the stop at w/app keeps it
// out. The root is different: the test above shows that a root which is a repository is still
// searched.
TEST_F(RepoDiscoveryTest, DoesNotLookInsideAChildRepository) {
  std::string app = repo_at("w/app");
  repo_at("w/app/inner");
  repo_at("w/app/a/deep");
  EXPECT_EQ(sorted(discover_workspace_repos(sandbox_.path("w"))), (std::vector<std::string>{app}));
}

TEST_F(RepoDiscoveryTest, StopsTwoLevelsBelowTheRoot) {
  repo_at("w/a/b/c");
  EXPECT_TRUE(discover_workspace_repos(sandbox_.path("w")).empty());
}

TEST_F(RepoDiscoveryTest, SkipsTheSkipNamesOnlyAtTheFirstLevelAndOnlyInTheirExactCase) {
  for (std::string_view name : kDiscoverySkipNames) repo_at("w/" + std::string(name));
  // A skipped folder is not entered either, though this repository is only two levels down.
  repo_at("w/target/nested");
  // Needs a file system that tells letter case apart; otherwise this could be the same folder as a
  // skipped one.
  std::string other_case = repo_at("w/Node_Modules");
  std::string grandchild = repo_at("w/pkg/node_modules");
  EXPECT_EQ(sorted(discover_workspace_repos(sandbox_.path("w"))),
            (std::vector<std::string>{other_case, grandchild}));
}

TEST_F(RepoDiscoveryTest, AGitFileCountsAsARepository) {
  GitSandbox::write_file(sandbox_.path("w/wt/.git"), "gitdir: /elsewhere/.git/worktrees/wt\n");
  EXPECT_EQ(sorted(discover_workspace_repos(sandbox_.path("w"))),
            (std::vector<std::string>{sandbox_.path("w/wt")}));
}

// The root itself may be a link; below it, a link is never searched through, at either level.
TEST_F(RepoDiscoveryTest, OnlyTheRootMayBeALink) {
  std::string real = repo_at("elsewhere/real");
  repo_at("elsewhere/group/inner");
  std::string own = repo_at("w/own");
  GitSandbox::make_folder(sandbox_.path("w/plain"));
  // Links a repository at the first level; the next two link a plain folder that holds one, and a
  // repository at the second level.
  std::filesystem::create_directory_symlink(real, sandbox_.path("w/linked"));
  std::filesystem::create_directory_symlink(sandbox_.path("elsewhere/group"),
                                            sandbox_.path("w/group"));
  std::filesystem::create_directory_symlink(real, sandbox_.path("w/plain/linked"));
  EXPECT_EQ(sorted(discover_workspace_repos(sandbox_.path("w"))), (std::vector<std::string>{own}));

  std::filesystem::create_directory_symlink(sandbox_.path("w"), sandbox_.path("w-alias"));
  // The result keeps the alias in its path, because a single root is searched as written, not
  // resolved.
  EXPECT_EQ(sorted(discover_workspace_repos(sandbox_.path("w-alias"))),
            (std::vector<std::string>{sandbox_.path("w-alias/own")}));
}

TEST_F(RepoDiscoveryTest, AMissingRootOrAFileRootGivesNothing) {
  GitSandbox::write_file(sandbox_.path("file"), "x");
  EXPECT_TRUE(discover_workspace_repos(sandbox_.path("missing")).empty());
  EXPECT_TRUE(discover_workspace_repos(sandbox_.path("file")).empty());
  EXPECT_TRUE(discover_workspace_repos("").empty());
}

TEST_F(RepoDiscoveryTest, NoRootsGiveAnEmptySet) {
  RepoDiscovery found = discover_repos_in_roots({});
  EXPECT_TRUE(found.repos.empty());
}

TEST_F(RepoDiscoveryTest, ARootWrittenTwiceYieldsEachRepositoryOnce) {
  std::string app = repo_at("w/app");
  std::string lib = repo_at("w/group/lib");
  std::string root = sandbox_.path("w");
  RepoDiscovery found = discover_repos_in_roots({root, root + "/", root});
  // Counted as well, since a leftover second spelling of one repository would leave both
  // contains() checks true.
  EXPECT_EQ(found.repos.size(), 2u);
  EXPECT_TRUE(found.repos.contains(app));
  EXPECT_TRUE(found.repos.contains(lib));
  // The spelling of the first root wins.
  EXPECT_EQ(*found.repos.find(app), app);
}

TEST_F(RepoDiscoveryTest, RootsInAnotherLetterCaseAreOtherPaths) {
  std::string lower = repo_at("w/app");
  std::string upper = repo_at("W/app");
  RepoDiscovery found = discover_repos_in_roots({sandbox_.path("w"), sandbox_.path("W")});
  EXPECT_EQ(sorted(found.repos), (std::vector<std::string>{upper, lower}));
}

// Makes `folder` the current folder while it lives.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  // The working folder belongs to the whole process, so it is put back on every way out of a test,
  // and before the fixture's sandbox_ is destroyed.
  ~CurrentFolder() { std::filesystem::current_path(saved_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

TEST_F(RepoDiscoveryTest, EachRootIsResolvedOnceAndRelativeRootsAreLeftOut) {
  repo_at("w/app");
  repo_at("other/lib");
  GitSandbox::write_file(sandbox_.path("file"), "x");
  std::filesystem::create_directory_symlink(sandbox_.path("w"), sandbox_.path("w-link"));
  // The target is read relative to the link's own folder, so it means the sandbox's w wherever the
  // process runs.
  std::filesystem::create_directory_symlink("w", sandbox_.path("w-relative-link"));
  std::filesystem::create_directory_symlink(sandbox_.path("gone"), sandbox_.path("dangling"));
  // Expected paths are canonical too, as the sandbox's own path may run through a link.
  const std::string w = std::filesystem::canonical(sandbox_.path("w")).string();
  const std::string other = std::filesystem::canonical(sandbox_.path("other")).string();
  const std::string file = std::filesystem::canonical(sandbox_.path("file")).string();
  // The current folder holds "w", so a relative root would find something if it were used.
  CurrentFolder inside(sandbox_.root());
  struct Case {
    const char* name;
    std::vector<std::string> roots;
    std::vector<std::string> want;
  };
  // Results follow the order of the roots given; "~/w" is not expanded and counts as relative.
  const std::vector<Case> cases = {
      {"as written", {sandbox_.path("w")}, {w}},
      {"twice, with a trailing separator and dots",
       {sandbox_.path("w"), sandbox_.path("w/"), sandbox_.path("w//."),
        sandbox_.path("other/../w")},
       {w}},
      {"a link and the real folder", {sandbox_.path("w-link"), sandbox_.path("w")}, {w}},
      {"a relative link", {sandbox_.path("w-relative-link")}, {w}},
      {"in the order given", {sandbox_.path("other"), sandbox_.path("w-link")}, {other, w}},
      {"relative roots", {"w", ".", "./w", "~/w", ""}, {}},
      {"missing and dangling", {sandbox_.path("missing"), sandbox_.path("dangling")}, {}},
      {"a file stays for discovery to refuse", {sandbox_.path("file")}, {file}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolved_workspace_roots(c.roots), c.want) << c.name;
  }
}

TEST_F(RepoDiscoveryTest, RepositoriesAreFoundOnceBelowTheResolvedRoots) {
  repo_at("w/app");
  repo_at("w/group/lib");
  std::filesystem::create_directory_symlink(sandbox_.path("w"), sandbox_.path("w-link"));
  const std::string w = std::filesystem::canonical(sandbox_.path("w")).string();
  CurrentFolder inside(sandbox_.root());
  // The two relative entries are dropped and the other three resolve to w, so the results start
  // with w even though w-link is the first absolute root.
  RepoDiscovery found = discover_repos_in_roots(
      {"w", ".", sandbox_.path("w-link"), sandbox_.path("w/"), sandbox_.path("w-link/../w")});
  EXPECT_EQ(sorted(found.repos), (std::vector<std::string>{w + "/app", w + "/group/lib"}));
}

// Resolved against the working folder, these roots would find w/app: "w" has it one level down,
// "." two.
TEST_F(RepoDiscoveryTest, OnlyRelativeRootsFindNothing) {
  repo_at("w/app");
  CurrentFolder inside(sandbox_.root());
  EXPECT_TRUE(discover_repos_in_roots({"w", ".", "./w"}).repos.empty());
}

TEST_F(RepoDiscoveryTest, AddingRepositoriesByResolvedPathMergesSpellingsOfOneFolder) {
  const std::string app = repo_at("w/app");
  const std::string lib = repo_at("w/lib");
  std::filesystem::create_directory_symlink(sandbox_.path("w"), sandbox_.path("w-link"));
  const std::string w = std::filesystem::canonical(sandbox_.path("w")).string();
  RepoSet repos;
  for (const std::string& spelling :
       {sandbox_.path("w-link/app"), app, sandbox_.path("w/lib/../app"), sandbox_.path("gone/app"),
        sandbox_.path("w-link/lib"), lib}) {
    // Six spellings end as three entries: three name app, two name lib, and one does not resolve.
    add_resolved_repo(repos, spelling);
  }
  // A folder that does not resolve is kept as written: the repository pass finds nothing there.
  EXPECT_EQ(sorted(repos),
            (std::vector<std::string>{sandbox_.path("gone/app"), w + "/app", w + "/lib"}));
}

TEST(PathComponentsLessTest, ComparesComponentsWithCaseAndRoot) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"/w/app", "/w/app", true},  {"/w/app", "/w/app/", true},
      {"/w//app", "/w/app", true}, {"/w/./app", "/w/app", true},
      {"/w/app", "/W/app", false}, {"w/app", "/w/app", false},
      {"/w/app", "/w/ap", false},  {"/w/app", "/w/app/x", false},
      {"/w/a-b", "/w/a/b", false}, {"/", "//", true},
  };
  PathComponentsLess less;
  for (const Case& c : cases) {
    // Neither less than the other is how an ordered set decides that two keys are equal. "/w/a-b"
    // and "/w/a/b" must differ, so a separator counts as a boundary between components, while
    // repeated, trailing and "." parts do not count.
    bool same = !less(c.a, c.b) && !less(c.b, c.a);
    EXPECT_EQ(same, c.same) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace quillmere
