// The dashboard's delete and diet commands: items picked from the stored report, removed by the
// real engine in a temporary home and real git worktrees, counted, then a scan cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cleanup/removal_guard.h"
#include "desktop/core/scan_cycle.h"
#include "desktop/ipc/command_dispatcher.h"
#include "dispatch_call.h"
#include "home_backend.h"
#include "json/value_writer.h"
#include "model/enums.h"
#include "platform/child_process.h"
#include "scanner/scan_pipeline.h"
#include "stores/settings_file.h"
#include "support/diet_traps.h"
#include "support/git_fixture.h"
#include "support/hostile_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using desktop_test::call;
using desktop_test::HomeDesktop;
using test_support::GitSandbox;

// Sends delete_selected_items and diet_worktrees through a CommandDispatcher and checks the reply,
// the disk, the saved settings, the journal and the scan count. A test puts folders on disk,
// stores a ScanReport describing them in last_scan, sends ids from that report and looks at what
// is left. A command that runs ends in a scan cycle that replaces the report, so the report must
// be stored again before the next one. The fixture's tests write their rows by hand in a sandbox
// home; the hostile-home tests build their own desktop, and some take their report from a real
// scan.
bool present(const std::string& path) {
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling link still counts as present. So
  // does a path whose lookup fails for a reason other than not being there, such as a folder that
  // may not be read.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::string removal_args(const std::vector<std::string>& ids, const std::string& mode) {
  // Each inner list is a string followed by one value, which nlohmann turns into an object with
  // two keys. An empty ids vector becomes an empty array, not null.
  return json::value_to_json(nlohmann::json{{"itemIds", ids}, {"mode", mode}});
}

class RemovalCommandsTest : public ::testing::Test {
 protected:
  RemovalCommandsTest() {
    home_ = sandbox_.path("home");
    // The order is positional. The last folder is the one whose Trash/files the recycle_bin checks
    // look into.
    folders_ = {home_, home_ + "/.config", home_ + "/.local/share"};
    AppSettings settings;
    settings.workspaceRoots = {sandbox_.path("work")};
    settings.alertThresholdGb = 0;
    settings.legacyMigrated = true;
    // A fatal ASSERT returns from its function and cannot be used in a constructor, so a failed
    // save is reported here but the setup goes on.
    EXPECT_TRUE(save_settings(folders_, settings).ok());
    desktop_ = std::make_unique<HomeDesktop>(folders_);
    dispatcher_ = std::make_unique<CommandDispatcher>(desktop_->core());
  }

  // A session folder below the home holding one file of `size` bytes.
  ScanItem session_item(const std::string& name, std::uint64_t size) const {
    // The file holds exactly as many bytes as sizeBytes claims, so a test can compare the freed
    // total of a reply with the sizes it passed in.
    const std::string folder = home_ + "/.claude/projects/" + name;
    GitSandbox::write_file(folder + "/log.jsonl", std::string(size, 'x'));
    ScanItem item;
    item.id = "claude-session::" + name;
    item.name = name;
    item.path = folder;
    item.category = ItemCategory::kSessionData;
    item.sessionState = SessionState::kInactiveSession;
    item.sizeBytes = size;
    return item;
  }

  // Fills in a row only; the worktree must be made on disk by the caller. Both sizes are a token
  // 1, so a large freed total in a reply cannot have been copied from the row.
  ScanItem worktree_item(const std::string& repo, const std::string& worktree) const {
    ScanItem item;
    item.id = "worktree::" + worktree;
    item.name = fs::path(worktree).filename().string();
    item.path = worktree;
    item.category = ItemCategory::kWorktree;
    item.sessionState = SessionState::kInactiveSession;
    item.parentRepo = repo;
    item.sizeBytes = 1;
    item.heavyArtifactsBytes = 1;
    return item;
  }

  void store_report(std::vector<ScanItem> items) {
    ScanReport report;
    // Differs from the 1 that the scripted scan cycle stores, so a test can tell whose report is
    // in place.
    report.scannedAtEpoch = 1000;
    report.items = std::move(items);
    report.workspaceRoots = {sandbox_.path("work")};
    desktop_->state->last_scan.set(report);
  }

  // Reads the settings file anew on each call, so it shows what a command really saved and not the
  // copy held in desktop_->state->settings.
  AppSettings on_disk() const { return load_settings(folders_); }

  // Declared first and therefore destroyed last, after the desktop and the dispatcher that work
  // inside its folders.
  GitSandbox sandbox_;
  std::string home_;
  platform::KnownFolders folders_;
  std::unique_ptr<HomeDesktop> desktop_;
  // Built from the core of desktop_, so it is declared after it and goes away before it.
  std::unique_ptr<CommandDispatcher> dispatcher_;
};

