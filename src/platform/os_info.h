// The names this system goes by in support diagnostics and in the update feed.
#pragma once

#include <string>

namespace quillmere::platform {

// The operating system's short name as the support service receives it: "linux".
std::string os_name();

// The key of this system's package in the update feed: the system name and the machine's
// architecture as the kernel reports it ("linux-x86_64", "linux-aarch64").
std::string release_target();

}  // namespace quillmere::platform
