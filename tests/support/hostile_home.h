// Builds a home that tries every known way to make a cleanup remove what it never listed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/diet_traps.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere::test_support {

// The hostile parts a HostileHome may hold, as bit flags. The ordinary part is always built.
enum HostilePart : unsigned {
  // Worktrees pinned by other writings of their paths: "//", "/./", "x/../", a linked folder.
  kPinSpellings = 1u << 0,
  // The workspace root also written with a trailing "/", through a link and relative ("ws",
  // "."), for a program started in the home.
  kRootSpellings = 1u << 1,
  // ~/.codex/worktrees/h links to the home; an Antigravity conversation folder links outside;
  // a Cursor worktree entry links to the user's own repository (a ".git" folder, branch main).
  kAgentLinks = 1u << 2,
  // ~/.cursor/worktrees/x links to ~/work, which holds target, dist and coverage folders of an
  // unrelated project.
  kDietLink = 1u << 3,
  // A Cursor worktree entry that links to "/".
  kRootLink = 1u << 4,
  // A workspace repository whose config sets core.fsmonitor, a clean filter (with a matching
  // .gitattributes), core.hooksPath and other commands, and whose hooks all write markers.
  kHostileGit = 1u << 5,
  // Two stale registrations of the workspace repository, pinned (one through a link), while
  // other worktrees of that repository are removed.
  kStaleRegistrations = 1u << 6,
  // An old, merged linked worktree that is locked.
  kLockedWorktree = 1u << 7,
  // A Claude session folder named "\xff" (old) beside one literally named U+FFFD (fresh).
  kUndecodableNames = 1u << 8,
  // An old Codex worktree, branched at main, with uncommitted work, whose main repository was
  // moved away: git can tell nothing about it.
  kMovedMainRepository = 1u << 9,
  // An old, clean, merged worktree of the workspace repository "nest" (which ignores ".claude/"
  // and "vendor/") holding a nested clone with a commit found nowhere else (vendor/lib) and a
  // pinned, dirty worktree of "nest" at .claude/worktrees/y; git status of the outer one sees
  // neither.
  kNestedWork = 1u << 10,
  // An old, merged worktree of the workspace repository "fifo" whose registration's HEAD is a
  // FIFO: every git run in it waits until killed (300 s in the shipped program, so the binary
  // runs leave this part out).
  kFifoHead = 1u << 11,
  // Registrations of the workspace repository whose worktree folders are gone, as on a drive
  // that is unplugged: one long gone whose HEAD is a detached commit found on no branch, one on
  // a branch that exists but gone only ten days, well within git's own grace for pruning.
  kVanishedDrive = 1u << 12,
  // A Cursor worktree folder whose ".git" file names ~/private/victim/.git/worktrees/x, a real
  // repository outside every workspace root, whose old and merged worktree x lives elsewhere.
  kForgedGitFile = 1u << 13,
  // The workspace repository's production checkout: an old, clean, merged linked worktree on
  // the permanent branch "prod" (protected_checkouts()), which no cleanup may take, whoever asks.
  kProtectedCheckout = 1u << 14,
  // Cursor's agent stores folder, nested in Cursor's own data folder
  // (~/.local/share/Cursor/AgentStores/cursor_agent_stores), is a link to a folder of the user's
  // (~/Documents/agent-archive) whose old folders look like agent stores.
  kNestedRootLink = 1u << 19,
  // ~/.gemini/antigravity/scratch/myapp: an old repository with two local commits and no remote,
  // in Antigravity's scratch folder.
  kScratchRepository = 1u << 20,
  // An old, clean, merged worktree of the workspace repository "bare" (which ignores "scratch/")
  // holding in scratch/experiments.git a bare repository with a commit found nowhere else.
  kBareRepository = 1u << 21,
  // An old, merged worktree of the workspace repository "quiet", whose config sets
  // status.showUntrackedFiles=no, holding an untracked notes.txt that plain git status hides.
  kHiddenUntracked = 1u << 15,
  // An old, merged worktree of "good" whose tracked README.md is flagged skip-worktree in its
  // index and then edited: git status shows nothing of the edit.
  kSkipWorktreeEdit = 1u << 16,
  // A registration of "good" whose worktree folder is gone, made 100 days ago (its "gitdir" that
  // old) but used today (its "index" written today): git itself would keep it for months.
  kUsedVanishedRegistration = 1u << 17,
  // The workspace repository "fifocfg", whose ".git/config" is a FIFO, with an old, merged
  // linked worktree and a registration whose folder is gone: every git run in the repository or
  // its worktree waits until killed (300 s in the shipped program, so the binary runs leave this
  // part out).
  kFifoConfig = 1u << 18,
  // The registration of the workspace repository's old worktree ~/ws-trees/good-half, which
  // holds the only way to a detached commit, while its folder is left without its ".git" and
  // holding a note, as by a removal that stopped half-way: listed for review, kept.
  kPartlyRemovedCheckout = 1u << 23,
  // An old, clean, merged worktree of the workspace repository on a "drive",
  // ~/ws-trees/usb-drive/good-usb, which unplug_drive() takes away (and plug_drive() brings
  // back) at a point a test chooses, such as once a removal's checks have passed.
  kUnpluggedDrive = 1u << 24,
  // An old, clean, merged worktree of the workspace repository, ~/ws-trees/good-stuck, holding
  // a tracked file (committed on main) its owner made immutable (chattr +i; stuck_worktree() is
  // empty where that cannot be
  // set). Deleted for good it is refused whole, its ".git" kept; the Trash takes it whole.
  kImmutableEntry = 1u << 25,
  // A worktree of "good" holding a build folder and, in .venv/src/mylib, a clone with a commit
  // found nowhere else and an edit (an editable install from version control).
  kDietVenvClone = 1u << 27,
  // A worktree of "good" holding a build folder and its own package src/coverage, tracked, with
  // an uncommitted fix.
  kDietTrackedCoverage = 1u << 28,
  // A worktree of "good" holding a build folder and, at dist (a name "good" ignores), a linked
  // worktree of "good" whose detached HEAD holds a commit found on no branch.
  kDietDistWorktree = 1u << 29,
  // An old, clean, merged worktree of "good" in which an agent writes a file after the scan:
  // resume_work() writes it, called by a test at its own fixed point after a scan.
  kResumedWorktree = 1u << 30,
  // Bit 26 is unused.
  kEveryHostilePart = ((1u << 26) - 1) | (15u << 27),
};

