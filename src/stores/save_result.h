// The outcome of a store write: success, or the one error text meant for people.
#pragma once

#include <string>
#include <utility>

namespace quillmere {

struct SaveResult {
  std::string error;  // empty on success; otherwise e.g. "Failed to save settings: No space left"

  bool ok() const { return error.empty(); }
  static SaveResult success() { return {}; }
  static SaveResult failure(std::string text) { return {std::move(text)}; }
};

}  // namespace quillmere
