#include "sandboxed_binary.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "platform/child_process.h"

namespace quillmere::test_support {
namespace {

// sh -c script: $1 new root, $2 writable folder, $3 program folder, $4 start folder, then the
// program and its arguments. Merged-/usr systems link /bin, /lib, ... into /usr; others get
// read-only binds of those folders too. /dev holds only a bind of /dev/null.
constexpr const char* kSandboxScript = R"sh(set -eu
new=$1; writable=$2; program_dir=$3; start=$4; shift 4
mount -t tmpfs -o size=16m,mode=755 tmpfs "$new"
read_only() { mkdir -p "$new$1"; mount --rbind "$1" "$new$1"; mount -o remount,bind,ro "$new$1"; }
read_only /usr
read_only /etc
for top in /bin /sbin /lib /lib32 /lib64 /libx32; do
  if [ -L "$top" ]; then ln -s "$(readlink "$top")" "$new$top"
  elif [ -d "$top" ]; then read_only "$top"; fi
done
mkdir -p "$new/proc" "$new/dev" "$new/tmp"
mount -t proc proc "$new/proc"
touch "$new/dev/null"; mount --bind /dev/null "$new/dev/null"
mkdir -p "$new$writable"; mount --bind "$writable" "$new$writable"
read_only "$program_dir"
exec chroot "$new" /bin/sh -c 'cd "$1"; shift; exec "$@"' sh "$start" "$@"
)sh";

const std::vector<std::string> kNamespaces = {"unshare", "--user",  "--map-root-user", "--pid",
                                              "--fork",  "--mount", "--mount-proc"};

}  // namespace

SandboxedRun run_sandboxed(const SandboxRequest& request) {
  std::vector<std::string> argv = kNamespaces;
  argv.insert(argv.end(), {"sh", "-c", kSandboxScript, "sh", request.new_root, request.writable,
                           std::filesystem::path(request.program).parent_path().string(),
                           request.cwd, request.program});
  argv.insert(argv.end(), request.args.begin(), request.args.end());
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.timeout = std::chrono::seconds(600);
  options.extra_env = request.env;
  options.extra_env.push_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin");
  platform::ChildResult child = platform::run_child(argv, options);
  return {child.started && !child.timed_out && !child.overflowed ? child.exit_code : -1, child.out,
          child.err};
}

std::string sandbox_unavailable() {
  std::error_code ec;
  std::string scratch = (std::filesystem::temp_directory_path(ec) / "qmsandboxXXXXXX").string();
  if (ec || ::mkdtemp(scratch.data()) == nullptr) return "no temporary folder for a probe";
  const std::string root = scratch + "/root";
  const std::string writable = scratch + "/writable";
  std::filesystem::create_directories(root, ec);
  std::filesystem::create_directories(writable, ec);
  SandboxRequest probe;
  probe.writable = writable;
  probe.new_root = root;
  probe.program = "/bin/sh";
  probe.args = {"-c", "touch \"$0\"/ok && ! touch /etc/quillmere-sandbox-probe 2>/dev/null",
                writable};
  const SandboxedRun run = run_sandboxed(probe);
  const bool wrote = std::filesystem::exists(writable + "/ok", ec);
  std::filesystem::remove_all(scratch, ec);
  if (run.exit_code == 0 && wrote) return {};
  return "no private root here (exit " + std::to_string(run.exit_code) + "): " + run.err;
}

}  // namespace quillmere::test_support
