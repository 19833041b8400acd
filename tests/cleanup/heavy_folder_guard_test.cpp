// Heavy-named folders that hold work - a repository, a registered worktree, files git tracks -
// stay through a diet, with a warning naming them; the real build folders beside them go.
#include "cleanup/heavy_folder_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cleanup/diet.h"
#include "support/diet_traps.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::DietTrap;
using test_support::GitSandbox;
using test_support::present;

// Only path text is compared here, with a fixed string in place of git's answer. A folder holds
// tracked work when a listed path equals it or lies below it, at whatever depth.
TEST(HeavyFolderGuardTest, TrackedPathsCountForTheFolderHoldingThem) {
  using std::string_literals::operator""s;
  // The s suffix keeps the NUL bytes; read as a plain C string, the listing would end after
  // "README.md". Each path, the last one included, ends with its own NUL.
  const std::string listing = "README.md\0dist2/a.js\0src/coverage/__init__.py\0web/dist\0"s;
  const struct {
    const char* folder;
    std::optional<std::string> found;
  } cases[] = {
      {"dist", std::nullopt},  // "dist2" is another folder
      {"src/coverage", "src/coverage/__init__.py"},
      {"src", "src/coverage/__init__.py"},
      {"web/dist", "web/dist"},  // a submodule's own path
      {"node_modules", std::nullopt},
  };
  std::vector<std::string> folders;
  for (const auto& c : cases) folders.push_back(c.folder);
  const std::vector<std::optional<std::string>> found = tracked_path_in_each(listing, folders);
  // The loop below reads both lists by the same index, so an answer of another length has to stop
  // the test here.
  ASSERT_EQ(found.size(), folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(found[i], cases[i].found) << cases[i].folder;
  }
  // The inner braces are one empty optional: an empty listing still gives one answer for the one
  // folder asked about, not an empty list.
  EXPECT_EQ(tracked_path_in_each("", {"dist"}), std::vector<std::optional<std::string>>{{}});
}

