// A worktree the scan saw clean is asked again right before it goes for good: work that came
// after the scan, or a git that cannot tell, keeps it whoever asked for its removal.
#include "cleanup/fresh_worktree_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cleanup/delete_items.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;
using test_support::present;

// While it lives, PATH names only an empty folder: no git can be started.
class NoGitOnPath {
 public:
  explicit NoGitOnPath(const std::string& empty_folder) {
    if (const char* path = std::getenv("PATH")) saved_ = path;
    fs::create_directories(empty_folder);
    setenv("PATH", empty_folder.c_str(), 1);
  }
  ~NoGitOnPath() {
    if (saved_) {
      setenv("PATH", saved_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  NoGitOnPath(const NoGitOnPath&) = delete;
  NoGitOnPath& operator=(const NoGitOnPath&) = delete;

 private:
  std::optional<std::string> saved_;
};

// What happens to a clean, merged worktree between the scan and its removal.
enum class After { kNothing, kFileWritten, kCommitMade, kNoGit };

TEST(FreshWorktreeCheckTest, WorkThatCameAfterTheScanKeepsAWorktreeFromGoingForGood) {
  const struct {
    const char* name;
    After after;
    DeleteMode mode;
    const char* refusal;  // part of the error; nullptr when it is removed
  } cases[] = {
      {"nothing new", After::kNothing, DeleteMode::kPermanent, nullptr},
      {"file written", After::kFileWritten, DeleteMode::kPermanent, "never committed"},
      {"commit made", After::kCommitMade, DeleteMode::kPermanent,
       "now holds 1 commit(s) found on no remote, the scan showed 0"},
      {"git cannot run", After::kNoGit, DeleteMode::kPermanent, "git could not tell whether"},
      {"file written, to the Trash", After::kFileWritten, DeleteMode::kRecycleBin, nullptr},
  };
  GitSandbox sandbox;
  const std::string home = sandbox.path("home");
  fs::create_directories(home);
  const RemovalContext context =
      removal_context(platform::KnownFolders{home, home + "/.config", home + "/.local/share"});
  const std::string repo = sandbox.init_repo("repo");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string branch = "wt" + std::to_string(++n);
    const std::string worktree = sandbox.add_worktree(repo, sandbox.path(branch), {"-b", branch});
    // The scan's view: clean, nothing unpushed, zero loss.
    ScanItem item;
    item.id = "git-wt::" + worktree;
    item.name = branch;
    item.path = worktree;
    item.category = ItemCategory::kWorktree;
    item.sessionState = SessionState::kInactiveSession;
    item.riskLevel = RiskLevel::kSafeZeroLoss;
    item.parentRepo = repo;
    item.isDirty = false;
    item.unpushedCommits = 0;
    item.sizeBytes = 10;

    std::optional<NoGitOnPath> no_git;
    switch (c.after) {
      case After::kNothing:
        break;
      case After::kFileWritten:
        GitSandbox::write_file(worktree + "/resumed.txt", "an agent resumed here\n");
        break;
      case After::kCommitMade:
        sandbox.commit(worktree, "resumed.txt");
        break;
      case After::kNoGit:
        no_git.emplace(sandbox.path("empty-bin"));
        break;
    }
    const CleanupResult result = delete_items({item}, c.mode, context);
    no_git.reset();

    ASSERT_EQ(result.outcomes.size(), 1u);
    const CleanupOutcome& outcome = result.outcomes[0];
    if (c.refusal == nullptr) {
      EXPECT_TRUE(outcome.success) << outcome.error.value_or("");
      EXPECT_FALSE(present(worktree));
      continue;
    }
    EXPECT_FALSE(outcome.success);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->rfind("Failed to delete worktree: ", 0), 0u) << *outcome.error;
    EXPECT_NE(outcome.error->find(worktree), std::string::npos) << *outcome.error;
    EXPECT_NE(outcome.error->find(c.refusal), std::string::npos) << *outcome.error;
    EXPECT_EQ(result.totalFreedBytes, 0u);
    EXPECT_TRUE(present(worktree + "/README.md"));
    if (c.after == After::kFileWritten) {
      EXPECT_TRUE(present(worktree + "/resumed.txt"));
    }
    EXPECT_NE(sandbox.git(repo, {"worktree", "list"}).find(worktree), std::string::npos)
        << "its registration stays";
  }
}

// A worktree item that is no checkout (no ".git" at all) has nothing git could tell; the
// question is not asked and the answer is not read as unknown.
TEST(FreshWorktreeCheckTest, AFolderWithoutGitIsNotAsked) {
  GitSandbox sandbox;
  ScanItem item;
  item.path = sandbox.path("plain");
  GitSandbox::write_file(item.path + "/file.txt", "x");
  item.category = ItemCategory::kWorktree;
  NoGitOnPath no_git(sandbox.path("empty-bin"));
  EXPECT_EQ(fresh_worktree_refusal(item), std::nullopt);
}

}  // namespace
}  // namespace quillmere
