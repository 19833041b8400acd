/*
 * Collects what Claude left on disk as one scan result: sessions, worktree histories, per-session
 * folders and cache locations. The session files are read first, because the live ids and working
 * folders they yield decide which later items are active. Worktree histories are then matched to a
 * repository and worktree through their encoded folder names, and that match separates orphaned
 * histories from merely inactive ones. Histories and session folders are measured in worker runs
 * over prepared lists, while caches are only added as candidates. Desktop and store caches are
 * added even when the home holds no Claude folder.
 */
#include "scanner/claude_scanner.h"

#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/path_key.h"
#include "files/small_file.h"
#include "files/source_fs.h"
#include "json/reader.h"
#include "model/enums.h"
#include "platform/known_folders.h"
#include "scanner/agent_folders.h"
#include "scanner/claude_project_dir.h"
#include "scanner/dir_size.h"
#include "scanner/folder_item.h"
#include "scanner/scan_profile.h"
#include "scanner/source_candidates.h"
#include "scanner/worker_pool.h"
#include "text/text.h"

namespace quillmere {
namespace {

using platform::join_path;

// How "/.claude/worktrees/" looks once encoded: the first slash and the dot give the two leading
// dashes, and each later slash gives one.
constexpr std::string_view kWorktreeMarker = "--claude-worktrees-";
constexpr const char* kDesktopNote = "Cache/logs regeneráveis do Claude Desktop";
constexpr const char* kStoreNote = "Cache da versão Microsoft Store do Claude";

// The extension is the text after the last dot, compared exactly; a name whose only dot is
// its first character has none.
bool has_json_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "json";
}

// The live sessions of ~/.claude/sessions: appends every accepted file's ActiveSession and
// collects what the live ones tell.
void read_sessions(const std::string& folder, const ProcessSnapshot& snapshot,
                   SourceScanResult& result, std::set<std::string>& live_ids,
                   ClaudeLiveCwds& live_cwds) {
  for (const ListedEntry& entry : list_folder(folder)) {
    if (!has_json_extension(entry.text)) continue;
    std::optional<std::string> content = read_small_file(entry.path);
    if (!content) continue;
    std::optional<ClaudeSessionFile> file = parse_claude_session_file(*content);
    if (!file) continue;
    // A missing or zero pid never counts as live. A session that has an id is still reported
    // below, with isRunning false.
    bool live = file->pid && *file->pid != 0 && snapshot.is_alive(*file->pid);
    if (file->sessionId.empty()) continue;
    if (live) {
      live_ids.insert(file->sessionId);
      if (file->cwd) {
        // Both forms are kept because the decoded worktree path may differ from the real one. The
        // key is compared with resolved paths, the encoded form directly with the history's folder
        // name, where no decoding is involved.
        live_cwds.keys.insert(path_key(*file->cwd));
        live_cwds.encoded.insert(encode_claude_project_dir(*file->cwd));
      }
    }
    ActiveSession session;
    session.app = AppKind::kClaude;
    session.appLabel = std::string(app_label(AppKind::kClaude));
    session.sessionId = file->sessionId;
    session.pid = file->pid;
    session.cwd = file->cwd;
    session.name = file->name;
    session.status = file->status;
    session.isRunning = live;
    result.activeSessions.push_back(std::move(session));
  }
}

// What a history's folder name resolves to, where R is the repository named before the marker and
// W the worktree named after it. `repo` and `found_worktree` are set only for paths seen on disk,
// while `repo_text` and `worktree` hold a path to show even when nothing was found.
struct ResolvedProject {
  std::string repo_text;                      // parentRepo: the real folder when found, else R
  std::optional<std::string> repo;            // R as an existing folder
  std::string worktree;                       // W as decoded
  std::optional<std::string> found_worktree;  // W as it exists on disk, when it does
  bool worktree_searched = false;             // found only by looking for the encoded name
};

// Tries the decoded paths first and searches the disk only when they fail. For "-srv-my-app" and
// "fix-1" the decoded repository is "/srv/my/app"; if that is no folder, the search can find
// "/srv/my-app", and the worktree is then looked for below it. The suffix is used undecoded, so
// "fix-1" can be hit directly, but a worktree named "fix_1" is found only by the last step, which
// searches for the whole encoded name.
ResolvedProject resolve_project(std::string_view prefix, std::string_view suffix) {
  ResolvedProject r;
  std::string decoded_repo = decode_claude_project_dir(prefix);
  r.repo_text = decoded_repo;
  const std::string repo_worktrees(kClaudeRepoWorktrees);
  r.worktree = join_path(join_path(decoded_repo, repo_worktrees), std::string(suffix));
  if (suffix.empty()) r.worktree = join_path(decoded_repo, repo_worktrees + "/");

  if (is_folder(decoded_repo)) {
    r.repo = decoded_repo;
  } else if (auto found = find_claude_project_folder(prefix)) {
    // The decoding loses "-", "." and "_": the real repository is the folder that encodes
    // to the prefix.
    r.repo = *found;
    r.repo_text = *found;
  }

  if (path_exists(r.worktree)) {
    r.found_worktree = r.worktree;
    return r;
  }
  // Only a repository found by search gives a new path here; with the decoded one this would
  // repeat the test just made.
  if (r.repo && *r.repo != decoded_repo) {
    std::string beside = join_path(*r.repo, repo_worktrees + "/" + std::string(suffix));
    if (path_exists(beside)) {
      r.found_worktree = beside;
      r.worktree_searched = true;
      return r;
    }
  }
  if (!suffix.empty()) {
    // The name is rebuilt from the two parts rather than taken from the entry, so anything after a
    // second marker is left out of the search.
    std::string encoded = std::string(prefix) + std::string(kWorktreeMarker) + std::string(suffix);
    if (auto found = find_claude_project_folder(encoded)) {
      r.found_worktree = *found;
      r.worktree_searched = true;
      // The worktree's own path names its repository better than a decoding that happened
      // to hit another existing folder.
      std::string_view parent = std::string_view(*found).substr(0, found->rfind('/'));
      const std::string worktrees_tail = "/" + repo_worktrees;
      // The size test keeps the repository path from becoming empty when the worktrees folder sits
      // directly below the root.
      if (parent.ends_with(worktrees_tail) && parent.size() > worktrees_tail.size()) {
        std::string repo(parent.substr(0, parent.size() - worktrees_tail.size()));
        if (is_folder(repo)) {
          r.repo = repo;
          r.repo_text = repo;
        }
      }
    }
  }
  return r;
}

// Builds the item for one history: splits the name, resolves both parts, then chooses the state in
// the order active, orphaned, inactive. `name`, `prefix` and `suffix` are views into `entry.name`,
// so the entry must outlive the call.
ClaudeProjectResult scan_one_project(const ClaudeProjectEntry& entry, const ClaudeLiveCwds& live,
                                     std::int64_t now, double stale_hours, ScanCounters* counters) {
  std::string_view name = entry.name;
  std::string full = decode_claude_project_dir(name);
  std::size_t at = name.find(kWorktreeMarker);
  // Without a marker `at` is npos and the prefix is the whole name. The same substr rule below
  // keeps the suffix whole when no second marker follows; with
  // "a--claude-worktrees-b--claude-worktrees-c" the prefix is "a" and the suffix "b".
  std::string_view prefix = name.substr(0, at);
  std::string_view suffix;
  if (at != std::string_view::npos) {
    suffix = name.substr(at + kWorktreeMarker.size());
    suffix = suffix.substr(0, suffix.find(kWorktreeMarker));
  }

  ResolvedProject project = resolve_project(prefix, suffix);
  bool missing = !project.found_worktree.has_value();
  // One of three matches is enough: the worktree path as decoded, the path found on disk, or the
  // encoded folder name. The last can hold even when the worktree was not found at all.
  bool active = live.keys.count(path_key(project.worktree)) != 0 ||
                (project.found_worktree && live.keys.count(path_key(*project.found_worktree))) ||
                live.encoded.count(entry.name) != 0;

  std::int64_t modified = modified_epoch(entry.path);
  double age = age_hours(now, modified);

  ClaudeProjectResult out;
  out.parentRepo = project.repo;
  ScanItem& item = out.item;
  item = session_data_item(AppKind::kClaude, "claude-proj", entry.path,
                           "Claude worktree session: " + std::string(suffix));
  // Active is tested before missing, so a history in use is not marked orphaned even if its
  // worktree was not found.
  if (active) {
    mark_active_session(item, "Active Claude PID in this worktree");
  } else if (missing) {
    // Automatic selection rests on `missing` here: dropping a lookup from resolve_project would
    // let histories whose worktree still exists be preselected.
    item.sessionState = SessionState::kOrphaned;
    item.riskLevel = RiskLevel::kSafeZeroLoss;
    item.impactCode = "orphaned_session";
    item.safeToAutoSelect = true;
  } else {
    // An age equal to the limit is already stale: with `stale_hours` 48, an age of 48.0 counts and
    // 47.9 does not.
    mark_inactive_session(item, age >= stale_hours);
  }
  const FolderContents contents = measure_folder_contents(entry.path, counters);
  item.sizeBytes = contents.bytes;
  item.lastModifiedEpoch = modified;
  item.ageHours = age;
  item.sessionId = std::string(suffix);
  if (missing) {
    item.sessionNote = "Original worktree no longer exists (" + path_text(project.worktree) + ")";
  } else {
    // A worktree found only through its encoded name is shown as it really is; the decoded
    // full name would point at a folder that does not exist.
    const std::string& shown = project.worktree_searched ? *project.found_worktree : full;
    item.sessionNote = "Session history for " + path_text(shown);
  }
  item.parentRepo = path_text(project.repo_text);
  mark_holds_repository(item, contents);
  return out;
}

std::optional<ScanItem> scan_one_session_entry(const ClaudeSessionGroupEntry& entry,
                                               const std::set<std::string>& live_session_ids,
                                               std::int64_t now, double stale_hours,
                                               ScanCounters* counters) {
  const FolderContents contents = measure_folder_contents(entry.path, counters);
  const std::uint64_t size = contents.bytes;
  // An entry that measures 0 bytes gives no item, even when its session is live.
  if (size == 0) return std::nullopt;
  bool active = live_session_ids.count(entry.name) != 0;
  std::int64_t modified = modified_epoch(entry.path);
  double age = age_hours(now, modified);
  ScanItem item =
      session_data_item(AppKind::kClaude, "claude-sess", entry.path,
                        entry.label + ": " + std::string(text::truncate_scalars(entry.name, 12)));
  if (active) {
    mark_active_session(item, "PID ativo em ~/.claude/sessions");
    item.sessionNote = "Sessão em execução";
  } else {
    mark_inactive_session(item, age >= stale_hours);
    item.sessionNote = "Sessão encerrada sem processo ativo";
  }
  item.sizeBytes = size;
  item.lastModifiedEpoch = modified;
  item.ageHours = age;
  item.sessionId = entry.name;
  mark_holds_repository(item, contents);
  return item;
}

}  // namespace