// Files are written with just "x" inside, so a bare repository has to be recognised by its shape:
// a regular file HEAD beside the folders objects and refs. HEAD alone, a missing refs or a FIFO in
// place of HEAD is not enough. Opening that FIFO for reading would block, since nothing writes to
// it.
TEST(HeavyFolderGuardTest, FindsGitDataAtAnyDepthWithoutOpeningAFile) {
  test_support::FakeHome home;
  const struct {
    const char* name;
    std::vector<std::string> folders;   // made below the heavy folder
    std::vector<std::string> files;     // written below it
    std::vector<std::string> fifos;     // made below it
    std::optional<std::string> reason;  // what git_data_in says, {} standing for the folder
  } cases[] = {
      {"build output only", {"pkg/lib"}, {"pkg/lib/index.js", "HEAD"}, {}, std::nullopt},
      {"its own .git file", {}, {".git"}, {}, "it is a git checkout"},
      {"a clone six levels down",
       {"a/b/c/d/e/f/.git"},
       {},
       {},
       "it holds a git checkout at {}/a/b/c/d/e/f"},
      {"a bare repository",
       {"x/repo.git/objects", "x/repo.git/refs"},
       {"x/repo.git/HEAD"},
       {},
       "it holds a bare git repository at {}/x/repo.git"},
      {"itself a bare repository",
       {"objects", "refs"},
       {"HEAD"},
       {},
       "it is a bare git repository"},
      {"a FIFO named HEAD", {"r/objects", "r/refs"}, {}, {"r/HEAD"}, std::nullopt},
      {"refs missing", {"r/objects"}, {"r/HEAD"}, {}, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The running number gives each case its own tree (w1/node_modules, w2/node_modules and so
    // on), so git data made for one case cannot be found by the next.
    const std::string heavy = home.make_folder("w" + std::to_string(++n) + "/node_modules");
    for (const std::string& folder : c.folders) home.make_folder(heavy + "/" + folder);
    for (const std::string& file : c.files) home.write_file(heavy + "/" + file, "x");
    for (const std::string& fifo : c.fifos) home.make_fifo(heavy + "/" + fifo);
    std::optional<std::string> expected = c.reason;
    if (expected) {
      // Reasons about the heavy folder itself hold no "{}" and are compared as written. In the
      // third case the braces become the path of w3/node_modules, so the reason ends in
      // "w3/node_modules/a/b/c/d/e/f", the folder that holds ".git" and not ".git" itself.
      if (const std::size_t at = expected->find("{}"); at != std::string::npos) {
        expected->replace(at, 2, heavy);
      }
    }
    EXPECT_EQ(git_data_in(heavy), expected);
  }
  // The link leads to a folder that does hold ".git", so walking through it would give a reason
  // instead of none.
  const std::string link_holder = home.make_folder("w-link/node_modules");
  home.make_folder("elsewhere/repo/.git");
  home.make_link(link_holder + "/repo", home.path("elsewhere/repo"));
  EXPECT_EQ(git_data_in(link_holder), std::nullopt) << "a link is never followed";
}

// Runs diets on real worktrees of a real repository, with the home folder inside the same sandbox.
// Each test gets a new sandbox, so branch and folder names have to differ only within one test.
class DietOfWorkTest : public ::testing::Test {
 protected:
  DietOfWorkTest() {
    home_ = sandbox_.path("home");
    fs::create_directories(home_);
    context_ =
        removal_context(platform::KnownFolders{home_, home_ + "/.config", home_ + "/.local/share"});
    repo_ = sandbox_.init_repo("repo");
  }

  // A new worktree of the repository with a real build folder, and its scan item.
  ScanItem worktree(const std::string& name) {
    // The name serves as folder and as new branch, and git refuses to create a branch that exists,
    // so a test must not pass the same name twice.
    const std::string path = sandbox_.add_worktree(repo_, sandbox_.path(name), {"-b", name});
    GitSandbox::write_file(path + "/node_modules/pkg/index.js", std::string(4096, 'j'));
    ScanItem item;
    item.id = "git-wt::" + path;
    item.name = name;
    item.path = path;
    item.category = ItemCategory::kWorktree;
    item.sessionState = SessionState::kInactiveSession;
    item.parentRepo = repo_;
    item.sizeBytes = 1;
    item.heavyArtifactsBytes = 1;
    return item;
  }

  // The quote after the folder is part of the match, so a warning about "dist2" does not pass for
  // one about "dist". The reason may stand anywhere in the text, as some reasons go on with a
  // path.
  static bool warned(const CleanupResult& result, const std::string& folder,
                     const std::string& why) {
    const std::string start = "Diet left '" + folder + "' alone: ";
    for (const std::string& warning : result.warnings) {
      if (warning.starts_with(start) && warning.find(why) != std::string::npos) return true;
    }
    return false;
  }

  GitSandbox sandbox_;
  std::string home_;
  RemovalContext context_;
  std::string repo_;
};

TEST_F(DietOfWorkTest, EachHeavyNamedFolderHoldingWorkStaysAndTheBuildFolderGoes) {
  const struct {
    DietTrap trap;
    const char* why;
  } traps[] = {
      {DietTrap::kVenvClone, "it holds a git checkout at "},
      {DietTrap::kTrackedCoverage, "git tracks src/coverage/__init__.py in it"},
      {DietTrap::kDistWorktree, "it is a git checkout"},
  };
  int n = 0;
  for (const auto& t : traps) {
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      SCOPED_TRACE(std::string(test_support::diet_trap_name(t.trap)) +
                   (mode == DeleteMode::kPermanent ? ", permanent" : ", to the Trash"));
      // A diet takes node_modules away, so each pair of trap and mode needs a new worktree: three
      // traps in two modes make wt1 to wt6.
      const ScanItem item = worktree("wt" + std::to_string(++n));
      const test_support::BuiltTrap built =
          test_support::build_diet_trap(sandbox_, repo_, item.path, t.trap);
      // Taken after the trap is built, so a worktree that the trap registers is already listed.
      // The porcelain form also marks prunable entries, so equal text before and after shows that
      // no registered folder was lost.
      const std::string listed_before = sandbox_.git(repo_, {"worktree", "list", "--porcelain"});

      const CleanupResult result = diet_items({item}, mode, context_);

      EXPECT_FALSE(present(item.path + "/node_modules")) << "the build folder goes";
      EXPECT_TRUE(present(built.work_file));
      EXPECT_TRUE(warned(result, built.folder, t.why)) << ::testing::PrintToString(result.warnings);
      ASSERT_EQ(result.outcomes.size(), 1u);
      // Leaving a folder alone is a warning, not a failure: the item still succeeds through its
      // build folder.
      EXPECT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
      EXPECT_EQ(sandbox_.git(repo_, {"worktree", "list", "--porcelain"}), listed_before)
          << "no registration became prunable";
    }
  }
}

// A worktree registered inside a heavy-named folder stays even without its ".git" file, whether
// its registration names it by an absolute path or, as git may write it, a relative one.
TEST_F(DietOfWorkTest, ARegisteredWorktreeWithoutItsGitFileStays) {
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative gitdir" : "absolute gitdir");
    const ScanItem item = worktree(relative ? "wt-rel" : "wt-abs");
    const std::string target =
        sandbox_.add_worktree(repo_, item.path + "/target", {"-b", item.name + "-t"});
    const std::string registration = sandbox_.registration_of(repo_, target);
    if (relative) {
      // The gitdir file in a registration holds the path of the worktree's ".git" file. A relative
      // one is resolved from the registration's own folder, so that is the base used here.
      GitSandbox::write_file(registration + "/gitdir",
                             fs::relative(target + "/.git", registration).string() + "\n");
    }
    GitSandbox::write_file(target + "/notes.txt", "mine");
    // With ".git" gone nothing inside the folder shows that it is a checkout; only the
    // repository's registration still names it. The warning checked below has to give that reason.
    fs::remove(target + "/.git");

    const CleanupResult result = diet_items({item}, DeleteMode::kPermanent, context_);
    EXPECT_TRUE(present(target + "/notes.txt"));
    EXPECT_FALSE(present(item.path + "/node_modules"));
    EXPECT_TRUE(warned(result, target, "it is the registered worktree " + target))
        << ::testing::PrintToString(result.warnings);
  }
}

