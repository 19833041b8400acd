#include "platform/memory_release.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace quillmere::platform {
namespace {

// The fields of a maps line: "start-end perms offset dev inode [path]".
struct MapsLine {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::string_view perms;
  std::string_view path;
};

bool parse_maps_line(std::string_view line, MapsLine& out) {
  auto next_field = [&line]() {
    const std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
      line = {};
      return std::string_view{};
    }
    line.remove_prefix(begin);
    const std::size_t end = line.find(' ');
    std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
  };
  const std::string_view range = next_field();
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return false;
  try {
    out.start = std::stoull(std::string(range.substr(0, dash)), nullptr, 16);
    out.end = std::stoull(std::string(range.substr(dash + 1)), nullptr, 16);
  } catch (const std::exception&) {
    return false;
  }
  out.perms = next_field();
  next_field();  // offset
  next_field();  // device
  next_field();  // inode
  const std::size_t begin = line.find_first_not_of(' ');
  out.path = begin == std::string_view::npos ? std::string_view{} : line.substr(begin);
  return out.perms.size() == 4 && out.start < out.end;
}

}  // namespace

void release_free_heap() {
  ::malloc_trim(0);
}

void forget_file_pages(const void* data, std::size_t size) {
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0 || size == 0) return;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + size) / page * page;
  if (first >= last) return;
  // On a private mapping of a file that was never written, this only unmaps the pages from this
  // process: the next read faults them back in from the file.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

bool is_file_mapping_to_mark_cold(std::string_view maps_line) {
  MapsLine line;
  if (!parse_maps_line(maps_line, line)) return false;
  // A path of its own: not [heap], [stack], [vdso], nor an anonymous mapping; " (deleted)"
  // files and memfds are left alone as well.
  if (!line.path.starts_with('/') || line.path.ends_with(" (deleted)")) return false;
  return line.perms[0] == 'r' && line.perms[1] == '-' && line.perms[3] == 'p';
}

std::vector<MappingRelease> plan_mapping_release(std::string_view smaps) {
  std::vector<MappingRelease> plan;
  while (!smaps.empty()) {
    const std::size_t eol = smaps.find('\n');
    const std::string_view line = smaps.substr(0, eol);
    smaps.remove_prefix(eol == std::string_view::npos ? smaps.size() : eol + 1);
    // smaps's "Field:   value kB" lines fail the parse; only the maps-format headers count.
    MapsLine header;
    if (!is_file_mapping_to_mark_cold(line) || !parse_maps_line(line, header)) continue;
    plan.push_back({header.start, header.end});
  }
  return plan;
}

void mark_file_mappings_cold() {
  std::ifstream file("/proc/self/maps");
  const std::string maps{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  apply_mapping_release(plan_mapping_release(maps));
}

void apply_mapping_release(const std::vector<MappingRelease>& plan) {
  for (const MappingRelease& mapping : plan) {
    // The list is stale by now: another thread may have mapped its own memory at any of these
    // addresses. MADV_COLD only moves pages to the front of the reclaim queue and never drops
    // or changes one, so whatever lies there now keeps its contents. A failure (an old kernel,
    // a range that went meanwhile) changes nothing.
    ::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_COLD);
  }
}

}  // namespace quillmere::platform
