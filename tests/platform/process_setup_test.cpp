#include "platform/process_setup.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quillmere::platform {
namespace {

// Runs the check in a child so closing the test's own standard output is harmless.
TEST(ProcessSetupTest, ReopensAClosedStandardOutputOnDevNull) {
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    ::close(1);
    reopen_closed_standard_streams();
    // Descriptor 1 is open again, and a new file does not take its number.
    const bool reopened = ::fcntl(1, F_GETFD) != -1;
    const int fd = ::open("/dev/null", O_RDONLY);
    _exit(reopened && fd > 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace quillmere::platform
