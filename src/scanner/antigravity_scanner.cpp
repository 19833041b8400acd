/*
 * Turns Antigravity's folder below the home, and the given app roots, into scan records: worktree
 * candidates, brain items with their sessions, and cache candidates. scan_antigravity walks the
 * worktrees itself, hands the brains to run_scan_workers as separate jobs and merges what they
 * return. Both paths first look for the conversation's .db or .pb file and then work out the last
 * activity, since the file decides what is orphaned and the time, together with the process
 * snapshot, decides what is active. Raw names serve for lookups on disk, text forms for what is
 * shown.
 */
#include "scanner/antigravity_scanner.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "files/path_key.h"
#include "files/small_file.h"
#include "files/source_fs.h"
#include "git/gitdir_link.h"
#include "model/enums.h"
#include "platform/known_folders.h"
#include "scanner/agent_folders.h"
#include "scanner/dir_size.h"
#include "scanner/folder_item.h"
#include "scanner/scan_profile.h"
#include "scanner/source_candidates.h"
#include "scanner/worker_pool.h"
#include "text/text.h"

namespace quillmere {
namespace {

using platform::join_path;

constexpr const char* kActiveReason = "Antigravity em execução com conversa recente";
constexpr std::uint64_t kMinBrainBytes = 10240;  // an item needs more than this

std::string id8(std::string_view id) {
  return std::string(text::truncate_scalars(id, 8));
}

// The four-iterator std::equal also compares lengths, so "tasks" does not equal "task". Only A to
// Z are folded; other bytes must match exactly.
bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::optional<std::string> find_conversation_file(const std::string& conversations,
                                                  const std::string& id) {
  // The order matters when both files exist: the .db is returned, and the .pb's time then plays no
  // part in the last activity.
  for (const char* extension : {".db", ".pb"}) {
    std::string file = join_path(conversations, id + extension);
    if (path_exists(file)) return file;
  }
  return std::nullopt;
}

std::int64_t antigravity_last_activity(const std::string& conversations, const std::string& id,
                                       const std::optional<std::string>& conversation_file,
                                       const std::string& folder) {
  // A folder's own time changes when entries directly inside it are added, removed or renamed, not
  // when a deeper file is written. That is why the files below are asked one by one.
  std::int64_t latest = modified_epoch(folder);
  if (conversation_file) latest = std::max(latest, modified_epoch(*conversation_file));
  // SQLite in WAL mode writes to the -wal file first, so a conversation in use can have a fresh
  // -wal beside a .db whose time is still old.
  latest = std::max(latest, modified_epoch(join_path(conversations, id + ".db-wal")));
  latest = std::max(latest, modified_epoch(join_path(conversations, id + ".db-shm")));
  std::string logs = join_path(folder, ".system_generated/logs");
  latest = std::max(latest, modified_epoch(join_path(logs, "transcript.jsonl")));
  latest = std::max(latest, modified_epoch(join_path(logs, "transcript_full.jsonl")));
  return std::max<std::int64_t>(latest, 0);
}

std::optional<std::string> parse_brain_heading(std::string_view content) {
  // Only the first heading line counts, even when it gives no name.
  std::optional<std::string_view> line = first_line_starting_with(content, "# ");
  if (!line) return std::nullopt;
  while (line->starts_with("# ")) line->remove_prefix(2);
  // "# # Plan" has lost both markers by now and gives "Plan". A line holding nothing but markers
  // ends up empty and names nothing.
  std::string_view heading = text::trim_white_space(*line);
  if (heading.empty() || equals_ascii_ignoring_case(heading, "task")) return std::nullopt;
  return std::string(heading);
}

std::string antigravity_brain_artifacts(const std::string& brain_folder, const std::string& id,
                                        bool has_conversation) {
  const std::string short_id = id8(id);
  std::string name;
  // Tried in this order, and the first usable heading wins. A task.md headed just "# Task" gives
  // none, so the name then comes from the folder's entries.
  for (const char* note : {"implementation_plan.md", "walkthrough.md", "task.md"}) {
    std::optional<std::string> content = read_small_text_file(join_path(brain_folder, note));
    if (!content) continue;
    if (std::optional<std::string> heading = parse_brain_heading(*content)) {
      name = "Brain: " + std::string(text::truncate_scalars(*heading, 48)) + " (" + short_id + ")";
      break;
    }
  }
  if (name.empty()) {
    // Takes the first entry in listing order that is neither hidden nor "scratch", be it a file or
    // a folder.
    for (const ListedEntry& entry : list_folder(brain_folder)) {
      if (entry.text.starts_with(".") || entry.text == "scratch") continue;
      name = "Brain " + short_id + " (" + std::string(text::truncate_scalars(entry.text, 36)) + ")";
      break;
    }
  }
  if (name.empty()) name = "Brain: " + short_id;
  // size() counts bytes. With an eight-byte short id the bare fallback is 7 + 8 = 15 bytes and is
  // renamed; a heading name is 18 bytes plus the heading, so one of up to two bytes is replaced
  // too. Names made from an entry start with "Brain " without the colon and are kept.
  if (!has_conversation && name.starts_with("Brain: ") && name.size() <= 20) {
    name = "Brain órfão: " + short_id;
  }
  return name;
}

AntigravityBrainResult scan_antigravity_brains(const AntigravityBrain& brain,
                                               const AntigravityBrainContext& context) {
  AntigravityBrainResult result;
  // The lookup uses the raw folder name, while brain.id, its text form, goes only into names and
  // records.
  std::optional<std::string> conversation =
      find_conversation_file(context.conversations, brain.name);
  std::int64_t last =
      antigravity_last_activity(context.conversations, brain.name, conversation, brain.path);
  double age = age_hours(context.now, last);
  bool active = context.running && age < kRecentHours;
  // Decided before the folder is measured, so brains that will not be reported cost no walk of
  // their tree. An active brain passes however recent it is; any other must have been idle for at
  // least stale_hours, the exact limit included.
  if (!active && age < context.stale_hours) return result;
  const FolderContents contents = measure_folder_contents(brain.path, context.counters);
  const std::uint64_t size = contents.bytes;
  // Returning here also drops the session of an active brain, as that is only built further down.
  // 10240 bytes gives nothing, 10241 gives an item.
  if (size <= kMinBrainBytes) return result;
  std::string name = antigravity_brain_artifacts(brain.path, brain.id, conversation.has_value());

  ScanItem item = session_data_item(AppKind::kAntigravity, "agy-brain", brain.path, name);
  item.sizeBytes = size;
  item.lastModifiedEpoch = last;
  item.ageHours = age;
  item.sessionId = brain.id;
  // The order of the cases matters: activity is tested first, so a brain in recent use is never
  // marked orphaned, even when it has no conversation file.
  if (active) {
    mark_active_session(item, kActiveReason);
    item.sessionNote = "Sessão Antigravity ativa neste momento";

    ActiveSession session;
    session.app = AppKind::kAntigravity;
    session.appLabel = item.appLabel;
    session.sessionId = brain.id;
    // The session's folder is the brain folder itself, not the project the conversation works on.
    session.cwd = item.path;
    session.name = name;
    session.status = "active";
    session.isRunning = true;
    result.session = std::move(session);
  } else if (!conversation) {
    item.impactCode = "orphaned_brain";
    item.riskLevel = RiskLevel::kSafeZeroLoss;
    item.sessionState = SessionState::kOrphaned;
    // Reached only by a brain that is not active, has been idle for stale_hours and had neither a
    // .db nor a .pb file when looked up.
    item.safeToAutoSelect = true;
    item.sessionNote = "Pasta brain órfã sem arquivo de conversa (.db/.pb) correspondente";
  } else {
    mark_inactive_session(item, true);
    item.sessionNote = "Artefatos/mídia locais de conversa antiga do Antigravity";
  }
  // Comes after the three cases because they assign state, risk and selection fields, which would
  // otherwise overwrite any of those set here.
  mark_holds_repository(item, contents);
  result.item = std::move(item);
  return result;
}

SourceScanResult scan_antigravity(const std::string& home,
                                  const std::vector<std::string>& app_roots,
                                  const ProcessSnapshot& snapshot, double stale_hours,
                                  std::int64_t now, ScanCounters* counters) {
  auto start = std::chrono::steady_clock::now();
  SourceScanResult result;
  // Read once from the snapshot, so worktrees, brains and app caches are all judged by the same
  // answer.
  const bool running = snapshot.antigravity;
  const std::string base = agent_folder_path(home, kAntigravityFolder);
  const std::string conversations = join_path(base, "conversations");

  // Inside Gemini's folder: used only as a real folder, so that a link there cannot turn the
  // user's own folders into caches, scratch, brains or worktrees.
  if (is_real_nested_root(base, kAntigravityBelowGemini)) {
    result.detectedPaths.emplace_back(AppKind::kAntigravity, path_text(base));

    // Both levels are real folders: a link here would turn its target's folders into items.
    for (const ListedEntry& conversation : list_real_folder(join_path(base, "worktrees"))) {
      // The link flag comes from the listing; is_real_folder also drops plain files lying among
      // the folders.
      if (conversation.link || !is_real_folder(conversation.path)) continue;
      const std::string& id = conversation.text;
      // Files are looked up by the raw name; the text form is for people and records.
      std::optional<std::string> file = find_conversation_file(conversations, conversation.name);
      // Worked out once per conversation, so all its checkouts share one activity state, note and
      // orphan flag.
      std::int64_t last =
          antigravity_last_activity(conversations, conversation.name, file, conversation.path);
      bool active = running && age_hours(now, last) < kRecentHours;
      std::string note = "Swarm/worktree da conversa " + id8(id) + " (" +
                         (file ? "conversa salva" : "conversa ausente") + ")";
      for (const ListedEntry& checkout : list_real_folder(conversation.path)) {
        if (checkout.link || !is_real_folder(checkout.path)) continue;
        // Checkouts become candidates whatever their age; stale_hours is not applied in this loop.
        WorktreeCandidate candidate;
        candidate.id = "agy-wt::" + path_key(checkout.path);
        candidate.name = checkout.text;
        candidate.path = checkout.path;
        candidate.note = note;
        candidate.parentRepo = read_registered_repo(checkout.path);
        candidate.sessionId = id;
        if (active) candidate.activeReason = kActiveReason;
        candidate.active = active;
        // Set independently of `active`: a conversation folder touched recently while Antigravity
        // runs can be both active and orphaned.
        candidate.orphan = !file.has_value();
        candidate.app = AppKind::kAntigravity;
        // A checkout whose repository cannot be read stays a candidate, but adds no parent
        // repository.
        if (candidate.parentRepo) result.parentRepos.insert(*candidate.parentRepo);
        result.worktreeCandidates.push_back(std::move(candidate));
      }
    }

    std::vector<AntigravityBrain> brains;
    for (const ListedEntry& entry : list_real_folder(join_path(base, "brain"))) {
      if (!entry.link && is_real_folder(entry.path)) {
        // Filled by position: path, raw name, text. All three are strings, so swapping the last
        // two would still compile and would break the conversation lookup for names whose text
        // form differs.
        brains.push_back({entry.path, entry.name, entry.text});
      }
    }
    AntigravityBrainContext context{conversations, now, running, stale_hours, counters};
    // The jobs capture `context` by reference and only return results. The shared result lists are
    // appended to in this loop alone, so the workers never touch them.
    for (AntigravityBrainResult& brain : run_scan_workers(brains, [&](const AntigravityBrain& b) {
           return scan_antigravity_brains(b, context);
         })) {
      if (brain.session) result.activeSessions.push_back(std::move(*brain.session));
      if (brain.item) result.items.push_back(std::move(*brain.item));
    }

    constexpr const char* kBaseNote = "Cache/temporários locais do Antigravity";
    // The last argument is false here whether or not Antigravity runs, unlike the app root folders
    // below, which pass `running`.
    result.folderCandidates.push_back(cache_candidate(AppKind::kAntigravity, "Antigravity Cache",
                                                      join_path(base, "cache"), kBaseNote, false));
    result.folderCandidates.push_back(cache_candidate(AppKind::kAntigravity, "Antigravity Crashes",
                                                      join_path(base, "crashes"), kBaseNote,
                                                      false));
    result.folderCandidates.push_back(cache_candidate(AppKind::kAntigravity, "Antigravity Scratch",
                                                      join_path(base, "scratch"), kBaseNote,
                                                      false));
  }

  // Outside the check on the nested folder, so app caches are listed even when
  // ~/.gemini/antigravity is missing or is a link.
  for (const std::string& root : app_roots) {
    if (!is_folder(root)) continue;
    result.detectedPaths.emplace_back(AppKind::kAntigravity, path_text(root));
    for (const char* folder : {"Cache", "Code Cache", "GPUCache", "DawnGraphiteCache",
                               "DawnWebGPUCache", "ShaderCache", "Crashpad", "logs"}) {
      // Each folder name becomes a candidate without a look at whether it exists; "GPUCache" gives
      // "Antigravity GPUCache".
      result.folderCandidates.push_back(cache_candidate(
          AppKind::kAntigravity, std::string("Antigravity ") + folder, join_path(root, folder),
          "Cache Electron/GPU/Logs do Antigravity", running));
    }
  }

  result.elapsedMs = elapsed_ms(std::chrono::steady_clock::now() - start);
  return result;
}

}  // namespace quillmere
