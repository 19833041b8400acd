// Arms git repositories with every command git can run on a repository's behalf, each of which
// leaves a marker file when it runs, so a test can show that nothing of the repository ran.
#pragma once

#include <string>
#include <vector>

#include "support/git_fixture.h"

namespace quillmere::test_support {

// The hooks git 2.39 knows (githooks(5)).
const std::vector<std::string>& git_hook_names();

// Writes an executable shell script at `path` (parent folders made) that creates the empty file
// "<markers>/<name>" and then runs `tail`; returns `path`. A failure is a test failure.
std::string write_marker_script(const std::string& path, const std::string& markers,
                                const std::string& name, const std::string& tail = "");

// The names of the marker files in the folder `markers`, sorted; empty when there are none or
// the folder is missing.
std::vector<std::string> marker_names(const std::string& markers);

// Trap scripts and their marker folder inside a sandbox (outside every repository). Each trap
// writes "<markers>/<name>" when it runs; nothing cleans the markers but the sandbox itself.
class GitTraps {
 public:
  explicit GitTraps(const GitSandbox& sandbox);

  // Commits a ".gitattributes" that sends "*.txt" through the filter driver "trap", "*.md"
  // through the long-running driver "trap-process" and "*.cfg" through "odd=name.x" (a name
  // that `-c` cannot spell), plus one file of each kind. Harmless until arm() defines the
  // drivers; call it before adding worktrees so every checkout has the attributes.
  void add_attributes(const std::string& repo) const;

  // Sets in `repo`'s own config: core.fsmonitor, the three filter drivers (clean, smudge,
  // process, required), core.hooksPath to a folder holding every hook, every hook again in
  // "<git folder>/hooks", and remote.origin.uploadpack with the file protocol allowed (what a
  // fetch from a promisor remote would run). Call it after the fixture's own git work is done.
  void arm(const std::string& repo) const;

  // The marker names written so far, sorted; empty when no trap ran.
  std::vector<std::string> fired() const;

  // The folder the markers are written to.
  const std::string& markers() const { return markers_; }

 private:
  // Writes an executable script that records `name` and returns its path.
  std::string trap_script(const std::string& name, const std::string& tail = "") const;

  const GitSandbox& sandbox_;
  std::string markers_;
  std::string scripts_;
};

}  // namespace quillmere::test_support