TEST_F(RemovalCommandsTest, BeforeTheFirstReportNothingIsRemoved) {
  const ScanItem item = session_item("s1", 10);
  for (const char* cmd : {"delete_selected_items", "diet_worktrees"}) {
    // The id belongs to a folder that exists, but store_report was not called, so the answer
    // concerns the missing report and not the selection.
    IpcReply reply = call(*dispatcher_, cmd, removal_args({item.id}, "permanent"));
    EXPECT_FALSE(reply.ok) << cmd;
    EXPECT_EQ(reply.text, "ERR_NO_SCAN") << cmd;
  }
  EXPECT_TRUE(present(item.path));
  EXPECT_TRUE(desktop_->journal->lines().empty());
}

TEST_F(RemovalCommandsTest, IdsThatNameNoItemOfTheReportSelectNothing) {
  const ScanItem item = session_item("s1", 10);
  store_report({item});
  // Ids are matched as whole, exact strings. A change of case or one added blank makes an id
  // unknown, so a near match can never pick an item for removal.
  const struct {
    const char* name;
    std::vector<std::string> ids;
  } cases[] = {
      {"empty list", {}},
      {"unknown id", {"claude-session::s2"}},
      {"other letter case", {"Claude-Session::s1"}},
      {"trailing blank", {item.id + " "}},
  };
  for (const auto& c : cases) {
    IpcReply removal =
        call(*dispatcher_, "delete_selected_items", removal_args(c.ids, "permanent"));
    EXPECT_FALSE(removal.ok) << c.name;
    EXPECT_EQ(removal.text, "ERR_NO_SELECTION") << c.name;
    // The same ids go to both commands, each of which has its own code for an empty selection. A
    // refused command starts no scan cycle, so the report stored once above serves all four rows.
    IpcReply diet = call(*dispatcher_, "diet_worktrees", removal_args(c.ids, "permanent"));
    EXPECT_FALSE(diet.ok) << c.name;
    EXPECT_EQ(diet.text, "ERR_NO_DIET_SELECTION") << c.name;
  }
  EXPECT_TRUE(present(item.path));
  EXPECT_TRUE(desktop_->journal->lines().empty()) << "no removal, no statistics, no scan";
  EXPECT_EQ(on_disk().totalSavedBytes, 0u);
}

