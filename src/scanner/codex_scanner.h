// The Codex / ChatGPT source scanner: isolated worktrees, caches, archived sessions, store
// packages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scanner/process_snapshot.h"
#include "scanner/source_scan.h"

namespace quillmere {

// Scans ~/.codex under `home`, the OpenAI store packages in `local_data`/Packages and each of
// `app_roots` (the pipeline passes roamingData/ChatGPT, then localData/ChatGPT). Fills
// detectedPaths, worktreeCandidates ("codex-wt"), parentRepos, folderCandidates and elapsedMs.
// Nothing is measured here; the archived sessions carry their own minimum age of 720 hours.
// The isolated worktrees (~/.codex/worktrees/<hash>/<checkout>) are listed only through real
// folders: a worktrees folder, hash or checkout that is a link is skipped, never listed
// through.
SourceScanResult scan_codex(const std::string& home, const std::string& local_data,
                            const std::vector<std::string>& app_roots,
                            const ProcessSnapshot& snapshot, std::int64_t now);

}  // namespace quillmere