// When git cannot say what a checkout tracks, none of its heavy folders is known to be build
// output, so all of them stay.
// A checkout the scan found git unable to tell about is not asked again.
TEST_F(DietOfWorkTest, AnUnknownAnswerLeavesEveryHeavyFolderOfTheCheckoutAlone) {
  const struct {
    const char* name;
    bool git_runs;
    const char* impact;
  } cases[] = {
      {"git cannot run", false, "branch_merged_local"},
      {"the scan could not tell", true, "git_state_unknown"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanItem item = worktree("wt-unknown-" + std::to_string(++n));
    // With "git_state_unknown" the answer is taken from the scan, so the folders stay although git
    // could run and would list nothing in them.
    item.impactCode = c.impact;
    GitSandbox::write_file(item.path + "/dist/app.js", "bundle");
    std::optional<std::string> saved;
    if (!c.git_runs) {
      if (const char* path = std::getenv("PATH")) saved = path;
      fs::create_directories(sandbox_.path("empty-bin"));
      // PATH changes only after the worktree exists, because creating it needs git.
      setenv("PATH", sandbox_.path("empty-bin").c_str(), 1);
    }
    const CleanupResult result = diet_items({item}, DeleteMode::kPermanent, context_);
    // Restored before the checks, since the next case calls worktree() and needs git again.
    if (saved) setenv("PATH", saved->c_str(), 1);

    for (const char* folder : {"/node_modules", "/dist"}) {
      EXPECT_TRUE(present(item.path + folder)) << folder;
      EXPECT_TRUE(warned(result, item.path + folder,
                         "git could not tell which files it tracks in " + item.path))
          << ::testing::PrintToString(result.warnings);
    }
    EXPECT_EQ(result.totalFreedBytes, 0u);
  }
}

}  // namespace
}  // namespace quillmere