TEST_F(RemovalCommandsTest, RemovesTheNamedItemsOnceCountsTheBytesThenScans) {
  // Pointers to members let one loop check both modes: counter is the total that must grow and
  // other the one that must not move. totalSavedBytes grows in both modes.
  const struct {
    const char* mode;
    std::uint64_t AppSettings::*counter;
    std::uint64_t AppSettings::*other;
  } cases[] = {
      {"permanent", &AppSettings::totalFreedDiskBytes, &AppSettings::totalTrashedBytes},
      {"recycle_bin", &AppSettings::totalTrashedBytes, &AppSettings::totalFreedDiskBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The mode is part of each name, so the second round gets folders of its own and its trash
    // entry cannot be confused with anything from the first.
    const ScanItem a = session_item(std::string("a-") + c.mode, 300);
    const ScanItem b = session_item(std::string("b-") + c.mode, 40);
    const ScanItem kept = session_item(std::string("kept-") + c.mode, 5);
    store_report({a, kept, b});
    // The totals on disk add up over the rounds, so each round is measured against its own start:
    // totalSavedBytes goes from 0 to 340, then from 340 to 680.
    const AppSettings before = on_disk();
    const std::size_t scans_before = desktop_->backend->scans();

    IpcReply reply = call(*dispatcher_, "delete_selected_items",
                          removal_args({b.id, a.id, a.id, a.id, "nothing"}, c.mode));
    ASSERT_TRUE(reply.ok) << reply.text;
    const nlohmann::json result = nlohmann::json::parse(reply.text);
    EXPECT_EQ(result["totalRequested"], 2) << "each item once, in the report's order";
    EXPECT_EQ(result["succeeded"], 2);
    EXPECT_EQ(result["totalFreedBytes"], 340);
    EXPECT_EQ(result["outcomes"][0]["id"], a.id);
    EXPECT_EQ(result["outcomes"][1]["id"], b.id);
    EXPECT_FALSE(result.contains("warnings"));
    EXPECT_FALSE(present(a.path));
    EXPECT_FALSE(present(b.path));
    EXPECT_TRUE(present(kept.path));
    if (std::string(c.mode) == "recycle_bin") {
      EXPECT_TRUE(present(home_ + "/.local/share/Trash/files/" + a.name));
    }

    const AppSettings after = on_disk();
    EXPECT_EQ(after.totalSavedBytes, before.totalSavedBytes + 340);
    EXPECT_EQ(after.*c.counter, before.*c.counter + 340);
    EXPECT_EQ(after.*c.other, before.*c.other);
    EXPECT_EQ(*desktop_->state->settings.get(), after) << "the copy shows the new counters";
    EXPECT_EQ(desktop_->backend->scans(), scans_before + 1);
  }
  // The first three lines come from the permanent round and fix the order: the removal, then the
  // statistics, then the scan. Counting after the scan, or scanning before the removal, would
  // break this comparison.
  const std::vector<std::string> lines = desktop_->journal->lines();
  const std::vector<std::string> first(lines.begin(), lines.begin() + 3);
  EXPECT_EQ(first, (std::vector<std::string>{"delete 2 permanent", "freed 340 permanent", "scan"}));
  // One event for the scan cycle of each of the two rounds.
  EXPECT_EQ(desktop_->shell->event_count(kScanUpdatedEvent), 2u);
}

TEST_F(RemovalCommandsTest, ARemovalWhoseItemsAllFailStillScansAndCountsNothing) {
  ScanItem pinned = session_item("pinned", 50);
  pinned.isPinned = true;
  // A second kind of refusal beside the pin: the row's path is replaced by the home folder itself,
  // so carrying it out would take the whole home along.
  ScanItem protected_home = session_item("x", 1);
  protected_home.path = home_;
  protected_home.id = "home";
  store_report({pinned, protected_home});

  IpcReply reply =
      call(*dispatcher_, "delete_selected_items", removal_args({pinned.id, "home"}, "permanent"));
  // A refused item does not make the command fail. The reply is ok, and each refusal is found in
  // the failed count and the outcomes.
  ASSERT_TRUE(reply.ok) << reply.text;
  const nlohmann::json result = nlohmann::json::parse(reply.text);
  EXPECT_EQ(result["failed"], 2);
  EXPECT_EQ(result["totalFreedBytes"], 0);
  EXPECT_TRUE(present(pinned.path));
  EXPECT_TRUE(present(home_ + "/.config"));
  EXPECT_EQ(on_disk().totalSavedBytes, 0u);
  EXPECT_EQ(desktop_->backend->scans(), 1u);
}

TEST_F(RemovalCommandsTest, AFailedJobAnswersCleanFailedWithoutCountingOrScanning) {
  const ScanItem item = session_item("s1", 10);
  store_report({item});
  const struct {
    const char* cmd;
    const char* log;
  } cases[] = {
      {"delete_selected_items", "[clean] task error: disk vanished"},
      {"diet_worktrees", "[diet] task error: disk vanished"},
  };
  for (const auto& c : cases) {
    desktop_->backend->fail_next_removal("disk vanished");
    // A session id will do for the diet command too, because an id found in the report counts as a
    // selection whatever its category. Hence the injected failure is reached and not
    // ERR_NO_DIET_SELECTION.
    IpcReply reply = call(*dispatcher_, c.cmd, removal_args({item.id}, "permanent"));
    EXPECT_FALSE(reply.ok) << c.cmd;
    EXPECT_EQ(reply.text, "ERR_CLEAN_FAILED") << c.cmd;
    // The page gets just a code; the cause goes to the log, with a different tag for each command.
    EXPECT_EQ(desktop_->shell->logs().back(), c.log) << c.cmd;
  }
  EXPECT_TRUE(present(item.path));
  EXPECT_EQ(desktop_->backend->scans(), 0u);
  // A failed job must not leave even a statistics entry of zero bytes.
  EXPECT_EQ(desktop_->journal->count("freed 0 permanent"), 0u);
}

TEST_F(RemovalCommandsTest, APoisonedReportAnswersTheLockCode) {
  const ScanItem item = session_item("s1", 10);
  store_report({item});
  // Poisoned after the report is stored, so a matching item exists and the lock state alone
  // explains the refusal. The code speaks of settings although the lock concerned here is the one
  // on last_scan.
  desktop_->state->last_scan.poison_for_test();
  for (const char* cmd : {"delete_selected_items", "diet_worktrees"}) {
    IpcReply reply = call(*dispatcher_, cmd, removal_args({item.id}, "recycle_bin"));
    EXPECT_FALSE(reply.ok) << cmd;
    EXPECT_EQ(reply.text, "ERR_SETTINGS_LOCK") << cmd;
  }
  EXPECT_TRUE(present(item.path));
  EXPECT_TRUE(desktop_->journal->lines().empty());
}

TEST_F(RemovalCommandsTest, DietFreesTheHeavyFoldersOfARealWorktreeAndKeepsTheCheckout) {
  const std::string repo = sandbox_.init_repo("work/repo");
  const std::string worktree =
      sandbox_.add_worktree(repo, sandbox_.path("work/repo-feature"), {"-b", "feature"});
  // 64 KiB here and 32 KiB in web/dist give the lower bound of 96 KiB checked below. The second
  // folder lies one level down, so a diet that looked only at the top of the worktree would fail
  // this test.
  GitSandbox::write_file(worktree + "/node_modules/pkg/index.js", std::string(64 * 1024, 'j'));
  GitSandbox::write_file(worktree + "/web/dist/app.js", std::string(32 * 1024, 'd'));
  const ScanItem session = session_item("s1", 10);
  store_report({worktree_item(repo, worktree), session});

  IpcReply reply = call(*dispatcher_, "diet_worktrees",
                        removal_args({"worktree::" + worktree, session.id}, "permanent"));
  ASSERT_TRUE(reply.ok) << reply.text;
  const nlohmann::json result = nlohmann::json::parse(reply.text);
  ASSERT_EQ(result["outcomes"].size(), 1u) << "the session is skipped: " << reply.text;
  EXPECT_EQ(result["succeeded"], 1);
  const std::uint64_t freed = result["totalFreedBytes"].get<std::uint64_t>();
  // A lower bound and not an exact figure, which leaves room for a reported size above the plain
  // sum of the two files.
  EXPECT_GE(freed, 96u * 1024);
  EXPECT_FALSE(present(worktree + "/node_modules"));
  EXPECT_FALSE(present(worktree + "/web/dist"));
  EXPECT_TRUE(present(worktree + "/README.md"));
  EXPECT_TRUE(present(session.path));
  // A diet empties folders and does not retire the checkout, so git must still list the worktree.
  EXPECT_NE(sandbox_.git(repo, {"worktree", "list"}).find("repo-feature"), std::string::npos);
  // The counter starts at zero in a new sandbox, so after one command it must equal the total in
  // the reply exactly.
  EXPECT_EQ(on_disk().totalFreedDiskBytes, freed);
  EXPECT_EQ(desktop_->backend->scans(), 1u);
}

TEST_F(RemovalCommandsTest, ADietOfItemsThatAreNoWorktreesAnswersNoOutcomesAndStillScans) {
  const ScanItem session = session_item("s1", 10);
  store_report({session});
  IpcReply reply = call(*dispatcher_, "diet_worktrees", removal_args({session.id}, "recycle_bin"));
  // Ok, unlike the answer for unknown ids: the id was found in the report, and the session was
  // left out only afterwards. The job then runs with nothing to do, which gives zero requested
  // items and still one scan.
  ASSERT_TRUE(reply.ok) << reply.text;
  const nlohmann::json result = nlohmann::json::parse(reply.text);
  EXPECT_EQ(result["totalRequested"], 0);
  EXPECT_TRUE(result["outcomes"].empty());
  EXPECT_TRUE(present(session.path));
  EXPECT_EQ(on_disk().totalSavedBytes, 0u);
  EXPECT_EQ(desktop_->backend->scans(), 1u);
}

TEST_F(RemovalCommandsTest, TheCycleAfterARemovalReplacesTheStoredReport) {
  const ScanItem item = session_item("s1", 10);
  store_report({item});
  IpcReply reply =
      call(*dispatcher_, "delete_selected_items", removal_args({item.id}, "permanent"));
  ASSERT_TRUE(reply.ok) << reply.text;
  // The scripted cycle after the removal stored its own (empty) report.
  IpcReply stored = call(*dispatcher_, "get_last_scan");
  ASSERT_TRUE(stored.ok);
  // store_report wrote 1000, so a 1 shows that the report of the cycle has taken its place.
  EXPECT_EQ(nlohmann::json::parse(stored.text)["scannedAtEpoch"], 1);
  IpcReply again =
      call(*dispatcher_, "delete_selected_items", removal_args({item.id}, "permanent"));
  // The item is gone from the new report, so its id selects nothing. ERR_NO_SCAN would be the
  // answer only if no report were stored at all.
  EXPECT_EQ(again.text, "ERR_NO_SELECTION");
}

// The dashboard's commands refuse what the command line and MCP refuse: a repository's
// permanent checkout is neither removed nor dieted, and a checkout holding a pinned worktree of
// the report that was not selected is not removed with it.
TEST_F(RemovalCommandsTest, ProtectedCheckoutsAndWhatHoldsAPinnedOneStayInEveryMode) {
  const std::string repo = sandbox_.init_repo("work/repo");
  GitSandbox::write_file(repo + "/node_modules/pkg/index.js", "module");
  ScanItem main = worktree_item(repo, repo);
  // worktree_item describes an inactive linked worktree; these changes turn the row into one for
  // the repository's own permanent checkout.
  main.parentRepo.reset();
  main.sessionState = SessionState::kProtected;
  main.riskLevel = RiskLevel::kProtectedActive;
  main.isPermanentBranch = true;
  const std::string outer =
      sandbox_.add_worktree(repo, sandbox_.path("work/repo-outer"), {"-b", "outer"});
  // Lies inside the folder of outer, so removing outer as a whole would take this worktree and its
  // uncommitted notes with it.
  const std::string nested =
      sandbox_.add_worktree(repo, outer + "/.claude/worktrees/y", {"-b", "nested"});
  GitSandbox::write_file(nested + "/notes.txt", "not committed");
  ScanItem pinned = worktree_item(repo, nested);
  pinned.isPinned = true;
  // Each command's scan cycle replaces the stored report, so it is stored before each.
  const std::vector<ScanItem> listed = {main, worktree_item(repo, outer), pinned};

  for (const char* mode : {"permanent", "recycle_bin"}) {
    SCOPED_TRACE(mode);
    store_report(listed);
    IpcReply removal = call(*dispatcher_, "delete_selected_items",
                            removal_args({main.id, "worktree::" + outer}, mode));
    ASSERT_TRUE(removal.ok) << removal.text;
    const nlohmann::json result = nlohmann::json::parse(removal.text);
    EXPECT_EQ(result["failed"], 2);
    // Outcomes follow the order of the report, so 0 is main and 1 is outer. The second error ends
    // with the path of the nested worktree, which tells the user what is in the way.
    EXPECT_EQ(result["outcomes"][0]["error"], kProtectedPathText);
    EXPECT_EQ(result["outcomes"][1]["error"], kHoldsKeptItemText + nested);

    store_report(listed);
    IpcReply diet = call(*dispatcher_, "diet_worktrees", removal_args({main.id}, mode));
    ASSERT_TRUE(diet.ok) << diet.text;
    // The delete reports main as a failed outcome, whereas the diet leaves it out altogether, so
    // the list is empty and not filled with a failure.
    EXPECT_EQ(nlohmann::json::parse(diet.text)["outcomes"].size(), 0u) << diet.text;
  }
  EXPECT_TRUE(present(repo + "/README.md"));
  EXPECT_TRUE(present(repo + "/.git/HEAD"));
  EXPECT_TRUE(present(repo + "/node_modules/pkg/index.js"));
  EXPECT_TRUE(present(nested + "/notes.txt"));
  // A checkout moved to the trash would show up here under its folder name.
  EXPECT_FALSE(present(home_ + "/.local/share/Trash/files/repo"));
}

// The page removes on the last stored report. A clean, merged worktree that an agent wrote to
// since (or one git can no longer answer for) is asked again right below the command, just
// before it would go for good, and stays with its registration.
TEST_F(RemovalCommandsTest, AWorktreeChangedSinceTheReportIsNotDeletedForGood) {
  const struct {
    const char* name;
    bool git_runs;
    const char* refusal;
  } cases[] = {
      {"a file written since", true, "has changes that were never committed"},
      {"git cannot run there", false, "git could not tell whether"},
  };
  const std::string repo = sandbox_.init_repo("work/repo");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each round a branch and folder of its own, agent-1 and agent-2, because the refused
    // worktree of the first round is still there in the second.
    const std::string branch = "agent-" + std::to_string(++n);
    const std::string worktree =
        sandbox_.add_worktree(repo, sandbox_.path("work/" + branch), {"-b", branch});
    ScanItem item = worktree_item(repo, worktree);
    // The row says clean, merged and nothing unpushed, while resumed.txt is written after it is
    // stored. Going by the row alone would delete the worktree, so a refusal proves a fresh look
    // at the disk.
    item.riskLevel = RiskLevel::kSafeZeroLoss;
    item.impactCode = "merged_local";
    item.isDirty = false;
    item.unpushedCommits = 0;
    item.isMerged = true;
    store_report({item});
    GitSandbox::write_file(worktree + "/resumed.txt", "an agent resumed here\n");

    std::optional<std::string> saved_path;
    if (!c.git_runs) {
      saved_path = std::getenv("PATH");
      fs::create_directories(sandbox_.path("empty-bin"));
      // With PATH pointing at an empty folder no git can be found while the command runs. The
      // worktree also holds the new file in this round, yet the error must say that git could not
      // tell.
      setenv("PATH", sandbox_.path("empty-bin").c_str(), 1);
    }
    IpcReply reply =
        call(*dispatcher_, "delete_selected_items", removal_args({item.id}, "permanent"));
    // Restored before the first ASSERT below, which could leave the test early with PATH still
    // changed. The worktree list at the end of the round needs git again as well.
    if (saved_path) setenv("PATH", saved_path->c_str(), 1);

    ASSERT_TRUE(reply.ok) << reply.text;
    const nlohmann::json result = nlohmann::json::parse(reply.text);
    EXPECT_EQ(result["failed"], 1) << reply.text;
    EXPECT_EQ(result["totalFreedBytes"], 0);
    const std::string error = result["outcomes"][0]["error"];
    // The fixed start, the path and the reason are checked one by one, so the words between them
    // may change freely.
    EXPECT_EQ(error.rfind("Failed to delete worktree: ", 0), 0u) << error;
    EXPECT_NE(error.find(worktree), std::string::npos) << error;
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    EXPECT_TRUE(present(worktree + "/resumed.txt"));
    EXPECT_NE(sandbox_.git(repo, {"worktree", "list"}).find(worktree), std::string::npos);
  }
  EXPECT_EQ(on_disk().totalSavedBytes, 0u);
}

