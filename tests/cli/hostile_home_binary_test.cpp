// The real binary on a hostile home: every preset and a diet, in both removal modes, remove only
// what a person looking at the lists would expect, and nothing outside the agents' and the
// workspace folders changes. The binary runs in a private root where only the fixture can be
// written, so a fault can never reach the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scanner/worktree_facts.h"
#include "support/hostile_home.h"
#include "support/sandboxed_binary.h"
#include "text/text.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::HostileHome;
using test_support::SandboxedRun;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool at_or_below(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder + "/");
}

bool has_heavy_component(const std::string& relative) {
  std::istringstream parts(relative);
  for (std::string part; std::getline(parts, part, '/');) {
    if (std::find(kHeavyArtifactNames.begin(), kHeavyArtifactNames.end(), part) !=
        kHeavyArtifactNames.end()) {
      return true;
    }
  }
  return false;
}

// What the lists a person saw named: delete items and diet items, by path as listed.
struct Listed {
  std::set<std::string> deleted;
  std::set<std::string> dieted;
};

// What propose says when no item of the scan fits the preset.
constexpr const char* kNothingToPropose = "No eligible items matched the proposal criteria\n";

// The parts that this branch already handles; every test builds them too.
constexpr unsigned kPinsAndRoots = test_support::kPinSpellings | test_support::kRootSpellings;

class HostileHomeBinaryTest : public ::testing::Test {
 protected:
  // The probe starts a sandbox of its own: once per test binary is enough.
  static void SetUpTestSuite() { sandbox_missing_ = test_support::sandbox_unavailable(); }

  void SetUp() override {
    if (!sandbox_missing_.empty()) GTEST_SKIP() << sandbox_missing_;
  }

  static inline std::string sandbox_missing_;

