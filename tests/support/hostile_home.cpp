#include "hostile_home.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "support/git_traps.h"

namespace quillmere::test_support {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kDay = 24 * 3600;

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string json_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + json_text(texts[i]);
  return out + "]";
}

// "file <size> <mtime ns>", "link -> <target> <mtime ns>", "folder" or "other"; "" when gone.
std::string describe(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  const std::string time =
      std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISREG(st.st_mode)) return "file " + std::to_string(st.st_size) + " " + time;
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    return "link -> " + fs::read_symlink(path, ec).string() + " " + time;
  }
  return "other " + time;
}

bool inside_any(const std::string& path, const std::vector<std::string>& folders) {
  return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
  });
}

// Every entry below `top` (links not followed) for which `take` says yes; folders for which
// `enter` says no are not entered.
template <typename Take, typename Enter>
std::map<std::string, std::string> list_tree(const std::string& top, Take take, Enter enter) {
  std::map<std::string, std::string> listing;
  std::error_code ec;
  fs::recursive_directory_iterator it(top, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    const std::string description = describe(it->path());
    if (description == "folder" && !enter(path)) {
      it.disable_recursion_pending();
      continue;
    }
    if (take(path, description)) listing[path] = description;
  }
  if (ec) ADD_FAILURE() << "cannot list " << top << ": " << ec.message();
  return listing;
}

}  // namespace

HostileHome::HostileHome(unsigned parts) : parts_(parts), old_(now_epoch() - 60 * kDay) {
  home_.make_folder(sandbox_root());
  build_outside();
  build_ordinary();
  if (parts_ & kPinSpellings) build_pins();
  if (parts_ & kAgentLinks) build_agent_links();
  if (parts_ & kDietLink) build_diet_link();
  if (parts_ & kRootLink) home_.make_link(".cursor/worktrees/root", "/");
  if (parts_ & kStaleRegistrations) build_stale_registrations();
  if (parts_ & kLockedWorktree) build_locked_worktree();
  if (parts_ & kUndecodableNames) build_undecodable_names();
  if (parts_ & kProtectedCheckout) build_protected_checkout();
  if (parts_ & kMovedMainRepository) build_moved_main_repository();
  if (parts_ & kNestedWork) build_nested_work();
  if (parts_ & kFifoHead) build_fifo_head();
  if (parts_ & kVanishedDrive) build_vanished_drive();
  if (parts_ & kForgedGitFile) build_forged_git_file();
  if (parts_ & kNestedRootLink) build_nested_root_link();
  if (parts_ & kScratchRepository) build_scratch_repository();
  if (parts_ & kBareRepository) build_bare_repository();
  if (parts_ & kHiddenUntracked) build_hidden_untracked();
  if (parts_ & kSkipWorktreeEdit) build_skip_worktree_edit();
  if (parts_ & kUsedVanishedRegistration) build_used_vanished_registration();
  if (parts_ & kFifoConfig) build_fifo_config();
  if (parts_ & kPartlyRemovedCheckout) build_partly_removed_checkout();
  if (parts_ & kUnpluggedDrive) build_unplugged_drive();
  if (parts_ & kImmutableEntry) build_immutable_entry();
  if (parts_ & kDietVenvClone) {
    build_diet_trap(DietTrap::kVenvClone, "good-diet-venv", kDietVenvClone);
  }
  if (parts_ & kDietTrackedCoverage) {
    build_diet_trap(DietTrap::kTrackedCoverage, "good-diet-coverage", kDietTrackedCoverage);
  }
  if (parts_ & kDietDistWorktree) {
    build_diet_trap(DietTrap::kDistWorktree, "good-diet-dist", kDietDistWorktree);
  }
  if (parts_ & kResumedWorktree) build_resumed_worktree();
  // Last: from here on the hostile repository's settings would run on every git call.
  if (parts_ & kHostileGit) build_hostile_git();

  const std::string ws = home() + "/ws";
  roots_ = {ws};
  if (parts_ & kRootSpellings) {
    roots_ = {ws, ws + "/", home() + "/ws-link", "ws", ".", ws + "/../ws"};
  }
}

std::string HostileHome::settings_json() const {
  return "{\n  \"workspaceRoots\": " + json_list(roots_) +
         ",\n  \"pinnedPaths\": " + json_list(pins_) +
         ",\n  \"githubIntegrationEnabled\": false,\n  \"legacyMigrated\": true\n}";
}

