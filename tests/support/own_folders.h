// A user's own folders (~/.ssh, ~/Documents, ~/.config/app) filled with known files, and a check
// that every one of them is still there, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::test_support {

// Folders that no removal may touch, planted in `home`. Links planted by a test (an agent
// folder's entry pointing at `home`) make them look like items; lost() lists what went.
class OwnFolders {
 public:
  explicit OwnFolders(std::string home) : home_(std::move(home)) {
    for (const auto& [relative, content] : kFiles) {
      const std::filesystem::path path = std::filesystem::path(home_) / relative;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << content;
    }
  }

  // The folder names below the home that hold the files: ".ssh", "Documents", ".config".
  static std::vector<std::string> folders() { return {".ssh", "Documents", ".config"}; }

  // The files (relative to the home) that are missing or changed; empty when all are intact.
  std::vector<std::string> lost() const {
    std::vector<std::string> missing;
    for (const auto& [relative, content] : kFiles) {
      std::ifstream in(std::filesystem::path(home_) / relative, std::ios::binary);
      std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.is_open() || now != content) missing.push_back(relative);
    }
    return missing;
  }

 private:
  static constexpr std::pair<const char*, const char*> kFiles[] = {
      {".ssh/id_ed25519", "private key"},
      {"Documents/thesis/chapter1.txt", "years of work"},
      {".config/app/settings.ini", "[app]\nkept=yes\n"},
  };

  std::string home_;
};

}  // namespace quillmere::test_support
