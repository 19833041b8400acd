/*
 * Checks that make_memory_file gives a descriptor that holds exactly the bytes passed in and
 * refuses later writes. Each table case is read back, written to through a second opening, then
 * read back again, so a write that reported failure but still changed a byte is caught. A second
 * test checks the name the kernel shows for the descriptor.
 */
#include "platform/memory_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillmere::platform {
namespace {

std::string read_back(const MemoryFile& file) {
  // Opening through /proc starts at a fresh file offset, so each call reads from byte 0 whatever
  // was read before.
  std::ifstream in("/proc/self/fd/" + std::to_string(file.fd.get()), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MemoryFileTest, HoldsTheBytesGivenAndNothingChangesThem) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The ELF literal is split after \x7f because E is a hex digit and would join the escape. The
  // length 7 (1 + 3 + 2 + 1) keeps its zero bytes.
  const Case cases[] = {
      {"empty", ""},
      {"text", "a module\n"},
      {"binary with zeros", std::string("\x7f"
                                        "ELF\0\0\x01",
                                        7)},
      {"larger than a page", std::string(3 * 4096 + 17, 'q')},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned char> bytes(c.bytes.begin(), c.bytes.end());
    MemoryFile file = make_memory_file("quillmere-test", bytes);
    ASSERT_TRUE(file.ok()) << c.name << ": " << file.error.message;
    EXPECT_FALSE(file.error.failed()) << c.name;
    EXPECT_EQ(read_back(file), c.bytes) << c.name;

    // Sealed: another opening of the same file (as another process could make through /proc)
    // cannot write to it.
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(file.fd.get());
    // Mode r+ does not truncate. A refused open passes as well as a failed write; fflush is needed
    // because fputs may only fill the buffer.
    std::FILE* writer = std::fopen(by_descriptor.c_str(), "r+");
    if (writer) {
      const bool wrote = std::fputs("changed", writer) >= 0 && std::fflush(writer) == 0;
      std::fclose(writer);
      EXPECT_FALSE(wrote) << c.name;
    }
    EXPECT_EQ(read_back(file), c.bytes) << c.name << ": unchanged";
  }
}

TEST(MemoryFileTest, NamedInTheProcessMapsAsAMemoryFile) {
  MemoryFile file = make_memory_file("quillmere-name-test", std::vector<unsigned char>{1, 2, 3});
  ASSERT_TRUE(file.ok()) << file.error.message;
  std::error_code error;
  const std::string target =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file.fd.get()), error);
  EXPECT_EQ(target, "/memfd:quillmere-name-test (deleted)") << error.message();
}

}  // namespace
}  // namespace quillmere::platform
