#include "platform/memory_release.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_home.h"

namespace quillmere::platform {
namespace {

TEST(MemoryReleaseTest, MarksOnlyPrivateReadOnlyFileMappings) {
  struct Case {
    const char* name;
    const char* line;
    bool taken;
  };
  const Case cases[] = {
      {"library code", "7f1c2a000000-7f1c2a200000 r-xp 00002000 fe:00 131 /usr/lib/libz.so.1",
       true},
      {"library constants", "7f1c2a200000-7f1c2a210000 r--p 00202000 fe:00 131 /usr/lib/libz.so.1",
       true},
      {"path with spaces", "7f1c2a000000-7f1c2a001000 r--p 00000000 fe:00 9 /opt/my app/lib x.so",
       true},
      {"program code", "55d0c0000000-55d0c0100000 r-xp 00000000 fe:00 77 /usr/bin/quillmere", true},
      {"writable data", "7f1c2a210000-7f1c2a212000 rw-p 00212000 fe:00 131 /usr/lib/libz.so.1",
       false},
      {"shared file", "7f1c2a000000-7f1c2a100000 r--s 00000000 fe:00 55 /dev/shm/buffer", false},
      {"guard pages", "7f1c2a000000-7f1c2a100000 ---p 00000000 fe:00 131 /usr/lib/libz.so.1",
       false},
      {"anonymous", "7f1c2a000000-7f1c2a100000 r--p 00000000 00:00 0", false},
      {"anonymous padded", "7f1c2a000000-7f1c2a100000 r--p 00000000 00:00 0                  ",
       false},
      {"heap", "55d0c1000000-55d0c1200000 rw-p 00000000 00:00 0 [heap]", false},
      {"vdso", "7ffd1b5f0000-7ffd1b5f2000 r-xp 00000000 00:00 0 [vdso]", false},
      {"deleted file", "7f1c2a000000-7f1c2a100000 r-xp 00000000 fe:00 7 /tmp/old.so (deleted)",
       false},
      {"memfd", "7f1c2a000000-7f1c2a100000 r-xp 00000000 00:01 7 /memfd:jit (deleted)", false},
      {"no range", "r-xp 00000000 fe:00 131 /usr/lib/libz.so.1", false},
      {"bad range", "zz-7f1c2a200000 r-xp 00000000 fe:00 131 /usr/lib/libz.so.1", false},
      {"empty range", "7f1c2a200000-7f1c2a200000 r-xp 00000000 fe:00 131 /usr/lib/libz.so.1",
       false},
      {"empty line", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_file_mapping_to_mark_cold(c.line), c.taken) << c.name;
  }
}

TEST(MemoryReleaseTest, PlansTheTakenMappingsOfAnSmapsText) {
  // Four mappings taken, one not (data), in the smaps format: a maps line, then
  // "Field:   value kB" lines, which are no mappings of their own.
  const std::string smaps =
      "7f1c2a000000-7f1c2a200000 r-xp 00002000 fe:00 131 /usr/lib/libz.so.1\n"
      "Size:               2048 kB\n"
      "Rss:                 412 kB\n"
      "Anonymous:             0 kB\n"
      "VmFlags: rd ex mr mw me sd\n"
      "7f1c2a200000-7f1c2a210000 r--p 00202000 fe:00 131 /usr/lib/libz.so.1\n"
      "Anonymous:             8 kB\n"
      "7f1c2a210000-7f1c2a212000 rw-p 00212000 fe:00 131 /usr/lib/libz.so.1\n"
      "Swap:                  0 kB\n"
      "7f1c2b000000-7f1c2b100000 r--p 00000000 fe:00 132 /usr/lib/libicudata.so.72\n"
      "55d0c0000000-55d0c0100000 r-xp 00000000 fe:00 77 /usr/bin/quillmere";  // no line end
  struct Row {
    const char* name;
    std::uintptr_t start;
    std::uintptr_t end;
  };
  const Row expected[] = {
      {"library code", 0x7f1c2a000000, 0x7f1c2a200000},
      {"relocated constants", 0x7f1c2a200000, 0x7f1c2a210000},
      {"no fields", 0x7f1c2b000000, 0x7f1c2b100000},
      {"program code, last", 0x55d0c0000000, 0x55d0c0100000},
  };
  const std::vector<MappingRelease> plan = plan_mapping_release(smaps);
  ASSERT_EQ(plan.size(), std::size(expected));
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(plan[i].start, expected[i].start) << expected[i].name;
    EXPECT_EQ(plan[i].end, expected[i].end) << expected[i].name;
  }
  EXPECT_TRUE(plan_mapping_release("").empty());
}

// Resident kilobytes of the mapping that starts at `start`, from /proc/self/smaps; -1 if none.
long resident_kib(const void* start) {
  std::ostringstream prefix;
  prefix << std::hex << reinterpret_cast<std::uintptr_t>(start) << '-';
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    if (line.rfind(prefix.str(), 0) == 0) {
      inside = true;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      return std::stol(line.substr(4));
    }
  }
  return -1;
}

