/*
 * Runs git with fixed settings, a bounded repository search and the repository's own filter
 * programs switched off. run_git wraps run_git_child, which prepares the environment and, for a
 * command not listed as content-free, first runs a `git config` listing through filters_off.
 * parse_filter_drivers turns that listing into driver names, whose overrides join the environment
 * of the real command. Both child processes get their arguments from git_argv and share one
 * deadline. When a preparation step fails, the requested command is not started and the result
 * says why.
 */
#include "git/git_command.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "text/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kFilterPrefix = "filter.";

// The keys of a filter driver that name a program, and the values that switch them off. An
// empty program is no program; `required` false keeps a driver without one from failing.
constexpr std::array<GitSetting, 4> kFilterOff = {{
    {"clean", ""},
    {"smudge", ""},
    {"process", ""},
    {"required", "false"},
}};

// Looks only at the first argument, so the subcommand must come first. Empty arguments or a
// leading option count as not content-free, which costs an extra listing but keeps the filters
// switched off.
bool is_content_free(const std::vector<std::string>& args) {
  return !args.empty() && std::find(kGitContentFreeCommands.begin(), kGitContentFreeCommands.end(),
                                    args.front()) != kGitContentFreeCommands.end();
}

std::vector<std::string> safety_environment() {
  return {kGitSafetyEnvironment.begin(), kGitSafetyEnvironment.end()};
}

using Clock = std::chrono::steady_clock;

// What is left until `deadline`, at least 1 ms so that a child is always given a limit.
std::chrono::milliseconds time_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds(1));
}

// A result for a command that was not run, saying why.
platform::ChildResult not_run(std::string why, bool timed_out = false) {
  platform::ChildResult refused;
  refused.started = false;
  refused.timed_out = timed_out;
  refused.error = std::move(why);
  return refused;
}

// The environment that switches off every filter driver of `folder`'s configuration, or
// nothing (with `refused` saying why) when they cannot be read. The settings go through
// GIT_CONFIG_COUNT rather than "-c": a driver name may hold "=", which "-c" would split at.
std::optional<std::vector<std::string>> filters_off(const std::string& folder,
                                                    const platform::ChildOptions& base,
                                                    platform::ChildResult& refused) {
  // The copy keeps the caller's environment, including any ceiling, so the listing searches for
  // the repository under the same bounds as the command that follows.
  platform::ChildOptions child = base;
  child.capture_stderr = false;
  // "-z" ends each key with a NUL and "--name-only" leaves the values out, which is the form
  // parse_filter_drivers splits.
  platform::ChildResult listing = platform::run_child(
      git_argv(folder, {"config", "-z", "--name-only", "--get-regexp", "^filter\\."}), child);
  // `git config --get-regexp` exits with 1 when nothing matches.
  const bool none =
      listing.started && !listing.timed_out && !listing.overflowed && listing.exit_code == 1;
  // No match is a normal answer and goes on with an empty driver list. Any other failure stops
  // here, since running the command anyway could start a filter program nobody switched off.
  if (!listing.ok() && !none) {
    refused = not_run(
        listing.started ? "the repository's filter settings could not be read" : listing.error,
        listing.timed_out);
    return std::nullopt;
  }
  const std::vector<std::string> drivers = parse_filter_drivers(listing.out);
  // Each driver adds eight environment strings, so this limit also bounds the size of the child's
  // environment.
  if (drivers.size() > kMaxFilterDrivers) {
    refused = not_run("the repository defines too many filter drivers");
    return std::nullopt;
  }
  std::vector<std::string> env;
  std::size_t count = 0;
  for (const std::string& driver : drivers) {
    for (const GitSetting& off : kFilterOff) {
      // The index runs on across drivers, as git reads the pairs from 0 up to the count without
      // gaps: with drivers "a" and "b", "a" takes 0 to 3, "b" takes 4 to 7 and the count is 8.
      const std::string index = std::to_string(count++);
      env.push_back("GIT_CONFIG_KEY_" + index + "=filter." + driver + "." + std::string(off.name));
      env.push_back("GIT_CONFIG_VALUE_" + index + "=" + std::string(off.value));
    }
  }
  env.push_back("GIT_CONFIG_COUNT=" + std::to_string(count));
  return env;
}

}  // namespace

