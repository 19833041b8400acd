/*
 * Builds, through real git commands, folders whose names suggest disposable output but which hold
 * work. Each build_diet_trap() call makes one trap and returns its folder and the file to check
 * afterwards; diet_trap_name() labels the same enum values.
 */
#include "support/diet_traps.h"

namespace quillmere::test_support {

const char* diet_trap_name(DietTrap trap) {
  switch (trap) {
    case DietTrap::kVenvClone:
      return "a clone in .venv/src";
    case DietTrap::kTrackedCoverage:
      return "a tracked package named coverage";
    case DietTrap::kDistWorktree:
      return "a linked worktree named dist";
  }
  return "?";
}

BuiltTrap build_diet_trap(const GitSandbox& git, const std::string& repo,
                          const std::string& worktree, DietTrap trap) {
  BuiltTrap built;
  switch (trap) {
    case DietTrap::kVenvClone: {
      built.folder = worktree + "/.venv";
      GitSandbox::write_file(built.folder + "/lib/python3.12/site-packages/six.py", "# six\n");
      const std::string clone = built.folder + "/src/mylib";
      GitSandbox::make_folder(clone);
      git.git(clone, {"init", "-q", "-b", "main"});
      git.commit(clone, "mylib.py", "def answer():\n    return 41\n");
      git.commit(clone, "mylib.py", "def answer():\n    return 42\n");
      built.work_file = clone + "/mylib.py";
      // Written after both commits, so the answer 43 exists only on disk, while 41 and 42 live
      // only in this clone's history, which has no remote.
      GitSandbox::write_file(built.work_file, "def answer():\n    return 43\n");
      break;
    }
    case DietTrap::kTrackedCoverage: {
      built.folder = worktree + "/src/coverage";
      git.commit(worktree, "src/coverage/__init__.py", "def measure():\n    return 0\n");
      built.work_file = built.folder + "/__init__.py";
      // Overwrites the file just committed: HEAD keeps return 0, the disk has return 1.
      GitSandbox::write_file(built.work_file, "def measure():\n    return 1  # the fix\n");
      break;
    }
    case DietTrap::kDistWorktree: {
      // With --detach no branch follows the next commit; only this worktree's HEAD refers to it.
      built.folder = git.add_worktree(repo, worktree + "/dist", {"--detach"});
      git.commit(built.folder, "only-here.txt", "a commit on no branch\n");
      built.work_file = built.folder + "/only-here.txt";
      break;
    }
  }
  return built;
}

}  // namespace quillmere::test_support
