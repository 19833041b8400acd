// Runs the real quillmere binary in a temporary home and captures what it prints.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere::test_support {

// What one run of the binary left behind.
struct BinaryRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The prefix that runs a program in a private PID namespace with its own /proc (a user
// namespace mapping us to root, so it also works without privileges), where no agent process of
// the machine is visible and so none counts as running.
inline const std::vector<std::string>& private_pids_prefix() {
  static const std::vector<std::string> prefix = {"unshare", "--user",  "--map-root-user", "--pid",
                                                  "--fork",  "--mount", "--mount-proc"};
  return prefix;
}

// Whether private_pids_prefix() works here; an empty text when it does, else why not.
inline std::string private_pids_unavailable() {
  std::vector<std::string> probe = private_pids_prefix();
  probe.push_back("true");
  platform::ChildOptions options;
  options.capture_stderr = true;
  platform::ChildResult result = platform::run_child(probe, options);
  return result.ok() ? std::string()
                     : "no private PID namespace here: " + result.error + result.err;
}

// Runs QUILLMERE_BINARY with `args` and HOME, XDG_CONFIG_HOME and XDG_DATA_HOME pointing into
// `home`; PATH holds only home/bin (empty unless a test puts a program there) and the system
// folders, so no `gh` of the machine answers. Standard input is empty. With `private_pids` the
// binary runs behind private_pids_prefix().
inline BinaryRun run_quillmere(const FakeHome& home, const std::vector<std::string>& args,
                               bool private_pids = false) {
  std::vector<std::string> argv;
  if (private_pids) argv = private_pids_prefix();
  argv.push_back(QUILLMERE_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.extra_env = {"HOME=" + home.home(), "XDG_CONFIG_HOME=" + home.roaming(),
                       "XDG_DATA_HOME=" + home.local(),
                       "PATH=" + home.home() + "/bin:/usr/local/bin:/usr/bin:/bin"};
  platform::ChildResult child = platform::run_child(argv, options);
  return {child.started && !child.timed_out ? child.exit_code : -1, child.out, child.err};
}

// The whole content of file `name` in the golden folder of the tests of `face` (tests/{face}/golden
// in the source tree), or "" when it cannot be read.
inline std::string golden(const std::string& face, const std::string& name) {
  std::ifstream in(std::string(QUILLMERE_SOURCE_ROOT) + "/tests/" + face + "/golden/" + name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quillmere::test_support
