// Re-runs one test inside a private user and mount namespace, where it may mount a tmpfs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/child_process.h"

namespace quillmere::test_support {

// Set in the environment of the re-run test binary.
inline constexpr const char* kInMountNamespaceVariable = "QUILLMERE_TEST_IN_MOUNT_NAMESPACE";

inline bool in_private_mount_namespace() {
  return ::getenv(kInMountNamespaceVariable) != nullptr;
}

enum class NamespaceRun { kPassed, kFailed, kUnavailable };

struct NamespaceRunResult {
  NamespaceRun outcome = NamespaceRun::kUnavailable;
  std::string output;  // the re-run's output, or why no namespace could be made
};

// Runs the current test again (this binary, --gtest_filter=<suite>.<name>) under
// `unshare --user --map-root-user --mount`. kUnavailable when such a namespace cannot be made
// here, or when the re-run skipped itself.
inline NamespaceRunResult rerun_current_test_in_mount_namespace() {
  const std::vector<std::string> unshare = {"unshare", "--user", "--map-root-user", "--mount"};
  std::vector<std::string> probe = unshare;
  probe.push_back("true");
  platform::ChildOptions quiet;
  quiet.capture_stderr = true;
  platform::ChildResult probed = platform::run_child(probe, quiet);
  if (!probed.ok()) {
    return {NamespaceRun::kUnavailable,
            "no private mount namespace here (unshare: " + probed.error + probed.err + ")"};
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> argv = unshare;
  argv.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  argv.push_back(std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name());
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.timeout = std::chrono::seconds(120);
  options.extra_env = {std::string(kInMountNamespaceVariable) + "=1"};
  platform::ChildResult run = platform::run_child(argv, options);
  std::string output = run.out + run.err;
  if (output.find("[  SKIPPED ]") != std::string::npos) return {NamespaceRun::kUnavailable, output};
  return {run.ok() ? NamespaceRun::kPassed : NamespaceRun::kFailed, output};
}

// A tmpfs mounted at a folder (created when missing) for the lifetime of the object; only
// inside a private mount namespace. `ok()` false: the mount failed and `error` says why.
class TmpfsMount {
 public:
  explicit TmpfsMount(std::string folder, const std::string& options = "size=8m")
      : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    platform::ChildOptions child;
    child.capture_stderr = true;
    platform::ChildResult run =
        platform::run_child({"mount", "-t", "tmpfs", "-o", options, "tmpfs", folder_}, child);
    mounted_ = run.ok();
    if (!mounted_) error_ = run.error + run.err;
  }
  ~TmpfsMount() {
    if (mounted_) platform::run_child({"umount", "-l", folder_});
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool ok() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace quillmere::test_support

// Opens a test that must run inside a private mount namespace: outside one, the test re-runs
// itself there and reports that run's result (or skips when no namespace can be made).
#define QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE()                                        \
  if (!::quillmere::test_support::in_private_mount_namespace()) {                         \
    ::quillmere::test_support::NamespaceRunResult namespace_run =                         \
        ::quillmere::test_support::rerun_current_test_in_mount_namespace();               \
    if (namespace_run.outcome == ::quillmere::test_support::NamespaceRun::kUnavailable) { \
      GTEST_SKIP() << namespace_run.output;                                               \
    }                                                                                     \
    EXPECT_EQ(namespace_run.outcome, ::quillmere::test_support::NamespaceRun::kPassed)    \
        << namespace_run.output;                                                          \
    return;                                                                               \
  }
