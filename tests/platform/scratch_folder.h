// A scoped temporary folder with HOME and XDG_DATA_HOME pointed into it, for the platform tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillmere::testing {

// A fresh folder under the temporary folder, removed with everything in it at the end. While it
// lives HOME is <root>/home and XDG_DATA_HOME is <root>/home/.local/share; both are restored.
class ScratchHome {
 public:
  ScratchHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillmere-platform-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = std::filesystem::canonical(pattern).string();
    home_ = root_ + "/home";
    data_ = home_ + "/.local/share";
    std::filesystem::create_directories(home_);
    save_and_set("HOME", home_, old_home_);
    save_and_set("XDG_DATA_HOME", data_, old_data_);
  }
  ~ScratchHome() {
    restore("HOME", old_home_);
    restore("XDG_DATA_HOME", old_data_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  const std::string& root() const { return root_; }
  const std::string& home() const { return home_; }
  std::string home_trash() const { return data_ + "/Trash"; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

 private:
  static void save_and_set(const char* name, const std::string& value,
                           std::optional<std::string>& old) {
    if (const char* current = ::getenv(name)) old = current;
    ::setenv(name, value.c_str(), 1);
  }
  static void restore(const char* name, const std::optional<std::string>& old) {
    if (old) {
      ::setenv(name, old->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::string root_;
  std::string home_;
  std::string data_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_data_;
};

inline void write_text(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether anything (a dangling link too) is at `path`.
inline bool present(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace quillmere::testing
