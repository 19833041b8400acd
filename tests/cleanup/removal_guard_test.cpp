/*
 * Tests the rules that judge a ScanItem before removal. removal_refusal, is_blocked, is_in_use and
 * in_use_warning are checked side by side on the same item, so the table shows where their answers
 * part. The other tests follow items through held_paths, which collects the paths that must stay,
 * and held_below, which looks for one of them beneath a given folder. Each case starts from a
 * harmless worktree and changes only the fields it is about.
 */
#include "cleanup/removal_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cleanup/delete_items.h"
#include "cleanup/proposal_selection.h"

namespace quillmere {
namespace {

// A worktree git answered for: clean, nothing unpushed.
ScanItem plain_item(const std::string& path) {
  ScanItem item;
  item.id = "x::" + path;
  item.name = "x";
  item.path = path;
  item.category = ItemCategory::kWorktree;
  // With these values no refusal, block or warning applies, so whatever a case reports comes from
  // its own change.
  item.sessionState = SessionState::kOrphaned;
  item.riskLevel = RiskLevel::kSafeZeroLoss;
  item.isDirty = false;
  item.unpushedCommits = 0;
  return item;
}

// One rule decides for every face: what is refused to all of them, what only the proposals keep
// back (an active session), and what earns the in-use warning.
TEST(RemovalGuardTest, DecidesRefusalsBlocksAndInUseAlike) {
  const ProtectedFolders folders = protected_folders("/home/ana", {});
  struct Case {
    const char* name;
    std::function<void(ScanItem&)> change;
    std::optional<std::string> refusal;
    bool blocked;
    bool in_use;
  };
  // Refused and blocked are separate answers: the home folder is refused but not blocked, an
  // active session is blocked but not refused. The risk kProtectedActive alone leads to a refusal
  // unless the session is kActive, and a permanent checkout is refused even then. A pinned item
  // carries the protected risk too, yet gets the pinned text, so that check takes precedence. An
  // activeReason alone marks an item as in use without blocking it.
  const Case cases[] = {
      {"plain", [](ScanItem&) {}, std::nullopt, false, false},
      {"pinned",
       [](ScanItem& i) {
         i.isPinned = true;
         i.sessionState = SessionState::kProtected;
         i.riskLevel = RiskLevel::kProtectedActive;
       },
       kPinnedItemText, true, true},
      {"home folder", [](ScanItem& i) { i.path = "/home/ana"; }, kProtectedPathText, false, false},
      {"permanent checkout",
       [](ScanItem& i) {
         i.isPermanentBranch = true;
         i.sessionState = SessionState::kProtected;
         i.riskLevel = RiskLevel::kProtectedActive;
       },
       kProtectedPathText, true, true},
      {"protected risk, not active",
       [](ScanItem& i) {
         i.sessionState = SessionState::kNeedsReview;
         i.riskLevel = RiskLevel::kProtectedActive;
       },
       kProtectedPathText, true, true},
      {"active session",
       [](ScanItem& i) {
         i.sessionState = SessionState::kActive;
         i.riskLevel = RiskLevel::kProtectedActive;
       },
       std::nullopt, true, true},
      {"active permanent checkout",
       [](ScanItem& i) {
         i.sessionState = SessionState::kActive;
         i.riskLevel = RiskLevel::kProtectedActive;
         i.isPermanentBranch = true;
       },
       kProtectedPathText, true, true},
      {"reason only", [](ScanItem& i) { i.activeReason = "cwd of pid 7"; }, std::nullopt, false,
       true},
      {"dirty", [](ScanItem& i) { i.isDirty = true; }, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    // The path lies below the home but is not protected itself, so a refusal can only stem from
    // the fields, except where a case changes the path.
    ScanItem item = plain_item("/home/ana/ws-trees/wt");
    c.change(item);
    EXPECT_EQ(removal_refusal(item, folders), c.refusal) << c.name;
    EXPECT_EQ(is_blocked(item), c.blocked) << c.name;
    EXPECT_EQ(is_in_use(item), c.in_use) << c.name;
    // The warning must be present exactly when the item is in use.
    EXPECT_EQ(in_use_warning(item).empty(), !c.in_use) << c.name;
  }
}

TEST(RemovalGuardTest, HoldsOnlyWhatMustStayAndFindsItStrictlyBelow) {
  ScanItem pinned = plain_item("/w/outer/.claude/worktrees/pinned");
  pinned.isPinned = true;
  ScanItem dirty = plain_item("/w/outer/nested-dirty");
  dirty.isDirty = true;
  ScanItem active = plain_item("/w/active");
  active.sessionState = SessionState::kActive;
  ScanItem locked = plain_item("/w/locked");
  locked.impactCode = "locked_worktree";
  ScanItem unknown = plain_item("/w/outer/unknown");
  // An unset value means the state is not known, which must hold the item just as a dirty state
  // does.
  unknown.isDirty.reset();
  ScanItem clean = plain_item("/w/outer/clean");
  // The result keeps the order of the items. The plain outer worktree and the clean one are left
  // out, since neither has a reason to stay.
  const std::vector<std::string> held =
      held_paths({plain_item("/w/outer"), pinned, dirty, active, locked, unknown, clean});
  EXPECT_EQ(held, (std::vector<std::string>{pinned.path, dirty.path, active.path, locked.path,
                                            unknown.path}));

  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> below;
  };
  // "/w/outer" has three held paths below it, pinned, dirty and unknown, and the first in list
  // order is returned. Below is meant strictly: "/w/active" does not hold itself, nor does a path
  // inside it. "/w/activ" is a prefix of the text only, so whole path components must be compared.
  const Case cases[] = {
      {"holds a pinned worktree first", "/w/outer", pinned.path},
      {"spelled with a trailing slash", "/w/outer/", pinned.path},
      {"the held item itself", "/w/active", std::nullopt},
      {"below a held item", "/w/active/sub", std::nullopt},
      {"a sibling named alike", "/w/activ", std::nullopt},
      {"the root of everything", "/", pinned.path},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(held_below(c.path, held), c.below) << c.name;
  }
}

// What git could not tell is never read as clean: a worktree whose dirty state or unpushed
// count is unknown, whatever decided its impact, and a registration kept for review hold the
// folder above them; an item that is no worktree has no git state to be unknown.
TEST(RemovalGuardTest, HoldsWhatGitCouldNotTell) {
  struct Case {
    const char* name;
    std::function<void(ScanItem&)> change;
    bool held;
  };
  // For worktrees, one unset fact or the code "git_state_unknown" is enough to hold the item, even
  // under another impact code. A known count of 3 unpushed commits is not unknown and does not
  // hold it here. Registrations lack both facts in either case, so the impact code decides:
  // "git_meta_orphan_review" holds, "git_meta_orphan" does not. Caches and session data are not
  // held for facts they never have.
  const Case cases[] = {
      {"clean and pushed", [](ScanItem&) {}, false},
      {"dirty state unknown", [](ScanItem& i) { i.isDirty.reset(); }, true},
      {"unpushed count unknown", [](ScanItem& i) { i.unpushedCommits.reset(); }, true},
      {"both unknown, marked so",
       [](ScanItem& i) {
         i.isDirty.reset();
         i.unpushedCommits.reset();
         i.impactCode = "git_state_unknown";
         i.riskLevel = RiskLevel::kCautionBackup;
       },
       true},
      {"unknown state under an earlier verdict",
       [](ScanItem& i) {
         i.isDirty.reset();
         i.impactCode = "nested_checkout";
         i.riskLevel = RiskLevel::kCautionBackup;
       },
       true},
      {"marked unknown with facts filled", [](ScanItem& i) { i.impactCode = "git_state_unknown"; },
       true},
      {"unpushed commits known", [](ScanItem& i) { i.unpushedCommits = 3; }, false},
      {"registration kept for review",
       [](ScanItem& i) {
         i.category = ItemCategory::kOrphanedGitMeta;
         i.isDirty.reset();
         i.unpushedCommits.reset();
         i.impactCode = "git_meta_orphan_review";
         i.riskLevel = RiskLevel::kCautionBackup;
       },
       true},
      {"registration git drops itself",
       [](ScanItem& i) {
         i.category = ItemCategory::kOrphanedGitMeta;
         i.isDirty.reset();
         i.unpushedCommits.reset();
         i.impactCode = "git_meta_orphan";
       },
       false},
      {"a cache has no git state",
       [](ScanItem& i) {
         i.category = ItemCategory::kCache;
         i.isDirty.reset();
         i.unpushedCommits.reset();
         i.impactCode = "cache_regenerable";
       },
       false},
      {"session data has no git state",
       [](ScanItem& i) {
         i.category = ItemCategory::kSessionData;
         i.isDirty.reset();
         i.unpushedCommits.reset();
         i.impactCode = "inactive_session";
       },
       false},
  };
  for (const Case& c : cases) {
    ScanItem item = plain_item("/w/outer/inner");
    // A harmless starting verdict, which stays in place unless the case sets its own code.
    item.impactCode = "branch_merged_local";
    c.change(item);
    EXPECT_EQ(is_git_state_unknown(item), c.held) << c.name;
    // The item is the only one in the list, so finding anything below "/w/outer" means that this
    // item was held. Both functions must agree on every case.
    EXPECT_EQ(held_below("/w/outer", held_paths({item})).has_value(), c.held) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
