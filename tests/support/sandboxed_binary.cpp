#include "sandboxed_binary.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "platform/child_process.h"

namespace quillmere::test_support {
namespace {

namespace fs = std::filesystem;

// `text` as one word for sh.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The sh script that builds the private root `request.new_root` and then starts "$@" in it, in
// `request.cwd`. Every process costs, and a test starts a sandbox for each run of the program,
// so the script starts few: two mkdir runs, one mount per bind (a read-only bind is one mount
// call), one ln for the links of a merged-/usr system, and unshare (no new namespace) for the
// chroot and the start folder.
std::string sandbox_script(const SandboxRequest& request) {
  const std::string& root = request.new_root;
  const std::string program_dir = fs::path(request.program).parent_path().string();
  std::vector<std::string> read_only = {"/usr", "/etc"};
  std::string same_name_links;  // targets whose last component is the link's own name
  std::string other_links;      // one ln each
  for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(top, ec);
    if (ec) continue;
    if (fs::is_symlink(status)) {
      const fs::path target = fs::read_symlink(top, ec);
      if (ec) continue;
      if (target.filename() == fs::path(top).filename()) {
        same_name_links += " " + quoted(target.string());
      } else {
        other_links += "ln -s " + quoted(target.string()) + " " + quoted(root + top) + "\n";
      }
    } else if (fs::is_directory(status)) {
      read_only.push_back(top);
    }
  }

  std::string script = "set -eu\n";
  script += "mount -t tmpfs -o size=16m,mode=755 tmpfs " + quoted(root) + "\n";
  // Relative targets such as "usr/bin" name their folder from the root's top, as on the machine.
  if (!same_name_links.empty()) {
    script += "cd " + quoted(root) + "\nln -s" + same_name_links + " .\n";
  }
  script += other_links;
  script += "mkdir -p";
  for (const std::string& folder : read_only) script += " " + quoted(root + folder);
  for (const std::string& folder :
       {std::string("/proc"), std::string("/dev"), std::string("/tmp"), request.writable}) {
    script += " " + quoted(root + folder);
  }
  script += "\n";
  for (const std::string& folder : read_only) {
    script += "mount --rbind -o ro " + quoted(folder) + " " + quoted(root + folder) + "\n";
  }
  script += "mount -t proc proc " + quoted(root + "/proc") + "\n";
  script += ": > " + quoted(root + "/dev/null") + "\n";
  script += "mount --bind /dev/null " + quoted(root + "/dev/null") + "\n";
  script +=
      "mount --bind " + quoted(request.writable) + " " + quoted(root + request.writable) + "\n";
  // Made once the system folders are bound: below a link such as "bin" it is made (or found)
  // where the link points.
  script += "mkdir -p " + quoted(root + program_dir) + "\n";
  script += "mount --rbind -o ro " + quoted(program_dir) + " " + quoted(root + program_dir) + "\n";
  script += "exec unshare --root=" + quoted(root) + " --wd=" + quoted(request.cwd) + " -- \"$@\"\n";
  return script;
}

const std::vector<std::string> kNamespaces = {"unshare", "--user",  "--map-root-user", "--pid",
                                              "--fork",  "--mount", "--mount-proc"};

}  // namespace

SandboxedRun run_sandboxed(const SandboxRequest& request) {
  std::vector<std::string> argv = kNamespaces;
  argv.insert(argv.end(), {"sh", "-c", sandbox_script(request), "sh", request.program});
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
