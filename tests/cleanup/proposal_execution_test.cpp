/*
 * Runs saved cleanup proposals against a fresh scan and checks what is removed, what is refused
 * and what is left on disk afterwards. Each test saves a proposal file with propose(), changes the
 * items or the disk, and then lets execute() load that file and run it with the items of a new
 * scan. An item goes only if it was proposed and is still eligible now. The proposal file is used
 * up once something succeeded, and the settings file gains statistics only when bytes were freed.
 * All of it lives below temporary folders.
 */
#include "cleanup/proposal_execution.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cleanup/proposals.h"
#include "cleanup/removal_guard.h"
#include "platform/atomic_file.h"
#include "service/proposal_service.h"
#include "stores/config_dir.h"
#include "stores/settings_file.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::GitSandbox;

using test_support::present;

// An item that may be deleted as it stands; tests change single fields to make it ineligible. The
// size is what the scan claims and need not match the disk: the statistics are checked against
// this number.
ScanItem cache_item(const std::string& id, const std::string& path, std::uint64_t size) {
  ScanItem i;
  i.id = id;
  i.name = id;
  i.appLabel = "Claude";
  i.path = path;
  i.category = ItemCategory::kCache;
  i.sessionState = SessionState::kSafeCache;
  i.riskLevel = RiskLevel::kSafeZeroLoss;
  i.safeToAutoSelect = true;
  i.sizeBytes = size;
  return i;
}

// Starts from the cache item, so it is also free of risk, and claims 5000 bytes of which 64 are
// heavy folders. An empty repo still sets parentRepo, so tests without a repository reset the
// field.
ScanItem worktree_item(const std::string& id, const std::string& path, const std::string& repo) {
  ScanItem i = cache_item(id, path, 5000);
  i.category = ItemCategory::kWorktree;
  i.sessionState = SessionState::kInactiveSession;
  i.parentRepo = repo;
  i.isDirty = false;
  i.heavyArtifactsBytes = 64;
  return i;
}

class ProposalExecutionTest : public ::testing::Test {
 protected:
  platform::KnownFolders folders() const { return home_.folders(); }
  std::string dir() const { return proposals_dir(config_dir(folders())); }
  std::string settings_path() const { return settings_file_path(folders()); }

  // Saves a proposal of `action` over `ids` of `items` and returns its id.
  std::string propose(const std::vector<ScanItem>& items, const std::vector<std::string>& ids,
                      const std::string& action) {
    // The action has to be a text that parse_proposal_action knows, since its result is used
    // without a check. An unknown action is therefore tested by editing the saved file instead.
    ProposalRequest request;
    request.action = *parse_proposal_action(action);
    request.item_ids = ids;
    // The clock stands still, so the number that grows with each call is what tells apart two
    // proposals made in one test.
    const auto created = create_proposal(dir(), items, request,
                                         ProposalStamp{[] { return std::int64_t{1700000000}; },
                                                       static_cast<std::uint32_t>(next_pid_++)});
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
    return created.ok() ? created.value().proposalId : "";
  }
  bool file_of(const std::string& id) const { return present(dir() + "/" + id + ".json"); }

  // Reads the proposal back from disk each time, so edits to the file and its removal by an
  // earlier run take effect. A load error is returned before a scan report is made or anything is
  // removed.
  ValueOrError<ProposalExecution> execute(const std::string& id, const std::vector<ScanItem>& fresh,
                                          DeleteMode mode = DeleteMode::kPermanent) {
    ValueOrError<LoadedProposal> loaded = load_proposal(dir(), id);
    if (!loaded.ok()) return ValueOrError<ProposalExecution>::failure(loaded.error());
    ScanReport report;
    report.items = fresh;
    return execute_loaded_proposal(folders(), id, std::move(loaded).value(), mode, report);
  }

  FakeHome home_;
  int next_pid_ = 100;
};

TEST_F(ProposalExecutionTest, ItemsGoneFromTheFreshScanLeaveNothingToDo) {
  const std::string folder = home_.make_folder("caches/a");
  const ScanItem a = cache_item("cache::a", folder, 10);
  const std::string id = propose({a}, {"cache::a"}, "delete");
  // An empty fresh scan makes the item ineligible even though its folder is still on disk. Nothing
  // was done, so the file stays for another try.
  const auto run = execute(id, {});
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(),
            "None of the proposed items remain eligible on disk (active, dirty, or caution items "
            "are blocked)");
  EXPECT_TRUE(file_of(id));
  EXPECT_TRUE(present(folder));
}

