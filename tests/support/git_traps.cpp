/*
 * Plants scripts as git filters, hooks and helper commands, each leaving a named marker file when
 * it runs, so a test can see which ones git started. GitTraps keeps scripts and markers in
 * separate sandbox folders: arm() writes the scripts and configures a repository to use them, and
 * fired() lists the markers. Call add_attributes() before arm(), because its own add and commit
 * would otherwise set off the traps.
 */
#include "git_traps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quillmere::test_support {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string write_marker_script(const std::string& path, const std::string& markers,
                                const std::string& name, const std::string& tail) {
  // The marker is touched before the tail runs, so it appears even when the tail is "exit 1". Both
  // names sit inside single quotes in the script and must not contain one. Repeated runs touch the
  // same file, so a marker shows that a script ran, not how often.
  GitSandbox::write_file(path, "#!/bin/sh\ntouch '" + markers + "/" + name + "'\n" + tail);
  std::error_code ec;
  // This replaces the whole mode with 0750; git does not run a hook that lacks the execute bit.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, ec);
  EXPECT_FALSE(ec) << "cannot make " << path << " executable: " << ec.message();
  return path;
}

std::vector<std::string> marker_names(const std::string& markers) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing folder sets ec and yields an empty list, the same as no markers.
  for (const fs::directory_entry& entry : fs::directory_iterator(markers, ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string>& git_hook_names() {
  static const std::vector<std::string> names = {"applypatch-msg",
                                                 "pre-applypatch",
                                                 "post-applypatch",
                                                 "pre-commit",
                                                 "pre-merge-commit",
                                                 "prepare-commit-msg",
                                                 "commit-msg",
                                                 "post-commit",
                                                 "pre-rebase",
                                                 "post-checkout",
                                                 "post-merge",
                                                 "pre-push",
                                                 "pre-receive",
                                                 "update",
                                                 "proc-receive",
                                                 "post-receive",
                                                 "post-update",
                                                 "reference-transaction",
                                                 "push-to-checkout",
                                                 "pre-auto-gc",
                                                 "post-rewrite",
                                                 "sendemail-validate",
                                                 "fsmonitor-watchman",
                                                 "p4-changelist",
                                                 "p4-prepare-changelist",
                                                 "p4-post-changelist",
                                                 "p4-pre-submit",
                                                 "post-index-change"};
  return names;
}

GitTraps::GitTraps(const GitSandbox& sandbox)
    : sandbox_(sandbox), markers_(sandbox.path("trap-markers")), scripts_(sandbox.path("traps")) {
  // touch creates no parent folders, so the marker folder must exist before any script runs.
  // Making the hooks folder also makes its parent for the other scripts.
  GitSandbox::make_folder(markers_);
  GitSandbox::make_folder(scripts_ + "/hooks");
}

// One name serves both files: "clean" gives traps/clean and trap-markers/clean, so a name from
// fired() identifies the script.
std::string GitTraps::trap_script(const std::string& name, const std::string& tail) const {
  return write_marker_script(scripts_ + "/" + name, markers_, name, tail);
}

void GitTraps::add_attributes(const std::string& repo) const {
  // The filter name is everything after the first "=", so the third is "odd=name.x". Git takes a
  // configuration key's last part after its final dot, so filter.odd=name.x.clean still reaches
  // it, whereas "git -c" splits its argument at the first "=".
  GitSandbox::write_file(repo + "/.gitattributes",
                         "*.txt filter=trap\n*.md filter=trap-process\n*.cfg filter=odd=name.x\n");
  GitSandbox::write_file(repo + "/notes.txt", "notes\n");
  GitSandbox::write_file(repo + "/guide.md", "# guide\n");
  GitSandbox::write_file(repo + "/app.cfg", "key=value\n");
  sandbox_.git(repo, {"add", "--", ".gitattributes", "notes.txt", "guide.md", "app.cfg"});
  sandbox_.git(repo, {"commit", "-q", "-m", "attributes"});
}

// The clean and smudge scripts end in "exec cat", passing content through unchanged, while the
// fsmonitor, process and uploadpack scripts leave their marker and fail. A filter marked required
// turns its failure into a failure of the git command.
void GitTraps::arm(const std::string& repo) const {
  // For a main worktree this is its .git folder. The hooks folder inside must already exist, since
  // copy_file() creates no parents.
  const std::string git_folder = sandbox_.git(repo, {"rev-parse", "--absolute-git-dir"});
  const auto set = [&](const std::string& key, const std::string& value) {
    sandbox_.git(repo, {"config", key, value});
  };
  set("core.fsmonitor", trap_script("fsmonitor", "exit 1\n"));
  set("filter.trap.clean", trap_script("clean", "exec cat\n"));
  set("filter.trap.smudge", trap_script("smudge", "exec cat\n"));
  set("filter.trap.required", "true");
  set("filter.trap-process.process", trap_script("process", "exit 1\n"));
  set("filter.trap-process.required", "true");
  set("filter.odd=name.x.clean", trap_script("odd-clean", "exec cat\n"));
  set("filter.odd=name.x.required", "true");
  set("remote.origin.uploadpack", trap_script("uploadpack", "exit 1\n"));
  set("protocol.file.allow", "always");
  set("core.hooksPath", scripts_ + "/hooks");
  // Each hook goes into both the core.hooksPath folder and the repository's own hooks folder, so
  // it is still found when a command overrides core.hooksPath. Both copies leave the same marker,
  // such as "hook-post-checkout".
  for (const std::string& hook : git_hook_names()) {
    const std::string script = trap_script("hook-" + hook);
    std::error_code ec;
    fs::copy_file(script, scripts_ + "/hooks/" + hook, fs::copy_options::overwrite_existing, ec);
    fs::copy_file(script, git_folder + "/hooks/" + hook, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "cannot install the hook " << hook << ": " << ec.message();
  }
}

// Names accumulate over every repository armed through this object, so a marker does not tell
// which repository set it off.
std::vector<std::string> GitTraps::fired() const {
  return marker_names(markers_);
}

}  // namespace quillmere::test_support
