#include "cleanup/removal_roots.h"

#include <optional>
#include <utility>

#include "platform/entry_path.h"
#include "scanner/agent_folders.h"
#include "scanner/scan_roots.h"

namespace quillmere {
namespace {

// The components of an absolute `path` without empty and "." ones; nothing for a relative path
// or one holding "..".
std::optional<std::vector<std::string>> components(std::string_view path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  return platform::path_components(path);
}

}  // namespace

std::vector<std::string> removal_roots(const platform::KnownFolders& folders,
                                       const std::vector<std::string>& workspace_roots) {
  std::vector<std::string> candidates;
  const ScanRoots scan = build_scan_roots(folders);
  candidates.push_back(scan.home);
  // A folder nested inside a tool's own folder is no root: what lies below it is reached from
  // that tool's folder, so a link in its place is refused, never followed.
  for (const AgentFolder& agent : kAgentFolders) {
    if (agent.nested.empty()) candidates.push_back(agent_folder_path(scan.home, agent.relative));
  }
  for (const std::vector<std::string>* list :
       {&scan.claudeDesktopRoaming, &scan.antigravityApps, &scan.cursorApps, &scan.chatGptApps,
        &scan.hermesRoots}) {
    candidates.insert(candidates.end(), list->begin(), list->end());
  }
  for (const auto& [list, nested] :
       {std::pair{&scan.claudeDesktopLogs, kClaudeLogsBelowApp},
        std::pair{&scan.cursorAgentStores, kCursorAgentStoresBelowApp}}) {
    const std::string part = "/" + std::string(nested);
    for (const std::string& root : *list) {
      if (root.size() > part.size() && root.ends_with(part)) {
        candidates.push_back(root.substr(0, root.size() - part.size()));
      }
    }
  }
  candidates.insert(candidates.end(), workspace_roots.begin(), workspace_roots.end());

  std::vector<std::string> roots;
  for (std::string& candidate : candidates) {
    if (components(candidate)) roots.push_back(std::move(candidate));
  }
  return roots;
}

std::string removal_root_of(std::string_view path, const std::vector<std::string>& roots) {
  std::string best = "/";
  std::size_t best_depth = 0;
  const std::optional<std::vector<std::string>> parts = components(path);
  if (!parts) return best;
  for (const std::string& root : roots) {
    const std::optional<std::vector<std::string>> root_parts = components(root);
    if (!root_parts || root_parts->size() >= parts->size() || root_parts->size() <= best_depth) {
      continue;
    }
    bool above = true;
    for (std::size_t i = 0; above && i < root_parts->size(); ++i) {
      above = (*root_parts)[i] == (*parts)[i];
    }
    if (above) {
      best = root;
      best_depth = root_parts->size();
    }
  }
  return best;
}

}  // namespace quillmere
