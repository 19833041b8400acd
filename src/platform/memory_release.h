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

// Marks the pages of read-only file mappings (libraries' code and constant data) as the first to
// go should the system run short of memory, so that code run once (a web view's set-up) gives way
// before anything in use. Only a hint: no page is dropped or changed, so memory that another
// thread maps at one of those addresses meanwhile stays as written. Writable and anonymous
// memory is left alone. Does nothing on a kernel that cannot do it. Reads /proc/self/smaps;
// costs a few milliseconds.
void mark_file_mappings_cold();

// Drops from the process the pages that lie wholly inside [data, data + size), which must be
// constant data of a file the process maps (the program's own read-only data, say): read once,
// they stop counting against the process, and reading them again reads them back from the file.
// The partial pages at either end are kept. Does nothing when the system refuses.
void forget_file_pages(const void* data, std::size_t size);

// One line of /proc/<pid>/maps: whether mark_file_mappings_cold takes that mapping (a private,
// read-only mapping of a file). Pure.
bool is_file_mapping_to_mark_cold(std::string_view maps_line);

// One address range that mark_file_mappings_cold marks.
struct MappingRelease {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
};

// The mappings of a /proc/<pid>/maps or /proc/<pid>/smaps text that mark_file_mappings_cold
// takes (those that is_file_mapping_to_mark_cold takes), in order. Pure.
std::vector<MappingRelease> plan_mapping_release(std::string_view smaps);

// The second half of mark_file_mappings_cold: acts on a plan made from an earlier read of the
// mapping list. Other threads may have unmapped any of its ranges and mapped their own memory
// there since; that memory is left as it is.
void apply_mapping_release(const std::vector<MappingRelease>& plan);

}  // namespace quillmere::platform
