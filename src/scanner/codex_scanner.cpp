/*
 * Gathers Codex and ChatGPT leftovers as candidates, without measuring them. Under the home's
 * Codex folder it walks two levels of worktree folders, noting for each checkout its registered
 * repository and whether it looks in use, then adds the cache folders and the archived sessions.
 * Store packages and application folders follow and are handled even when the Codex folder is
 * absent. One running flag from the snapshot feeds both the worktree activity test and the
 * candidates outside the home.
 */
#include "scanner/codex_scanner.h"

#include <chrono>
#include <utility>

#include "files/path_key.h"
#include "files/source_fs.h"
#include "git/gitdir_link.h"
#include "model/enums.h"
#include "platform/known_folders.h"
#include "scanner/agent_folders.h"
#include "scanner/scan_profile.h"
#include "scanner/source_candidates.h"

namespace quillmere {
namespace {

using platform::join_path;

}  // namespace

SourceScanResult scan_codex(const std::string& home, const std::string& local_data,
                            const std::vector<std::string>& app_roots,
                            const ProcessSnapshot& snapshot, std::int64_t now) {
  auto start = std::chrono::steady_clock::now();
  SourceScanResult result;
  const bool running = snapshot.codex_chat_gpt;
  const std::string base = agent_folder_path(home, kCodexFolder);
  const AppKind app = AppKind::kCodexChatGpt;

  if (is_folder(base)) {
    result.detectedPaths.emplace_back(app, path_text(base));

    // Both levels are real folders: a link here would turn its target's folders into items.
    for (const ListedEntry& hash : list_real_folder(join_path(base, "worktrees"))) {
      if (hash.link || !is_real_folder(hash.path)) continue;
      for (const ListedEntry& checkout : list_real_folder(hash.path)) {
        if (checkout.link || !is_real_folder(checkout.path)) continue;
        // Both signs are needed: a running application does not tell which checkout it uses, and a
        // recent change does not show that it still runs. An age of exactly kRecentHours is no
        // longer active.
        bool active = running && age_hours(now, modified_epoch(checkout.path)) < kRecentHours;
        WorktreeCandidate candidate;
        candidate.id = "codex-wt::" + path_key(checkout.path);
        // The hash folder tells apart checkouts of the same name: "app" below "a1b2" is shown as
        // "app (a1b2)".
        candidate.name = checkout.text + " (" + hash.text + ")";
        candidate.path = checkout.path;
        candidate.note = "Worktree isolada criada pelo Codex";
        candidate.parentRepo = read_registered_repo(checkout.path);
        candidate.sessionId = hash.text;
        if (active) candidate.activeReason = "Codex / ChatGPT em execução recente";
        candidate.active = active;
        candidate.orphan = false;
        candidate.app = app;
        // Has to come before the move below, after which the contents of `candidate` can no longer
        // be relied on.
        if (candidate.parentRepo) result.parentRepos.insert(*candidate.parentRepo);
        result.worktreeCandidates.push_back(std::move(candidate));
      }
    }

    result.folderCandidates.push_back(cache_candidate(app, "Codex Cache", join_path(base, "cache"),
                                                      "Cache local do Codex", false));
    result.folderCandidates.push_back(cache_candidate(
        app, "Codex Temp (.tmp)", join_path(base, ".tmp"), "Arquivos temporários do Codex", false));
    std::string archived = join_path(base, "archived_sessions");
    // Unlike the caches above, archived sessions are tested for existence before a candidate is
    // made.
    if (path_exists(archived)) {
      FolderCandidate sessions = cache_candidate(
          app, "Codex Archived Sessions", archived,
          "Histórico compactado de sessões (.jsonl.zst) — revisar antes de apagar", false);
      // These lines replace what cache_candidate set, so they must follow it: the archive is
      // history to be looked at, not a cache. 720 hours are 30 days.
      sessions.impactCode = "archived_history";
      sessions.riskLevel = RiskLevel::kHistoryOld;
      sessions.category = ItemCategory::kArchivedHistory;
      sessions.sessionState = SessionState::kNeedsReview;
      sessions.minAgeHours = 720.0;
      sessions.safeByDefault = false;
      result.folderCandidates.push_back(std::move(sessions));
    }
  }

  static constexpr const char* kPackageFolders[] = {"Cache",
                                                    "Code Cache",
                                                    "GPUCache",
                                                    "Roaming/ChatGPT/Cache",
                                                    "Roaming/ChatGPT/Code Cache",
                                                    "Roaming/ChatGPT/GPUCache",
                                                    "Roaming/Codex/Cache"};
  for (const ListedEntry& package : list_folder(join_path(local_data, "Packages"))) {
    // The dot is part of the prefix, so "OpenAI.App" is taken and "OpenAITools" is not.
    if (!package.name.starts_with("OpenAI.")) continue;
    result.detectedPaths.emplace_back(app, path_text(package.path));
    std::string local_cache = join_path(package.path, "LocalCache");
    for (const char* folder : kPackageFolders) {
      // The relative path becomes part of the name, which keeps "Cache" and
      // "Roaming/ChatGPT/Cache" of one package apart.
      result.folderCandidates.push_back(cache_candidate(
          app, std::string("OpenAI Store ") + folder, join_path(local_cache, folder),
          "Cache do pacote OpenAI / ChatGPT / Codex", running));
    }
  }

  for (const std::string& root : app_roots) {
    if (!is_folder(root)) continue;
    result.detectedPaths.emplace_back(app, path_text(root));
    for (const char* folder : {"Cache", "Code Cache", "GPUCache", "logs"}) {
      result.folderCandidates.push_back(cache_candidate(app, std::string("ChatGPT ") + folder,
                                                        join_path(root, folder),
                                                        "Cache/logs do ChatGPT Desktop", running));
    }
  }

  result.elapsedMs = elapsed_ms(std::chrono::steady_clock::now() - start);
  return result;
}

}  // namespace quillmere
