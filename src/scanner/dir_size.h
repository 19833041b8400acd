// Measures a file or folder tree in bytes: regular files only, no link entered, one file system.
#pragma once

#include <cstdint>
#include <string>

#include "scanner/scan_profile.h"

namespace quillmere {

// Bytes of a regular file, or the sum of st_size over the regular files below a folder, on the
// folder's own file system (platform::measure_tree). A path that is itself a link measures 0:
// removing it frees only the link. Below the root links are neither counted nor entered.
// Unreadable parts count 0; a missing path is 0. Saturates at 2^64-1. Adds one call and its
// time to the dir_size counters of `counters` when given (a scan's own; not kept). Safe to call
// from many threads.
std::uint64_t dir_size(const std::string& path, ScanCounters* counters = nullptr);

}  // namespace quillmere
