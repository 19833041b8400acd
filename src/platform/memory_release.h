// Hands memory the program no longer uses back to the system.
#pragma once

#include <cstddef>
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

// Drops from the process the pages that lie wholly inside [data, data + size), which must be
// constant data of a file the process maps (the program's own read-only data, say): read once,
// they stop counting against the process, and reading them again reads them back from the file.
// The partial pages at either end are kept. Does nothing when the system refuses.
void forget_file_pages(const void* data, std::size_t size);

// One line of /proc/<pid>/maps: whether the page-out above takes that mapping (a private,
// read-only mapping of a file). Pure.
bool is_file_mapping_to_page_out(std::string_view maps_line);

}  // namespace quillmere::platform
