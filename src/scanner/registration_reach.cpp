#include "scanner/registration_reach.h"

#include <vector>

#include "files/small_file.h"
#include "platform/known_folders.h"
#include "text/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kRefPrefix = "ref:";
constexpr std::string_view kBranchPrefix = "refs/heads/";

bool is_lower_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A branch name with nothing git would read as revision syntax or an option.
bool is_plain_branch_name(std::string_view name) {
  if (name.empty() || name.front() == '-' || name.find("@{") != std::string_view::npos ||
      name.find("..") != std::string_view::npos) {
    return false;
  }
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
    if (std::string_view("~^:?*[\\").find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> parse_registration_head(std::string_view content) {
  std::string_view line = content.substr(0, content.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.starts_with(kRefPrefix)) {
    std::string_view ref = text::trim_white_space(line.substr(kRefPrefix.size()));
    if (!ref.starts_with(kBranchPrefix)) return std::nullopt;
    if (!is_plain_branch_name(ref.substr(kBranchPrefix.size()))) return std::nullopt;
    return std::string(ref);
  }
  line = text::trim_white_space(line);
  if ((line.size() == 40 || line.size() == 64) && is_lower_hex(line)) return std::string(line);
  return std::nullopt;
}

std::optional<PruneGrace> read_prune_grace(CheckoutGit& repo) {
  GitRun run = repo.run(
      {"config", "--default", std::string(kDefaultPruneExpire), "--get", "gc.worktreePruneExpire"});
  if (!run.ok) return std::nullopt;
  return parse_prune_expire(run.text).value_or(default_prune_grace());
}

std::optional<PruneGrace> read_prune_grace(const std::string& repo) {
  GitBudget budget;
  CheckoutGit git(repo, budget);
  return read_prune_grace(git);
}

bool registration_head_reachable(CheckoutGit& repo, const std::string& registration) {
  std::optional<std::string> content =
      read_small_text_file(platform::join_path(registration, "HEAD"));
  if (!content) return false;
  std::optional<std::string> head = parse_registration_head(*content);
  if (!head) return false;
  // The commits HEAD reaches that no branch or remote-tracking ref reaches: none means the
  // registration holds the only way to nothing. A branch that no longer exists or an object git
  // does not have makes rev-list fail.
  GitRun run = repo.run(
      {"rev-list", "-n", "1", *head + "^{commit}", "--not", "--branches", "--remotes", "--"});
  return run.ok && run.text.empty();
}

bool registration_head_reachable(const std::string& repo, const std::string& registration) {
  GitBudget budget;
  CheckoutGit git(repo, budget);
  return registration_head_reachable(git, registration);
}

}  // namespace quillmere
