#include "service/xray_access.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "cleanup/inspect.h"
#include "files/source_fs.h"
#include "scanner/agent_folders.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> canonical_text(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved.string();
}

// Where the entry `path` itself sits: its folder resolved through links, then its own name, not
// followed. Nothing when the folder cannot be resolved or the path has no last name.
std::optional<std::string> own_location(const std::string& path) {
  std::string own = path;
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  const fs::path given(own);
  if (!given.has_filename() || given.filename() == "." || given.filename() == "..") {
    return std::nullopt;
  }
  std::optional<std::string> folder = canonical_text(given.parent_path().string());
  if (!folder) return std::nullopt;
  return (fs::path(*folder) / given.filename()).string();
}

}  // namespace

std::vector<std::string> inspect_roots(const std::vector<ScanItem>& items,
                                       const std::string& profile) {
  std::vector<std::string> candidates;
  for (const ScanItem& item : items) {
    if (is_link(item.path)) continue;
    if (auto root = canonical_text(item.path)) candidates.push_back(std::move(*root));
  }
  if (!profile.empty()) {
    for (const AgentFolder& folder : kAgentFolders) {
      // A link in place of a folder nested in another agent's is no agent's doing.
      if (!agent_folder_usable(profile, folder)) continue;
      if (auto root = canonical_text(agent_folder_path(profile, folder.relative))) {
        candidates.push_back(std::move(*root));
      }
    }
  }
  const std::optional<std::string> home = profile.empty() ? std::nullopt : canonical_text(profile);
  std::vector<std::string> roots;
  for (std::string& root : candidates) {
    if (root == "/" || (home && path_within(*home, root))) continue;
    roots.push_back(std::move(root));
  }
  return roots;
}

bool path_within(std::string_view path, std::string_view root) {
  // Canonical paths carry no trailing "/" except the root folder itself.
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (root.empty() || path.substr(0, root.size()) != root) return false;
  if (path.size() == root.size()) return true;
  return root.back() == '/' || path[root.size()] == '/';
}

ValueOrError<InspectResult> check_inspect_path(const std::string& path,
                                               const std::vector<ScanItem>& items,
                                               const std::string& profile) {
  using Result = ValueOrError<InspectResult>;
  // No entry's name holds a NUL byte: the system would read the path only up to it and show
  // another entry under this one's name.
  if (path.find('\0') != std::string::npos) {
    return Result::failure(std::string(kInspectPathGone));
  }
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return Result::failure(std::string(kInspectPathGone));

  std::vector<std::string> roots = inspect_roots(items, profile);
  std::optional<std::string> canonical = canonical_text(path);
  if (!canonical) return Result::failure(std::string(kInspectAccessDenied));
  for (const std::string& root : roots) {
    if (path_within(*canonical, root)) return inspect_path(path);
  }
  // An item that is a link may be inspected as itself, which shows the link and walks nothing.
  if (is_link(path)) {
    const std::optional<std::string> location = own_location(path);
    for (const ScanItem& item : items) {
      if (location && is_link(item.path) && own_location(item.path) == location) {
        return inspect_path(path);
      }
    }
  }
  return Result::failure(std::string(kInspectAccessDenied));
}

}  // namespace quillmere
