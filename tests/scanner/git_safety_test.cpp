// Inspecting a repository whose configuration is armed with traps runs none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "git/git_command.h"
#include "platform/child_process.h"
#include "scanner/worktree_facts.h"
#include "support/git_fixture.h"
#include "support/git_traps.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;
using test_support::GitTraps;

// Runs git in `folder` without any of our settings, as a user's own command would; the traps
// must fire then, or a test that sees none fire proves nothing.
void run_plain_git(const GitSandbox& sandbox, const std::string& folder,
                   const std::vector<std::string>& args) {
  std::vector<std::string> argv{"git", "-C", folder};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::ChildOptions options;
  options.extra_env = {"HOME=" + sandbox.path("home"), "GIT_CONFIG_NOSYSTEM=1"};
  platform::run_child(argv, options);
}

// Gives every file below `folder` an older time than the index records, so git has to read
// the files' contents (through their filters) to know whether they changed.
void age_files(const std::string& folder) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(50);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().string().find("/.git/") == std::string::npos) {
      fs::last_write_time(entry.path(), old);
    }
  }
}

class GitSafetyTest : public ::testing::Test {
 protected:
  GitSandbox sandbox_;
  GitTraps traps_{sandbox_};
};

TEST_F(GitSafetyTest, InspectingAnArmedRepositoryRunsNothingItConfigures) {
  const std::string repo = sandbox_.init_repo("repo");
  traps_.add_attributes(repo);
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "wt"});
  sandbox_.add_github_origin(repo, "acme/app");
  traps_.arm(repo);
  age_files(worktree);
  age_files(repo);

  WorktreeCandidate candidate;
  candidate.path = worktree;
  candidate.parentRepo = repo;
  WorktreeFacts facts = analyze_worktree(candidate);
  EXPECT_EQ(facts.dirty, std::optional<bool>(false)) << "known, and clean";
  EXPECT_EQ(facts.branch, std::optional<std::string>("wt"));
  EXPECT_EQ(facts.githubRepo, std::optional<std::string>("acme/app"));
  candidate.path = repo;
  EXPECT_EQ(analyze_worktree(candidate).dirty, std::optional<bool>(false));
  EXPECT_TRUE(run_git(repo, {"worktree", "list", "--porcelain"}).ok);
  EXPECT_EQ(traps_.fired(), std::vector<std::string>{});

  // The failing process filter stops git at once; without it the oddly named one runs too.
  run_plain_git(sandbox_, worktree, {"status", "--porcelain"});
  run_plain_git(sandbox_, worktree,
                {"-c", "filter.trap-process.process=", "-c", "filter.trap-process.required=false",
                 "status", "--porcelain"});
  const std::vector<std::string> fired = traps_.fired();
  for (const char* trap : {"fsmonitor", "process", "odd-clean"}) {
    EXPECT_NE(std::find(fired.begin(), fired.end(), trap), fired.end()) << trap;
  }
}

TEST_F(GitSafetyTest, StatusOfAPartialCloneNeverFetchesFromItsPromisorRemote) {
  const std::string source = sandbox_.init_repo("source");
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\n";
  sandbox_.commit(source, "big.txt", lines);
  sandbox_.git(source, {"config", "uploadpack.allowFilter", "true"});
  sandbox_.git(sandbox_.root(), {"clone", "-q", "--filter=blob:none", "--no-checkout", "--no-local",
                                 "file://" + source, sandbox_.path("partial")});
  const std::string clone = sandbox_.path("partial");
  // The index names big.txt without its contents being here; a rename test against the new
  // file would need them.
  sandbox_.git(clone, {"reset", "-q"});
  GitSandbox::write_file(clone + "/moved.txt", lines + "one more\n");
  sandbox_.git(clone, {"rm", "-q", "--cached", "big.txt"});
  sandbox_.git(clone, {"add", "moved.txt"});
  traps_.arm(clone);

  EXPECT_EQ(git_is_dirty(clone), std::optional<bool>(true));
  EXPECT_EQ(traps_.fired(), std::vector<std::string>{});

  run_plain_git(sandbox_, clone, {"status", "--porcelain"});
  const std::vector<std::string> fired = traps_.fired();
  EXPECT_NE(std::find(fired.begin(), fired.end(), "uploadpack"), fired.end());
}

TEST_F(GitSafetyTest, ASubmoduleIsCheckedWithNothingOfItsOwnConfigurationRunning) {
  const std::string library = sandbox_.init_repo("library");
  traps_.add_attributes(library);
  const std::string repo = sandbox_.init_repo("repo");
  sandbox_.git(repo,
               {"-c", "protocol.file.allow=always", "submodule", "add", "-q", library, "lib"});
  sandbox_.git(repo, {"commit", "-q", "-m", "library"});
  traps_.arm(repo + "/lib");
  age_files(repo + "/lib");

  EXPECT_EQ(git_is_dirty(repo), std::optional<bool>(false));
  EXPECT_EQ(traps_.fired(), std::vector<std::string>{});

  GitSandbox::write_file(repo + "/lib/notes.txt", "changed inside the submodule\n");
  EXPECT_EQ(git_is_dirty(repo), std::optional<bool>(true)) << "a dirty submodule is dirt";
  EXPECT_EQ(traps_.fired(), std::vector<std::string>{});

  run_plain_git(sandbox_, repo, {"status", "--porcelain"});
  EXPECT_FALSE(traps_.fired().empty());
}

}  // namespace
}  // namespace quillmere