TEST_F(ProposalExecutionTest, ItemsPinnedOrActiveSinceAreLeftOut) {
  const ScanItem a = cache_item("a", home_.write_sized_file("caches/a/f", 10), 10);
  const ScanItem b = cache_item("b", home_.write_sized_file("caches/b/f", 10), 10);
  const ScanItem c = cache_item("c", home_.make_folder("caches/c"), 30);
  const std::string id = propose({a, b, c}, {"a", "b", "c"}, "delete");
  // The proposal was saved while all three were eligible; only these changed copies go into the
  // fresh scan. Of its four items, "d" was not proposed, "a" is pinned and "b" is active, which
  // leaves "c".
  ScanItem pinned = a;
  pinned.isPinned = true;
  ScanItem active = b;
  active.sessionState = SessionState::kActive;
  const ScanItem unproposed = cache_item("d", home_.make_folder("caches/d"), 1);
  const auto run = execute(id, {unproposed, pinned, active, c});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.value().result.totalRequested, 1u);
  ASSERT_EQ(run.value().result.outcomes.size(), 1u);
  EXPECT_EQ(run.value().result.outcomes[0].id, "c");
  EXPECT_TRUE(present(a.path));
  EXPECT_TRUE(present(b.path));
  EXPECT_TRUE(present(home_.path("caches/d")));
  EXPECT_FALSE(present(c.path));
  EXPECT_EQ(run.value().proposal.proposalId, id);
  // One removal is enough to use up the proposal, although two of its three items were left out.
  EXPECT_FALSE(file_of(id));
}

TEST_F(ProposalExecutionTest, WorktreeThatBecameDirtyIsKeptFromDeleteButStillDieted) {
  GitSandbox git;
  const std::string repo = git.init_repo("repo");
  const std::string wt = git.add_worktree(repo, git.path("wt"), {"-b", "feature"});
  GitSandbox::write_file(wt + "/node_modules/dep/index.js", std::string(64, 'n'));
  const ScanItem scanned = worktree_item("git-wt::wt", wt, repo);
  const std::string delete_id = propose({scanned}, {"git-wt::wt"}, "delete");
  // Both proposals are made before the change, so the delete and the diet start from the same
  // clean state.
  const std::string diet_id = propose({scanned}, {"git-wt::wt"}, "diet");

  GitSandbox::write_file(wt + "/README.md", "changed since the proposal\n");
  // The fresh item still says that the worktree is clean, so the refusal has to come from a new
  // question to git and not from the scan.
  const std::vector<ScanItem> fresh{scanned};

  const auto deleted = execute(delete_id, fresh);
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error(),
            "None of the proposed items remain eligible on disk (active, dirty, or caution items "
            "are blocked)");
  EXPECT_TRUE(present(wt + "/README.md"));
  EXPECT_TRUE(file_of(delete_id));

  // A diet takes only the heavy folders, so uncommitted changes elsewhere in the worktree do not
  // block it.
  const auto dieted = execute(diet_id, fresh);
  ASSERT_TRUE(dieted.ok()) << dieted.error();
  EXPECT_EQ(dieted.value().result.succeeded, 1u);
  EXPECT_EQ(dieted.value().result.totalFreedBytes, 64u);
  EXPECT_FALSE(present(wt + "/node_modules"));
  EXPECT_TRUE(present(wt + "/README.md"));
  EXPECT_FALSE(file_of(diet_id));
  // The caller's items are never changed.
  EXPECT_EQ(fresh[0].isDirty, std::optional<bool>(false));
  EXPECT_EQ(fresh[0].riskLevel, RiskLevel::kSafeZeroLoss);
}

TEST_F(ProposalExecutionTest, CleanWorktreeIsRemovedAndCountedInTheStatistics) {
  GitSandbox git;
  const std::string repo = git.init_repo("repo");
  const std::string wt = git.add_worktree(repo, git.path("wt"), {"-b", "feature"});
  const ScanItem scanned = worktree_item("git-wt::wt", wt, repo);
  const std::string id = propose({scanned}, {"git-wt::wt"}, "delete");
  const auto run = execute(id, {scanned});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.value().result.succeeded, 1u);
  EXPECT_FALSE(present(wt));
  const AppSettings settings = load_settings(folders());
  // The statistics take over the 5000 bytes of the scan item. A permanent removal counts as saved
  // and as freed disk space, not as trashed.
  EXPECT_EQ(settings.totalSavedBytes, 5000u);
  EXPECT_EQ(settings.totalFreedDiskBytes, 5000u);
  EXPECT_EQ(settings.totalTrashedBytes, 0u);
}

