/*
 * Tells from a path how a copy of the program was installed, supplies the texts for each origin,
 * and searches the usual places for other copies. install_places lists the candidates and
 * find_installed_copies keeps those that exist, passing each through add_install_candidate with a
 * shared set of path keys. The origin codes link the two halves: a found copy carries the code
 * that the label and advice functions turn into text.
 */
#include "desktop/instance/install_origin.h"

#include <filesystem>
#include <system_error>

#include "files/path_key.h"
#include "text/text.h"

namespace quillmere {
namespace {

// The suffix of the npm package that carries the executable for this machine.
#if defined(__aarch64__)
constexpr const char* kNpmPlatformPackage = "quillmere-linux-arm64";
#else
constexpr const char* kNpmPlatformPackage = "quillmere-linux-x64";
#endif

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

// Classifies by folder names, and the first match wins. "C:\Program Files\WindowsApps\Quillmere"
// becomes "c:/program files/windowsapps/quillmere", contains "/windowsapps/" and is a store copy.
// The patterns are lower case, so the path must be lowered first. Their slashes make whole folder
// names match: "/my_npx/" does not count as "/_npx/". A path without a match is an installer copy.
std::string install_origin_of(std::string_view path, bool store) {
  if (store) return kOriginStore;
  std::string normal(path);
  for (char& c : normal) {
    if (c == '\\') c = '/';
  }
  normal = text::to_lower(normal);
  if (contains(normal, "/windowsapps/")) return kOriginStore;
  if (contains(normal, "/node_modules/quillmere/") ||
      contains(normal, "/node_modules/@falvorin/")) {
    return kOriginNpm;
  }
  if (contains(normal, "/npm-cache/") || contains(normal, "/_npx/")) return kOriginNpm;
  if (contains(normal, "/microsoft/winget/")) return kOriginWinget;
  return kOriginInstaller;
}

// An unknown code gets the installer's label, as it gets the installer's advice below. Both
// functions return views of string literals, which stay valid for the whole run.
std::string_view install_origin_label(std::string_view origin) {
  // On this system a store install is a Flatpak sandbox or a package carrying the store marker.
  if (origin == kOriginStore) return "Flatpak / pacote do sistema";
  if (origin == kOriginWinget) return "Winget";
  if (origin == kOriginNpm) return "npm / npx";
  return "Instalador direto";
}

std::string_view install_origin_advice(std::string_view origin) {
  if (origin == kOriginStore) {
    return "Desinstale a outra origem pela loja de aplicativos do sistema (Quillmere App).";
  }
  if (origin == kOriginWinget)
    return "Remova a outra origem com: winget uninstall Falvorin.Quillmere";
  if (origin == kOriginNpm) return "Remova a outra origem com: npm uninstall -g quillmere";
  return "Desinstale a outra origem apagando a pasta em que ela foi instalada (Quillmere).";
}

// Gives eight places: two for the installer, then two for each of the three npm prefixes, one
// plain and one under "@falvorin/". Nothing is checked on disk here.
std::vector<InstallPlace> install_places(const platform::KnownFolders& folders) {
  using platform::join_path;
  std::vector<InstallPlace> places = {
      {kOriginInstaller, "/opt/quillmere/quillmere"},
      {kOriginInstaller, join_path(join_path(folders.local_data, "Quillmere"), "quillmere")},
  };
  const std::string binary = std::string(kNpmPlatformPackage) + "/bin/quillmere";
  for (const std::string& prefix :
       {std::string("/usr/lib/node_modules"), std::string("/usr/local/lib/node_modules"),
        join_path(folders.profile, ".npm-global/lib/node_modules")}) {
    places.push_back({kOriginNpm, join_path(prefix, binary)});
    places.push_back({kOriginNpm, join_path(prefix, "@falvorin/" + binary)});
  }
  return places;
}

void add_install_candidate(std::unordered_set<std::string>& seen,
                           std::vector<InstalledCopy>& copies, const std::string& origin,
                           const std::string& candidate) {
  std::error_code error;
  // The error_code form returns false for a missing or unreadable path instead of throwing, so one
  // bad place does not stop the search.
  if (!std::filesystem::is_regular_file(candidate, error)) return;
  // A key already in the set means this copy was listed before or is the running one. The insert
  // comes after the file check, so only existing files enter the set here.
  if (!seen.insert(path_key(candidate)).second) return;
  copies.push_back({origin, candidate});
}

std::vector<InstalledCopy> find_installed_copies(const std::string& own_path,
                                                 const std::vector<InstallPlace>& places) {
  // Starting with the program's own key keeps the running copy out of the result. If two places
  // share a key, the earlier one in `places` decides the origin.
  std::unordered_set<std::string> seen = {path_key(own_path)};
  std::vector<InstalledCopy> copies;
  for (const InstallPlace& place : places) {
    add_install_candidate(seen, copies, place.origin, place.path);
  }
  return copies;
}

}  // namespace quillmere
