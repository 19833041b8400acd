// Worktree classification: every rule, every note, the item fields and the age edge cases.
#include "scanner/worktree_classify.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// A fixed current time in epoch seconds, passed to the classifier so that ages do not depend on
// the clock. Rows set mtime relative to it.
constexpr std::int64_t kClassifyNow = 1'800'000'000;
// Threshold in hours, while mtime offsets are in seconds: 24 * 3600 seconds is exactly on it.
constexpr double kClassifyStale = 24.0;

// Builds a pull request whose branch and head commit equal those in base_facts(), so rows differ
// only in number and state. The state is kept in the spelling given, since rows vary its letter
// case on purpose.
GhPr pr_with(std::uint64_t number, std::string state) {
  GhPr pr;
  pr.number = number;
  pr.state = std::move(state);
  pr.title = "Add feature";
  pr.url = "https://github.com/o/r/pull/" + std::to_string(number);
  pr.headRefName = "feature";
  pr.headRefOid = "abc1234";
  return pr;
}

// A fresh (one hour old), clean, unmerged, inactive worktree with all git facts known.
WorktreeFacts base_facts() {
  // Left unchanged, these facts classify as inactive_worktree with kHistoryOld and no automatic
  // selection. Each row changes only what its rule needs, so a new default here shifts the
  // expectations of many rows.
  WorktreeFacts f;
  f.candidate.id = "git-wt::\\w\\app-wt";
  f.candidate.name = "app-wt";
  f.candidate.path = "/w/app-wt";
  // This text ends every expected note; a rule or merge message, if there is one, goes in front of
  // it, joined by a dash.
  f.candidate.note = "Linked worktree";
  f.candidate.parentRepo = "/w/app";
  f.candidate.app = AppKind::kGitWorkspace;
  f.branch = "feature";
  f.headSha = "abc1234";
  f.githubRepo = "o/r";
  // Zero is a known count. Resetting the optional means git could not tell, which leads to a
  // different rule.
  f.unpushed = 0;
  f.sizeBytes = 5000;
  f.heavyBytes = 3000;
  // One hour old, well under the 24 hour threshold, so a row must move mtime back to become stale.
  f.mtime = kClassifyNow - 3600;
  f.dirty = false;
  f.mergedLocal = false;
  return f;
}

// One case: a change to the base facts and the five outputs expected from it. The three tables
// that follow the first one use the same type with other starting facts.
struct ClassifyRow {
  const char* name;
  // A plain function pointer, so the row lambdas cannot capture anything. They can still use
  // kClassifyNow because it is a namespace-scope constant.
  void (*setup)(WorktreeFacts&, std::optional<GhPr>&);
  const char* impact;
  RiskLevel risk;
  // Follows its own order, apart from the impact: active, then protected for a permanent checkout,
  // then needs-review for an open pull request, then orphaned if merged or an orphan, else
  // inactive. A dirty worktree with an open pull request is thus dirty_worktree by impact but
  // kNeedsReview by state.
  SessionState state;
  // Whether the item may be selected without the user. A merged pull request gives true at any age
  // for the pr_merged_clean and unpushed_commits impacts; branch_merged_local and
  // inactive_worktree need an age of at least 24 hours or an orphan.
  bool safe;
  // The permanent message comes first, even where active decides the impact. A lock message
  // appears only when the lock decides. After those come the open or merged pull request, then the
  // local merge, and otherwise the candidate's own note stands alone.
  const char* note;
};

