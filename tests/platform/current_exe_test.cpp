/*
 * Checks that the path reported for the running program is absolute and leads to the same file as
 * the kernel's /proc/self/exe link.
 */
#include "platform/current_exe.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillmere::platform {
namespace {

TEST(CurrentExeTest, NamesThisTestProgram) {
  ExePath exe = current_exe();
  ASSERT_FALSE(exe.error.failed()) << exe.error.message;
  ASSERT_FALSE(exe.path.empty());
  EXPECT_EQ(exe.path.front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(exe.path, "/proc/self/exe"));
}

}  // namespace
}  // namespace quillmere::platform
