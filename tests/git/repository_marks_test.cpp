/*
 * Checks how repositories are recognised on disk by their entries alone. is_git_directory judges
 * one folder, while RepositoryFinder collects repositories from the entries that walk_tree hands
 * to its visit method, and found gives their paths relative to the walk's root. The walk has to
 * finish before found is read for a complete answer. Folders are built by hand or by git in a
 * sandbox, with links and odd entry types as near misses.
 */
#include "git/repository_marks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tree_walk.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;

// A folder with the three entries git looks for, each as a real entry.
void make_git_directory(const std::string& folder) {
  GitSandbox::make_folder(folder + "/objects");
  GitSandbox::make_folder(folder + "/refs");
  GitSandbox::write_file(folder + "/HEAD", "ref: refs/heads/main\n");
}

std::vector<std::string> found_below(const std::string& root, bool include_root) {
  // A limit of 16 lies well above what these trees hold, so it does not cut any expected result.
  RepositoryFinder finder(include_root, 16);
  platform::walk_tree(root, platform::TreeWalkOptions{}, [&](const platform::TreeEntry& entry) {
    // The callback descends after each entry, whatever visit made of it, so it does not itself
    // keep the walk out of a repository already found.
    finder.visit(entry);
    return platform::WalkStep::kDescend;
  });
  std::vector<std::string> found = finder.found();
  // Sorted so that the expected lists do not depend on the order in which the walk meets the
  // folders.
  std::sort(found.begin(), found.end());
  return found;
}

class RepositoryMarksTest : public ::testing::Test {
 protected:
  GitSandbox sandbox_;
};

TEST_F(RepositoryMarksTest, TellsAGitDirectoryByARegularHeadAndRealObjectsAndRefsFolders) {
  const std::string elsewhere = sandbox_.path("elsewhere");
  make_git_directory(elsewhere);
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the path of
    // the ready-made git directory comes in as the second argument.
    void (*build)(const std::string& folder, const std::string& elsewhere);
    bool git_directory;
  };
  const Case cases[] = {
      {"all three", [](const std::string& f, const std::string&) { make_git_directory(f); }, true},
      {"no HEAD",
       [](const std::string& f, const std::string&) {
         GitSandbox::make_folder(f + "/objects");
         GitSandbox::make_folder(f + "/refs");
       },
       false},
      {"HEAD is a folder",
       [](const std::string& f, const std::string&) {
         GitSandbox::make_folder(f + "/HEAD");
         GitSandbox::make_folder(f + "/objects");
         GitSandbox::make_folder(f + "/refs");
       },
       false},
      {"HEAD is a FIFO",
       [](const std::string& f, const std::string&) {
         GitSandbox::make_folder(f + "/objects");
         GitSandbox::make_folder(f + "/refs");
         // A failed ASSERT returns from this lambda only; the loop below still goes on to its
         // check.
         ASSERT_EQ(::mkfifo((f + "/HEAD").c_str(), 0600), 0);
       },
       false},
      {"objects is a file",
       [](const std::string& f, const std::string&) {
         GitSandbox::write_file(f + "/HEAD", "x");
         GitSandbox::write_file(f + "/objects", "x");
         GitSandbox::make_folder(f + "/refs");
       },
       false},
      {"refs is a link to a folder",
       [](const std::string& f, const std::string& e) {
         GitSandbox::write_file(f + "/HEAD", "x");
         GitSandbox::make_folder(f + "/objects");
         // The target is a real refs folder, so the refusal is due to the link and not to a
         // dangling target.
         fs::create_directory_symlink(e + "/refs", f + "/refs");
       },
       false},
      {"HEAD is a link to a file",
       [](const std::string& f, const std::string& e) {
         fs::create_symlink(e + "/HEAD", f + "/HEAD");
         GitSandbox::make_folder(f + "/objects");
         GitSandbox::make_folder(f + "/refs");
       },
       false},
      {"empty", [](const std::string&, const std::string&) {}, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each case gets its own numbered folder, so entries built for one cannot complete another.
    const std::string folder = sandbox_.path("case" + std::to_string(i++));
    GitSandbox::make_folder(folder);
    c.build(folder, elsewhere);
    EXPECT_EQ(is_git_directory(folder), c.git_directory) << c.name;
  }
  const std::string link = sandbox_.path("link-to-git-directory");
  fs::create_directory_symlink(elsewhere, link);
  EXPECT_FALSE(is_git_directory(link)) << "a link is never followed";
  // With a trailing slash the system resolves the link even for lstat, so a check that passes the
  // path on unchanged would accept it.
  EXPECT_FALSE(is_git_directory(link + "/")) << "not even with a trailing slash";
  EXPECT_FALSE(is_git_directory(sandbox_.path("missing")));
  EXPECT_TRUE(is_git_directory(sandbox_.init_repo("real") + "/.git"))
      << "a real repository's .git folder";
}