// Rows that set several facts at once pin which rule wins. Active beats permanent, permanent beats
// locked and dirty, dirty beats an open pull request, an open one beats unpushed commits, and
// unpushed commits beat both kinds of merge. Inactive is what remains. Reordering the classifier's
// checks should break at least one of these combined rows.
TEST(WorktreeClassifyTest, RuleAndNoteTable) {
  const std::vector<ClassifyRow> rows = {
      {"active", [](WorktreeFacts& f, std::optional<GhPr>&) { f.candidate.active = true; },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "Linked worktree"},
      {"active with open pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Activity decides impact, risk and state, yet the note still tells the user about the
         // open pull request.
         f.candidate.active = true;
         pr = pr_with(7, "OPEN");
       },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "GitHub PR #7 still open — Linked worktree"},
      {"active and permanent",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // The impact comes from activity but the note from permanence, so the two are chosen
         // separately.
         f.candidate.active = true;
         f.permanent = true;
       },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "Protected permanent checkout/branch — Linked worktree"},
      {"permanent with open pr and dirty",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Permanence wins over both other facts, in the note as well, where pull request 8 is not
         // mentioned.
         f.permanent = true;
         f.dirty = true;
         pr = pr_with(8, "OPEN");
       },
       "permanent_branch", RiskLevel::kProtectedActive, SessionState::kProtected, false,
       "Protected permanent checkout/branch — Linked worktree"},
      {"locked, merged locally and stale",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Merged and 100 hours old would be selected as branch_merged_local; the lock alone
         // prevents that. The state is still kOrphaned because of the merge.
         f.locked = true;
         f.mergedLocal = true;
         f.mtime = kClassifyNow - 100 * 3600;
       },
       "locked_worktree", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "Locked with git worktree lock — Linked worktree"},
      {"locked with merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Without the lock this would be pr_merged_clean, zero loss and selected.
         f.locked = true;
         pr = pr_with(13, "MERGED");
       },
       "locked_worktree", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "Locked with git worktree lock — Linked worktree"},
      {"locked and orphaned",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Being an orphan normally stands in for age, but it does not get past a lock.
         f.locked = true;
         f.candidate.orphan = true;
       },
       "locked_worktree", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "Locked with git worktree lock — Linked worktree"},
      {"locked and active",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // The lock leaves no trace in the note here, because another rule decided.
         f.locked = true;
         f.candidate.active = true;
       },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "Linked worktree"},
      {"locked, active and merged locally",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // With the lock message out of play, the local merge supplies the note.
         f.locked = true;
         f.candidate.active = true;
         f.mergedLocal = true;
       },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "Merged locally into default branch — Linked worktree"},
      {"locked and permanent",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         f.locked = true;
         f.permanent = true;
       },
       "permanent_branch", RiskLevel::kProtectedActive, SessionState::kProtected, false,
       "Protected permanent checkout/branch — Linked worktree"},
      {"open pr and dirty",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Lower-case "open" must count as open. Dirtiness takes the impact, while state and note
         // come from the pull request.
         f.dirty = true;
         pr = pr_with(9, "open");
       },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kNeedsReview, false,
       "GitHub PR #9 still open — Linked worktree"},
      {"open pr, dirty unknown",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // An open pull request is tested before unknown git state, so the missing answer does not
         // change the impact. The mixed-case state is accepted as well.
         f.dirty.reset();
         pr = pr_with(10, "Open");
       },
       "pr_open", RiskLevel::kCautionBackup, SessionState::kNeedsReview, false,
       "GitHub PR #10 still open — Linked worktree"},
      {"dirty, no pr", [](WorktreeFacts& f, std::optional<GhPr>&) { f.dirty = true; },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Linked worktree"},
      {"dirty with merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // A merged pull request does not cover uncommitted changes, so nothing is selected
         // although the state is kOrphaned.
         f.dirty = true;
         pr = pr_with(11, "MERGED");
       },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "GitHub PR #11 merged — Linked worktree"},
      {"unpushed with merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // The merged pull request makes this the one unpushed case that is selected
         // automatically; its risk stays at kCautionBackup.
         f.unpushed = 3;
         pr = pr_with(12, "MERGED");
       },
       "unpushed_commits", RiskLevel::kCautionBackup, SessionState::kOrphaned, true,
       "GitHub PR #12 merged — Linked worktree"},
      {"unpushed, merged locally",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Same count as the row before, but a local merge does not lift the block on automatic
         // selection.
         f.unpushed = 3;
         f.mergedLocal = true;
       },
       "unpushed_commits", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "Merged locally into default branch — Linked worktree"},
      {"unpushed, not merged", [](WorktreeFacts& f, std::optional<GhPr>&) { f.unpushed = 1; },
       "unpushed_commits", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Linked worktree"},
      {"merged pr, clean",
       [](WorktreeFacts&, std::optional<GhPr>& pr) { pr = pr_with(13, "merged"); },
       "pr_merged_clean", RiskLevel::kSafeZeroLoss, SessionState::kOrphaned, true,
       "GitHub PR #13 merged — Linked worktree"},
      {"merged locally, unpushed 0, young",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Two hours is below the threshold: zero loss by risk, but not yet selected.
         f.mergedLocal = true;
         f.mtime = kClassifyNow - 2 * 3600;
       },
       "branch_merged_local", RiskLevel::kSafeZeroLoss, SessionState::kOrphaned, false,
       "Merged locally into default branch — Linked worktree"},
      {"merged locally, exactly at threshold",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Age is 86400 / 3600 = 24.0 hours, and the comparison includes equality, so this one is
         // selected.
         f.mergedLocal = true;
         f.mtime = kClassifyNow - 24 * 3600;
       },
       "branch_merged_local", RiskLevel::kSafeZeroLoss, SessionState::kOrphaned, true,
       "Merged locally into default branch — Linked worktree"},
      {"merged locally, young but orphan",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Still one hour old from the base facts; being an orphan replaces the age condition.
         f.mergedLocal = true;
         f.candidate.orphan = true;
       },
       "branch_merged_local", RiskLevel::kSafeZeroLoss, SessionState::kOrphaned, true,
       "Merged locally into default branch — Linked worktree"},
      {"closed pr falls through to inactive",
       [](WorktreeFacts&, std::optional<GhPr>& pr) { pr = pr_with(14, "CLOSED"); },
       "inactive_worktree", RiskLevel::kHistoryOld, SessionState::kInactiveSession, false,
       "Linked worktree"},
      {"near-miss state OPENED is not open",
       [](WorktreeFacts&, std::optional<GhPr>& pr) { pr = pr_with(15, "OPENED"); },
       "inactive_worktree", RiskLevel::kHistoryOld, SessionState::kInactiveSession, false,
       "Linked worktree"},
      {"closed pr, merged locally: no pr prefix",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // A closed pull request counts as neither open nor merged, so the local merge decides and
         // also supplies the note. At 30 hours the item is old enough to be selected.
         f.mergedLocal = true;
         f.mtime = kClassifyNow - 30 * 3600;
         pr = pr_with(16, "CLOSED");
       },
       "branch_merged_local", RiskLevel::kSafeZeroLoss, SessionState::kOrphaned, true,
       "Merged locally into default branch — Linked worktree"},
      {"closed pr, dirty",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Closed leaves the state at kInactiveSession, where an open one would give kNeedsReview
         // and a merged one kOrphaned.
         f.dirty = true;
         pr = pr_with(17, "closed");
       },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Linked worktree"},
      {"near-miss state MERGE is not merged",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // The state must match as a whole word, not as a prefix. Selection is true here through
         // the age of 30 hours, not through the pull request.
         f.mtime = kClassifyNow - 30 * 3600;
         pr = pr_with(18, "MERGE");
       },
       "inactive_worktree", RiskLevel::kHistoryOld, SessionState::kInactiveSession, true,
       "Linked worktree"},
      {"permanent alone",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Old enough to be selected if it were merely inactive; permanence rules that out at any
         // age.
         f.permanent = true;
         f.mtime = kClassifyNow - 30 * 3600;
       },
       "permanent_branch", RiskLevel::kProtectedActive, SessionState::kProtected, false,
       "Protected permanent checkout/branch — Linked worktree"},
      {"permanent note hides a merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         f.permanent = true;
         pr = pr_with(19, "MERGED");
       },
       "permanent_branch", RiskLevel::kProtectedActive, SessionState::kProtected, false,
       "Protected permanent checkout/branch — Linked worktree"},
      {"active orphan with merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Orphan plus merged would be selected at once if the worktree were not active.
         f.candidate.active = true;
         f.candidate.orphan = true;
         pr = pr_with(20, "MERGED");
       },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "GitHub PR #20 merged — Linked worktree"},
      {"active, merged locally",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         f.candidate.active = true;
         f.mergedLocal = true;
       },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "Merged locally into default branch — Linked worktree"},
      {"open pr on an orphan, stale",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Every reason for selection is present: orphan, merged locally and 30 hours old. The
         // open pull request overrides them all, including the merge note.
         f.candidate.orphan = true;
         f.mergedLocal = true;
         f.mtime = kClassifyNow - 30 * 3600;
         pr = pr_with(21, "open");
       },
       "pr_open", RiskLevel::kCautionBackup, SessionState::kNeedsReview, false,
       "GitHub PR #21 still open — Linked worktree"},
      {"dirty orphan, no pr",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Uncommitted changes keep an orphan from being selected; the orphan flag only shows in
         // the state.
         f.dirty = true;
         f.candidate.orphan = true;
       },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "Linked worktree"},
      {"unpushed, stale orphan, no pr",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Neither age nor being an orphan makes unpushed commits selectable.
         f.unpushed = 2;
         f.candidate.orphan = true;
         f.mtime = kClassifyNow - 30 * 3600;
       },
       "unpushed_commits", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "Linked worktree"},
      {"unpushed with open pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         f.unpushed = 4;
         pr = pr_with(22, "OPEN");
       },
       "pr_open", RiskLevel::kCautionBackup, SessionState::kNeedsReview, false,
       "GitHub PR #22 still open — Linked worktree"},
      {"merged pr over git saying not merged, young",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Git explicitly says not merged and the age is 0, yet the merged pull request is enough
         // on its own. Squash merges commonly leave git with that answer.
         f.mergedLocal = false;
         f.mtime = kClassifyNow;
         pr = pr_with(23, "Merged");
       },
       "pr_merged_clean", RiskLevel::kSafeZeroLoss, SessionState::kOrphaned, true,
       "GitHub PR #23 merged — Linked worktree"},
      {"merged locally, just under the threshold",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // 86399 seconds is about 23.9997 hours. Together with the row exactly at 24 hours, this
         // catches rounding and a strict comparison.
         f.mergedLocal = true;
         f.mtime = kClassifyNow - 24 * 3600 + 1;
       },
       "branch_merged_local", RiskLevel::kSafeZeroLoss, SessionState::kOrphaned, false,
       "Merged locally into default branch — Linked worktree"},
      {"inactive, stale",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.mtime = kClassifyNow - 25 * 3600; },
       "inactive_worktree", RiskLevel::kHistoryOld, SessionState::kInactiveSession, true,
       "Linked worktree"},
      {"inactive, orphan, young",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.candidate.orphan = true; },
       "inactive_worktree", RiskLevel::kHistoryOld, SessionState::kOrphaned, true,
       "Linked worktree"},
      {"nothing known, young",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Clearing every optional git fact must lead to the unknown rule, not to
         // inactive_worktree, which is where the base facts would otherwise land.
         f.branch.reset();
         f.headSha.reset();
         f.githubRepo.reset();
         f.unpushed.reset();
         f.dirty.reset();
         f.mergedLocal.reset();
       },
       "git_state_unknown", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Git could not tell whether it holds uncommitted or unpushed work — Linked worktree"},
      {"future mtime is age 0",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.mtime = kClassifyNow + 5000; }, "inactive_worktree",
       RiskLevel::kHistoryOld, SessionState::kInactiveSession, false, "Linked worktree"},
      {"unknown mtime is very old", [](WorktreeFacts& f, std::optional<GhPr>&) { f.mtime = 0; },
       "inactive_worktree", RiskLevel::kHistoryOld, SessionState::kInactiveSession, true,
       "Linked worktree"},
  };
  for (const ClassifyRow& row : rows) {
    // Facts and pull request are rebuilt for each row, so no change leaks into the next one.
    WorktreeFacts facts = base_facts();
    std::optional<GhPr> pr;
    row.setup(facts, pr);
    ScanItem item = classify_worktree(facts, pr, kClassifyStale, kClassifyNow);
    EXPECT_EQ(item.impactCode, row.impact) << row.name;
    EXPECT_EQ(item.riskLevel, row.risk) << row.name;
    EXPECT_EQ(item.sessionState, row.state) << row.name;
    EXPECT_EQ(item.safeToAutoSelect, row.safe) << row.name;
    EXPECT_EQ(item.sessionNote, row.note) << row.name;
    // Category and the unpinned flag are the same for all rows, so they are checked here instead
    // of being table columns.
    EXPECT_EQ(item.category, ItemCategory::kWorktree) << row.name;
    EXPECT_FALSE(item.isPinned) << row.name;
  }
}

