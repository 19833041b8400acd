// The page's update commands: whether a newer release exists, and installing it with a restart.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "desktop/ipc/ipc_dispatcher.h"
#include "desktop/updates/updater.h"
#include "platform/errors.h"

namespace quillmere {

// The answer of check_for_update.
struct UpdateCheckResult {
  bool available = false;              // a release newer than the running program is offered
  std::string currentVersion;          // the running program's version, in every answer
  std::optional<std::string> version;  // the offered release's version; none when none
  std::optional<std::string> body;     // its notes; none when none is offered or it has none
  bool managedByStore = false;         // a store or sandbox manages this installation

  bool operator==(const UpdateCheckResult&) const = default;
};

// Compact JSON with the keys in declaration order, every key written, absent values as null.
std::string write_update_check_result(const UpdateCheckResult& result);

// install_update's answer for an installation a store or sandbox manages.
inline constexpr const char* kUpdatesManagedError =
    "Updates are managed by the system's package manager";

// What the two commands work with; the tests give their own.
struct UpdateEnvironment {
  UpdaterConfig config;  // current_version doubles as currentVersion
  // Whether a store or sandbox manages this installation; asked first, before any request.
  std::function<bool()> is_store_install;
  // Starts the program again in place of this process; returns only when that failed.
  std::function<platform::SysError()> restart;
};

// The real environment: the build's feed, key and authorities, kVersion, this system's target,
// the executable and arguments recorded at start (platform/program_restart.h), the platform's
// store test and restart_program.
UpdateEnvironment system_update_environment();

// The body of the page's check_for_update; blocking (it may ask the feed), so the caller runs
// it off the UI thread. A managed installation answers the record with managedByStore true at
// once, without any request. Otherwise the updater is made ("Updater init failed: {}") and asked
// ("Update check failed: {}"); it answers the record with available false and null version and
// body, or available true with the offered version and notes. Nothing is written anywhere.
IpcReply check_for_update(const UpdateEnvironment& environment);

// The body of the page's install_update; blocking. A managed installation answers
// kUpdatesManagedError without any request. Otherwise the updater is made ("Updater init
// failed: {}"), the feed is asked again ("Update check failed: {}"; no newer release: "Already
// up to date"), the package is fetched, verified and put in place ("Failed to install update:
// {}", the running program untouched) and the program is restarted, so on success this does
// not return. A failed restart answers "Failed to install update: {}" naming it.
IpcReply install_update(const UpdateEnvironment& environment);

}  // namespace quillmere
