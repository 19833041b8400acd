/*
 * Turns git's present answer about a worktree into a refusal sentence, or nothing. An unanswered
 * question is handled first, so the later tests can dereference both optionals.
 */
#include "cleanup/fresh_worktree_check.h"

#include "files/source_fs.h"
#include "git/git_budget.h"
#include "platform/known_folders.h"
#include "scanner/worktree_facts.h"

namespace quillmere {

std::optional<std::string> fresh_worktree_refusal(const ScanItem& item) {
  const std::string& path = item.path;
  if (!entry_kind(platform::join_path(path, ".git"))) return std::nullopt;
  GitBudget budget;
  const PendingWork work = ask_pending_work(path, budget);
  if (!work.dirty || !work.unpushed) {
    return "git could not tell whether " + path +
           " holds changes or commits found nowhere else; only the Trash may take it";
  }
  if (*work.dirty) {
    return path +
           " has changes that were never committed (found just before its removal); only the "
           "Trash may take it";
  }
  const std::uint32_t shown = item.unpushedCommits.value_or(0);
  // Only growth refuses: with 2 shown by the scan, 3 now is refused, while 2 or 1 passes because
  // the scan already reported that many.
  if (*work.unpushed > shown) {
    return path + " now holds " + std::to_string(*work.unpushed) +
           " commit(s) found on no remote, the scan showed " + std::to_string(shown) +
           "; only the Trash may take it";
  }
  return std::nullopt;
}

}  // namespace quillmere