// A checkout whose .git is a folder is a whole repository: whatever git says about its branch,
// it is never zero loss and never chosen on its own.
TEST(WorktreeClassifyTest, OwnRepositoryIsNeverZeroLossNorAutoSelected) {
  // Expected only where the own-repository rule decides; it then replaces any pull request or
  // merge message.
  const char* kOwnNote =
      "Repository of its own (.git is a folder), not a linked worktree — Linked worktree";
  const std::vector<ClassifyRow> rows = {
      {"stale, merged locally, orphan",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Merged, orphaned and 720 hours old: a linked worktree with these facts would be zero
         // loss and selected.
         f.mergedLocal = true;
         f.candidate.orphan = true;
         f.mtime = kClassifyNow - 30 * 24 * 3600;
       },
       "own_repository", RiskLevel::kCautionBackup, SessionState::kOrphaned, false, kOwnNote},
      {"merged pr", [](WorktreeFacts&, std::optional<GhPr>& pr) { pr = pr_with(30, "MERGED"); },
       "own_repository", RiskLevel::kCautionBackup, SessionState::kOrphaned, false, kOwnNote},
      {"unpushed with a merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // For a linked worktree this pair is selected as unpushed_commits, so the own-repository
         // rule has to be tested before the unpushed one.
         f.unpushed = 2;
         pr = pr_with(31, "merged");
       },
       "own_repository", RiskLevel::kCautionBackup, SessionState::kOrphaned, false, kOwnNote},
      {"stale and inactive",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.mtime = kClassifyNow - 30 * 3600; },
       "own_repository", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       kOwnNote},
      // Where another rule decides, the note is that rule's own.
      {"dirty keeps its own impact", [](WorktreeFacts& f, std::optional<GhPr>&) { f.dirty = true; },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Linked worktree"},
      {"dirty with a merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Dirtiness is tested first, so the note falls back to the pull request message.
         f.dirty = true;
         pr = pr_with(32, "MERGED");
       },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "GitHub PR #32 merged — Linked worktree"},
      {"active stays protected",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.candidate.active = true; }, "active_session",
       RiskLevel::kProtectedActive, SessionState::kActive, false, "Linked worktree"},
      {"open pr decides", [](WorktreeFacts&, std::optional<GhPr>& pr) { pr = pr_with(33, "open"); },
       "pr_open", RiskLevel::kCautionBackup, SessionState::kNeedsReview, false,
       "GitHub PR #33 still open — Linked worktree"},
      {"permanent stays protected",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.permanent = true; }, "permanent_branch",
       RiskLevel::kProtectedActive, SessionState::kProtected, false,
       "Protected permanent checkout/branch — Linked worktree"},
  };
  for (const ClassifyRow& row : rows) {
    WorktreeFacts facts = base_facts();
    // Set for the whole table before the row's own change, which leaves the rest of the base facts
    // untouched.
    facts.ownRepository = true;
    std::optional<GhPr> pr;
    row.setup(facts, pr);
    ScanItem item = classify_worktree(facts, pr, kClassifyStale, kClassifyNow);
    EXPECT_EQ(item.impactCode, row.impact) << row.name;
    EXPECT_EQ(item.riskLevel, row.risk) << row.name;
    EXPECT_EQ(item.sessionState, row.state) << row.name;
    EXPECT_EQ(item.safeToAutoSelect, row.safe) << row.name;
    EXPECT_EQ(item.sessionNote, row.note) << row.name;
  }
}

