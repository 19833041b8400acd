// Builders for the folder candidates, items and texts that every agent scanner makes the same way.
#pragma once

#include <string>
#include <string_view>

#include "files/path_key.h"
#include "model/enums.h"
#include "model/scan_records.h"
#include "scanner/folder_item.h"
#include "text/text.h"

namespace quillmere {

// An agent's folder touched within this many hours while the agent runs is in use.
inline constexpr double kRecentHours = 2.0;

// A regenerable cache folder of `app`: prefix "cache", "cache_regenerable", safe_zero_loss,
// category cache, state safe_cache, safe by default, no minimum age.
inline FolderCandidate cache_candidate(AppKind app, std::string name, std::string path,
                                       std::string note, bool running_lock) {
  FolderCandidate c;
  c.name = std::move(name);
  c.path = std::move(path);
  c.idPrefix = "cache";
  c.impactCode = "cache_regenerable";
  c.note = std::move(note);
  c.safeByDefault = true;
  c.runningLock = running_lock;
  c.riskLevel = RiskLevel::kSafeZeroLoss;
  c.category = ItemCategory::kCache;
  c.app = app;
  c.sessionState = SessionState::kSafeCache;
  return c;
}

// A path as it is shown and stored in records: invalid UTF-8 replaced by U+FFFD.
inline std::string path_text(const std::string& path) {
  return text::to_text_lossy(path);
}

// The common part of a session-data item of `app` for the folder or file `path`: id `prefix` +
// "::" + path_key(path), the app and its label, category session_data, `name` and the path as
// text. The caller sets states, sizes, ages and notes.
inline ScanItem session_data_item(AppKind app, std::string_view prefix, const std::string& path,
                                  std::string name) {
  ScanItem item;
  item.id = std::string(prefix) + "::" + path_key(path);
  item.app = app;
  item.appLabel = std::string(app_label(app));
  item.category = ItemCategory::kSessionData;
  item.name = std::move(name);
  item.path = path_text(path);
  return item;
}

// Marks `item` as the live session of its tool: "active_session", protected_active, state
// active, never auto-selected, with `reason` as its active reason.
inline void mark_active_session(ScanItem& item, std::string reason) {
  item.impactCode = "active_session";
  item.riskLevel = RiskLevel::kProtectedActive;
  item.sessionState = SessionState::kActive;
  item.safeToAutoSelect = false;
  item.activeReason = std::move(reason);
}

// Marks `item` as an ended session: "inactive_session", history_old, state inactive_session,
// auto-selectable when `safe`.
inline void mark_inactive_session(ScanItem& item, bool safe) {
  item.impactCode = "inactive_session";
  item.riskLevel = RiskLevel::kHistoryOld;
  item.sessionState = SessionState::kInactiveSession;
  item.safeToAutoSelect = safe;
}

}  // namespace quillmere
