/*
 * Decides from the recorded fields of scan items which may go and which must stay. The predicates
 * build on one another: is_permanent_item feeds is_never_removable, which together with the git
 * check feeds held_paths, and held_below searches such a list for entries under a path.
 */
#include "cleanup/removal_guard.h"

#include "files/path_key.h"
#include "model/impact_codes.h"

namespace quillmere {

bool is_permanent_item(const ScanItem& item) {
  return item.isPermanentBranch || item.sessionState == SessionState::kProtected ||
         (item.riskLevel == RiskLevel::kProtectedActive &&
          item.sessionState != SessionState::kActive);
}

bool is_never_removable(const ScanItem& item) {
  return item.isPinned || is_permanent_item(item);
}

bool is_in_use(const ScanItem& item) {
  return item.sessionState == SessionState::kActive ||
         item.riskLevel == RiskLevel::kProtectedActive || item.activeReason.has_value();
}

std::optional<std::string> removal_refusal(const ScanItem& item, const ProtectedFolders& folders) {
  // Tested first because a pinned item can also count as permanent and would otherwise get the
  // protected path text.
  if (item.isPinned) return kPinnedItemText;
  if (is_protected_path(item.path, folders) || is_permanent_item(item)) return kProtectedPathText;
  return std::nullopt;
}

bool is_git_state_unknown(const ScanItem& item) {
  if (item.impactCode == kGitStateUnknownImpact || item.impactCode == kGitMetaOrphanReviewImpact) {
    return true;
  }
  return item.category == ItemCategory::kWorktree &&
         (!item.isDirty.has_value() || !item.unpushedCommits.has_value());
}

std::vector<std::string> held_paths(const std::vector<ScanItem>& items) {
  std::vector<std::string> held;
  for (const ScanItem& item : items) {
    if (is_never_removable(item) || item.isDirty.value_or(false) || is_git_state_unknown(item) ||
        item.sessionState == SessionState::kActive || item.impactCode == kLockedWorktreeImpact) {
      held.push_back(item.path);
    }
  }
  return held;
}

std::optional<std::string> held_below(const std::string& path,
                                      const std::vector<std::string>& held) {
  const std::string key = path_key(path);
  for (const std::string& candidate : held) {
    const std::string candidate_key = path_key(candidate);
    // The size test demands at least one character after the separator and keeps the index below
    // in range. The separator test stops sibling names from matching: for the key "x\a", "x\ab\c"
    // has 'b' at index 3 and is passed over, while "x\a\c" has '\' there and is held.
    if (candidate_key.size() > key.size() + 1 && candidate_key.starts_with(key) &&
        candidate_key[key.size()] == '\\') {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace quillmere