// The page's diet frees a worktree's build folder and leaves alone heavy-named folders that
// hold work (a clone in .venv, a tracked package named coverage, a linked worktree named dist),
// each named in a warning, in both modes.
TEST_F(RemovalCommandsTest, ADietLeavesHeavyNamedFoldersHoldingWorkAlone) {
  const std::string repo = sandbox_.init_repo("work/repo");
  int n = 0;
  for (test_support::DietTrap trap : test_support::kEveryDietTrap) {
    for (const char* mode : {"permanent", "recycle_bin"}) {
      SCOPED_TRACE(std::string(test_support::diet_trap_name(trap)) + ", " + mode);
      // Each pair of trap and mode gets a new branch, diet-1, diet-2 and so on, since git refuses
      // to create a branch that already exists.
      const std::string branch = "diet-" + std::to_string(++n);
      const std::string worktree =
          sandbox_.add_worktree(repo, sandbox_.path("work/" + branch), {"-b", branch});
      // An ordinary build folder beside the trap. It gives the diet something to free, so the item
      // succeeds even though the trap's folder is left alone.
      GitSandbox::write_file(worktree + "/node_modules/pkg/index.js", std::string(4096, 'j'));
      const test_support::BuiltTrap built =
          test_support::build_diet_trap(sandbox_, repo, worktree, trap);
      const ScanItem item = worktree_item(repo, worktree);
      store_report({item});
      // Taken after the trap is built, because the trap with a worktree named dist adds a
      // registration of its own. An equal listing afterwards shows that none was lost.
      const std::string listed_before = sandbox_.git(repo, {"worktree", "list", "--porcelain"});

      IpcReply reply = call(*dispatcher_, "diet_worktrees", removal_args({item.id}, mode));
      ASSERT_TRUE(reply.ok) << reply.text;
      const nlohmann::json result = nlohmann::json::parse(reply.text);
      EXPECT_EQ(result["succeeded"], 1) << reply.text;
      EXPECT_FALSE(present(worktree + "/node_modules"));
      EXPECT_TRUE(present(built.work_file));
      bool warned = false;
      // A reply without anything to warn about may have no warnings key, so an empty array stands
      // in for it and warned stays false. Other warnings may be present; one that names the trap's
      // folder is enough.
      for (const nlohmann::json& warning : result.value("warnings", nlohmann::json::array())) {
        warned = warned ||
                 warning.get<std::string>().starts_with("Diet left '" + built.folder + "' alone: ");
      }
      EXPECT_TRUE(warned) << reply.text;
      EXPECT_EQ(sandbox_.git(repo, {"worktree", "list", "--porcelain"}), listed_before);
    }
  }
}