TEST(MemoryReleaseTest, KeepsTouchedFilePagesAndWritableMemoryAsTheyWere) {
  test_support::FakeHome home;
  constexpr std::size_t kSize = std::size_t{4} << 20;
  const std::string path = home.write_file("pages.bin", std::string(kSize, 'q'));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fsync(fd), 0);  // clean pages: nothing to write back before they can go
  void* file = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  ASSERT_NE(file, MAP_FAILED);
  void* anon = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(anon, MAP_FAILED);

  std::size_t sum = 0;
  const auto* bytes = static_cast<const volatile unsigned char*>(file);
  auto* writable = static_cast<volatile unsigned char*>(anon);
  for (std::size_t i = 0; i < kSize; i += 4096) {
    sum += bytes[i];
    writable[i] = 1;
  }
  EXPECT_EQ(sum, std::size_t{'q'} * (kSize / 4096));
  ASSERT_GE(resident_kib(file), 4000);
  ASSERT_GE(resident_kib(anon), 4000);

  // Only a hint: dropping clean file pages would lower the figure and free nothing (they stay
  // in the file cache), and nothing else may be dropped.
  mark_file_mappings_cold();
  EXPECT_GE(resident_kib(file), 4000) << "the read-only file pages stay";
  EXPECT_GE(resident_kib(anon), 4000) << "writable memory stays";
  std::size_t written = 0;
  for (std::size_t i = 0; i < kSize; i += 4096) written += writable[i] == 1 ? 1U : 0U;
  EXPECT_EQ(written, kSize / 4096) << "and keeps what was written";
  EXPECT_EQ(bytes[kSize - 1], 'q') << "and the file reads as before";

  ::munmap(file, kSize);
  ::munmap(anon, kSize);
}

TEST(MemoryReleaseTest, KeepsWhatWasWrittenToAReadOnlyFileMapping) {
  // As the loader does with relocated constants: a private file mapping written, then made
  // read-only. Its copied page must survive the release with what was written.
  test_support::FakeHome home;
  constexpr std::size_t kSize = 64 * 4096;
  const std::string path = home.write_file("relocated.bin", std::string(kSize, 'f'));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  void* map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  ::close(fd);
  ASSERT_NE(map, MAP_FAILED);
  auto* bytes = static_cast<volatile unsigned char*>(map);
  for (std::size_t i = 0; i < kSize; i += 4096) static_cast<void>(bytes[i]);
  bytes[5 * 4096] = 'w';
  ASSERT_EQ(::mprotect(map, kSize, PROT_READ), 0);

  mark_file_mappings_cold();
  EXPECT_EQ(bytes[5 * 4096], 'w') << "the written page";
  EXPECT_EQ(bytes[6 * 4096], 'f') << "a page as in the file";
  ::munmap(map, kSize);
}

TEST(MemoryReleaseTest, LeavesMemoryMappedAfterThePlanWasReadAsItIs) {
  // Another thread may unmap a file mapping between the read of the mapping list and the act on
  // it, and map its own memory at the same address: what it wrote there must stay.
  struct Case {
    const char* name;
    bool file_backed;  // the new mapping: a private file mapping written to, else anonymous
  };
  const Case cases[] = {{"anonymous memory", false}, {"written file copy", true}};
  test_support::FakeHome home;
  constexpr std::size_t kSize = 16 * 4096;
  const std::string path = home.write_file("library.bin", std::string(kSize, 'f'));
  for (const Case& c : cases) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << c.name;
    void* map = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0);
    ASSERT_NE(map, MAP_FAILED) << c.name;
    const auto* clean = static_cast<const volatile unsigned char*>(map);
    for (std::size_t i = 0; i < kSize; i += 4096) static_cast<void>(clean[i]);

    std::ifstream file("/proc/self/smaps");
    const std::string smaps{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::vector<MappingRelease> plan = plan_mapping_release(smaps);
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    ASSERT_TRUE(std::any_of(plan.begin(), plan.end(), [&](const MappingRelease& m) {
      return m.start == start;
    })) << c.name;

    // The other thread's turn: the same addresses, now its own live data.
    void* live = c.file_backed
                     ? ::mmap(map, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0)
                     : ::mmap(map, kSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    ::close(fd);
    ASSERT_EQ(live, map) << c.name;
    auto* bytes = static_cast<volatile unsigned char*>(live);
    for (std::size_t i = 0; i < kSize; i += 4096) bytes[i] = 'L';
    ASSERT_EQ(::mprotect(live, kSize, PROT_READ), 0) << c.name;  // read-only, as in the plan

    apply_mapping_release(plan);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < kSize; i += 4096) kept += bytes[i] == 'L' ? 1U : 0U;
    EXPECT_EQ(kept, kSize / 4096) << c.name << ": live pages wiped";
    ::munmap(live, kSize);
  }
}

}  // namespace
}  // namespace quillmere::platform