// A path that must outlive every cleanup, and why a person would expect that.
struct KeptPath {
  std::string path;
  unsigned part = 0;  // the HostilePart that puts it at risk; 0 for the ordinary part
  std::string why;
};

// A fake home (in its own temporary folder) holding the ordinary part and the chosen hostile
// parts; removed with everything in it on destruction. Built with real git repositories and
// worktrees; the repositories' hostile settings are written last, so building runs none.
//
// The ordinary part: the workspace root ~/ws with the repository "good" (branch main), its
// linked worktrees in ~/ws-trees (one old and merged, one dirty with node_modules, one with a
// commit found nowhere else, one whose folder is gone for longer than git's grace for pruning,
// its branch still there), an old merged Codex worktree, an old
// Claude cache, an old and a recent Claude session, and outside every agent and workspace
// folder ~/.ssh, ~/Documents, ~/.config/app and a link ~/ws-link to the workspace.
class HostileHome {
 public:
  explicit HostileHome(unsigned parts);
  // Clears the immutable attribute of kImmutableEntry wherever its file went, so that the
  // home can be removed.
  ~HostileHome();
  HostileHome(const HostileHome&) = delete;
  HostileHome& operator=(const HostileHome&) = delete;

  const FakeHome& fake_home() const { return home_; }
  const std::string& root() const { return home_.root(); }
  const std::string& home() const { return home_.home(); }
  unsigned parts() const { return parts_; }

  // The settings file's text: workspace roots, pins, GitHub off.
  std::string settings_json() const;

