/*
 * Finds what Hermes keeps on disk and proposes it as folder candidates, without measuring or
 * removing anything. scan_hermes picks one data root, reports the folders it detected and, while
 * the agent runs, a summary of its mapped sessions. It then walks the root's cache and each
 * profile's cache through classify_hermes_cache_dir, which grades every subfolder by name, and
 * adds a set of fixed folders. The running flag from the snapshot is read once and tightens the
 * grading, so all candidates of one scan rest on the same view of the agent.
 */
#include "scanner/hermes_scanner.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/path_key.h"
#include "files/small_file.h"
#include "files/source_fs.h"
#include "json/reader.h"
#include "model/enums.h"
#include "platform/known_folders.h"
#include "scanner/agent_folders.h"
#include "scanner/scan_profile.h"
#include "scanner/source_candidates.h"
#include "text/text.h"

namespace quillmere {
namespace {

using platform::join_path;

// The verdict on one cache subfolder, copied field by field into a FolderCandidate. A set
// minAgeHours takes the place of safeByDefault when build_folder_item decides on auto-selection.
// The text pointers refer to string literals, so a copy may outlive the classification.
struct CacheClass {
  const char* impactCode;
  RiskLevel risk;
  SessionState state;
  std::optional<double> minAgeHours;
  bool safeByDefault;
  const char* note;
};

// Matched as whole lower-case names: "web" is ephemeral, "web-old" is not. Adding a name here
// makes that folder auto-selectable at any age.
constexpr std::array<std::string_view, 14> kEphemeral = {
    "web",         "exec",        "audio",        "videos",         "vision",
    "scratch",     "terminal",    "partials",     "spillover",      "delegation",
    "screenshots", "browser-use", "computer_use", "terminal-output"};

// Grades a subfolder by name alone. `lower` must already be lower case, since the comparisons are
// exact. Tests run from top to bottom and the first match wins; a name that matches none gets the
// cautious verdict at the end.
CacheClass classify_name(std::string_view lower) {
  if (std::find(kEphemeral.begin(), kEphemeral.end(), lower) != kEphemeral.end()) {
    return {"cache_regenerable",
            RiskLevel::kSafeZeroLoss,
            SessionState::kSafeCache,
            std::nullopt,
            true,
            "Cache temporário efêmero do Hermes (seguro limpar)"};
  }
  // 720 hours are the 30 days named in the note. Age alone decides here, so the false below it has
  // no effect while the limit is set.
  if (lower == "images") {
    return {"hermes_artifact",
            RiskLevel::kHistoryOld,
            SessionState::kNeedsReview,
            720.0,
            false,
            "Imagens salvas/geradas no cache Hermes — só auto-seleciona após 30 dias"};
  }
  if (lower == "uv" || lower == "pnpm") {
    return {"pkg_cache_redownload",
            RiskLevel::kSafeZeroLoss,
            SessionState::kSafeCache,
            std::nullopt,
            true,
            "Cache de pacotes (uv/pnpm) — seguro limpar, será baixado de novo só se precisar"};
  }
  // "backup" must start the name while "forensics" may stand anywhere: "backup-2" and
  // "old-forensics" match, "my-backup" falls through to the last verdict, which is just as
  // cautious.
  if (lower.starts_with("backup") || lower.find("forensics") != std::string_view::npos) {
    return {"hermes_backup",
            RiskLevel::kCautionBackup,
            SessionState::kNeedsReview,
            std::nullopt,
            false,
            "Pasta de backup/forensics no cache Hermes — revisar antes de apagar"};
  }
  if (lower == "documents" || lower == "domain-research" || lower == "generated") {
    return {"hermes_artifact",
            RiskLevel::kHistoryOld,
            SessionState::kNeedsReview,
            720.0,
            false,
            "Artefatos gerados/documentos no cache Hermes — revisar antes de apagar"};
  }
  // With no age limit and safeByDefault false, an unknown folder is never auto-selected, however
  // old it is.
  return {"hermes_artifact",
          RiskLevel::kCautionBackup,
          SessionState::kNeedsReview,
          std::nullopt,
          false,
          "Subpasta de cache do Hermes — revisar antes de apagar"};
}

bool equals_cache_ignoring_ascii_case(std::string_view name) {
  // The length check keeps both indexes below in range and rejects longer names such as "caches".
  if (name.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != "cache"[i]) return false;
  }
  return true;
}

// True when a folder above the last component of `path` is named "cache" (ASCII case ignored).
bool has_cache_ancestor(std::string_view path) {
  // Trailing slashes are dropped first, so that the last component is a real name. "/a/cache/uv/"
  // leaves the ancestors "/a/cache" and gives true; "/a/cache" leaves "/a" and gives false,
  // because a folder is not its own ancestor.
  std::size_t last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return false;
  path = path.substr(0, last + 1);
  std::size_t cut = path.rfind('/');
  if (cut == std::string_view::npos) return false;
  std::string_view ancestors = path.substr(0, cut);
  std::size_t from = 0;
  // After the last component `from` becomes size + 1, which ends the loop; the empty piece before
  // a leading slash is compared too and does no harm.
  while (from <= ancestors.size()) {
    std::size_t to = ancestors.find('/', from);
    if (to == std::string_view::npos) to = ancestors.size();
    std::string_view name = ancestors.substr(from, to - from);
    if (text::is_valid_utf8(name) && equals_cache_ignoring_ascii_case(name)) return true;
    from = to + 1;
  }
  return false;
}

// Starts from the common cache candidate and then overwrites the fields in which this one differs.
// It sets no age limit; a caller that needs one adds it afterwards.
FolderCandidate hermes_candidate(std::string name, std::string path, const char* impact,
                                 RiskLevel risk, SessionState state, bool safe, bool lock,
                                 ItemCategory category, const char* note) {
  FolderCandidate c =
      cache_candidate(AppKind::kHermes, std::move(name), std::move(path), note, lock);
  c.impactCode = impact;
  c.riskLevel = risk;
  c.sessionState = state;
  c.safeByDefault = safe;
  c.category = category;
  return c;
}

}  // namespace

