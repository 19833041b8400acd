// The Cursor source scanner: agent worktree checkouts, clean-up leftovers, agent stores, caches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/scan_records.h"
#include "scanner/process_snapshot.h"
#include "scanner/source_scan.h"

namespace quillmere {

// Scans ~/.cursor under `home`, each of `store_roots` (the pipeline passes
// localData/Cursor/AgentStores/cursor_agent_stores) and each of `app_roots`
// (roamingData/Cursor). Fills detectedPaths, worktreeCandidates ("cursor-wt"), parentRepos,
// items of the agent stores ("cursor-store"), folderCandidates and elapsedMs. A store root is
// used only when it is a real folder reached from Cursor's own folder (is_real_nested_root with
// kCursorAgentStoresBelowApp): a link on the way lists nothing.
SourceScanResult scan_cursor(const std::string& home, const std::vector<std::string>& app_roots,
                             const std::vector<std::string>& store_roots,
                             const ProcessSnapshot& snapshot, double stale_hours, std::int64_t now,
                             ScanCounters* counters = nullptr);

// One agent store folder.
struct CursorAgentStore {
  std::string path;
  std::string name;  // as text
};

// What a store job reads besides its store.
struct CursorStoreContext {
  std::int64_t now = 0;
  bool running = false;  // the snapshot's cursor flag
  double stale_hours = 0.0;
  ScanCounters* counters = nullptr;  // the scan's counters, when counted
};

// One store job: an item for a store of at least 4096 bytes, else nothing.
std::optional<ScanItem> scan_cursor_agent_stores(const CursorAgentStore& store,
                                                 const CursorStoreContext& context);

// The checkouts below the agent worktrees folder, at most two levels deep: an entry holding
// ".git" is one; else each of its child folders holding ".git" is one; an entry with no such
// child (and that can be listed) is one itself. Only real folders count at both levels: a
// worktrees folder, entry or child that is a link is neither listed nor a checkout.
std::vector<std::string> find_cursor_checkouts(const std::string& worktrees);

}  // namespace quillmere
