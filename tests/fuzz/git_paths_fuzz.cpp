// Fuzzes the readers of git's pointers and the path key: a ".git" file's "gitdir:" line, the
// GitHub remote address, and path_key, each against what its contract says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/path_key.h"
#include "fuzz_support.h"
#include "git/gitdir_link.h"
#include "github/github_repo.h"

namespace quillmere::fuzz {
namespace {

// A checkout folder in a temporary folder of its own, removed at exit.
class ScratchCheckout {
 public:
  ScratchCheckout() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    checkout_ = root_ + "/checkout";
    std::filesystem::create_directories(checkout_);
  }
  ~ScratchCheckout() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::string& checkout() const { return checkout_; }

 private:
  std::string root_;
  std::string checkout_;
};

// The ".git" file is read from disk; what matters is what its text makes of it.
void check_gitdir_link(std::string_view content) {
  static const ScratchCheckout scratch;
  std::ofstream(scratch.checkout() + "/.git", std::ios::binary | std::ios::trunc)
      .write(content.data(), static_cast<std::streamsize>(content.size()));
  const std::optional<std::string> repo = read_gitdir_link(scratch.checkout());
  if (!repo) return;
  FUZZ_CHECK(text::is_valid_utf8(*repo), *repo);
  FUZZ_CHECK(repo->starts_with('/'), *repo);
}

void check_github_remote(std::string_view url) {
  const std::optional<std::string> repo = parse_github_remote(url);
  if (!repo) return;
  FUZZ_CHECK(text::is_valid_utf8(*repo), *repo);
  const std::size_t slash = repo->find('/');
  FUZZ_CHECK(slash != std::string::npos && slash > 0 && slash + 1 < repo->size(), *repo);
  FUZZ_CHECK(repo->find('/', slash + 1) == std::string::npos, *repo);
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void check_path_key(std::string_view path) {
  const std::string key = path_key(path);
  FUZZ_CHECK(text::is_valid_utf8(key), key);
  FUZZ_CHECK(key.find('/') == std::string::npos, key);
  FUZZ_CHECK(!key.ends_with('\\'), key);
  // The same place however its ASCII letters are cased or however many separators end it.
  FUZZ_CHECK(path_key(ascii_upper(path)) == key, key);
  FUZZ_CHECK(path_key(std::string(path) + "/") == key, key);
}

void check_git_paths(std::string_view input) {
  check_gitdir_link(input);
  check_github_remote(input);
  check_path_key(input);
}

}  // namespace
}  // namespace quillmere::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_git_paths(quillmere::fuzz::as_text(data, size));
  return 0;
}