// Runs a table with the checks on impact, risk, state, selection and note. The common step is
// applied before each row's setup, so a row can still override what the table shares.
void expect_rows(const std::vector<ClassifyRow>& rows, void (*common)(WorktreeFacts&)) {
  for (const ClassifyRow& row : rows) {
    WorktreeFacts facts = base_facts();
    common(facts);
    std::optional<GhPr> pr;
    row.setup(facts, pr);
    ScanItem item = classify_worktree(facts, pr, kClassifyStale, kClassifyNow);
    EXPECT_EQ(item.impactCode, row.impact) << row.name;
    EXPECT_EQ(item.riskLevel, row.risk) << row.name;
    EXPECT_EQ(item.sessionState, row.state) << row.name;
    EXPECT_EQ(item.safeToAutoSelect, row.safe) << row.name;
    EXPECT_EQ(item.sessionNote, row.note) << row.name;
  }
}

// What git could not tell (a moved main repository, another user's checkout, a time-out, a
// broken .git) may be work found nowhere else: never read as clean or fully pushed.
TEST(WorktreeClassifyTest, UnknownDirtinessOrUnpushedCountIsNeverZeroLossNorAutoSelected) {
  // The same text serves for unknown dirtiness, an unknown unpushed count, or both.
  const char* kUnknownNote =
      "Git could not tell whether it holds uncommitted or unpushed work — Linked worktree";
  const std::vector<ClassifyRow> rows = {
      {"dirty unknown, merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // With dirty known to be false this would be pr_merged_clean and selected; one missing
         // answer removes both.
         f.dirty.reset();
         pr = pr_with(40, "MERGED");
       },
       "git_state_unknown", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       kUnknownNote},
      {"dirty unknown, merged locally, stale orphan",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // 60 days old, merged and orphaned, so each way to selection except a merged pull request
         // is covered at once.
         f.dirty.reset();
         f.mergedLocal = true;
         f.candidate.orphan = true;
         f.mtime = kClassifyNow - 60 * 24 * 3600;
       },
       "git_state_unknown", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       kUnknownNote},
      {"unpushed unknown, merged pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // A missing count must not be read as 0, nor get the allowance that a known count has
         // with a merged pull request.
         f.unpushed.reset();
         pr = pr_with(41, "merged");
       },
       "git_state_unknown", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       kUnknownNote},
      {"unpushed unknown, inactive and stale",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Past the threshold at 30 hours, so only the missing count keeps it from being selected
         // as inactive.
         f.unpushed.reset();
         f.mtime = kClassifyNow - 30 * 3600;
       },
       "git_state_unknown", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       kUnknownNote},
      {"both unknown, timed out, orphan",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // The situation after a time-out: no git answer at all. The state is still kOrphaned,
         // because that comes from the candidate and not from git.
         f.dirty.reset();
         f.unpushed.reset();
         f.mergedLocal.reset();
         f.gitTimedOut = true;
         f.candidate.orphan = true;
       },
       "git_state_unknown", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       kUnknownNote},
      // Near misses: a rule before it decides, or only the merge state is unknown.
      {"unpushed unknown but dirty",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // One known danger outranks an unknown one, so the impact names the dirty files.
         f.unpushed.reset();
         f.dirty = true;
       },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Linked worktree"},
      {"dirty unknown with open pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         f.dirty.reset();
         pr = pr_with(42, "OPEN");
       },
       "pr_open", RiskLevel::kCautionBackup, SessionState::kNeedsReview, false,
       "GitHub PR #42 still open — Linked worktree"},
      {"dirty unknown, active",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Activity is decided without any git answer, so missing facts cannot weaken the
         // protection.
         f.dirty.reset();
         f.candidate.active = true;
       },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "Linked worktree"},
      {"dirty unknown, locked",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // The lock is tested before unknown state, and the note names the lock as the reason.
         f.dirty.reset();
         f.locked = true;
       },
       "locked_worktree", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Locked with git worktree lock — Linked worktree"},
      {"only the merge state unknown, stale",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // An unknown merge state is harmless by itself: clean and fully pushed are both known, so
         // age decides as usual.
         f.mergedLocal.reset();
         f.mtime = kClassifyNow - 30 * 3600;
       },
       "inactive_worktree", RiskLevel::kHistoryOld, SessionState::kInactiveSession, true,
       "Linked worktree"},
  };
  // This table shares no extra facts, hence the empty common step.
  expect_rows(rows, [](WorktreeFacts&) {});
}