// Tells unusable text from usable text with missing keys: invalid UTF-8 or JSON gives nothing,
// while a value such as [] gives a file with an empty sessionId, which read_sessions then skips.
std::optional<ClaudeSessionFile> parse_claude_session_file(std::string_view text_in) {
  if (!text::is_valid_utf8(text_in)) return std::nullopt;
  json::ParsedValue parsed = json::parse_value(text_in);
  if (!parsed.ok()) return std::nullopt;
  const nlohmann::json& value = *parsed.value;
  ClaudeSessionFile file;
  if (!value.is_object()) return file;
  auto string_at = [&](const char* key) -> std::optional<std::string> {
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // Only integers count: the reader keeps 4242.0 and 4242e0 as floats, and integers beyond
  // 64 bits become floats too. A wider pid keeps its low 32 bits.
  if (auto it = value.find("pid"); it != value.end()) {
    // A negative integer is not unsigned to the library and leaves pid unset. 4294971538 is
    // 4294967296 + 4242 and becomes 4242.
    if (it->is_number_unsigned()) file.pid = static_cast<std::uint32_t>(it->get<std::uint64_t>());
  }
  file.sessionId = string_at("sessionId").value_or("");
  file.cwd = string_at("cwd");
  file.name = string_at("name");
  file.status = string_at("status").value_or("unknown");
  return file;
}

std::vector<ClaudeProjectResult> scan_claude_projects(
    const std::vector<ClaudeProjectEntry>& entries, const ClaudeLiveCwds& live, std::int64_t now,
    double stale_hours, ScanCounters* counters) {
  return run_scan_workers(entries, [&](const ClaudeProjectEntry& entry) {
    return scan_one_project(entry, live, now, stale_hours, counters);
  });
}

std::vector<std::optional<ScanItem>> scan_claude_sessions(
    const std::vector<ClaudeSessionGroupEntry>& entries,
    const std::set<std::string>& live_session_ids, std::int64_t now, double stale_hours,
    ScanCounters* counters) {
  return run_scan_workers(entries, [&](const ClaudeSessionGroupEntry& entry) {
    return scan_one_session_entry(entry, live_session_ids, now, stale_hours, counters);
  });
}

SourceScanResult scan_claude(const std::string& home, const std::string& local_data,
                             const std::vector<std::string>& desktop_roaming_folders,
                             const std::vector<std::string>& desktop_log_folders,
                             const ProcessSnapshot& snapshot, double stale_hours, std::int64_t now,
                             ScanCounters* counters) {
  auto start = std::chrono::steady_clock::now();
  SourceScanResult result;
  const bool running = snapshot.claude;
  const std::string base = agent_folder_path(home, kClaudeFolder);

  if (is_folder(base)) {
    result.detectedPaths.emplace_back(AppKind::kClaude, path_text(base));

    std::set<std::string> live_ids;
    ClaudeLiveCwds live_cwds;
    // Must come before both worker runs below: it fills the live sets, and with them empty no
    // history or session folder would be recognised as active.
    read_sessions(join_path(base, "sessions"), snapshot, result, live_ids, live_cwds);
    result.liveClaudeCwdKeys = live_cwds.keys;

    std::vector<ClaudeProjectEntry> projects;
    for (const ListedEntry& entry : list_real_folder(join_path(base, "projects"))) {
      if (entry.text.find(kWorktreeMarker) == std::string::npos) continue;
      if (entry.link || !is_real_folder(entry.path)) continue;
      projects.push_back({entry.path, entry.text});
    }
    for (ClaudeProjectResult& project :
         scan_claude_projects(projects, live_cwds, now, stale_hours, counters)) {
      result.items.push_back(std::move(project.item));
      // The name is only a claim: the repository it names is visited only when it is reached
      // without a link below the home, as nothing below a scanned root is reached through one.
      if (project.parentRepo && is_real_folder_below(*project.parentRepo, home)) {
        result.parentRepos.insert(*project.parentRepo);
      }
    }

    static constexpr std::pair<const char*, const char*> kGroups[] = {
        {"file-history", "File History Claude"},
        {"session-env", "Session Env Claude"},
        {"tasks", "Tasks Claude"}};
    // The three groups go into one list so that a single worker run covers them; the label travels
    // with each entry, and the items keep the order of the groups.
    std::vector<ClaudeSessionGroupEntry> group_entries;
    for (const auto& [folder, label] : kGroups) {
      for (const ListedEntry& entry : list_real_folder(join_path(base, folder))) {
        if (entry.link) continue;  // measures nothing and would be removed as the link only
        group_entries.push_back({entry.path, entry.text, label});
      }
    }
    for (std::optional<ScanItem>& item :
         scan_claude_sessions(group_entries, live_ids, now, stale_hours, counters)) {
      if (item) result.items.push_back(std::move(*item));
    }

    // The caches below the home folder pass false where the desktop and store caches pass
    // `running`, so a running Claude makes no difference to them.
    result.folderCandidates.push_back(cache_candidate(
        AppKind::kClaude, "Claude Shell Snapshots", join_path(base, "shell-snapshots"),
        "Snapshots temporários de shell criados por sessões antigas", false));
    result.folderCandidates.push_back(
        cache_candidate(AppKind::kClaude, "Claude Cache", join_path(base, "cache"),
                        "Cache de modelos/dados do Claude Code", false));
    result.folderCandidates.push_back(cache_candidate(AppKind::kClaude, "Claude Telemetry",
                                                      join_path(base, "telemetry"),
                                                      "Logs de telemetria locais", false));
  }

  // From here on nothing depends on the Claude folder in the home. The paths are handed on without
  // a test here for whether they exist.
  for (const std::string& logs : desktop_log_folders) {
    result.folderCandidates.push_back(
        cache_candidate(AppKind::kClaude, "Claude Desktop Logs", logs, kDesktopNote, running));
  }
  static constexpr std::pair<const char*, const char*> kDesktopRows[] = {
      {"Cache", "Claude AppData Cache"},
      {"Code Cache", "Claude Code Cache"},
      {"GPUCache", "Claude GPU Cache"},
      {"logs", "Claude Logs"}};
  for (const std::string& roaming : desktop_roaming_folders) {
    for (const auto& [folder, name] : kDesktopRows) {
      result.folderCandidates.push_back(cache_candidate(
          AppKind::kClaude, name, join_path(roaming, folder), kDesktopNote, running));
    }
  }

  for (const ListedEntry& entry : list_folder(join_path(local_data, "Packages"))) {
    if (!entry.text.starts_with("Claude_")) continue;
    result.detectedPaths.emplace_back(AppKind::kClaude, path_text(entry.path));
    std::string store = join_path(entry.path, "LocalCache/Roaming/Claude");
    for (const char* folder : {"Cache", "Code Cache", "GPUCache", "logs"}) {
      result.folderCandidates.push_back(
          cache_candidate(AppKind::kClaude, std::string("Claude Store ") + folder,
                          join_path(store, folder), kStoreNote, running));
    }
  }

  result.elapsedMs = elapsed_ms(std::chrono::steady_clock::now() - start);
  return result;
}

}  // namespace quillmere
