// A temporary folder for scanner tests, removed with everything in it on destruction.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quillmere::testing_scan {

class ScanTestDir {
 public:
  ScanTestDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "scanfound-XXXXXX").string();
    if (::mkdtemp(templ.data()) != nullptr) root_ = templ;
  }
  ~ScanTestDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScanTestDir(const ScanTestDir&) = delete;
  ScanTestDir& operator=(const ScanTestDir&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes `size` bytes to root()/relative, creating parent folders; returns the path.
  std::string file(const std::string& relative, std::size_t size) const {
    std::filesystem::path p = path(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    return p.string();
  }
  std::string folder(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
    return path(relative);
  }

 private:
  std::string root_;
};

}  // namespace quillmere::testing_scan
