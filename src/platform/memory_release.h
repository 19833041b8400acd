// Hands memory the program no longer uses back to the system.
#pragma once

#include <string_view>

namespace quillmere::platform {

// Returns the free pages of the allocator's heaps to the system, so that memory freed in bulk
// (a web view that was let go) leaves the process's resident size. Thread-safe.
void release_free_heap();

// Drops from the process the pages of read-only file mappings (libraries' code and constant
// data) that no other process maps, so that code run once (a web view's set-up) stops counting
// against the process; what runs again is read back from the page cache or the file. Writable
// and anonymous memory is left alone. Pages shared with another process are kept, so call it
// after the processes that shared them ended. Does nothing on a kernel that cannot do it. Reads
// /proc/self/maps; costs a few milliseconds.
void page_out_file_mappings();

// One line of /proc/<pid>/maps: whether the page-out above takes that mapping (a private,
// read-only mapping of a file). Pure.
bool is_file_mapping_to_page_out(std::string_view maps_line);

}  // namespace quillmere::platform
