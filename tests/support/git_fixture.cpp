/*
 * Builds git repositories, commits and worktrees under one temporary root by running the real git
 * as a child process. The constructor makes the root and points two process-wide environment
 * variables into it; the destructor puts them back and deletes the tree, so sandboxes alive
 * together must end in reverse order of creation. The git steps go through git(), which records a
 * failure and returns an empty string, so a failed step does not stop the ones after it. File
 * helpers report their errors the same way.
 */
#include "git_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/child_process.h"

namespace quillmere::test_support {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// An empty optional means the variable did not exist before, so it is removed again; setting it to
// "" would make getenv() report it as present.
void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

std::string make_unique_folder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("quillmere-git-" + std::to_string(random()));
    std::error_code ec;
    // create_directory() returns false when the name is already taken, so success means this call
    // made the folder. canonical() resolves links in the temporary path, because registration_of()
    // compares paths as plain text with what git recorded.
    if (fs::create_directory(candidate, ec)) return fs::canonical(candidate).string();
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// Leading blanks stay: " M a.txt\n" becomes " M a.txt", so column-based git output keeps its first
// column.
std::string trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

// The old values are read in the initializer list, before the body overwrites the variables.
GitSandbox::GitSandbox()
    : root_(make_unique_folder()),
      old_home_(read_env("HOME")),
      old_xdg_config_(read_env("XDG_CONFIG_HOME")) {
  make_folder(path("home/.config"));
  setenv("HOME", path("home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", path("home/.config").c_str(), 1);
}

GitSandbox::~GitSandbox() {
  restore_env("HOME", old_home_);
  restore_env("XDG_CONFIG_HOME", old_xdg_config_);
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string GitSandbox::path(const std::string& relative) const {
  return root_ + "/" + relative;
}

std::string GitSandbox::git(const std::string& folder, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::ChildOptions options;
  options.cwd = folder;
  options.capture_stderr = true;
  // GIT_CONFIG_NOSYSTEM shuts out the machine-wide configuration, which redirecting HOME does not
  // cover. With identity and dates fixed, a commit id depends on tree, parent and message alone,
  // so two repositories fresh from init_repo() share the same first commit id.
  options.extra_env = {"HOME=" + path("home"),
                       "XDG_CONFIG_HOME=" + path("home/.config"),
                       "GIT_CONFIG_NOSYSTEM=1",
                       "GIT_AUTHOR_NAME=Quillmere Test",
                       "GIT_AUTHOR_EMAIL=test@example.invalid",
                       "GIT_AUTHOR_DATE=2024-01-02T03:04:05Z",
                       "GIT_COMMITTER_NAME=Quillmere Test",
                       "GIT_COMMITTER_EMAIL=test@example.invalid",
                       "GIT_COMMITTER_DATE=2024-01-02T03:04:05Z"};
  platform::ChildResult result = platform::run_child(argv, options);
  if (!result.ok()) {
    std::string line;
    for (const std::string& arg : argv) line += arg + " ";
    ADD_FAILURE() << "git failed in " << folder << ": " << line << "\n"
                  << result.error << result.err;
    return {};
  }
  return trim(result.out);
}

std::string GitSandbox::init_repo(const std::string& relative) const {
  std::string repo = init_empty_repo(relative);
  commit(repo, "README.md", "# fixture\n");
  return repo;
}

std::string GitSandbox::init_empty_repo(const std::string& relative) const {
  std::string repo = path(relative);
  make_folder(repo);
  git(repo, {"init", "-q", "-b", "main"});
  return repo;
}

// The content must differ from what HEAD holds. Committing the same file twice with the default
// content stages nothing, so git commit fails the test and the returned id is the old HEAD.
std::string GitSandbox::commit(const std::string& repo, const std::string& file,
                               const std::string& content) const {
  write_file(repo + "/" + file, content);
  git(repo, {"add", "--", file});
  git(repo, {"commit", "-q", "-m", "change " + file});
  return git(repo, {"rev-parse", "HEAD"});
}

void GitSandbox::add_github_origin(const std::string& repo, const std::string& owner_repo) const {
  git(repo, {"remote", "add", "origin", "https://github.com/" + owner_repo + ".git"});
}

void GitSandbox::set_remote_ref(const std::string& repo, const std::string& branch,
                                const std::string& commit) const {
  // update-ref writes the ref directly, without contacting a remote, but the commit must already
  // exist in the repository.
  git(repo, {"update-ref", "refs/remotes/origin/" + branch, commit});
}

std::string GitSandbox::add_worktree(const std::string& repo, const std::string& worktree,
                                     const std::vector<std::string>& options,
                                     const std::optional<std::string>& commit_ish) const {
  std::vector<std::string> args{"worktree", "add", "-q"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("--");
  args.push_back(worktree);
  // Without a commit-ish, and without options such as -b or --detach, git uses a branch named
  // after the last path component: "/x/feature" gives "feature".
  if (commit_ish) args.push_back(*commit_ish);
  git(repo, args);
  return worktree;
}

void GitSandbox::lock_worktree(const std::string& repo, const std::string& worktree) const {
  git(repo, {"worktree", "lock", "--reason", "on removable storage", worktree});
}

std::string GitSandbox::registration_of(const std::string& repo,
                                        const std::string& worktree) const {
  std::error_code ec;
  // The registration's folder name cannot be derived from the path: worktrees "a/wt" and "b/wt"
  // become "wt" and "wt1", so the gitdir contents decide. A missing worktrees folder sets ec, the
  // loop runs zero times and the failure below is reported.
  for (const fs::directory_entry& entry : fs::directory_iterator(repo + "/.git/worktrees", ec)) {
    std::ifstream in(entry.path() / "gitdir");
    std::string line;
    std::getline(in, line);
    if (line == worktree + "/.git") return entry.path().string();
  }
  ADD_FAILURE() << "no registration for " << worktree << " in " << repo;
  return {};
}

void GitSandbox::make_head_a_fifo(const std::string& repo, const std::string& worktree) const {
  const std::string head = registration_of(repo, worktree) + "/HEAD";
  std::error_code ec;
  // mkfifo() refuses an existing path, so the regular file has to go first.
  fs::remove(head, ec);
  EXPECT_FALSE(ec) << "cannot remove " << head << ": " << ec.message();
  EXPECT_EQ(::mkfifo(head.c_str(), 0644), 0) << "cannot make a FIFO at " << head;
}

void GitSandbox::make_config_a_fifo(const std::string& repo) const {
  // This needs the main worktree, since .git is a plain file in a linked one.
  const std::string config = repo + "/.git/config";
  std::error_code ec;
  fs::remove(config, ec);
  EXPECT_FALSE(ec) << "cannot remove " << config << ": " << ec.message();
  EXPECT_EQ(::mkfifo(config.c_str(), 0644), 0) << "cannot make a FIFO at " << config;
}

void GitSandbox::remove_tree(const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  EXPECT_FALSE(ec) << "cannot remove " << folder << ": " << ec.message();
}

void GitSandbox::write_file(const std::string& path, const std::string& content) {
  // ofstream creates no folders, so the parent has to exist before the file is opened.
  make_folder(fs::path(path).parent_path().string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

void GitSandbox::make_folder(const std::string& path) {
  std::error_code ec;
  // An existing folder is no error here, so write_file() can call this for every file.
  fs::create_directories(path, ec);
  EXPECT_FALSE(ec) << "cannot create " << path << ": " << ec.message();
}

}  // namespace quillmere::test_support