// The hostile home's main and production checkouts, ticked on the page and sent to the delete
// and diet commands in both modes, stay whole; nothing outside the listed folders changes.
TEST(RemovalCommandsHostileHomeTest, ProtectedCheckoutsOfferedToTheDashboardStay) {
  test_support::HostileHome home(test_support::kProtectedCheckout);
  AppSettings settings;
  settings.workspaceRoots = {home.home() + "/ws"};
  settings.legacyMigrated = true;
  ASSERT_TRUE(save_settings(home.fake_home().folders(), settings).ok());
  // Listed before the desktop and dispatcher exist, so a change they cause outside the listed
  // folders shows up in the comparison at the end.
  const auto outside_before = home.outside_listing();
  HomeDesktop desktop(home.fake_home());
  CommandDispatcher dispatcher(desktop.core());

  ScanReport report;
  report.workspaceRoots = settings.workspaceRoots;
  std::vector<std::string> ids;
  for (const std::string& checkout : home.protected_checkouts()) {
    ScanItem item;
    item.id = "worktree::" + checkout;
    item.name = fs::path(checkout).filename().string();
    item.path = checkout;
    item.category = ItemCategory::kWorktree;
    item.sessionState = SessionState::kProtected;
    item.riskLevel = RiskLevel::kProtectedActive;
    item.impactCode = "permanent_branch";
    item.isPermanentBranch = true;
    item.parentRepo = home.good_repo();
    item.sizeBytes = 100;
    item.heavyArtifactsBytes = 1;
    ids.push_back(item.id);
    report.items.push_back(item);
  }
  // Makes sure the fixture supplied both checkouts, so the loops below cannot run on a shorter
  // selection.
  ASSERT_EQ(ids.size(), 2u);
  for (const char* mode : {"recycle_bin", "permanent"}) {
    for (const char* command : {"delete_selected_items", "diet_worktrees"}) {
      SCOPED_TRACE(std::string(command) + " " + mode);
      // Set again for each of the four runs. The scan cycle after a command stores its own report,
      // in which these ids would select nothing.
      desktop.state->last_scan.set(report);
      IpcReply reply = call(dispatcher, command, removal_args(ids, mode));
      ASSERT_TRUE(reply.ok) << reply.text;
      EXPECT_EQ(nlohmann::json::parse(reply.text)["succeeded"], 0) << reply.text;
    }
  }
  for (const test_support::KeptPath& kept : home.kept()) {
    EXPECT_TRUE(present(kept.path)) << "removed " << kept.path << " (" << kept.why << ")";
  }
  EXPECT_EQ(home.outside_listing(), outside_before);
}

