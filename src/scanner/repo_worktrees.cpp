#include "scanner/repo_worktrees.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "files/path_key.h"
#include "files/small_file.h"
#include "files/source_fs.h"
#include "git/gitdir_link.h"
#include "model/enums.h"
#include "model/impact_codes.h"
#include "platform/known_folders.h"
#include "scanner/agent_folders.h"
#include "scanner/dir_size.h"
#include "scanner/prune_expiry.h"
#include "scanner/registration_reach.h"
#include "text/text.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// True when `worktree`'s ".git" file names `registration`, as git checks before it trusts a
// registration. Otherwise the folder is not this registration's checkout (a stale registration
// whose path now holds something else) and must never be offered for removal as a worktree.
bool points_back(const std::string& worktree, const std::string& registration) {
  std::optional<std::string> content = read_small_text_file(platform::join_path(worktree, ".git"));
  if (!content) return false;
  std::optional<std::string_view> line = first_line_starting_with(*content, "gitdir:");
  if (!line) return false;
  std::string target(text::trim_white_space(line->substr(7)));
  if (target.empty()) return false;
  if (target.front() != '/') target = platform::join_path(worktree, target);
  std::error_code ec;
  return fs::equivalent(target, registration, ec) && !ec;
}

std::string display_name(const std::string& repo_name, const std::string& name) {
  return repo_name + " / " + name;
}

WorktreeCandidate claude_worktree(const std::string& repo, const std::string& folder,
                                  const std::string& entry_name,
                                  const std::set<std::string>& live_claude_keys) {
  std::string key = path_key(folder);
  WorktreeCandidate candidate;
  candidate.id = "repo-claude-wt::" + key;
  candidate.name = display_name(file_name_text(repo), text::to_text_lossy(entry_name));
  candidate.path = folder;
  candidate.note = "Worktree Claude dentro do repositório";
  candidate.parentRepo = text::to_text_lossy(repo);
  candidate.active = live_claude_keys.contains(key);
  if (candidate.active) candidate.activeReason = "PID Claude ativo nesta worktree";
  candidate.orphan = false;
  candidate.app = AppKind::kClaude;
  return candidate;
}

WorktreeCandidate linked_worktree(const std::string& repo, const std::string& worktree,
                                  const std::set<std::string>& live_claude_keys) {
  std::string key = path_key(worktree);
  std::string repo_text = text::to_text_lossy(repo);
  WorktreeCandidate candidate;
  candidate.id = "git-wt::" + key;
  candidate.name = display_name(file_name_text(repo), file_name_text(worktree));
  candidate.path = worktree;
  candidate.note = "Worktree Git vinculada a " + repo_text;
  candidate.parentRepo = repo_text;
  candidate.active = live_claude_keys.contains(key);
  if (candidate.active) candidate.activeReason = "Sessão ativa neste diretório";
  candidate.orphan = false;
  candidate.app = AppKind::kGitWorkspace;
  return candidate;
}

// The repository's prune grace, asked of git once per repository and only when needed.
class PruneGraceOnce {
 public:
  explicit PruneGraceOnce(CheckoutGit& git) : git_(git) {}
  // Nothing when git could not answer.
  const std::optional<PruneGrace>& get() {
    if (!asked_) grace_ = read_prune_grace(git_);
    asked_ = true;
    return grace_;
  }

 private:
  CheckoutGit& git_;
  bool asked_ = false;
  std::optional<PruneGrace> grace_;
};

// The files of a registration that show when its worktree was last used: git writes "index"
// on nearly every command run in the worktree, "HEAD" and "logs/HEAD" on each commit or
// checkout there, and "gitdir" when the worktree is made, moved or repaired.
constexpr std::array<std::string_view, 4> kRegistrationUseFiles = {"index", "HEAD", "logs/HEAD",
                                                                   "gitdir"};

// The newest last-write time of kRegistrationUseFiles in `registration`, in Unix seconds; one
// that is missing or unreadable counts for nothing. Reads metadata only (no file is opened, so a
// FIFO holds nothing up); 0 when no time could be read.
std::int64_t registration_last_use(const std::string& registration) {
  std::int64_t newest = 0;
  for (std::string_view file : kRegistrationUseFiles) {
    newest = std::max(newest, modified_epoch(platform::join_path(registration, std::string(file))));
  }
  return newest;
}

// True when removing `registration` (whose worktree folder is gone) loses nothing git would
// not drop itself: it is not locked, its last use (registration_last_use) lies further back than
// the repository's prune grace (a worktree on a drive unplugged last week may come back), and
// its HEAD is a live branch or a commit a branch or remote-tracking ref contains. What git or
// the file system cannot answer counts against it.
bool prunable_without_loss(CheckoutGit& repo, const std::string& registration, std::int64_t now,
                           PruneGraceOnce& grace) {
  // git worktree prune keeps a locked registration (its worktree lives on storage that may be
  // unplugged). Any entry named "locked" counts, a dangling link too.
  if (entry_kind(platform::join_path(registration, "locked"))) return false;
  // 0: no time could be read (or each lies at or before 1970), so the age is unknown.
  const std::int64_t touched = registration_last_use(registration);
  if (touched <= 0) return false;
  const std::optional<PruneGrace>& known = grace.get();
  if (!known || !past_prune_grace(*known, touched, now)) return false;
  return registration_head_reachable(repo, registration);
}

