/*
 * Works out three folders from absolute environment values, with the password database and then
 * "." standing in for a missing home; the other two defaults are built on whichever profile won.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/known_folders.h"

namespace quillmere::platform {
namespace {

std::string absolute_env(const char* name) {
  const char* v = std::getenv(name);
  // A relative or empty value counts as unset, so the caller's fallback takes over.
  if (v != nullptr && v[0] == '/') return v;
  return {};
}

std::string password_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to suggest, hence the fixed size.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::string join_path(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  // A profile of "/" gives "/.config", not "//.config".
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

KnownFolders known_folders() {
  KnownFolders f;
  f.profile = absolute_env("HOME");
  if (f.profile.empty()) f.profile = password_home();
  // assign(count, char) sidesteps a false -Wrestrict of g++ 12 on assigning a literal.
  if (f.profile.empty()) f.profile.assign(1, '.');
  f.roaming_data = absolute_env("XDG_CONFIG_HOME");
  if (f.roaming_data.empty()) f.roaming_data = join_path(f.profile, ".config");
  f.local_data = absolute_env("XDG_DATA_HOME");
  if (f.local_data.empty()) f.local_data = join_path(f.profile, ".local/share");
  return f;
}

}  // namespace quillmere::platform
