// Hands memory the program no longer uses back to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere::platform {

// Returns the free pages of the allocator's heaps to the system, so that memory freed in bulk
// (a web view that was let go) leaves the process's resident size. Thread-safe.
void release_free_heap();

// Drops from the process the pages of read-only file mappings (libraries' code and constant
// data) that no other process maps, so that code run once (a web view's set-up) stops counting
// against the process; what runs again is read back. A mapping whose pages all still match its
// file (no page of it was ever copied on write) is only unmapped from the process, and its pages
// stay in the system's file cache, so running that code again costs no disk read; one that holds
// copied pages (constant data the loader relocated) is paged out. Writable and anonymous memory
// is left alone. Pages shared with another process are kept, so call it after the processes
// that shared them ended. Does nothing on a kernel that cannot do it. Reads /proc/self/smaps;
// costs a few milliseconds.
void page_out_file_mappings();

// Drops from the process the pages that lie wholly inside [data, data + size), which must be
// constant data of a file the process maps (the program's own read-only data, say): read once,
// they stop counting against the process, and reading them again reads them back from the file.
// The partial pages at either end are kept. Does nothing when the system refuses.
void forget_file_pages(const void* data, std::size_t size);

// One line of /proc/<pid>/maps: whether the page-out above takes that mapping (a private,
// read-only mapping of a file). Pure.
bool is_file_mapping_to_page_out(std::string_view maps_line);

// What page_out_file_mappings does to one mapping.
struct MappingRelease {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  // True: every page matches the file (no anonymous or swapped page), so unmapping the pages
  // from the process loses nothing and keeps them cached. False: paged out.
  bool unmap_only = false;
};

// The mappings of a /proc/<pid>/smaps text that page_out_file_mappings takes (those that
// is_file_mapping_to_page_out takes), in order, with how each is released: unmapped only when
// its "Anonymous:" and "Swap:" fields are both 0 kB, paged out otherwise (or when a field is
// missing). Pure.
std::vector<MappingRelease> plan_mapping_release(std::string_view smaps);

}  // namespace quillmere::platform