TEST_F(ProposalExecutionTest, OneOfThreeRemovedStillConsumesTheProposal) {
  const ScanItem good = cache_item("good", home_.write_sized_file("caches/good/f", 9), 4096);
  // The home folder and an agent folder are protected: their removal fails.
  const ScanItem home = cache_item("home", home_.home(), 1);
  const ScanItem agent = cache_item("agent", home_.make_folder(".claude"), 2);
  const std::string id = propose({home, good, agent}, {"home", "good", "agent"}, "delete");
  const auto run = execute(id, {home, good, agent}, DeleteMode::kRecycleBin);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.value().result.totalRequested, 3u);
  EXPECT_EQ(run.value().result.succeeded, 1u);
  EXPECT_EQ(run.value().result.failed, 2u);
  EXPECT_FALSE(file_of(id));
  const AppSettings settings = load_settings(folders());
  // The file holds 9 bytes, but the item's 4096 are counted. What is in the Trash still takes up
  // disk space, so it counts as saved and trashed while freed space stays 0. The two failed items
  // add nothing.
  EXPECT_EQ(settings.totalSavedBytes, 4096u);
  EXPECT_EQ(settings.totalTrashedBytes, 4096u);
  EXPECT_EQ(settings.totalFreedDiskBytes, 0u);

  // The first run deleted the proposal file, so a second run already fails at loading and cannot
  // try the failed items again.
  const auto again = execute(id, {home, good, agent});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Proposal not found or already executed/expired");
}

TEST_F(ProposalExecutionTest, NothingRemovedKeepsTheFileAndTheSettingsUntouched) {
  const ScanItem home = cache_item("home", home_.home(), 1);
  const std::string id = propose({home}, {"home"}, "delete");
  // The item is eligible, so the run itself is a success and the failure shows only in its
  // outcome. With no success the proposal stays and the settings file is not even created.
  const auto run = execute(id, {home});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.value().result.failed, 1u);
  EXPECT_TRUE(file_of(id));
  EXPECT_FALSE(present(settings_path()));
}

TEST_F(ProposalExecutionTest, DietWithNothingOnDiskKeepsTheFile) {
  const ScanItem w = worktree_item("w", home_.make_folder("w/src"), "");
  ScanItem scanned = w;
  // The item has to name the folder above "src", where a diet looks for heavy folders and finds
  // none. Such an item is not counted as requested, so the run ends well with nothing done.
  scanned.path = home_.path("w");
  scanned.parentRepo.reset();
  const std::string id = propose({scanned}, {"w"}, "diet");
  const auto run = execute(id, {scanned});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.value().result.totalRequested, 0u);
  EXPECT_TRUE(file_of(id));
  EXPECT_FALSE(present(settings_path()));
}

TEST_F(ProposalExecutionTest, DietOfEmptyFoldersConsumesTheFileWithoutStatistics) {
  home_.make_folder("w/dist");
  ScanItem scanned = worktree_item("w", home_.path("w"), "");
  scanned.parentRepo.reset();
  const std::string id = propose({scanned}, {"w"}, "diet");
  const auto run = execute(id, {scanned});
  ASSERT_TRUE(run.ok()) << run.error();
  // Removing an empty heavy folder is a success, which uses up the proposal. It frees 0 bytes,
  // which is why no settings file appears below.
  EXPECT_EQ(run.value().result.succeeded, 1u);
  EXPECT_EQ(run.value().result.totalFreedBytes, 0u);
  EXPECT_FALSE(present(home_.path("w/dist")));
  EXPECT_FALSE(file_of(id));
  EXPECT_FALSE(present(settings_path()));
}

TEST_F(ProposalExecutionTest, UnknownActionIsRefusedAndRemovesNothing) {
  const std::string folder = home_.make_folder("w/node_modules");
  ScanItem scanned = worktree_item("w", home_.path("w"), "");
  scanned.parentRepo.reset();
  const std::string id = propose({scanned}, {"w"}, "diet");
  const std::string path = dir() + "/" + id + ".json";
  std::string text = platform::read_whole_file(path).bytes;
  // Replaces the word together with its quotes, six characters by six. Only the letter case
  // differs, so this also shows that actions are compared exactly.
  text.replace(text.find("\"diet\""), 6, "\"Diet\"");
  ASSERT_FALSE(platform::write_file_atomically(path, text).failed());
  const auto run = execute(id, {scanned});
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "Invalid proposal file: unknown action 'Diet'");
  EXPECT_TRUE(present(folder));
  // The whole folder is checked too: an action that is not known must not be run as a delete.
  EXPECT_TRUE(present(home_.path("w")));
  EXPECT_TRUE(file_of(id));
}

