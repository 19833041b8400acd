#include "cleanup/protection.h"

#include <filesystem>
#include <system_error>

#include "files/path_key.h"
#include "scanner/agent_folders.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kShortestUnprotectedKey = 4;

// True when `key` equals `protected_key` or names a folder above it.
bool covers(const std::string& key, const std::string& protected_key) {
  if (key.size() > protected_key.size()) return false;
  if (protected_key.compare(0, key.size(), key) != 0) return false;
  return key.size() == protected_key.size() || protected_key[key.size()] == '\\';
}

// The keys under which `path` is known: as written, lexically normal and resolved through links.
std::vector<std::string> keys_of(const std::string& path) {
  std::vector<std::string> keys{path_key(path)};
  fs::path normal = fs::path(path).lexically_normal();
  keys.push_back(path_key(normal.string()));
  // Both orders matter: "link/.." resolves differently from its lexical form.
  for (const fs::path& form : {fs::path(path), normal}) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(form, ec);
    if (!ec) keys.push_back(path_key(resolved.string()));
  }
  return keys;
}

}  // namespace

ProtectedFolders protected_folders(const std::string& home,
                                   const std::vector<std::string>& mount_points) {
  ProtectedFolders folders;
  folders.keys.push_back(path_key("/"));
  for (const std::string& mount : mount_points) folders.keys.push_back(path_key(mount));
  if (home.empty() || home[0] != '/') return folders;
  std::vector<std::string> paths{home};
  for (const AgentFolder& agent : kAgentFolders) {
    paths.push_back((fs::path(home) / agent.relative).string());
  }
  for (const std::string& path : paths) {
    for (std::string& key : keys_of(path)) folders.keys.push_back(std::move(key));
  }
  return folders;
}

bool is_protected_path(std::string_view path, const ProtectedFolders& folders) {
  // Past a NUL byte the system would see a shorter path than the one checked here.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) return true;
  for (const std::string& key : keys_of(std::string(path))) {
    if (key.size() < kShortestUnprotectedKey) return true;
    for (const std::string& protected_key : folders.keys) {
      if (covers(key, protected_key)) return true;
    }
  }
  return false;
}

}  // namespace quillmere
