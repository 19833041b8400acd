/*
 * Decides whether a path may be inspected by comparing its resolved form with a list of resolved
 * roots. The roots are rebuilt on each check from the scan items and, when a profile is given, its
 * agent folders. Both sides must go through the same resolution first, because the containment
 * test compares plain text.
 */
#include "service/inspect_gate.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "cleanup/inspect.h"
#include "platform/known_folders.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Resolution follows links and removes dot segments, which requires the path to exist. A root that
// cannot be resolved is therefore left out of the list and grants nothing.
std::optional<std::string> canonical_text(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved.string();
}

}  // namespace

std::vector<std::string> inspect_roots(const std::vector<ScanItem>& items,
                                       const std::string& profile) {
  std::vector<std::string> roots;
  for (const ScanItem& item : items) {
    if (auto root = canonical_text(item.path)) roots.push_back(std::move(*root));
  }
  if (!profile.empty()) {
    for (std::string_view folder : kInspectableAgentFolders) {
      if (auto root = canonical_text(platform::join_path(profile, std::string(folder)))) {
        roots.push_back(std::move(*root));
      }
    }
  }
  return roots;
}

bool path_within(std::string_view path, std::string_view root) {
  // Canonical paths carry no trailing "/" except the root folder itself.
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  // A matching prefix is not enough: "/x/wt-10" starts with "/x/wt-1", but the character after the
  // prefix is "0", not "/", so it is outside. The root "/" keeps its slash and so contains every
  // absolute path.
  if (root.empty() || path.substr(0, root.size()) != root) return false;
  if (path.size() == root.size()) return true;
  return root.back() == '/' || path[root.size()] == '/';
}

ValueOrError<InspectResult> check_inspect_path(const std::string& path,
                                               const std::vector<ScanItem>& items,
                                               const std::string& profile) {
  using Result = ValueOrError<InspectResult>;
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return Result::failure(std::string(kInspectPathGone));

  std::vector<std::string> roots = inspect_roots(items, profile);
  std::optional<std::string> canonical = canonical_text(path);
  // The path existed above but cannot be resolved, so it cannot be compared with a root and is
  // denied.
  if (!canonical) return Result::failure(std::string(kInspectAccessDenied));
  for (const std::string& root : roots) {
    if (path_within(*canonical, root)) return inspect_path(path);
  }
  return Result::failure(std::string(kInspectAccessDenied));
}

}  // namespace quillmere
