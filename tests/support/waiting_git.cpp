#include "support/waiting_git.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace quillmere::test_support {
namespace {

namespace fs = std::filesystem;

bool is_a_fifo(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::fifo;
}

// The first line of a regular file, without its line end; nothing for anything else.
std::optional<std::string> first_line(const fs::path& path) {
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() != fs::file_type::regular) return std::nullopt;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  return line;
}

// `text` taken relative to `base` unless absolute.
fs::path resolve(const fs::path& base, const std::string& text) {
  const fs::path path(text);
  return path.is_absolute() ? path : base / path;
}

// The git folder of `folder`: its ".git" folder, the folder its ".git" file names, or the
// folder itself when it holds a HEAD (bare).
std::optional<fs::path> git_folder_of(const fs::path& folder) {
  const fs::path dot_git = folder / ".git";
  std::error_code ec;
  if (fs::symlink_status(dot_git, ec).type() == fs::file_type::directory) return dot_git;
  if (const std::optional<std::string> line = first_line(dot_git)) {
    const std::string prefix = "gitdir: ";
    if (line->starts_with(prefix)) return resolve(folder, line->substr(prefix.size()));
    return std::nullopt;
  }
  if (fs::exists(folder / "HEAD", ec)) return folder;
  return std::nullopt;
}

}  // namespace

bool git_waits_in(const std::string& folder) {
  const std::optional<fs::path> git = git_folder_of(folder);
  if (!git) return false;
  fs::path common = *git;
  if (const std::optional<std::string> line = first_line(*git / "commondir")) {
    common = resolve(*git, *line);
  }
  return is_a_fifo(*git / "HEAD") || is_a_fifo(common / "HEAD") || is_a_fifo(common / "config");
}

GitBudget::RunLimit limit_by_waiting(std::chrono::milliseconds waiting,
                                     std::chrono::milliseconds answering) {
  return [waiting, answering](const std::string& folder) {
    return git_waits_in(folder) ? waiting : answering;
  };
}

}  // namespace quillmere::test_support
