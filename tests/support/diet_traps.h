// Builds heavy-named folders that hold work, not build output, inside a real worktree: what a
// diet must leave alone.
#pragma once

#include <string>
#include <vector>

#include "support/git_fixture.h"

namespace quillmere::test_support {

// One heavy-named folder holding work.
enum class DietTrap {
  // .venv/src/mylib: a clone (as pip makes for an editable install from version control) with a
  // commit found nowhere else and an edited file.
  kVenvClone,
  // src/coverage: the project's own package of that name, tracked, with an uncommitted fix.
  kTrackedCoverage,
  // dist: a linked worktree of the same repository on a detached HEAD holding a commit found on
  // no branch.
  kDistWorktree,
};

// Every trap, in the order above.
inline constexpr DietTrap kEveryDietTrap[] = {DietTrap::kVenvClone, DietTrap::kTrackedCoverage,
                                              DietTrap::kDistWorktree};

// A short name for a trap, for test traces.
const char* diet_trap_name(DietTrap trap);

// What a built trap holds.
struct BuiltTrap {
  std::string folder;     // the heavy-named folder
  std::string work_file;  // a file holding the work that must outlive every diet
};

// Builds `trap` in `worktree`, a linked worktree of `repo` (absolute paths), with `git`. Leaves
// `worktree` dirty only for kTrackedCoverage.
BuiltTrap build_diet_trap(const GitSandbox& git, const std::string& repo,
                          const std::string& worktree, DietTrap trap);

}  // namespace quillmere::test_support