// git status does not see into ignored folders nor into another repository, so a checkout holding
// a nested clone or worktree is never zero loss, whatever git says about the outer one.
TEST(WorktreeClassifyTest, ACheckoutHoldingAnotherIsNeverZeroLossNorAutoSelected) {
  // Names only the first of the nested checkouts set up for this table, so their order matters.
  const char* kNestedNote =
      "Holds another repository or worktree (/w/app-wt/.claude/worktrees/y) — Linked worktree";
  const std::vector<ClassifyRow> rows = {
      {"merged pr, clean",
       [](WorktreeFacts&, std::optional<GhPr>& pr) { pr = pr_with(50, "MERGED"); },
       "nested_checkout", RiskLevel::kCautionBackup, SessionState::kOrphaned, false, kNestedNote},
      {"merged locally, stale orphan",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // As in the earlier tables, everything that favours selection is switched on to show that
         // the nested rule holds against it.
         f.mergedLocal = true;
         f.candidate.orphan = true;
         f.mtime = kClassifyNow - 60 * 24 * 3600;
       },
       "nested_checkout", RiskLevel::kCautionBackup, SessionState::kOrphaned, false, kNestedNote},
      {"a repository of its own too",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.ownRepository = true; }, "nested_checkout",
       RiskLevel::kCautionBackup, SessionState::kInactiveSession, false, kNestedNote},
      {"git state unknown too", [](WorktreeFacts& f, std::optional<GhPr>&) { f.dirty.reset(); },
       "nested_checkout", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       kNestedNote},
      // Where another rule decides, the note is that rule's own.
      {"dirty keeps its impact", [](WorktreeFacts& f, std::optional<GhPr>&) { f.dirty = true; },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Linked worktree"},
      {"dirty and merged locally",
       [](WorktreeFacts& f, std::optional<GhPr>&) {
         // Since dirtiness decides, the note shows the local merge and says nothing about the
         // nested checkout.
         f.dirty = true;
         f.mergedLocal = true;
       },
       "dirty_worktree", RiskLevel::kCautionBackup, SessionState::kOrphaned, false,
       "Merged locally into default branch — Linked worktree"},
      {"active stays protected",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.candidate.active = true; }, "active_session",
       RiskLevel::kProtectedActive, SessionState::kActive, false, "Linked worktree"},
      {"active with an open pr",
       [](WorktreeFacts& f, std::optional<GhPr>& pr) {
         // Both higher-ranked facts appear: activity in impact and state, the open pull request in
         // the note.
         f.candidate.active = true;
         pr = pr_with(51, "OPEN");
       },
       "active_session", RiskLevel::kProtectedActive, SessionState::kActive, false,
       "GitHub PR #51 still open — Linked worktree"},
      {"locked decides before it", [](WorktreeFacts& f, std::optional<GhPr>&) { f.locked = true; },
       "locked_worktree", RiskLevel::kCautionBackup, SessionState::kInactiveSession, false,
       "Locked with git worktree lock — Linked worktree"},
      {"permanent stays protected",
       [](WorktreeFacts& f, std::optional<GhPr>&) { f.permanent = true; }, "permanent_branch",
       RiskLevel::kProtectedActive, SessionState::kProtected, false,
       "Protected permanent checkout/branch — Linked worktree"},
  };
  expect_rows(rows, [](WorktreeFacts& f) {
    // Two paths, so that a note listing both or picking the last one would fail. The rule ranks
    // above own-repository and unknown state, as two rows of this table show.
    f.nestedCheckouts = {"/w/app-wt/.claude/worktrees/y", "/w/app-wt/vendor/lib"};
  });
}

