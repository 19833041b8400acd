// Serialises load-change-save sequences on the files of the configuration folder.
#pragma once

#include <mutex>
#include <string>

#include "platform/lock_file.h"

namespace quillmere {

// Held for one load-change-save sequence of settings.json or auto_clean_history.json, so that
// concurrent sequences of this process's threads, and of other processes (the desktop, command
// line runs, MCP servers), never lose each other's changes. It takes a process-wide mutex, then
// an flock on "settings.lock" in the configuration folder (creating the folder when missing).
// When the lock file cannot be made or locked (a read-only folder) the sequence runs with the
// mutex only; a lock never fails. Not re-entrant: code holding it must not construct another.
class SettingsLock {
 public:
  explicit SettingsLock(const std::string& config_dir);
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  // Whether other processes are excluded too (the lock file was locked).
  bool across_processes() const { return file_lock_.held(); }

 private:
  std::unique_lock<std::mutex> thread_lock_;
  platform::FileLock file_lock_;
};

}  // namespace quillmere