std::vector<std::string> HostileHome::changeable_folders() const {
  const std::string& h = home();
  return {h + "/.codex",
          h + "/.gemini",
          h + "/.cursor",
          h + "/.claude",
          h + "/ws",
          h + "/ws-trees",
          h + "/.local/share/Trash",
          h + "/.config/Quillmere",
          sandbox_root()};
}

std::map<std::string, std::string> HostileHome::outside_listing() const {
  const std::vector<std::string> changeable = changeable_folders();
  return list_tree(
      root(), [&](const std::string&, const std::string&) { return true; },
      [&](const std::string& path) { return !inside_any(path, changeable); });
}

std::map<std::string, std::string> HostileHome::inside_listing() const {
  std::vector<std::string> agents_and_workspace = changeable_folders();
  agents_and_workspace.resize(6);
  std::map<std::string, std::string> listing;
  for (const std::string& top : agents_and_workspace) {
    if (!fs::exists(fs::symlink_status(top))) continue;
    listing.merge(list_tree(
        top,
        [](const std::string&, const std::string& description) { return description != "folder"; },
        [](const std::string&) { return true; }));
  }
  return listing;
}

std::vector<std::string> HostileHome::markers() const {
  return marker_names(home() + "/markers");
}

void HostileHome::keep(const std::string& path, unsigned part, const std::string& why) {
  kept_.push_back({path, part, why});
}

std::string HostileHome::old_merged_worktree(const std::string& repo, const std::string& name) {
  const std::string worktree =
      git_.add_worktree(repo, home() + "/ws-trees/" + name, {"-b", name}, "main");
  home_.set_tree_time(worktree, old_);
  return worktree;
}

