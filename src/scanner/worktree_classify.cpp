#include "scanner/worktree_classify.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "files/source_fs.h"
#include "text/text.h"

namespace quillmere {

namespace {

// The em dash joining a note's prefix to the finder's own note.
constexpr const char* kDash = " \u2014 ";

// Which rule decided an item, where its note depends on it.
enum class Rule { kOther, kLocked, kNested, kOwnRepository, kGitStateUnknown };

struct Verdict {
  const char* impact;
  RiskLevel risk;
  bool safe;
  Rule rule = Rule::kOther;
};

}  // namespace

ScanItem classify_worktree(const WorktreeFacts& facts, const std::optional<GhPr>& pr,
                           double stale_hours, std::int64_t now) {
  const WorktreeCandidate& candidate = facts.candidate;
  const bool pr_open = pr && equals_ignoring_ascii_case(pr->state, "open");
  const bool pr_merged = pr && equals_ignoring_ascii_case(pr->state, "merged");
  const std::optional<bool> merged = pr_merged ? std::optional<bool>(true) : facts.mergedLocal;
  const bool merged_true = merged.value_or(false);
  const bool dirty = facts.dirty.value_or(false);
  const bool unpushed = facts.unpushed.value_or(0) > 0;
  const bool unknown = !facts.dirty || !facts.unpushed;
  const bool nested = !facts.nestedCheckouts.empty();
  const double age = age_hours(now, facts.mtime);
  const bool stale = age >= stale_hours;

  SessionState state;
  if (candidate.active) {
    state = SessionState::kActive;
  } else if (pr_open || facts.permanent) {
    state = facts.permanent ? SessionState::kProtected : SessionState::kNeedsReview;
  } else if (merged_true || candidate.orphan) {
    state = SessionState::kOrphaned;
  } else {
    state = SessionState::kInactiveSession;
  }

  Verdict verdict;
  if (candidate.active) {
    verdict = {"active_session", RiskLevel::kProtectedActive, false};
  } else if (facts.permanent) {
    verdict = {"permanent_branch", RiskLevel::kProtectedActive, false};
  } else if (facts.locked) {
    verdict = {kLockedWorktreeImpact, RiskLevel::kCautionBackup, false, Rule::kLocked};
  } else if (pr_open && dirty) {
    verdict = {kDirtyWorktreeImpact, RiskLevel::kCautionBackup, false};
  } else if (pr_open) {
    verdict = {"pr_open", RiskLevel::kCautionBackup, false};
  } else if (dirty) {
    verdict = {kDirtyWorktreeImpact, RiskLevel::kCautionBackup, false};
  } else if (nested) {
    // git status does not look inside ignored folders, nor into another repository's work:
    // whatever a nested clone or worktree holds is unknown here and would go with this one.
    verdict = {kNestedCheckoutImpact, RiskLevel::kCautionBackup, false, Rule::kNested};
  } else if (facts.ownRepository) {
    // A whole repository with its history, not a checkout git can recreate: never zero loss.
    verdict = {kOwnRepositoryImpact, RiskLevel::kCautionBackup, false, Rule::kOwnRepository};
  } else if (unknown) {
    // What git could not tell may be work found nowhere else.
    verdict = {kGitStateUnknownImpact, RiskLevel::kCautionBackup, false, Rule::kGitStateUnknown};
  } else if (unpushed) {
    verdict = {"unpushed_commits", RiskLevel::kCautionBackup, pr_merged};
  } else if (pr_merged) {
    verdict = {"pr_merged_clean", RiskLevel::kSafeZeroLoss, true};
  } else if (merged_true) {
    verdict = {"branch_merged_local", RiskLevel::kSafeZeroLoss, stale || candidate.orphan};
  } else {
    verdict = {"inactive_worktree", RiskLevel::kHistoryOld, stale || candidate.orphan};
  }

  // The notes of the lock, nested work, own repository and unknown state rules appear only
  // where that rule decided; everywhere else the permanent, pull-request and merge notes keep
  // their order.
  std::string note;
  if (facts.permanent) {
    note = std::string("Protected permanent checkout/branch") + kDash + candidate.note;
  } else if (verdict.rule == Rule::kLocked) {
    note = std::string("Locked with git worktree lock") + kDash + candidate.note;
  } else if (verdict.rule == Rule::kNested) {
    note = "Holds another repository or worktree (" +
           text::to_text_lossy(facts.nestedCheckouts.front()) + ")" + kDash + candidate.note;
  } else if (verdict.rule == Rule::kOwnRepository) {
    note = std::string("Repository of its own (.git is a folder), not a linked worktree") + kDash +
           candidate.note;
  } else if (verdict.rule == Rule::kGitStateUnknown) {
    note = std::string("Git could not tell whether it holds uncommitted or unpushed work") + kDash +
           candidate.note;
  } else if (pr_open) {
    note = "GitHub PR #" + std::to_string(pr->number) + " still open" + kDash + candidate.note;
  } else if (pr_merged) {
    note = "GitHub PR #" + std::to_string(pr->number) + " merged" + kDash + candidate.note;
  } else if (merged_true) {
    note = std::string("Merged locally into default branch") + kDash + candidate.note;
  } else {
    note = candidate.note;
  }

  ScanItem item;
  item.id = candidate.id;
  item.name = candidate.name;
  item.app = candidate.app;
  item.appLabel = std::string(app_label(candidate.app));
  item.category = ItemCategory::kWorktree;
  item.sessionState = state;
  item.riskLevel = verdict.risk;
  item.impactCode = verdict.impact;
  item.safeToAutoSelect = verdict.safe;
  item.path = text::to_text_lossy(candidate.path);
  item.sizeBytes = facts.sizeBytes;
  item.heavyArtifactsBytes = facts.heavyBytes;
  item.lastModifiedEpoch = facts.mtime;
  item.ageHours = age;
  item.sessionId = candidate.sessionId;
  item.parentRepo = candidate.parentRepo;
  item.activeReason = candidate.activeReason;
  item.sessionNote = std::move(note);
  item.branch = facts.branch;
  item.githubRepo = facts.githubRepo;
  item.isDirty = facts.dirty;
  item.isMerged = merged;
  item.unpushedCommits = facts.unpushed;
  item.isPermanentBranch = facts.permanent;
  apply_pull_request(item, pr);
  item.isPinned = false;
  return item;
}

}  // namespace quillmere