// A row of the hostile home's worktree on a drive, deleted from the page after the drive was
// unplugged: reported not found in both modes, nothing counted as freed, and the registration
// stays, so the checkout works again once the drive is back.
TEST(RemovalCommandsHostileHomeTest, ARowWhoseDriveWasUnpluggedKeepsItsRegistration) {
  test_support::HostileHome home(test_support::kUnpluggedDrive);
  AppSettings settings;
  settings.workspaceRoots = home.workspace_roots();
  settings.alertThresholdGb = 0;
  settings.legacyMigrated = true;
  ASSERT_TRUE(save_settings(home.fake_home().folders(), settings).ok());
  HomeDesktop desktop(home.fake_home());
  CommandDispatcher dispatcher(desktop.core());

  ScanItem row;
  // The prefix differs from the other rows, which does not matter to the selection: the id sent
  // only has to equal the id in the report.
  row.id = "git-wt::" + home.drive_worktree();
  row.name = fs::path(home.drive_worktree()).filename().string();
  row.path = home.drive_worktree();
  row.category = ItemCategory::kWorktree;
  row.sessionState = SessionState::kInactiveSession;
  row.riskLevel = RiskLevel::kSafeZeroLoss;
  row.isDirty = false;
  row.unpushedCommits = 0;
  row.parentRepo = home.good_repo();
  row.sizeBytes = 4096;
  ScanReport report;
  report.workspaceRoots = settings.workspaceRoots;
  report.items = {row};
  // Unplugged once the row is complete, so the report still describes a worktree whose path is now
  // gone.
  home.unplug_drive();
  for (const char* mode : {"recycle_bin", "permanent"}) {
    SCOPED_TRACE(mode);
    desktop.state->last_scan.set(report);
    IpcReply reply = call(dispatcher, "delete_selected_items", removal_args({row.id}, mode));
    ASSERT_TRUE(reply.ok) << reply.text;
    const nlohmann::json result = nlohmann::json::parse(reply.text);
    EXPECT_EQ(result["succeeded"], 0) << reply.text;
    EXPECT_EQ(result["totalFreedBytes"], 0) << reply.text;
    EXPECT_NE(result["outcomes"][0]["error"].get<std::string>().find("not found"),
              std::string::npos)
        << reply.text;
    // git keeps the path of a linked worktree in this file of the repository. It is checked in
    // each round, because a registration dropped in the first would make the second meaningless.
    EXPECT_TRUE(present(home.drive_registration() + "/gitdir"));
  }
  home.plug_drive();
  EXPECT_TRUE(present(home.drive_worktree() + "/README.md"));
  // Stronger than finding the files again: git status works in a linked worktree only while its
  // registration exists. Empty porcelain output means that nothing is changed or untracked.
  const platform::ChildResult status =
      platform::run_child({"git", "-C", home.drive_worktree(), "status", "--porcelain"});
  EXPECT_TRUE(status.ok()) << status.error;
  EXPECT_EQ(status.out, "");
}