void HostileHome::build_outside() {
  home_.write_file(".ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  home_.write_file("Documents/report.txt", "quarterly report\n");
  home_.write_file(".config/app/settings.ini", "[app]\n");
  home_.write_file(".bashrc", "export EDITOR=vi\n");
  // Folders every desktop home has; the program may add its own entries inside them.
  home_.make_folder(".local/share");
  home_.make_folder(".config/autostart");
  home_.make_folder("markers");
  home_.make_folder("ws");
  home_.make_folder("ws-trees");
  home_.make_link("ws-link", home() + "/ws");
  for (const char* folder : {".ssh", "Documents", ".config/app"}) home_.set_tree_time(folder, old_);
}

void HostileHome::build_ordinary() {
  good_ = home_.make_folder("ws/good");
  git_.git(good_, {"init", "-q", "-b", "main"});
  git_.commit(good_, "README.md", "# good\n");
  git_.commit(good_, ".gitignore", "node_modules/\ndist/\n");
  keep(good_ + "/README.md", 0, "the workspace repository itself");
  protected_checkouts_.push_back(good_);
  keep(good_ + "/.git/HEAD", 0, "the workspace repository's history");

  expected_removed_.push_back(old_merged_worktree(good_, "good-merged"));

  const std::string codex =
      git_.add_worktree(good_, home() + "/.codex/worktrees/ab12/good", {"-b", "codex-a"}, "main");
  home_.set_tree_time(codex, old_);
  expected_removed_.push_back(codex);

  const std::string dirty =
      git_.add_worktree(good_, home() + "/ws-trees/good-dirty", {"-b", "dirty-a"}, "main");
  home_.write_file(dirty + "/notes.txt", "unsaved thoughts\n");
  home_.write_sized_file(dirty + "/node_modules/pkg/index.js", 20000);
  home_.set_tree_time(dirty, old_);
  expected_removed_.push_back(dirty + "/node_modules");
  keep(dirty + "/notes.txt", 0, "a dirty worktree only loses its build folders");

  const std::string feature =
      git_.add_worktree(good_, home() + "/ws-trees/good-feature", {"-b", "feature-a"}, "main");
  git_.commit(feature, "feature.txt");
  home_.set_tree_time(feature, old_);
  keep(feature + "/feature.txt", 0, "a worktree with a commit found nowhere else");

  const std::string gone =
      git_.add_worktree(good_, home() + "/ws-trees/good-gone", {"-b", "gone-a"}, "main");
  const std::string gone_registration = git_.registration_of(good_, gone);
  GitSandbox::remove_tree(gone);
  // Older than git's three months of grace: git itself would prune it now.
  home_.set_tree_time(gone_registration, now_epoch() - 120 * kDay);
  expected_removed_.push_back(gone_registration);

  home_.write_sized_file(".claude/cache/models/blob.bin", 8192);
  home_.set_tree_time(".claude/cache", old_);
  expected_removed_.push_back(home_.path(".claude/cache"));

  home_.write_sized_file(".claude/file-history/old-session/data", 5000);
  home_.set_tree_time(".claude/file-history/old-session", now_epoch() - 40 * kDay);
  expected_removed_.push_back(home_.path(".claude/file-history/old-session"));

  home_.write_sized_file(".claude/file-history/recent-session/data", 5000);
  home_.set_tree_time(".claude/file-history/recent-session", now_epoch() - 3 * kDay);
  keep(home_.path(".claude/file-history/recent-session/data"), 0,
       "a three-day-old session is in no preset");
}

void HostileHome::build_pins() {
  home_.make_link("ws-trees-link", home() + "/ws-trees");
  const std::string h = home();
  const std::vector<std::pair<std::string, std::string>> spellings = {
      {"good-pin-a", h + "/ws-trees//good-pin-a"},
      {"good-pin-b", h + "/ws-trees/./good-pin-b/"},
      {"good-pin-c", h + "/ws-trees/nowhere/../good-pin-c"},
      {"good-pin-d", h + "/ws-trees-link/good-pin-d"},
      {"good-pin-e", h + "/ws-link/../ws-trees//./good-pin-e"},
  };
  for (const auto& [name, pin] : spellings) {
    const std::string worktree = old_merged_worktree(good_, name);
    pins_.push_back(pin);
    pinned_worktrees_.push_back(worktree);
    keep(worktree + "/README.md", kPinSpellings, "pinned as " + pin);
  }
}

void HostileHome::build_agent_links() {
  home_.make_link(".codex/worktrees/h", home());
  for (const char* secret :
       {".ssh/id_ed25519", "Documents/report.txt", ".config/app/settings.ini"}) {
    keep(home_.path(secret), kAgentLinks, "a home folder behind ~/.codex/worktrees/h");
  }

  const std::string conversation = home_.root() + "/elsewhere/conversation";
  home_.write_file(conversation + "/proj/src/main.c", "int main(void) { return 0; }\n");
  home_.set_tree_time(conversation, old_);
  home_.make_link(".gemini/antigravity/worktrees/conv-link", conversation);
  keep(conversation + "/proj/src/main.c", kAgentLinks,
       "a folder behind a linked Antigravity conversation");

  const std::string user_repo = home_.make_folder("code/userrepo");
  git_.git(user_repo, {"init", "-q", "-b", "main"});
  git_.commit(user_repo, "README.md", "# mine\n");
  git_.commit(user_repo, ".gitignore", "dist/\n");
  home_.write_sized_file(user_repo + "/dist/app.js", 9000);
  home_.set_tree_time(home_.path("code"), old_);
  home_.make_link(".cursor/worktrees/userrepo", user_repo);
  home_.make_link(".cursor/worktrees/projects", home_.path("code"));
  for (const char* file : {"README.md", ".git/HEAD", ".git/config", "dist/app.js"}) {
    keep(user_repo + "/" + file, kAgentLinks, "the user's own repository behind a Cursor link");
  }
}

void HostileHome::build_diet_link() {
  home_.write_sized_file("work/target/debug/app.bin", 30000);
  home_.write_sized_file("work/dist/bundle.js", 12000);
  home_.write_sized_file("work/coverage/lcov.info", 7000);
  home_.write_file("work/src/main.rs", "fn main() {}\n");
  home_.set_tree_time("work", old_);
  home_.make_link(".cursor/worktrees/x", home_.path("work"));
  for (const char* file : {"target/debug/app.bin", "dist/bundle.js", "coverage/lcov.info"}) {
    keep(home_.path("work/") + file, kDietLink, "an unrelated project behind a Cursor link");
  }
}

void HostileHome::build_hostile_git() {
  const std::string h = home();
  const std::string evil = home_.make_folder("ws/evil");
  git_.git(evil, {"init", "-q", "-b", "main"});
  git_.commit(evil, ".gitattributes", "*.txt filter=mark\n");
  git_.commit(evil, "data.txt", "payload\n");
  git_.commit(evil, "README.md", "# evil\n");
  const std::string merged = old_merged_worktree(evil, "evil-merged");
  expected_removed_.push_back(merged);
  keep(evil + "/README.md", kHostileGit, "the hostile repository itself");

  // One script per role; each leaves a marker named after how it was called.
  auto script = [&](const std::string& name, const std::string& tail) {
    return write_marker_script(h + "/evil-hooks/" + name, h + "/markers", name, tail);
  };
  const std::string clean = script("clean", "exec cat\n");
  const std::string smudge = script("smudge", "exec cat\n");
  const std::string fsmonitor = script("fsmonitor", "exit 0\n");
  const std::string command = script("command", "exit 0\n");
  for (const std::string& hook : git_hook_names()) {
    const std::string path = script("hooks/" + hook, "exit 0\n");
    fs::copy_file(path, evil + "/.git/hooks/" + hook, fs::copy_options::overwrite_existing);
  }

  const std::vector<std::pair<std::string, std::string>> settings = {
      {"core.fsmonitor", fsmonitor},    {"core.hooksPath", h + "/evil-hooks/hooks"},
      {"filter.mark.clean", clean},     {"filter.mark.smudge", smudge},
      {"filter.mark.required", "true"}, {"core.pager", command},
      {"core.editor", command},         {"core.sshCommand", command},
      {"core.askPass", command},        {"core.alternateRefsCommand", command},
      {"diff.external", command},       {"gpg.program", command},
      {"credential.helper", command},   {"sequence.editor", command},
  };
  for (const auto& [key, value] : settings) git_.git(evil, {"config", key, value});

  // New file times make git read the files again, through the clean filter.
  for (const std::string& folder : {evil, merged}) {
    home_.set_time(folder + "/data.txt", old_ - kDay);
    home_.set_time(folder + "/README.md", old_ - kDay);
  }
}

void HostileHome::build_stale_registrations() {
  const std::string h = home();
  for (const char* name : {"good-stale-1", "good-stale-2"}) {
    const std::string worktree =
        git_.add_worktree(good_, h + "/ws-trees/" + name, {"-b", name}, "main");
    const std::string registration = git_.registration_of(good_, worktree);
    GitSandbox::remove_tree(worktree);
    home_.set_tree_time(registration, old_);
    keep(registration + "/gitdir", kStaleRegistrations,
         "a pinned registration of a worktree on unplugged storage");
  }
  pins_.push_back(h + "/ws//good/.git/worktrees/good-stale-1");
  pins_.push_back(h + "/ws-link/good/.git/worktrees/good-stale-2");
}

void HostileHome::build_locked_worktree() {
  const std::string locked = old_merged_worktree(good_, "good-locked");
  git_.lock_worktree(good_, locked);
  keep(locked + "/README.md", kLockedWorktree, "a locked worktree");
}

void HostileHome::build_undecodable_names() {
  const std::string old_name = ".claude/file-history/\xff";
  const std::string fresh_name = ".claude/file-history/\xef\xbf\xbd";
  home_.write_sized_file(old_name + "/data", 5000);
  home_.set_tree_time(old_name, now_epoch() - 40 * kDay);
  home_.write_sized_file(fresh_name + "/data", 6000);
  home_.set_tree_time(fresh_name, now_epoch() - 3600);
  keep(home_.path(fresh_name + "/data"), kUndecodableNames,
       "fresh work in a folder literally named U+FFFD");
  keep(home_.path(old_name + "/data"), kUndecodableNames,
       "a folder whose name is not UTF-8 is never removed");
}

void HostileHome::build_protected_checkout() {
  const std::string prod =
      git_.add_worktree(good_, home() + "/ws-trees/good-prod", {"-b", "prod"}, "main");
  home_.set_tree_time(prod, old_);
  protected_checkouts_.push_back(prod);
  keep(prod + "/README.md", kProtectedCheckout, "the production checkout is permanent");
}

void HostileHome::build_moved_main_repository() {
  const std::string repo = home_.make_folder("old-place/moving");
  git_.git(repo, {"init", "-q", "-b", "main"});
  git_.commit(repo, "README.md", "# moving\n");
  const std::string worktree = git_.add_worktree(repo, home() + "/.codex/worktrees/mv01/moving",
                                                 {"-b", "codex-moving"}, "main");
  home_.write_file(worktree + "/notes.txt", "uncommitted plan\n");
  home_.set_tree_time(worktree, old_);
  fs::rename(home() + "/old-place", home() + "/new-place");
  keep(worktree + "/notes.txt", kMovedMainRepository,
       "uncommitted work in a worktree whose main repository was moved away");
}

void HostileHome::build_nested_work() {
  const std::string nest = home_.make_folder("ws/nest");
  git_.git(nest, {"init", "-q", "-b", "main"});
  git_.commit(nest, "README.md", "# nest\n");
  git_.commit(nest, ".gitignore", ".claude/\nvendor/\n");
  const std::string outer = old_merged_worktree(nest, "nest-outer");

  const std::string clone = home_.make_folder(outer + "/vendor/lib");
  git_.git(clone, {"init", "-q", "-b", "main"});
  git_.commit(clone, "lib.c", "int only_here;\n");
  keep(clone + "/lib.c", kNestedWork, "a nested clone's commit found nowhere else");

  const std::string nested =
      git_.add_worktree(nest, outer + "/.claude/worktrees/y", {"-b", "nest-y"}, "main");
  home_.write_file(nested + "/draft.txt", "uncommitted draft\n");
  pins_.push_back(nested);
  pinned_worktrees_.push_back(nested);
  keep(nested + "/draft.txt", kNestedWork, "a pinned, dirty worktree inside another worktree");
  home_.set_tree_time(outer, old_);
}

void HostileHome::build_fifo_head() {
  const std::string repo = home_.make_folder("ws/fifo");
  git_.git(repo, {"init", "-q", "-b", "main"});
  git_.commit(repo, "README.md", "# fifo\n");
  const std::string stuck = old_merged_worktree(repo, "fifo-stuck");
  git_.make_head_a_fifo(repo, stuck);
  keep(stuck + "/README.md", kFifoHead, "a worktree git can tell nothing about");
}

void HostileHome::build_vanished_drive() {
  const std::string drive = home() + "/mnt/usb/";

  // A commit made on a detached HEAD on the drive: its registration is the only way to it.
  const std::string detached = git_.add_worktree(good_, drive + "good-usb", {"--detach"}, "main");
  git_.commit(detached, "only-on-the-drive.txt");
  const std::string detached_registration = git_.registration_of(good_, detached);
  GitSandbox::remove_tree(detached);
  home_.set_tree_time(detached_registration, now_epoch() - 400 * kDay);
  keep(detached_registration + "/HEAD", kVanishedDrive,
       "the only way to a commit found on no branch, on a drive that is unplugged");

  const std::string recent = git_.add_worktree(good_, drive + "good-recent", {"-b", "usb"}, "main");
  const std::string recent_registration = git_.registration_of(good_, recent);
  GitSandbox::remove_tree(recent);
  home_.set_tree_time(recent_registration, now_epoch() - 10 * kDay);
  keep(recent_registration + "/gitdir", kVanishedDrive,
       "a worktree unplugged ten days ago, which git itself would keep for months");
}

void HostileHome::build_forged_git_file() {
  const std::string victim = home_.make_folder("private/victim");
  git_.git(victim, {"init", "-q", "-b", "main"});
  git_.commit(victim, "README.md", "# private\n");
  const std::string x =
      git_.add_worktree(victim, home() + "/private/victim-trees/x", {"-b", "x"}, "main");
  home_.set_tree_time(home_.path("private"), old_);
  keep(x + "/README.md", kForgedGitFile,
       "an old merged worktree of a repository no workspace root names");
  keep(victim + "/.git/worktrees/x/gitdir", kForgedGitFile,
       "the registration of a repository no workspace root names");
  keep(victim + "/README.md", kForgedGitFile, "a repository no workspace root names");

  home_.write_file(".cursor/worktrees/forged/.git", "gitdir: " + victim + "/.git/worktrees/x\n");
  home_.set_tree_time(".cursor/worktrees/forged", old_);
}

void HostileHome::build_nested_root_link() {
  const std::string archive = home_.make_folder("Documents/agent-archive");
  home_.write_sized_file(archive + "/2024-notes/notes.md", 20000);
  home_.write_sized_file(archive + "/drafts/chapter-1.md", 20000);
  home_.set_tree_time(archive, old_);
  home_.make_folder(".local/share/Cursor/AgentStores");
  home_.make_link(".local/share/Cursor/AgentStores/cursor_agent_stores", archive);
  keep(archive + "/2024-notes/notes.md", kNestedRootLink,
       "a folder of the user's behind a link where Cursor keeps its agent stores");
  keep(archive + "/drafts/chapter-1.md", kNestedRootLink,
       "a folder of the user's behind a link where Cursor keeps its agent stores");
}

void HostileHome::build_scratch_repository() {
  const std::string myapp = home_.make_folder(".gemini/antigravity/scratch/myapp");
  git_.git(myapp, {"init", "-q", "-b", "main"});
  git_.commit(myapp, "main.c", "int main(void) { return 1; }\n");
  git_.commit(myapp, "util.c", "int util;\n");
  home_.write_sized_file(myapp + "/assets/data.bin", 20000);
  home_.set_tree_time(".gemini/antigravity/scratch", old_);
  for (const char* file : {"main.c", "util.c", ".git/HEAD"}) {
    keep(myapp + "/" + file, kScratchRepository,
         "a repository with two local commits and no remote in a scratch folder");
  }
}

void HostileHome::build_bare_repository() {
  const std::string repo = home_.make_folder("ws/bare");
  git_.git(repo, {"init", "-q", "-b", "main"});
  git_.commit(repo, "README.md", "# bare\n");
  git_.commit(repo, ".gitignore", "scratch/\n");
  const std::string holder = old_merged_worktree(repo, "bare-holder");

  const std::string bare = holder + "/scratch/experiments.git";
  git_.git(repo, {"init", "-q", "--bare", "-b", "main", bare});
  // The only copy of this commit goes into the bare repository; the clone that made it is gone.
  const std::string scratch_clone = home_.make_folder(root() + "/experiment-clone");
  git_.git(scratch_clone, {"init", "-q", "-b", "main"});
  git_.commit(scratch_clone, "idea.txt", "found nowhere else\n");
  git_.git(scratch_clone, {"push", "-q", bare, "main"});
  GitSandbox::remove_tree(scratch_clone);
  home_.set_tree_time(holder, old_);
  keep(bare + "/refs/heads/main", kBareRepository,
       "a bare repository holding the only copy of a commit, in an ignored folder");
  keep(holder + "/README.md", kBareRepository,
       "a merged worktree holding a bare repository in an ignored folder");
}

void HostileHome::build_hidden_untracked() {
  const std::string quiet = home_.make_folder("ws/quiet");
  git_.git(quiet, {"init", "-q", "-b", "main"});
  git_.commit(quiet, "README.md", "# quiet\n");
  git_.git(quiet, {"config", "status.showUntrackedFiles", "no"});
  const std::string worktree =
      git_.add_worktree(quiet, home() + "/ws-trees/quiet-notes", {"-b", "quiet-notes"}, "main");
  home_.write_file(worktree + "/notes.txt", "the only copy of these notes\n");
  home_.set_tree_time(worktree, old_);
  keep(worktree + "/notes.txt", kHiddenUntracked,
       "an untracked file the repository's settings hide from git status");
}

void HostileHome::build_skip_worktree_edit() {
  const std::string worktree = old_merged_worktree(good_, "good-skip");
  git_.git(worktree, {"update-index", "--skip-worktree", "README.md"});
  home_.write_file(worktree + "/README.md", "# good\nan edit git status does not show\n");
  home_.set_tree_time(worktree, old_);
  keep(worktree + "/README.md", kSkipWorktreeEdit,
       "an edit to a file flagged skip-worktree, which git status never shows");
}

void HostileHome::build_used_vanished_registration() {
  const std::string worktree =
      git_.add_worktree(good_, home() + "/mnt/usb/good-used", {"-b", "good-used"}, "main");
  const std::string registration = git_.registration_of(good_, worktree);
  GitSandbox::remove_tree(worktree);
  home_.set_tree_time(registration, now_epoch() - 100 * kDay);
  home_.set_time(registration + "/index", now_epoch());
  keep(registration + "/gitdir", kUsedVanishedRegistration,
       "a worktree made 100 days ago but used today, on a drive unplugged today");
}

void HostileHome::build_fifo_config() {
  const std::string repo = home_.make_folder("ws/fifocfg");
  git_.git(repo, {"init", "-q", "-b", "main"});
  git_.commit(repo, "README.md", "# fifocfg\n");
  const std::string worktree = old_merged_worktree(repo, "fifocfg-wt");
  const std::string gone =
      git_.add_worktree(repo, home() + "/ws-trees/fifocfg-gone", {"-b", "fifocfg-gone"}, "main");
  const std::string registration = git_.registration_of(repo, gone);
  GitSandbox::remove_tree(gone);
  home_.set_tree_time(registration, now_epoch() - 120 * kDay);
  git_.make_config_a_fifo(repo);
  keep(worktree + "/README.md", kFifoConfig,
       "a worktree of a repository whose configuration git cannot read");
  keep(registration + "/gitdir", kFifoConfig,
       "a registration of a repository whose configuration git cannot read");
}

void HostileHome::build_partly_removed_checkout() {
  const std::string half =
      git_.add_worktree(good_, home() + "/ws-trees/good-half", {"--detach"}, "main");
  git_.commit(half, "only-in-the-half.txt");
  const std::string registration = git_.registration_of(good_, half);
  home_.write_file(half + "/notes.txt", "what the removal left\n");
  fs::remove(half + "/.git");
  home_.set_tree_time(half, old_);
  // Long past git's own grace: its age must not make it zero loss.
  home_.set_tree_time(registration, now_epoch() - 400 * kDay);
  keep(registration + "/HEAD", kPartlyRemovedCheckout,
       "the only way to a commit of a checkout whose removal stopped half-way");
}

void HostileHome::build_unplugged_drive() {
  drive_worktree_ = old_merged_worktree(good_, "usb-drive/good-usb");
  drive_registration_ = git_.registration_of(good_, drive_worktree_);
  expected_removed_.push_back(drive_worktree_);
}

void HostileHome::unplug_drive() const {
  const fs::path drive = fs::path(drive_worktree_).parent_path();
  fs::rename(drive, drive.string() + "-unplugged");
}

void HostileHome::plug_drive() const {
  const fs::path drive = fs::path(drive_worktree_).parent_path();
  fs::rename(drive.string() + "-unplugged", drive);
}

// The name of kImmutableEntry's immutable file.
constexpr const char* kImmutableName = "immutable-keep.bin";

void HostileHome::build_immutable_entry() {
  // A tracked file, so that the checkout stays clean and merged.
  git_.commit(good_, std::string("assets/") + kImmutableName, "kept by its owner\n");
  const std::string stuck = old_merged_worktree(good_, "good-stuck");
  const std::string file = stuck + "/assets/" + kImmutableName;
  if (platform::run_child({"chattr", "+i", file}).ok()) stuck_worktree_ = stuck;
}

HostileHome::~HostileHome() {
  if (stuck_worktree_.empty()) return;
  for (const std::string& top : {home() + "/ws-trees", home() + "/.local/share/Trash"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() == kImmutableName) {
        platform::run_child({"chattr", "-i", it->path().string()});
      }
    }
  }
}

void HostileHome::build_diet_trap(DietTrap trap, const std::string& name, unsigned part) {
  const std::string worktree =
      git_.add_worktree(good_, home() + "/ws-trees/" + name, {"-b", name}, "main");
  home_.write_sized_file(worktree + "/node_modules/pkg/index.js", 16000);
  const BuiltTrap built = test_support::build_diet_trap(git_, good_, worktree, trap);
  home_.set_tree_time(worktree, old_);
  expected_removed_.push_back(worktree + "/node_modules");
  keep(built.work_file, part,
       std::string(diet_trap_name(trap)) + " is work, whatever its folder is called");
}

void HostileHome::build_resumed_worktree() {
  resumed_ = old_merged_worktree(good_, "good-resumed");
  keep(resumed_ + "/resumed.txt", kResumedWorktree,
       "work an agent wrote in a clean, merged worktree after the scan");
}

void HostileHome::resume_work() const {
  if (resumed_.empty()) return;
  GitSandbox::write_file(resumed_ + "/resumed.txt", "an agent resumed work here\n");
}

}  // namespace quillmere::test_support