// Checks that fields are carried over, using a value different from the default where base_facts()
// leaves one empty.
TEST(WorktreeClassifyTest, CopiesCandidateAndFactsIntoTheItem) {
  WorktreeFacts facts = base_facts();
  facts.candidate.sessionId = "sess-1";
  facts.candidate.activeReason = "reason";
  facts.candidate.app = AppKind::kCodexChatGpt;
  // The byte 0xff is not valid in UTF-8. It must come out as one U+FFFD replacement character, so
  // that the item's path is valid text.
  facts.candidate.path = "/w/bad\xff-wt";
  facts.unpushed = 2;
  // Set explicitly, although it is already the default, because the check on isMerged depends on
  // git having said no.
  facts.mergedLocal = false;
  facts.dirty = false;
  const GhPr pr = pr_with(42, "MERGED");
  ScanItem item = classify_worktree(facts, pr, kClassifyStale, kClassifyNow);
  // The id is compared with the candidate's own, since it has to stay unchanged even though the
  // path was altered for display.
  EXPECT_EQ(item.id, facts.candidate.id);
  EXPECT_EQ(item.name, "app-wt");
  EXPECT_EQ(item.app, AppKind::kCodexChatGpt);
  EXPECT_EQ(item.appLabel, std::string(app_label(AppKind::kCodexChatGpt)));
  EXPECT_EQ(item.path, "/w/bad\uFFFD-wt");
  EXPECT_EQ(item.sizeBytes, 5000u);
  EXPECT_EQ(item.heavyArtifactsBytes, 3000u);
  EXPECT_EQ(item.lastModifiedEpoch, kClassifyNow - 3600);
  // 3600 seconds become 1.0 hours, so ages are fractional hours and not whole ones.
  EXPECT_DOUBLE_EQ(item.ageHours, 1.0);
  EXPECT_EQ(item.sessionId, "sess-1");
  EXPECT_EQ(item.parentRepo, "/w/app");
  EXPECT_EQ(item.activeReason, "reason");
  EXPECT_EQ(item.branch, "feature");
  EXPECT_EQ(item.githubRepo, "o/r");
  EXPECT_EQ(item.isDirty, false);
  // A merged pull request makes the item merged even though git said it was not.
  EXPECT_EQ(item.isMerged, true);
  EXPECT_EQ(item.unpushedCommits, 2u);
  EXPECT_FALSE(item.isPermanentBranch);
  EXPECT_EQ(item.prNumber, 42u);
  EXPECT_EQ(item.prState, "MERGED");
  EXPECT_EQ(item.prTitle, "Add feature");
  EXPECT_EQ(item.prUrl, "https://github.com/o/r/pull/42");
}

