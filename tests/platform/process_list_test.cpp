/*
 * Checks how process names and arguments are read, first with fixed strings for the two text
 * helpers, then by finding the running test process in the live list and comparing it with
 * /proc/self/exe.
 */
#include "platform/process_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::platform {
namespace {

TEST(ProcessListTest, ImageNameIsTheExeFileNameWithoutDeletedSuffix) {
  struct Case {
    const char* target;
    const char* name;
  };
  // Only a suffix at the very end is cut; the same text in the middle of a file name belongs to
  // the name.
  const Case cases[] = {
      {"/usr/bin/node", "node"},
      {"/opt/Claude/claude (deleted)", "claude"},
      {"/opt/x/with space (deleted) app", "with space (deleted) app"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(image_name_from_exe(c.target), c.name) << c.target;
}

TEST(ProcessListTest, CmdlineSplitsAtNul) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded zero bytes. A NUL ends an argument rather than separating two,
  // so the final one adds no empty entry.
  EXPECT_EQ(split_cmdline("node\0/usr/bin/claude\0--resume\0"s),
            (std::vector<std::string>{"node", "/usr/bin/claude", "--resume"}));
  // Two NULs in a row hold a real empty argument between them; dropping it would shift the
  // positions of those after it.
  EXPECT_EQ(split_cmdline("a\0\0b\0"s), (std::vector<std::string>{"a", "", "b"}));
  // A process that rewrote its title without a terminator.
  EXPECT_EQ(split_cmdline("title only"s), (std::vector<std::string>{"title only"}));
  EXPECT_TRUE(split_cmdline(""s).empty());
}

TEST(ProcessListTest, ListsThisProcessWithNameAndArguments) {
  std::vector<ProcessInfo> processes = list_processes();
  const std::uint32_t self = current_process_id();
  auto it = std::find_if(processes.begin(), processes.end(),
                         [&](const ProcessInfo& p) { return p.pid == self; });
  // This must stop the test, since the lines below dereference the iterator.
  ASSERT_NE(it, processes.end());
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(it->name, exe);
  ASSERT_FALSE(it->args.empty());
  // A search rather than equality, because the first argument may carry a folder before the file
  // name.
  EXPECT_NE(it->args[0].find(exe), std::string::npos);
  EXPECT_TRUE(std::any_of(processes.begin(), processes.end(),
                          [](const ProcessInfo& p) { return p.pid == 1; }));
}

}  // namespace
}  // namespace quillmere::platform