std::optional<std::size_t> parse_hermes_session_map(std::string_view text_in) {
  // Text that is not UTF-8, does not parse or is no object gives nothing, whereas an empty object
  // gives 0.
  if (!text::is_valid_utf8(text_in)) return std::nullopt;
  json::ParsedValue parsed = json::parse_value(text_in);
  if (!parsed.ok() || !parsed.value->is_object()) return std::nullopt;
  // Repeated keys collapse into one, so this counts distinct keys.
  return parsed.value->size();
}

// Appends one candidate for each real subfolder of `folder`; links and plain files are passed
// over. `label` only shapes the shown name, as in "Hermes Cache / web".
void classify_hermes_cache_dir(const std::string& folder, const std::string& label, bool running,
                               std::vector<FolderCandidate>& candidates) {
  for (const ListedEntry& entry : list_real_folder(folder)) {
    if (entry.link || !is_real_folder(entry.path)) continue;
    std::string lower = text::to_lower(entry.text);
    CacheClass cls = classify_name(lower);
    bool lock = false;
    if (running) {
      if (lower == "uv") {
        // "uv" keeps its package-cache verdict but carries the lock, which build_folder_item turns
        // into a protected, active item.
        lock = true;
      } else if (has_cache_ancestor(entry.path)) {
        // Replaces the whole verdict, including any age limit, so that an old "images" folder
        // cannot become auto-selectable while the agent runs. The ancestor test looks at the full
        // path, not only at the part below `folder`.
        cls = {"app_live_runtime",
               RiskLevel::kCautionBackup,
               SessionState::kNeedsReview,
               std::nullopt,
               false,
               "Em uso agora pelo agente — feche o agente antes de limpar"};
      }
    }
    FolderCandidate c =
        hermes_candidate(label + " Cache / " + entry.text, entry.path, cls.impactCode, cls.risk,
                         cls.state, cls.safeByDefault, lock, ItemCategory::kCache, cls.note);
    c.minAgeHours = cls.minAgeHours;
    candidates.push_back(std::move(c));
  }
}

