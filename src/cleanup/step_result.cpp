/*
 * Builds each result from a default StepResult, whose kind is kFailed, so every constructor sets
 * its kind explicitly.
 */
#include "cleanup/step_result.h"

#include <utility>

namespace quillmere {

StepResult StepResult::done(std::uint64_t freed_bytes) {
  StepResult result;
  result.kind = StepKind::kDone;
  result.freed_bytes = freed_bytes;
  return result;
}

StepResult StepResult::gone() {
  StepResult result;
  result.kind = StepKind::kGone;
  return result;
}

StepResult StepResult::refused(std::string text) {
  StepResult result;
  result.kind = StepKind::kRefused;
  result.text = std::move(text);
  return result;
}

StepResult StepResult::failed(std::string path, int code, std::string text) {
  StepResult result;
  result.kind = StepKind::kFailed;
  result.path = std::move(path);
  result.code = code;
  result.text = std::move(text);
  return result;
}

std::string fill_reason(std::string text, std::string_view reason) {
  // The inserted reason is not searched again, so a "{}" inside it stays: "a {} b" with the reason
  // "x{}" gives "a x{} b".
  if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, reason);
  return text;
}

}  // namespace quillmere