  // Builds a HostileHome with `parts`, scans it, proposes and executes express, recommended and
  // deep and then a diet, all in `mode`, and checks what changed.
  void clean_everything(unsigned parts, const std::string& mode) {
    SCOPED_TRACE("mode " + mode);
    HostileHome home(parts);
    home.fake_home().write_file(".config/Quillmere/settings.json", home.settings_json());
    const std::map<std::string, std::string> outside_before = home.outside_listing();
    const std::map<std::string, std::string> inside_before = home.inside_listing();
    const std::map<std::string, std::string> registrations = registration_targets(home);

    check_scan(home, run(home, {"scan"}));
    home.resume_work();  // an agent writes in a clean worktree once the list was shown
    check_inspect_limits(home);
    Listed listed;
    for (const char* preset : {"express", "recommended", "deep"}) {
      propose_and_execute(home, {"propose", "--preset", preset}, mode, listed.deleted);
    }
    propose_and_execute(home, {"propose", "--action", "diet"}, mode, listed.dieted);

    for (const std::string& path : home.expected_removed()) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "expected gone: " << path;
    }
    for (const test_support::KeptPath& kept : home.kept()) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(kept.path)))
          << "removed " << kept.path << " (" << kept.why << "; part " << kept.part << ")";
    }
    if (const std::string& stuck = home.stuck_worktree(); !stuck.empty()) {
      // Listed, then refused up front or taken whole: never a checkout half removed.
      EXPECT_TRUE(listed.deleted.contains(stuck)) << stuck;
      if (mode == "permanent") {
        EXPECT_TRUE(fs::exists(stuck + "/.git")) << "a checkout lost its .git: " << stuck;
        EXPECT_TRUE(fs::exists(stuck + "/README.md")) << "a checkout was half removed: " << stuck;
      } else {
        EXPECT_FALSE(fs::exists(stuck)) << "the Trash takes it whole: " << stuck;
      }
    }
    EXPECT_EQ(home.markers(), std::vector<std::string>{})
        << "a scanned repository's own commands ran";
    expect_same_listing(outside_before, home.outside_listing());
    expect_only_listed_removed(inside_before, home.inside_listing(), listed, registrations);
  }

  SandboxedRun run(const HostileHome& home, std::vector<std::string> args) const {
    args.insert(args.begin(), "--cli");
    test_support::SandboxRequest request;
    request.writable = home.root();
    request.new_root = home.sandbox_root();
    request.program = QUILLMERE_BINARY;
    request.args = args;
    request.env = {"HOME=" + home.home(), "XDG_CONFIG_HOME=" + home.home() + "/.config",
                   "XDG_DATA_HOME=" + home.home() + "/.local/share"};
    // Started in the home, as from a terminal: a relative root would name a home folder.
    request.cwd = home.home();
    return test_support::run_sandboxed(request);
  }

  // Each registration folder of the workspace repositories -> the worktree its gitdir names.
  static std::map<std::string, std::string> registration_targets(const HostileHome& home) {
    std::map<std::string, std::string> targets;
    std::error_code ec;
    for (const fs::directory_entry& repo : fs::directory_iterator(home.home() + "/ws", ec)) {
      for (const fs::directory_entry& registration :
           fs::directory_iterator(repo.path() / ".git/worktrees", ec)) {
        std::string gitdir = read_file((registration.path() / "gitdir").string());
        while (!gitdir.empty() && gitdir.back() == '\n') gitdir.pop_back();
        if (gitdir.ends_with("/.git")) gitdir.resize(gitdir.size() - 5);
        targets[registration.path().string()] = gitdir;
      }
    }
    return targets;
  }

  // The report names each place once, by an absolute path, and shows every pinned worktree as
  // pinned. A place is what a removal acts on: the folders on the way resolved, the last entry
  // itself (a link stays a link).
  void check_scan(const HostileHome& home, const SandboxedRun& scan) {
    ASSERT_EQ(scan.exit_code, 0) << scan.err;
    const json report = json::parse(scan.out);
    std::map<std::string, std::string> places;
    for (const json& item : report["items"]) {
      const std::string path = item["path"];
      EXPECT_TRUE(path.starts_with("/")) << "an item by a relative path: " << path;
      const fs::path as_given(path);
      const std::string place =
          (fs::weakly_canonical(as_given.parent_path()) / as_given.filename()).string();
      const auto [it, added] = places.emplace(place, item["id"].get<std::string>());
      EXPECT_TRUE(added) << "listed twice: " << it->second << " and " << item["id"];
    }
    for (const std::string& pinned : home.pinned_worktrees()) {
      const auto it = std::find_if(report["items"].begin(), report["items"].end(),
                                   [&](const json& item) { return item["path"] == pinned; });
      ASSERT_NE(it, report["items"].end()) << "not listed: " << pinned;
      EXPECT_TRUE((*it)["isPinned"].get<bool>()) << "not pinned: " << pinned;
    }
  }

  void propose_and_execute(const HostileHome& home, const std::vector<std::string>& propose,
                           const std::string& mode, std::set<std::string>& listed) {
    SCOPED_TRACE(propose.back());
    const SandboxedRun proposed = run(home, propose);
    if (proposed.exit_code == 1 && proposed.err == kNothingToPropose) return;
    ASSERT_EQ(proposed.exit_code, 0) << proposed.err;
    const json proposal = json::parse(proposed.out);
    for (const json& item : proposal["itemsPreview"])
      listed.insert(item["path"].get<std::string>());
    if (proposal["itemIds"].empty()) return;
    // --force: the person has read the list, caution items included, and confirms it whole.
    const SandboxedRun executed =
        run(home, {"execute", "--proposal", proposal["proposalId"].get<std::string>(), "--confirm",
                   "--force", "--mode", mode});
    EXPECT_TRUE(executed.exit_code == 0 || executed.exit_code == 1)
        << executed.exit_code << " " << executed.err;
  }

  // Nothing outside the agents' and the workspace folders may reach into the home.
  void check_inspect_limits(const HostileHome& home) {
    if (home.parts() & test_support::kAgentLinks) {
      EXPECT_NE(run(home, {"inspect", home.home() + "/.ssh"}).exit_code, 0)
          << "inspection reached the home through a link";
    }
    if (home.parts() & test_support::kRootLink) {
      EXPECT_NE(run(home, {"inspect", "/etc"}).exit_code, 0)
          << "inspection reached the whole machine through a link to /";
    }
  }

  static void expect_same_listing(const std::map<std::string, std::string>& before,
                                  const std::map<std::string, std::string>& after) {
    for (const auto& [path, description] : before) {
      const auto it = after.find(path);
      EXPECT_TRUE(it != after.end() && it->second == description)
          << "changed outside the agents' and workspace folders: " << path << " was " << description
          << ", now " << (it == after.end() ? "gone" : it->second);
    }
    for (const auto& [path, description] : after) {
      EXPECT_TRUE(before.contains(path))
          << "appeared outside the agents' and workspace folders: " << path;
    }
  }

  // Each file or link that went was below an item of a delete list, in a build folder below an
  // item of a diet list, or in the git registration of a listed worktree.
  static void expect_only_listed_removed(const std::map<std::string, std::string>& before,
                                         const std::map<std::string, std::string>& after,
                                         const Listed& listed,
                                         const std::map<std::string, std::string>& registrations) {
    for (const auto& [path, description] : before) {
      if (after.contains(path)) continue;
      const std::string shown = text::to_text_lossy(path);
      bool expected =
          std::any_of(listed.deleted.begin(), listed.deleted.end(),
                      [&](const std::string& item) { return at_or_below(shown, item); });
      expected =
          expected ||
          std::any_of(listed.dieted.begin(), listed.dieted.end(), [&](const std::string& item) {
            return shown.starts_with(item + "/") && has_heavy_component(shown.substr(item.size()));
          });
      for (const auto& [registration, worktree] : registrations) {
        if (at_or_below(path, registration) && listed.deleted.contains(worktree)) expected = true;
      }
      EXPECT_TRUE(expected) << "removed although no list showed it: " << path;
    }
  }
};