SourceScanResult scan_hermes(const std::string& home, const std::string& local_data,
                             const std::vector<std::string>& hermes_roots,
                             const ProcessSnapshot& snapshot) {
  auto start = std::chrono::steady_clock::now();
  SourceScanResult result;
  const bool running = snapshot.hermes;

  std::string root = join_path(local_data, "hermes");
  bool root_is_folder = false;
  // The first listed root that is a folder wins and the rest are not looked at; otherwise the
  // default below the local data folder stays in place.
  for (const std::string& candidate : hermes_roots) {
    if (is_folder(candidate)) {
      root = candidate;
      root_is_folder = true;
      break;
    }
  }
  const std::string dot_hermes = agent_folder_path(home, kHermesFolder);
  const bool dot_is_folder = is_folder(dot_hermes);
  // With neither folder present the result holds only its elapsed time.
  if (!root_is_folder && !dot_is_folder) {
    result.elapsedMs = elapsed_ms(std::chrono::steady_clock::now() - start);
    return result;
  }

  if (root_is_folder) result.detectedPaths.emplace_back(AppKind::kHermes, path_text(root));
  // On Linux ~/.hermes is usually the data root itself: report it once.
  if (dot_is_folder && !(root_is_folder && path_key(dot_hermes) == path_key(root))) {
    result.detectedPaths.emplace_back(AppKind::kHermes, path_text(dot_hermes));
  }

  if (running) {
    std::optional<std::string> content = read_small_file(join_path(root, "sessions/sessions.json"));
    std::optional<std::size_t> keys = content ? parse_hermes_session_map(*content) : std::nullopt;
    // One key is left out of the count: four keys are shown as 3 sessions. Requiring two keeps the
    // figure at 1 or more and the unsigned subtraction from wrapping on an empty map.
    if (keys && *keys >= 2) {
      ActiveSession session;
      session.app = AppKind::kHermes;
      session.appLabel = std::string(app_label(AppKind::kHermes));
      session.sessionId = std::to_string(*keys - 1) + " sessões mapeadas";
      session.cwd = path_text(root);
      session.name = "Hermes Gateway / Agent";
      session.status = "active";
      session.isRunning = true;
      result.activeSessions.push_back(std::move(session));
    }
  }

  const std::string profiles = join_path(root, "profiles");
  const std::string deleted = join_path(profiles, ".deleted");
  if (is_folder(deleted)) {
    // Auto-selectable at any age, even while the agent runs: it carries no lock, and its
    // session-data category keeps it out of the live-runtime rule, which covers caches only.
    result.folderCandidates.push_back(
        hermes_candidate("Perfis Deletados (.deleted)", deleted, "orphaned_session",
                         RiskLevel::kSafeZeroLoss, SessionState::kOrphaned, true, false,
                         ItemCategory::kSessionData, "Perfis Hermes removidos aguardando limpeza"));
  }

  classify_hermes_cache_dir(join_path(root, "cache"), "Hermes", running, result.folderCandidates);

  constexpr const char* kFixedNote = "Cache/logs/snapshots do Hermes";
  struct Fixed {
    const char* folder;
    const char* name;
  };
  // Candidates are added without testing that their folders exist; build_folder_item gives no item
  // for a missing or tiny one.
  for (const Fixed& f :
       {Fixed{"audio_cache", "Hermes Audio Cache"}, Fixed{"image_cache", "Hermes Image Cache"},
        Fixed{"bootstrap-cache", "Hermes Bootstrap Cache"}}) {
    result.folderCandidates.push_back(
        cache_candidate(AppKind::kHermes, f.name, join_path(root, f.folder), kFixedNote, false));
  }
  // The logs take the running flag as their lock, so a live agent protects them.
  result.folderCandidates.push_back(cache_candidate(AppKind::kHermes, "Hermes Logs",
                                                    join_path(root, "logs"), kFixedNote, running));
  // Neither selected by default nor given an age limit, so snapshots wait for the user's own
  // choice.
  result.folderCandidates.push_back(
      hermes_candidate("Hermes State Snapshots", join_path(root, "state-snapshots"),
                       "hermes_snapshots", RiskLevel::kCautionBackup, SessionState::kNeedsReview,
                       false, false, ItemCategory::kCache, kFixedNote));
  result.folderCandidates.push_back(cache_candidate(AppKind::kHermes, "Hermes Terminal Sessions",
                                                    join_path(root, "terminal-sessions"),
                                                    kFixedNote, false));

  for (const ListedEntry& profile : list_real_folder(profiles)) {
    // Skipping dot names also leaves out ".deleted", which was proposed above as a whole; listing
    // it as a profile would offer its contents twice.
    if (profile.text.starts_with(".") || profile.link || !is_real_folder(profile.path)) continue;
    const std::string label = "Hermes [" + profile.text + "]";
    // Profile caches go through the same grading as the root's; a profile called "work" yields
    // names such as "Hermes [work] Cache / web".
    classify_hermes_cache_dir(join_path(profile.path, "cache"), label, running,
                              result.folderCandidates);
    for (const Fixed& f : {Fixed{"audio_cache", "Audio Cache"}, Fixed{"image_cache", "Image Cache"},
                           Fixed{"terminal-sessions", "Terminal Sessions"}}) {
      result.folderCandidates.push_back(cache_candidate(AppKind::kHermes, label + " " + f.name,
                                                        join_path(profile.path, f.folder),
                                                        "Cache interno do perfil Hermes", false));
    }
  }

  result.elapsedMs = elapsed_ms(std::chrono::steady_clock::now() - start);
  return result;
}

}  // namespace quillmere