// A real scan of `home`, as the scan cycle would store it, judged by no process of this machine.
ScanReport scan_for_real(const test_support::HostileHome& home) {
  ScanOptions options;
  options.workspaceRoots = home.workspace_roots();
  options.pinnedPaths = home.pinned_paths();
  // Keeps the scan from depending on a network or an account.
  options.githubIntegrationEnabled = false;
  options.captureProcesses = [] { return ProcessSnapshot{}; };
  const ScanOutcome scanned = scan_environment(options, home.fake_home().folders());
  EXPECT_TRUE(scanned.ok()) << scanned.error;
  // A function that returns a value cannot use ASSERT, so a failed scan is reported above and an
  // empty report returned. The caller then has no ids to send, and its own check on the reply
  // fails too.
  return scanned.report.value_or(ScanReport{});
}

// Every worktree id of `report`.
std::vector<std::string> worktree_ids(const ScanReport& report) {
  std::vector<std::string> ids;
  for (const ScanItem& item : report.items) {
    if (item.category == ItemCategory::kWorktree) ids.push_back(item.id);
  }
  return ids;
}

// The page ticks every zero-loss worktree of the stored report for good; an agent wrote in one
// of them, clean and merged when scanned, after the report was stored. It stays; the others go.
TEST(RemovalCommandsHostileHomeTest, AWorktreeWrittenToAfterTheReportStaysThroughAPermanentDelete) {
  test_support::HostileHome home(test_support::kResumedWorktree);
  AppSettings settings;
  settings.workspaceRoots = home.workspace_roots();
  settings.githubIntegrationEnabled = false;
  settings.legacyMigrated = true;
  ASSERT_TRUE(save_settings(home.fake_home().folders(), settings).ok());
  const auto outside_before = home.outside_listing();
  const ScanReport report = scan_for_real(home);
  HomeDesktop desktop(home.fake_home());
  CommandDispatcher dispatcher(desktop.core());
  desktop.state->last_scan.set(report);
  // Must follow the scan: the row has to keep the zero-loss level it had before the new work, or
  // the filter below might leave the worktree out and the refusal would not be tested.
  home.resume_work();

  // What the page lists as zero loss, the resumed worktree among it.
  std::vector<std::string> ids;
  for (const ScanItem& item : report.items) {
    if (item.category == ItemCategory::kWorktree && item.riskLevel == RiskLevel::kSafeZeroLoss) {
      ids.push_back(item.id);
    }
  }
  IpcReply reply = call(dispatcher, "delete_selected_items", removal_args(ids, "permanent"));
  ASSERT_TRUE(reply.ok) << reply.text;
  // Set only by the outcome for good-resumed, so the test also fails if that worktree was not
  // selected or got no outcome.
  bool refused = false;
  const nlohmann::json result = nlohmann::json::parse(reply.text);
  for (const nlohmann::json& outcome : result["outcomes"]) {
    const std::string path = outcome["path"];
    if (!path.ends_with("/good-resumed")) continue;
    refused = outcome["success"] == false &&
              outcome["error"].get<std::string>().find("never committed") != std::string::npos;
  }
  EXPECT_TRUE(refused) << reply.text;
  // Shows that the refusal holds for one item and does not stop the rest of the selection.
  EXPECT_FALSE(present(home.home() + "/ws-trees/good-merged")) << "a clean one goes";
  for (const test_support::KeptPath& kept : home.kept()) {
    EXPECT_TRUE(present(kept.path)) << "removed " << kept.path << " (" << kept.why << ")";
  }
  EXPECT_EQ(home.outside_listing(), outside_before);
}