TEST_F(RepositoryMarksTest, FindsCheckoutsAndBareRepositoriesInOneWalk) {
  const std::string top = sandbox_.path("top");
  sandbox_.init_repo("top/a/clone");
  sandbox_.git(sandbox_.root(), {"init", "-q", "--bare", top + "/b/experiments.git"});
  // The .git file names a place that does not exist, yet c/worktree is expected below: its
  // presence marks a checkout and its target is not checked.
  GitSandbox::write_file(top + "/c/worktree/.git", "gitdir: /nowhere\n");
  make_git_directory(top + "/d/looks-bare/inner");
  // A repository inside another's git folder is that repository's own business.
  make_git_directory(top + "/a/clone/.git/modules/sub");
  // Through a link: not this tree's.
  fs::create_directory_symlink(top + "/b", top + "/e");
  GitSandbox::make_folder(top + "/f/plain");

  // Paths are relative to top. Neither the modules/sub folder inside the clone's .git nor a second
  // copy of b/experiments.git through the link e may appear.
  EXPECT_EQ(found_below(top, false),
            (std::vector<std::string>{"a/clone", "b/experiments.git", "c/worktree",
                                      "d/looks-bare/inner"}));
  EXPECT_EQ(found_below(top + "/a/clone", false), std::vector<std::string>{})
      << "the root's own .git is not below it";
  // The root has an empty relative path, so finding the root itself shows up as one empty string,
  // unlike the empty list for nothing found.
  EXPECT_EQ(found_below(top + "/a/clone", true), std::vector<std::string>{""});
  EXPECT_EQ(found_below(top + "/b/experiments.git", true), std::vector<std::string>{""});
  EXPECT_EQ(found_below(top + "/b/experiments.git", false), std::vector<std::string>{});
  EXPECT_EQ(found_below(top + "/f", true), std::vector<std::string>{});
}

TEST_F(RepositoryMarksTest, StopsAtItsLimitAndNamesEachFolderOnce) {
  const std::string top = sandbox_.path("top");
  for (int i = 0; i < 5; ++i) {
    const std::string folder = top + "/r" + std::to_string(i);
    make_git_directory(folder);
    GitSandbox::make_folder(folder + "/.git");  // both kinds of mark: still one repository
  }
  // Five folders carry both marks, which makes ten possible hits for a limit of three. Counting
  // marks instead of folders could fill the limit with repeats.
  RepositoryFinder finder(false, 3);
  platform::walk_tree(top, platform::TreeWalkOptions{}, [&](const platform::TreeEntry& entry) {
    finder.visit(entry);
    return platform::WalkStep::kDescend;
  });
  EXPECT_EQ(finder.found().size(), 3u);
  std::vector<std::string> names = finder.found();
  std::sort(names.begin(), names.end());
  // adjacent_find sees only neighbouring equals, so the names must be sorted first for this to
  // rule out all duplicates.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace quillmere