TEST_F(ProposalExecutionTest, LoadErrorsComeBackUnchanged) {
  // Joined to the proposals folder this id would lead out of it, so it is refused for its form.
  // The second id is well formed but has no file, which gives the other error.
  const auto invalid = execute("../x", {});
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error(), "Invalid proposal_id format");
  const auto missing = execute("prop_1_2", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Proposal not found or already executed/expired");
}

TEST_F(ProposalExecutionTest, ItemWhoseIdNowNamesAnotherPathIsLeftOut) {
  // Ids are built from path keys, which ignore letter case; on this system "Build" and "build"
  // are two folders, and only the one the user was shown may go.
  home_.write_sized_file("caches/Build/f", 10);
  home_.write_sized_file("caches/build/f", 20);
  const ScanItem shown = cache_item("cache::build", home_.path("caches/Build"), 10);
  const ScanItem other = cache_item("cache::build", home_.path("caches/build"), 20);
  const std::string id = propose({shown}, {"cache::build"}, "delete");

  // The id matches but the path does not, so the item counts as not proposed and the lowercase
  // folder stays.
  const auto refused = execute(id, {other});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "None of the proposed items remain eligible on disk (active, dirty, or caution items "
            "are blocked)");
  EXPECT_TRUE(present(home_.path("caches/build/f")));
  EXPECT_TRUE(file_of(id));

  // Both items carry the proposed id and the wrong one comes first, so taking the first match by
  // id would remove the wrong folder or nothing.
  const auto run = execute(id, {other, shown});
  ASSERT_TRUE(run.ok()) << run.error();
  ASSERT_EQ(run.value().result.outcomes.size(), 1u);
  EXPECT_EQ(run.value().result.outcomes[0].path, home_.path("caches/Build"));
  EXPECT_FALSE(present(home_.path("caches/Build")));
  EXPECT_TRUE(present(home_.path("caches/build/f")));
}

// The fresh scan's own items decide what must stay: a checkout that holds a pinned worktree of
// that scan is not removed with it, although the proposal names only the checkout.
TEST_F(ProposalExecutionTest, ACheckoutHoldingAPinnedWorktreeOfTheFreshScanStays) {
  GitSandbox git;
  const std::string repo = git.init_repo("repo");
  // git's status does not look into the ignored folder: the checkout is clean to git.
  git.commit(repo, ".gitignore", ".claude/\n");
  // Created after the commit above, so the new checkouts start with the ignore rule in place.
  const std::string outer = git.add_worktree(repo, git.path("outer"), {"-b", "outer"});
  const std::string nested =
      git.add_worktree(repo, outer + "/.claude/worktrees/y", {"-b", "nested"});
  GitSandbox::write_file(nested + "/notes.txt", "not committed");
  const ScanItem scanned = worktree_item("git-wt::outer", outer, repo);
  ScanItem pinned = worktree_item("git-wt::y", nested, repo);
  pinned.isPinned = true;
  pinned.sessionState = SessionState::kProtected;
  pinned.riskLevel = RiskLevel::kProtectedActive;
  // The nested worktree is part of the scan but not of the proposal, so nobody agreed to its
  // removal.
  const std::string id = propose({scanned, pinned}, {"git-wt::outer"}, "delete");
  const auto run = execute(id, {scanned, pinned}, DeleteMode::kRecycleBin);
  ASSERT_TRUE(run.ok()) << run.error();
  ASSERT_EQ(run.value().result.outcomes.size(), 1u);
  // The outer worktree passes the choice of items, because it is clean and not pinned itself. It
  // is stopped at removal, so the run succeeds with one failed outcome that names the nested path.
  EXPECT_EQ(run.value().result.outcomes[0].error, kHoldsKeptItemText + nested);
  EXPECT_TRUE(present(nested + "/notes.txt"));
  EXPECT_TRUE(file_of(id)) << "nothing was removed, so the proposal may run again";
}

}  // namespace
}  // namespace quillmere