std::vector<std::string> git_argv(const std::string& folder, const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  // Two entries per setting, plus four for "git", "--no-pager", "-C" and the folder. These global
  // options must stand before the subcommand in `args`.
  argv.reserve(args.size() + 2 * kGitSafetySettings.size() + 4);
  argv.push_back("git");
  argv.push_back("--no-pager");
  for (const GitSetting& setting : kGitSafetySettings) {
    argv.push_back("-c");
    argv.push_back(std::string(setting.name) + "=" + std::string(setting.value));
  }
  argv.push_back("-C");
  argv.push_back(folder);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::vector<std::string> parse_filter_drivers(std::string_view listing) {
  std::vector<std::string> drivers;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\0');
    std::string_view key = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    if (!key.starts_with(kFilterPrefix)) continue;
    key.remove_prefix(kFilterPrefix.size());
    // A driver name may itself hold dots, so the last one ends it: "filter.a.b.clean" gives "a.b".
    // A key such as "filter.clean" names no driver and is skipped.
    const std::size_t last_dot = key.rfind('.');
    if (last_dot == std::string_view::npos || last_dot == 0) continue;
    std::string driver(key.substr(0, last_dot));
    // A driver appears once per configured key, so "filter.x.clean" and "filter.x.smudge" give "x"
    // a single time, in the order first seen.
    if (std::find(drivers.begin(), drivers.end(), driver) == drivers.end()) {
      drivers.push_back(std::move(driver));
    }
  }
  return drivers;
}

// Finds the parent by text alone, without touching the disk. Named as a ceiling, it stops git from
// searching there or higher: "/home/ana/repo/" gives "/home/ana", and "/repo" gives "/".
std::optional<std::string> ceiling_for(std::string_view folder) {
  if (!folder.starts_with('/')) return std::nullopt;
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  const std::size_t slash = folder.rfind('/');
  const std::string_view name = folder.substr(slash + 1);
  // The folder "/" has no parent, and after "." or ".." the text before the last slash is not the
  // real parent.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string_view parent = folder.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) return std::string("/");
  // Git splits the ceiling list at ":", so a parent holding one would be read as two other
  // folders.
  if (parent.find(':') != std::string_view::npos) return std::nullopt;
  return std::string(parent);
}

platform::ChildResult run_git_child(const std::string& folder, const std::vector<std::string>& args,
                                    const GitChildOptions& options) {
  // Taken before the filter listing, so both runs fit in one timeout: with 5 s allowed and 2 s
  // spent on the listing, the command gets 3 s.
  const Clock::time_point deadline = Clock::now() + options.timeout;
  platform::ChildOptions child;
  child.timeout = options.timeout;
  child.capture_stderr = options.capture_stderr;
  child.extra_env = safety_environment();
  if (options.top_level_only) {
    const std::optional<std::string> ceiling = ceiling_for(folder);
    if (!ceiling) return not_run("the folder's parent cannot bound git's search for a repository");
    child.extra_env.push_back("GIT_CEILING_DIRECTORIES=" + *ceiling);
  }
  if (!is_content_free(args)) {
    platform::ChildResult refused;
    std::optional<std::vector<std::string>> off = filters_off(folder, child, refused);
    if (!off) return refused;
    child.extra_env.insert(child.extra_env.end(), off->begin(), off->end());
    child.timeout = time_left(deadline);
  }
  return platform::run_child(git_argv(folder, args), child);
}

GitRun run_git(const std::string& checkout, const std::vector<std::string>& args) {
  return run_git(checkout, args, GitChildOptions{});
}

GitRun run_git(const std::string& checkout, const std::vector<std::string>& args,
               const GitChildOptions& options) {
  // Error output is not captured because nothing below reads it.
  GitChildOptions quiet = options;
  quiet.capture_stderr = false;
  platform::ChildResult result = run_git_child(checkout, args, quiet);
  GitRun run;
  run.started = result.started;
  run.ok = result.ok();
  run.timed_out = result.timed_out;
  // Output is passed on only after success, so a run that was killed or failed never hands over
  // partial text. `text` must be made first, as the next step moves the bytes away.
  if (run.ok) {
    run.text = std::string(text::trim_white_space(text::to_text_lossy(result.out)));
    run.raw = std::move(result.out);
  }
  return run;
}

}  // namespace quillmere
