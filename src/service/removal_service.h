// The one way every face removes or diets scan items: the dashboard's delete and diet commands,
// its automatic cleaning of safe caches, and a proposal executed from the command line or by an
// agent all come here, and from here to the removal funnel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cleanup/removal_funnel.h"
#include "model/cleanup_records.h"
#include "model/enums.h"
#include "model/scan_records.h"
#include "platform/known_folders.h"

namespace quillmere {

// Which engine operation a removal runs.
enum class RemovalAction {
  kDelete,  // delete_items: the items themselves go
  kDiet,    // diet_items: only the heavy build folders inside worktree items go
};

// Adds freed bytes to the freed-space statistics (the mode picks the counter).
using FreedBytesRecorder = std::function<void(std::uint64_t bytes, DeleteMode mode)>;

// One removal as a face asks for it.
struct RemovalOrder {
  RemovalAction action = RemovalAction::kDelete;
  // Copies of items of one scan report, as the face chose them (report order).
  std::vector<ScanItem> items;
  DeleteMode mode = DeleteMode::kRecycleBin;
  // removal_scope of that report: its workspace roots and the listed items none may take along.
  RemovalScope scope;
  // Default null. When set, the report whose tools are judged running: every removed item of a
  // running tool's live environment gets its warning (add_running_app_warnings).
  const ScanReport* running_tools = nullptr;
  // Default unset: add_freed_bytes to the settings file of the folders. Called once, after the
  // removal, when totalFreedBytes is above 0.
  FreedBytesRecorder record_freed;
};

// Carries out `order` on this machine:
// 1. the removal context of `folders` and `order.scope` (removal_context: protected folders,
//    mount points, the home trash, the removal roots, the held items);
// 2. delete_items or diet_items over `order.items` with `order.mode`; every entry is reached
//    through the removal funnel (remove_entry), which checks it again, and a worktree that goes
//    for good is asked about its work once more just before (fresh_worktree_refusal);
// 3. the running-tool warnings, when `order.running_tools` is set;
// 4. the freed bytes recorded (`order.record_freed`, or the settings file of `folders`).
// Returns the engine's CleanupResult; never fails as a whole. Blocking.
CleanupResult remove_items(const platform::KnownFolders& folders, const RemovalOrder& order);

}  // namespace quillmere
