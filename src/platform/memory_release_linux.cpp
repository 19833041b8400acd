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

bool is_file_mapping_to_page_out(std::string_view maps_line) {
  MapsLine line;
  if (!parse_maps_line(maps_line, line)) return false;
  // A path of its own: not [heap], [stack], [vdso], nor an anonymous mapping; " (deleted)"
  // files and memfds are left alone as well.
  if (!line.path.starts_with('/') || line.path.ends_with(" (deleted)")) return false;
  return line.perms[0] == 'r' && line.perms[1] == '-' && line.perms[3] == 'p';
}

std::vector<MappingRelease> plan_mapping_release(std::string_view smaps) {
  std::vector<MappingRelease> plan;
  bool taken = false;  // the current mapping is one to release
  long copied = -1;    // its "Anonymous:" plus "Swap:" kB; -1 until both were read
  int fields_read = 0;
  auto close_mapping = [&] {
    if (taken) plan.back().unmap_only = fields_read == 2 && copied == 0;
    taken = false;
  };
  while (!smaps.empty()) {
    const std::size_t eol = smaps.find('\n');
    const std::string_view line = smaps.substr(0, eol);
    smaps.remove_prefix(eol == std::string_view::npos ? smaps.size() : eol + 1);
    const std::size_t space = line.find(' ');
    const std::string_view first = line.substr(0, space);
    if (!first.empty() && first.back() == ':') {
      if (!taken || (first != "Anonymous:" && first != "Swap:")) continue;
      const std::size_t digits = line.find_first_of("0123456789", first.size());
      if (digits == std::string_view::npos) continue;
      try {
        copied = (copied < 0 ? 0 : copied) + std::stol(std::string(line.substr(digits)));
        ++fields_read;
      } catch (const std::exception&) {
      }
      continue;
    }
    // A mapping's header line, in the maps format.
    close_mapping();
    MapsLine header;
    if (!is_file_mapping_to_page_out(line) || !parse_maps_line(line, header)) continue;
    plan.push_back({header.start, header.end, false});
    taken = true;
    copied = -1;
    fields_read = 0;
  }
  close_mapping();
  return plan;
}

void page_out_file_mappings() {
  std::ifstream file("/proc/self/smaps");
  const std::string smaps{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  for (const MappingRelease& mapping : plan_mapping_release(smaps)) {
    // Unmapping pages that match their file only drops them from this process: they stay in the
    // file cache for the next web view. A page copied on write would be lost that way, so a
    // mapping holding one is paged out instead. A failure (an old kernel, a mapping that went
    // meanwhile) leaves the pages where they are.
    ::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start,
              mapping.unmap_only ? MADV_DONTNEED : MADV_PAGEOUT);
  }
}

}  // namespace quillmere::platform
