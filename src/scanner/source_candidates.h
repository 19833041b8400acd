// Builders for the folder candidates and texts that every agent scanner makes the same way.
#pragma once

#include <string>

#include "model/enums.h"
#include "scanner/folder_item.h"
#include "text/text.h"

namespace quillmere {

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

}  // namespace quillmere
