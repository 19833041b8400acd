// Where this copy of the program was installed from, and the other copies on this machine.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/known_folders.h"

namespace quillmere {

// Installation origin codes. A code received from elsewhere is kept as it is; every function
// here treats a text outside these four like kOriginInstaller.
inline constexpr const char* kOriginStore = "msix";
inline constexpr const char* kOriginNpm = "npm";
inline constexpr const char* kOriginWinget = "winget";
inline constexpr const char* kOriginInstaller = "installer";

// The origin of the executable at `path`, first match wins: `store` set (a store package or
// sandbox) gives "msix"; then, on the path with "\" turned into "/" and fully lower-cased:
// "/windowsapps/" gives "msix"; "/node_modules/quillmere/" or "/node_modules/@falvorin/", and
// then "/npm-cache/" or "/_npx/", give "npm"; "/microsoft/winget/" gives "winget"; anything else
// "installer". Pure.
std::string install_origin_of(std::string_view path, bool store);

// The label shown for an origin code ("npm / npx", ...; "Instalador direto" for any other).
std::string_view install_origin_label(std::string_view origin);

// What to do to remove a copy of this origin; the direct installer's advice for any other code.
std::string_view install_origin_advice(std::string_view origin);

// Another installation found on this machine.
struct InstalledCopy {
  std::string origin;  // its origin code
  std::string path;    // its executable

  bool operator==(const InstalledCopy&) const = default;
};

// One place where another installation's executable may lie.
struct InstallPlace {
  std::string origin;
  std::string path;
};

// The places searched for other installations, in this order: the system-wide program folder
// "/opt/quillmere/quillmere" and the per-user one (local data + "/Quillmere/quillmere"), both
// "installer"; then for each npm global prefix ("/usr/lib/node_modules",
// "/usr/local/lib/node_modules", profile + "/.npm-global/lib/node_modules") the platform package
// "quillmere-linux-<arch>/bin/quillmere", plain and under "@falvorin", "npm". Pure.
std::vector<InstallPlace> install_places(const platform::KnownFolders& folders);

// Appends {origin, candidate} to `copies` when `candidate` names an existing regular file (links
// followed) whose path_key is not in `seen` yet, and adds the key; otherwise does nothing. So an
// executable reached through two places is listed once, under the first.
void add_install_candidate(std::unordered_set<std::string>& seen,
                           std::vector<InstalledCopy>& copies, const std::string& origin,
                           const std::string& candidate);

// The installations at `places`, in their order, never the executable at `own_path` (compared
// by path_key). Places that do not hold a regular file are skipped silently.
std::vector<InstalledCopy> find_installed_copies(const std::string& own_path,
                                                 const std::vector<InstallPlace>& places);

}  // namespace quillmere
