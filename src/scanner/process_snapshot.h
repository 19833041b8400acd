// The running processes at one moment of a scan, and which agent tools among them run.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/enums.h"
#include "platform/process_list.h"

namespace quillmere {

struct ProcessSnapshot {
  std::set<std::uint32_t> pids;  // every process id present at capture time
  bool claude = false;
  bool cursor = false;
  bool antigravity = false;
  bool codex_chat_gpt = false;
  bool hermes = false;

  // True when the tool's flag is set; git_workspace has no flag and is never running.
  bool is_running(AppKind app) const;
  bool is_alive(std::uint32_t pid) const { return pids.count(pid) != 0; }
};

// One process as the list reports it (pid, image name, command line).
using ProcessInfo = platform::ProcessInfo;

// Builds the snapshot from a process list (the five name/command-line tests). `self_pid`'s
// name and command line are not tested (the program's own arguments may name an agent), but
// its id is kept in `pids`.
ProcessSnapshot snapshot_from_processes(const std::vector<ProcessInfo>& processes,
                                        std::uint32_t self_pid);

// Captures the machine's processes now (from /proc). Never fails; an unreadable list gives an
// empty snapshot.
ProcessSnapshot capture_processes();

}  // namespace quillmere