ScanItem orphaned_registration(const std::string& repo, const std::string& registration,
                               const std::string& entry_name, const std::string& worktree,
                               std::int64_t scanned_at_epoch, bool zero_loss,
                               ScanCounters* counters) {
  std::int64_t mtime = modified_epoch(registration);

  ScanItem item;
  item.id = "git-meta-orphan::" + path_key(registration);
  item.app = AppKind::kGitWorkspace;
  item.appLabel = std::string(app_label(AppKind::kGitWorkspace));
  item.category = ItemCategory::kOrphanedGitMeta;
  item.sessionState = SessionState::kOrphaned;
  item.riskLevel = zero_loss ? RiskLevel::kSafeZeroLoss : RiskLevel::kCautionBackup;
  item.impactCode = zero_loss ? kGitMetaOrphanImpact : kGitMetaOrphanReviewImpact;
  item.name = "Metadado Git órfão: " + text::to_text_lossy(entry_name);
  item.path = text::to_text_lossy(registration);
  item.sizeBytes = dir_size(registration, counters);
  item.lastModifiedEpoch = mtime;
  item.ageHours = static_cast<double>(std::max<std::int64_t>(scanned_at_epoch - mtime, 0)) / 3600.0;
  item.sessionNote =
      "Aponta para pasta removida (" + text::to_text_lossy(worktree) +
      ") \u2014 remova s\u00f3 este registro (o pr\u00f3prio item ou git worktree remove)";
  item.parentRepo = text::to_text_lossy(repo);
  item.heavyArtifactsBytes = 0;
  item.isPinned = false;
  item.isPermanentBranch = false;
  item.safeToAutoSelect = zero_loss;
  return item;
}

// The item for the registration of a checkout whose folder is still there without any ".git":
// a removal stopped half-way, or the folder holds something else now. It is no worktree, and
// git keeps the registration (its path exists), so it is shown for review, never auto-selected.
ScanItem partly_removed_registration(const std::string& repo, const std::string& registration,
                                     const std::string& entry_name, const std::string& worktree,
                                     std::int64_t scanned_at_epoch, ScanCounters* counters) {
  ScanItem item = orphaned_registration(repo, registration, entry_name, worktree, scanned_at_epoch,
                                        false, counters);
  item.sessionNote = "Checkout removido em parte: " + text::to_text_lossy(worktree) +
                     " existe sem o seu .git \u2014 revise; remover este item apaga s\u00f3 "
                     "este registro, n\u00e3o a pasta";
  return item;
}

}  // namespace

RepoScanResult scan_repo_worktrees(const std::string& repo,
                                   const std::set<std::string>& live_claude_keys,
                                   std::int64_t scanned_at_epoch, ScanCounters* counters,
                                   GitBudget* budget) {
  std::optional<GitBudget> own_budget;
  if (budget == nullptr) budget = &own_budget.emplace();
  RepoScanResult result;
  CheckoutGit git(repo, *budget);
  PruneGraceOnce grace(git);

  // A folder that is missing, not a folder or not listable lists nothing.
  // Real folders only: a link here would turn its target into a worktree item.
  for (const ListedEntry& entry : list_real_folder(repo, kClaudeRepoWorktrees)) {
    if (entry.link || !is_real_folder(entry.path)) continue;
    result.claudeWorktrees.push_back(
        claude_worktree(repo, entry.path, entry.name, live_claude_keys));
  }

  for (const ListedEntry& entry : list_real_folder(repo, ".git/worktrees")) {
    if (entry.link || !is_real_folder(entry.path)) continue;
    std::optional<std::string> registered = registered_worktree_of(entry.path);
    if (!registered) continue;
    const std::string& worktree = *registered;
    if (path_exists(worktree)) {
      if (points_back(worktree, entry.path)) {
        result.linkedWorktrees.push_back(linked_worktree(repo, worktree, live_claude_keys));
      } else if (is_real_folder(worktree) && !entry_kind(platform::join_path(worktree, ".git"))) {
        result.items.push_back(partly_removed_registration(repo, entry.path, entry.name, worktree,
                                                           scanned_at_epoch, counters));
      }
    } else {
      const bool zero_loss = prunable_without_loss(git, entry.path, scanned_at_epoch, grace);
      result.items.push_back(orphaned_registration(repo, entry.path, entry.name, worktree,
                                                   scanned_at_epoch, zero_loss, counters));
    }
  }
  return result;
}

}  // namespace quillmere
