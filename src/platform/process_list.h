// Lists the machine's running processes with their image names and command lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::platform {

// One process as the list reports it.
struct ProcessInfo {
  std::uint32_t pid = 0;
  std::string name;               // image name (raw bytes), e.g. "claude"; may be empty
  std::vector<std::string> args;  // command line (raw bytes); empty when unreadable
};

// Every process visible in /proc now. The name is the file name of /proc/<pid>/exe without a
// " (deleted)" suffix, else /proc/<pid>/comm; the arguments are /proc/<pid>/cmdline split at
// NUL. Unreadable parts are empty; an unreadable /proc gives an empty list.
std::vector<ProcessInfo> list_processes();

// The file name of an exe link target ("/usr/bin/node (deleted)" gives "node"). Pure.
std::string image_name_from_exe(std::string_view target);

// The arguments of a cmdline file's content: split at NUL, the final terminator dropped. Pure.
std::vector<std::string> split_cmdline(std::string_view content);

// This process's id.
std::uint32_t current_process_id();

}  // namespace quillmere::platform
