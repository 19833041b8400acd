// The Antigravity source scanner: swarm worktree checkouts, brain folders and caches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/scan_records.h"
#include "scanner/process_snapshot.h"
#include "scanner/source_scan.h"

namespace quillmere {

// Scans ~/.gemini/antigravity under `home` and each of `app_roots` (the pipeline passes
// roamingData/Antigravity). Fills detectedPaths, worktreeCandidates ("agy-wt"), parentRepos,
// activeSessions and items of the brains ("agy-brain"), folderCandidates and elapsedMs.
// Checkouts (worktrees/<conversation>/<checkout>) and brains are taken only from real folders:
// an entry that is a link, or a worktrees or brain folder that is one, is skipped. Nothing of
// ~/.gemini/antigravity is used unless it is a real folder reached from ~/.gemini
// (is_real_nested_root with kAntigravityBelowGemini): a link there lists nothing below it.
SourceScanResult scan_antigravity(const std::string& home,
                                  const std::vector<std::string>& app_roots,
                                  const ProcessSnapshot& snapshot, double stale_hours,
                                  std::int64_t now, ScanCounters* counters = nullptr);

// One brain folder.
struct AntigravityBrain {
  std::string path;
  std::string name;  // raw folder name, used to find its conversation files
  std::string id;    // the name as text: the brain id
};

// What a brain job reads besides its brain.
struct AntigravityBrainContext {
  std::string conversations;  // ~/.gemini/antigravity/conversations
  std::int64_t now = 0;
  bool running = false;  // the snapshot's antigravity flag
  double stale_hours = 0.0;
  ScanCounters* counters = nullptr;  // the scan's counters, when counted
};

// A brain job's result: nothing, an item, or (for an active brain) an item and its session.
struct AntigravityBrainResult {
  std::optional<ActiveSession> session;
  std::optional<ScanItem> item;
};

// One brain job. A brain neither active nor at least `stale_hours` idle gives nothing without
// being measured; one of 10240 bytes or less gives nothing, active or not.
AntigravityBrainResult scan_antigravity_brains(const AntigravityBrain& brain,
                                               const AntigravityBrainContext& context);

// `id`.db in `conversations` when its metadata can be read, else `id`.pb when it can, else
// nothing.
std::optional<std::string> find_conversation_file(const std::string& conversations,
                                                  const std::string& id);

// The latest modification time (Unix seconds, at least 0) among `folder`, the conversation
// file, `id`.db-wal and `id`.db-shm in `conversations`, and the two transcripts in
// `folder`/.system_generated/logs. Unreadable times count 0.
std::int64_t antigravity_last_activity(const std::string& conversations, const std::string& id,
                                       const std::optional<std::string>& conversation_file,
                                       const std::string& folder);

// The heading that names a brain from the text of one of its notes: the first line that
// starts (after leading white space) with "# ", with every leading "# " and the white space
// around it removed. Nothing when no line is a heading, or when the first heading is empty or
// is "task" in any ASCII case (the next note is then tried).
std::optional<std::string> parse_brain_heading(std::string_view text);

// The display name of a brain: from its first note heading, else from its first visible
// entry, else "Brain: {id8}"; a short "Brain: " name of a brain without conversation file
// becomes "Brain órfão: {id8}". Notes are read only when they are regular files of at most
// 1 MiB of UTF-8.
std::string antigravity_brain_artifacts(const std::string& brain_folder, const std::string& id,
                                        bool has_conversation);

}  // namespace quillmere
