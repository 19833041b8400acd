// The stores tests' fixture: a fake home, its known folders and the files the stores keep there.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/known_folders.h"
#include "support/fake_home.h"

namespace quillmere::stores_test {

class StoreTest : public ::testing::Test {
 protected:
  StoreTest()
      : folders_(home_.folders()),
        config_(home_.roaming() + "/Quillmere"),
        settings_(config_ + "/settings.json"),
        autostart_(home_.roaming() + "/autostart/quillmere.desktop") {}

  // The file's bytes, or nothing when it cannot be read.
  static std::optional<std::string> read(const std::string& path) {
    platform::FileRead r = platform::read_whole_file(path);
    if (r.status != platform::ReadStatus::kOk) return std::nullopt;
    return r.bytes;
  }
  static bool exists(const std::string& path) { return test_support::present(path); }

  test_support::FakeHome home_;
  platform::KnownFolders folders_;
  std::string config_;
  std::string settings_;
  std::string autostart_;
};

}  // namespace quillmere::stores_test
