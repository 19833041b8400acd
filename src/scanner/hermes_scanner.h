// The Hermes source scanner: gateway session map, deleted profiles, caches, logs and snapshots.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/folder_item.h"
#include "scanner/process_snapshot.h"
#include "scanner/source_scan.h"

namespace quillmere {

// Scans the Hermes data root: the first of `hermes_roots` that is a folder (the pipeline
// passes localData/hermes, then ~/.hermes), else `local_data`/hermes; and reports ~/.hermes
// under `home` as a detected path unless it is that root. Fills detectedPaths, activeSessions
// (at most one), folderCandidates and elapsedMs. When neither the root nor ~/.hermes is a
// folder the result is empty.
// Profiles and cache sub-folders that are links are skipped, never listed through.
SourceScanResult scan_hermes(const std::string& home, const std::string& local_data,
                             const std::vector<std::string>& hermes_roots,
                             const ProcessSnapshot& snapshot);

// Appends one candidate per sub-folder of `folder` (a shared or profile cache), classified by
// its lower-cased name, named "{label} Cache / {name}". While Hermes runs, "uv" gets the
// running lock and every other sub-folder below a folder named "cache" becomes a live-runtime
// candidate.
void classify_hermes_cache_dir(const std::string& folder, const std::string& label, bool running,
                               std::vector<FolderCandidate>& candidates);

// The number of distinct keys of the gateway's session map: the text must be one strict JSON
// value (valid UTF-8, no byte-order mark) whose top level is an object. Nothing otherwise.
std::optional<std::size_t> parse_hermes_session_map(std::string_view text);

}  // namespace quillmere