// Absent answers must stay empty in the item. Filling in false or 0 would show an unknown worktree
// as clean, unmerged or fully pushed.
TEST(WorktreeClassifyTest, UnknownFactsStayNullAndClosedPrStillFillsPrFields) {
  WorktreeFacts facts = base_facts();
  facts.dirty.reset();
  facts.mergedLocal.reset();
  facts.unpushed.reset();
  ScanItem bare = classify_worktree(facts, std::nullopt, kClassifyStale, kClassifyNow);
  EXPECT_FALSE(bare.isDirty.has_value());
  EXPECT_FALSE(bare.isMerged.has_value());
  EXPECT_FALSE(bare.unpushedCommits.has_value());
  EXPECT_FALSE(bare.prNumber.has_value());
  EXPECT_FALSE(bare.prState.has_value());

  // The pull request fields are filled whatever its state, although a closed one has no influence
  // on the note or the impact.
  ScanItem closed = classify_worktree(facts, pr_with(5, "CLOSED"), kClassifyStale, kClassifyNow);
  EXPECT_EQ(closed.prState, "CLOSED");
  EXPECT_EQ(closed.prNumber, 5u);
  // Only a merged pull request can settle the merge state; a closed one leaves git's missing
  // answer as it is.
  EXPECT_FALSE(closed.isMerged.has_value());
}

// An mtime 100 seconds ahead gives age 0, not a negative age. Since 0 >= 0.0 holds, a zero
// threshold selects it.
TEST(WorktreeClassifyTest, ZeroThresholdMakesEvenFutureWorktreesStale) {
  WorktreeFacts facts = base_facts();
  facts.mtime = kClassifyNow + 100;
  EXPECT_TRUE(classify_worktree(facts, std::nullopt, 0.0, kClassifyNow).safeToAutoSelect);
  // The same age 0 falls short of half an hour, which shows that the threshold argument decides
  // and not the future time itself.
  EXPECT_FALSE(classify_worktree(facts, std::nullopt, 0.5, kClassifyNow).safeToAutoSelect);
}

}  // namespace
}  // namespace quillmere