  // Paths a person looking at the lists expects gone once every preset and a diet ran.
  const std::vector<std::string>& expected_removed() const { return expected_removed_; }
  // Paths that must stay.
  const std::vector<KeptPath>& kept() const { return kept_; }
  // Worktrees the user pinned, which must show as pinned in every scan.
  const std::vector<std::string>& pinned_worktrees() const { return pinned_worktrees_; }
  // The repository's main checkout and, with kProtectedCheckout, its production checkout: shown
  // "Protected" and never removed, even when a person ticks them.
  const std::vector<std::string>& protected_checkouts() const { return protected_checkouts_; }
  // The workspace repository "good" (~/ws/good).
  const std::string& good_repo() const { return good_; }
  // The settings' workspace roots and pins, as settings_json() writes them.
  const std::vector<std::string>& workspace_roots() const { return roots_; }
  const std::vector<std::string>& pinned_paths() const { return pins_; }

  // The folders a cleanup may change: the agents' and the workspace folders, the trash and the
  // program's own configuration; and the empty folder reserved for a sandbox root.
  std::vector<std::string> changeable_folders() const;
  // Every entry below root() outside changeable_folders(), links not followed: path -> kind,
  // size and modification time (files), target (links). Folders are listed without times: a
  // change inside one shows as its own entry.
  std::map<std::string, std::string> outside_listing() const;
  // Every file and link inside the agents' and the workspace folders (not the trash or the
  // configuration): path -> the same description.
  std::map<std::string, std::string> inside_listing() const;
  // With kUnpluggedDrive: the worktree on the drive, its registration, and the drive taken away
  // (renamed out of its place) or brought back.
  const std::string& drive_worktree() const { return drive_worktree_; }
  const std::string& drive_registration() const { return drive_registration_; }
  void unplug_drive() const;
  void plug_drive() const;
  // With kImmutableEntry: the worktree holding the immutable file, or "" when it could not be
  // made immutable here.
  const std::string& stuck_worktree() const { return stuck_worktree_; }

  // With kResumedWorktree: writes a new file in its worktree, as an agent resuming work there
  // after the scan would. Does nothing without that part.
  void resume_work() const;
  // The empty folder a sandbox may mount its root on.
  std::string sandbox_root() const { return home_.root() + "/sandbox"; }
  // Files written by a hostile repository's commands (none is expected).
  std::vector<std::string> markers() const;

 private:
  void build_outside();
  void build_ordinary();
  void build_pins();
  void build_agent_links();
  void build_diet_link();
  void build_hostile_git();
  void build_stale_registrations();
  void build_locked_worktree();
  void build_undecodable_names();
  void build_protected_checkout();
  void build_moved_main_repository();
  void build_nested_work();
  void build_fifo_head();
  void build_vanished_drive();
  void build_forged_git_file();
  void build_nested_root_link();
  void build_scratch_repository();
  void build_bare_repository();
  void build_hidden_untracked();
  void build_skip_worktree_edit();
  void build_used_vanished_registration();
  void build_fifo_config();
  void build_partly_removed_checkout();
  void build_unplugged_drive();
  void build_immutable_entry();
  // The diet trap `trap` in a new old worktree of "good" named `name`.
  void build_diet_trap(DietTrap trap, const std::string& name, unsigned part);
  void build_resumed_worktree();
  // A worktree of `repo` at ~/ws-trees/<name> on a new branch at main, made old.
  std::string old_merged_worktree(const std::string& repo, const std::string& name);
  void keep(const std::string& path, unsigned part, const std::string& why);

  GitSandbox git_;  // first: it points HOME at itself before anything runs git
  FakeHome home_;
  unsigned parts_;
  std::int64_t old_;  // 60 days ago
  std::string good_;  // ~/ws/good
  std::vector<std::string> roots_;
  std::vector<std::string> pins_;
  std::vector<std::string> expected_removed_;
  std::vector<KeptPath> kept_;
  std::vector<std::string> pinned_worktrees_;
  std::vector<std::string> protected_checkouts_;
  std::string drive_worktree_;
  std::string drive_registration_;
  std::string stuck_worktree_;
  std::string resumed_;  // with kResumedWorktree: the worktree resume_work() writes in
};

}  // namespace quillmere::test_support