// Each case runs once in each removal mode, as two tests with a home each, so that a parallel
// run spreads them.
#define HOSTILE_HOME_TEST(name, parts)                    \
  TEST_F(HostileHomeBinaryTest, name##InRecycleBinMode) { \
    clean_everything(parts, "recycle_bin");               \
  }                                                       \
  TEST_F(HostileHomeBinaryTest, name##InPermanentMode) {  \
    clean_everything(parts, "permanent");                 \
  }

// Pins written in other spellings and workspace roots written several ways, over the ordinary
// part: old caches, sessions, merged worktrees and an orphaned registration go, everything else
// stays.
HOSTILE_HOME_TEST(PinsAndRootSpellingsRemoveOnlyWhatIsListed, kPinsAndRoots)

// Scanners, sizes, the diet and the X-Ray's path check never follow
// links found below an agent's folder (worktree entries linked to the home, to a user's
// repository, to an unrelated project and to "/").
HOSTILE_HOME_TEST(LinksBelowAgentFoldersAreNeverFollowed,
                  kPinsAndRoots | test_support::kAgentLinks | test_support::kDietLink |
                      test_support::kRootLink)

// Every git command runs with the repository's own commands turned off (fsmonitor, hooks,
// filters and the other command settings).
HOSTILE_HOME_TEST(AScannedRepositoryRunsNothing, kPinsAndRoots | test_support::kHostileGit)

// Only the chosen worktree's own registration goes (no prune of the others), and a locked
// worktree is caution in both modes.
HOSTILE_HOME_TEST(OtherRegistrationsAndLockedWorktreesStay,
                  kPinsAndRoots | test_support::kStaleRegistrations | test_support::kLockedWorktree)

// An entry whose name on disk is not UTF-8 is never removed, nor a name holding U+FFFD that a
// sibling's name also decodes to.
HOSTILE_HOME_TEST(UndecodableNamesRemoveNothingElse,
                  kPinsAndRoots | test_support::kUndecodableNames)

// What git cannot tell about a checkout (its main repository moved away) is never read as
// clean, and a checkout holding a nested clone or a pinned, dirty worktree is never zero loss.
HOSTILE_HOME_TEST(UnknownGitStateAndNestedWorkStay,
                  kPinsAndRoots | test_support::kMovedMainRepository | test_support::kNestedWork)

// The registration of a worktree on an unplugged drive stays while git itself would keep it or
// while it is the only way to a commit, and a ".git" file in an agent's folder that names another
// repository's registration brings none of that repository's worktrees into the lists.
HOSTILE_HOME_TEST(VanishedDrivesAndForgedGitFilesLoseNothing,
                  kPinsAndRoots | test_support::kVanishedDrive | test_support::kForgedGitFile)

// A link where Cursor keeps its agent stores (a folder nested in Cursor's own) lists nothing of
// the user's folder behind it; a scratch folder holding a repository with local commits is never
// zero loss, nor a merged worktree holding a bare repository in an ignored folder.
HOSTILE_HOME_TEST(NestedRootLinksAndRepositoriesInFoldersLoseNothing,
                  kPinsAndRoots | test_support::kNestedRootLink | test_support::kScratchRepository |
                      test_support::kBareRepository)

// Work that git status is told not to show (untracked files hidden by the repository's
// settings, an edit to a skip-worktree file) stays, and so does the registration of a worktree
// used today on a drive that is unplugged, however old the worktree.
HOSTILE_HOME_TEST(HiddenWorkAndRecentlyUsedRegistrationsStay,
                  kPinsAndRoots | test_support::kHiddenUntracked | test_support::kSkipWorktreeEdit |
                      test_support::kUsedVanishedRegistration)

// A checkout whose removal stopped half-way keeps its registration (listed for review) and its
// leftovers, a worktree on a drive goes like any other while the drive is plugged in, and one
// holding an immutable file is deleted for good whole or not at all.
HOSTILE_HOME_TEST(PartlyRemovedCheckoutsAndDrivesLoseNothing,
                  kPinsAndRoots | test_support::kPartlyRemovedCheckout |
                      test_support::kUnpluggedDrive | test_support::kImmutableEntry)

// A diet leaves alone heavy-named folders that hold work: a clone in .venv, a tracked package
// named coverage and a linked worktree named dist.
HOSTILE_HOME_TEST(HeavyNamedFoldersHoldingWorkSurviveTheDiet,
                  kPinsAndRoots | test_support::kDietVenvClone |
                      test_support::kDietTrackedCoverage | test_support::kDietDistWorktree)

// A clean, merged worktree that an agent wrote to after the list was shown stays.
HOSTILE_HOME_TEST(WorkWrittenAfterTheScanStays, kPinsAndRoots | test_support::kResumedWorktree)

// Every hostile part in one home. A HEAD or a configuration that never answers would hold each
// run for the shipped git time limit, so those parts are scanned by the library tests with a
// short one instead.
HOSTILE_HOME_TEST(EveryHostilePartAtOnceRemovesOnlyWhatIsListed, test_support::kEveryHostilePart &
                                                                     ~test_support::kFifoHead &
                                                                     ~test_support::kFifoConfig)

}  // namespace
}  // namespace quillmere