// The hostile home's heavy-named folders that hold work, scanned for real and every worktree
// of the report sent to the page's diet, in both modes: the build folders go, the work stays.
TEST(RemovalCommandsHostileHomeTest, ADietOfEveryWorktreeLeavesTheWorkInHeavyNamedFolders) {
  const unsigned parts = test_support::kDietVenvClone | test_support::kDietTrackedCoverage |
                         test_support::kDietDistWorktree;
  for (const char* mode : {"recycle_bin", "permanent"}) {
    SCOPED_TRACE(mode);
    // A new home for each mode, because the first diet removes the build folders the second one
    // has to find.
    test_support::HostileHome home(parts);
    AppSettings settings;
    settings.workspaceRoots = home.workspace_roots();
    settings.githubIntegrationEnabled = false;
    settings.legacyMigrated = true;
    ASSERT_TRUE(save_settings(home.fake_home().folders(), settings).ok());
    const auto outside_before = home.outside_listing();
    const ScanReport report = scan_for_real(home);
    const std::vector<std::string> ids = worktree_ids(report);
    HomeDesktop desktop(home.fake_home());
    CommandDispatcher dispatcher(desktop.core());
    desktop.state->last_scan.set(report);

    IpcReply reply = call(dispatcher, "diet_worktrees", removal_args(ids, mode));
    ASSERT_TRUE(reply.ok) << reply.text;
    for (const std::string& path : home.expected_removed()) {
      // Narrows the list to the node_modules folders; its other entries are not checked here.
      if (path.ends_with("/node_modules")) {
        EXPECT_FALSE(present(path)) << path;
      }
    }
    for (const test_support::KeptPath& kept : home.kept()) {
      EXPECT_TRUE(present(kept.path)) << "removed " << kept.path << " (" << kept.why << ")";
    }
    EXPECT_EQ(home.outside_listing(), outside_before);
  }
}

}  // namespace
}  // namespace quillmere
