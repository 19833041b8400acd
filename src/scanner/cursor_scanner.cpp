/*
 * Collects Cursor's cleanup leftovers, worktree checkouts, agent stores and cache folders into one
 * scan result. Leftovers, checkouts and caches become candidates that are not measured here,
 * whereas stores are listed first and then measured in a worker run that turns them into finished
 * items. Checkouts may lie one or two levels deep, so a separate function decides which folder is
 * the checkout. Stores and application caches do not depend on the home's Cursor folder, and one
 * running flag serves the activity tests of both checkouts and stores.
 */
#include "scanner/cursor_scanner.h"

#include <chrono>
#include <utility>

#include "files/path_key.h"
#include "files/source_fs.h"
#include "git/gitdir_link.h"
#include "model/enums.h"
#include "platform/known_folders.h"
#include "scanner/agent_folders.h"
#include "scanner/dir_size.h"
#include "scanner/folder_item.h"
#include "scanner/scan_profile.h"
#include "scanner/scan_roots.h"
#include "scanner/source_candidates.h"
#include "scanner/worker_pool.h"
#include "text/text.h"

namespace quillmere {
namespace {

using platform::join_path;

constexpr std::uint64_t kMinStoreBytes = 4096;

// True for a `.git` file as well as a folder; a linked Git worktree has a file there.
bool holds_git(const std::string& folder) {
  return path_exists(join_path(folder, ".git"));
}

}  // namespace

// An entry with `.git` is itself the checkout; otherwise its real child folders with `.git` are;
// with none of those the entry stands for itself. So "a/.git" gives "a", while "b/x/.git" and
// "b/y/.git" give "b/x" and "b/y" but not "b".
std::vector<std::string> find_cursor_checkouts(const std::string& worktrees) {
  std::vector<std::string> checkouts;
  // Both levels are real folders: a link here would turn its target's folders into items.
  for (const ListedEntry& entry : list_real_folder(worktrees)) {
    if (entry.link || !is_real_folder(entry.path)) continue;
    if (holds_git(entry.path)) {
      checkouts.push_back(entry.path);
      continue;
    }
    std::optional<std::vector<ListedEntry>> children = try_list_folder(entry.path);
    // An empty folder is a different case: it lists as no children and is added below.
    if (!children) continue;  // cannot be listed: no checkout
    bool found = false;
    for (const ListedEntry& child : *children) {
      if (!child.link && is_real_folder(child.path) && holds_git(child.path)) {
        checkouts.push_back(child.path);
        found = true;
      }
    }
    if (!found) checkouts.push_back(entry.path);
  }
  return checkouts;
}

std::optional<ScanItem> scan_cursor_agent_stores(const CursorAgentStore& store,
                                                 const CursorStoreContext& context) {
  const FolderContents contents = measure_folder_contents(store.path, context.counters);
  const std::uint64_t size = contents.bytes;
  // 4095 bytes give no item and 4096 do. The test comes before the activity check, so a small
  // store is left out even while Cursor runs.
  if (size < kMinStoreBytes) return std::nullopt;
  std::int64_t modified = modified_epoch(store.path);
  double age = age_hours(context.now, modified);
  // Process and age are judged together, since the process alone does not tell which store it
  // uses.
  bool active = context.running && age < kRecentHours;

  ScanItem item =
      session_data_item(AppKind::kCursor, "cursor-store", store.path,
                        "Cursor AgentStore " + std::string(text::truncate_scalars(store.name, 12)));
  item.sizeBytes = size;
  item.lastModifiedEpoch = modified;
  item.ageHours = age;
  item.sessionId = store.name;
  item.sessionNote = "Store de agente local do Cursor";
  if (active) {
    mark_active_session(item, "Cursor em execução");
  } else {
    // Reached also while Cursor runs, when the store's age is kRecentHours or more.
    mark_inactive_session(item, age >= context.stale_hours);
  }
  mark_holds_repository(item, contents);
  return item;
}

SourceScanResult scan_cursor(const std::string& home, const std::vector<std::string>& app_roots,
                             const std::vector<std::string>& store_roots,
                             const ProcessSnapshot& snapshot, double stale_hours, std::int64_t now,
                             ScanCounters* counters) {
  auto start = std::chrono::steady_clock::now();
  SourceScanResult result;
  const bool running = snapshot.cursor;
  const std::string base = agent_folder_path(home, kCursorFolder);

  if (is_folder(base)) {
    result.detectedPaths.emplace_back(AppKind::kCursor, path_text(base));

    for (const ListedEntry& entry : list_real_folder(join_path(base, "projects"))) {
      // Remnants are known by prefix alone, so whatever follows ".agent-data-cleanup" in the name
      // is accepted.
      if (!entry.name.starts_with(".agent-data-cleanup") || !is_real_folder(entry.path)) continue;
      FolderCandidate leftover = cache_candidate(
          AppKind::kCursor, "Cursor Cleanup Remnant (" + entry.text + ")", entry.path,
          "Sobras antigas de limpeza de dados de agente do Cursor", false);
      leftover.sessionState = SessionState::kOrphaned;
      result.folderCandidates.push_back(std::move(leftover));
    }

    for (const std::string& checkout : find_cursor_checkouts(join_path(base, "worktrees"))) {
      bool active = running && age_hours(now, modified_epoch(checkout)) < kRecentHours;
      WorktreeCandidate candidate;
      candidate.id = "cursor-wt::" + path_key(checkout);
      candidate.name = file_name_text(checkout);
      candidate.path = checkout;
      candidate.note = "Cursor worktree checkout";
      candidate.parentRepo = read_registered_repo(checkout);
      if (active) candidate.activeReason = "Cursor running with recent worktree";
      candidate.active = active;
      candidate.orphan = false;
      candidate.app = AppKind::kCursor;
      // Must stay ahead of the move below, which takes the candidate's contents.
      if (candidate.parentRepo) result.parentRepos.insert(*candidate.parentRepo);
      result.worktreeCandidates.push_back(std::move(candidate));
    }
  }

  std::vector<CursorAgentStore> stores;
  for (const std::string& root : store_roots) {
    if (!is_real_nested_root(root, kCursorAgentStoresBelowApp)) continue;
    result.detectedPaths.emplace_back(AppKind::kCursor, path_text(root));
    for (const ListedEntry& entry : list_folder(root)) {
      // Names starting with a dot and links are not taken as stores. The list is completed over
      // all roots before the workers start.
      if (entry.name.starts_with(".") || entry.link || !is_real_folder(entry.path)) continue;
      stores.push_back({entry.path, entry.text});
    }
  }
  CursorStoreContext context{now, running, stale_hours, counters};
  // Results are optional because a store below the size limit yields none. `context` is captured
  // by reference and outlives the loop.
  for (std::optional<ScanItem>& item : run_scan_workers(stores, [&](const CursorAgentStore& s) {
         return scan_cursor_agent_stores(s, context);
       })) {
    if (item) result.items.push_back(std::move(*item));
  }

  for (const std::string& root : app_roots) {
    if (!is_folder(root)) continue;
    result.detectedPaths.emplace_back(AppKind::kCursor, path_text(root));
    for (const char* folder : {"Cache", "Code Cache", "GPUCache", "DawnGraphiteCache",
                               "DawnWebGPUCache", "CachedExtensionVSIXs", "Crashpad", "logs"}) {
      result.folderCandidates.push_back(
          cache_candidate(AppKind::kCursor, std::string("Cursor ") + folder,
                          join_path(root, folder), "Cache/logs regeneráveis do Cursor", running));
    }
  }

  result.elapsedMs = elapsed_ms(std::chrono::steady_clock::now() - start);
  return result;
}

}  // namespace quillmere
