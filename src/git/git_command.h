// Runs git in a checkout so that nothing the repository configures can run: argument vector, no
// shell, no optional locks, and every command-valued setting git would use switched off.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"

namespace quillmere {

// A git run that has not ended after this long is killed and counts as failed.
inline constexpr std::chrono::seconds kGitTimeout{300};

// One setting given to git on its command line as "-c name=value"; it outranks every
// configuration file and reaches the git processes git starts itself.
struct GitSetting {
  std::string_view name;
  std::string_view value;
};

// The settings every git run gets. Each turns off a program that a repository's configuration
// could make git start for the commands we run:
inline constexpr std::array<GitSetting, 4> kGitSafetySettings = {{
    // `status` asks the fsmonitor hook which files changed.
    {"core.fsmonitor", "false"},
    // No hook is ever found below /dev/null (a file, not a folder).
    {"core.hooksPath", "/dev/null"},
    // No automatic gc or maintenance, which would start other commands and prune worktree
    // registrations of the repository.
    {"gc.auto", "0"},
    {"maintenance.auto", "false"},
}};

// The environment entries every git run gets.
inline constexpr std::array<std::string_view, 4> kGitSafetyEnvironment = {
    // A query must not take the index lock that a user's own git command may need.
    "GIT_OPTIONAL_LOCKS=0",
    // No transport is allowed, whatever the configuration says: a partial clone fetches missing
    // objects from its promisor remote on its own, running the remote's upload-pack command,
    // ssh command and credential helpers.
    "GIT_ALLOW_PROTOCOL=",
    // The same refusal for a git new enough to know it.
    "GIT_NO_LAZY_FETCH=1",
    // Never wait for a password.
    "GIT_TERMINAL_PROMPT=0",
};

// Subcommands that never read the contents of work-tree files as we run them, so no filter
// driver can start. Every other subcommand (`status`, `worktree`, ...) first has each filter
// driver the repository's configuration defines switched off (clean, smudge and process
// emptied, required false): driver names are free text, so they are read from `git config`.
inline constexpr std::array<std::string_view, 8> kGitContentFreeCommands = {
    "config", "for-each-ref", "ls-files",  "merge-base",
    "remote", "rev-list",     "rev-parse", "show-ref"};

// At most this many filter drivers are switched off; a configuration defining more makes the
// run fail rather than run with some of them live.
inline constexpr std::size_t kMaxFilterDrivers = 256;

// What one git run gave.
struct GitRun {
  bool started = false;    // git could be started (found on PATH and executed)
  bool ok = false;         // started, ended by itself, exit status 0
  bool timed_out = false;  // killed at its time limit (while reading the settings or running)
  std::string text;        // stdout as UTF-8 (invalid bytes become U+FFFD), trimmed of white space
  std::string raw;         // stdout exactly as written
};

// How run_git_child runs git.
struct GitChildOptions {
  // Default kGitTimeout. The whole run, reading the filter settings included, ends within this
  // long: git is killed at that point and the run counts as failed (timed out).
  std::chrono::milliseconds timeout = kGitTimeout;
  // Default false. Keep what git writes to stderr (otherwise it is dropped).
  bool capture_stderr = false;
  // Default false. When true, the folder is taken as the top of its repository or worktree: git
  // does not look for a repository in the folders above it (GIT_CEILING_DIRECTORIES names the
  // folder's parent), so a folder without a ".git" of its own, or with a broken one, is no
  // repository rather than a part of the one around it. A folder whose parent cannot be named
  // that way (a relative path, a last component "." or "..", or a parent holding ':', git's list
  // separator) is not run.
  bool top_level_only = false;
};

// The argument vector of `git <args...>` run in `folder`: "git", "--no-pager", each of
// kGitSafetySettings as "-c name=value", "-C", `folder`, then `args`. `folder` is one argument
// whatever it holds.
std::vector<std::string> git_argv(const std::string& folder, const std::vector<std::string>& args);

// The GIT_CEILING_DIRECTORIES value that keeps git from looking above `folder`: its parent
// ("/" for a folder right below the root), trailing "/" ignored. Nothing when `folder` is not
// absolute, has no parent, ends in "." or "..", or its parent holds ':'. Pure.
std::optional<std::string> ceiling_for(std::string_view folder);

// The filter driver names in the output of `git config -z --name-only --get-regexp ^filter\.`
// ("filter.<name>.<key>" entries, each ended by NUL): the text between the first and the last
// dot, once each, in first-seen order. Entries without a name ("filter.clean") are skipped.
// Pure.
std::vector<std::string> parse_filter_drivers(std::string_view listing);

// Runs git in `folder` with `args` as git_argv builds them, stdin empty, the environment of
// kGitSafetyEnvironment, and - unless args[0] is one of kGitContentFreeCommands - the
// repository's filter drivers switched off. When those cannot be read (`git config` fails other
// than by finding none, or there are more than kMaxFilterDrivers) the command is not run and
// the result says why in `error` (and `timed_out` when reading them hit the time limit). With
// `options.top_level_only` a folder without a ceiling_for is not run either.
platform::ChildResult run_git_child(const std::string& folder, const std::vector<std::string>& args,
                                    const GitChildOptions& options = {});

// Runs git in `checkout` as run_git_child does with the default options and never reads its
// stderr. Killed after kGitTimeout, which counts as a failure.
GitRun run_git(const std::string& checkout, const std::vector<std::string>& args);

// The same with `options` (stderr is never read into the result).
GitRun run_git(const std::string& checkout, const std::vector<std::string>& args,
               const GitChildOptions& options);

}  // namespace quillmere
