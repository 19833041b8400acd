// What one step of a removal came to: done, gone, refused or failed, with the text for people.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// The kinds a removal step ends in. Callers decide by the kind, never by the text.
enum class StepKind {
  kDone,     // the entry was there and is removed now (moved to the Trash or deleted)
  kGone,     // nothing was there (any more): a success that removed and freed nothing
  kRefused,  // a check said no before anything was changed; the entry stays as it was
  kFailed,   // the removal could not be done: the entry could not be reached or looked at, or
             // the move or deletion failed (on a failure half-way, what went stays gone)
};

// The result of one removal step. Made by the named constructors below, which set only the
// fields their kind uses; the others keep their defaults.
struct StepResult {
  StepKind kind = StepKind::kFailed;
  // kDone: the bytes the step freed (0 for a step that frees no bytes of its own); 0 otherwise.
  std::uint64_t freed_bytes = 0;
  // kRefused and kFailed: the whole text for people, exactly as shown; empty otherwise.
  std::string text;
  // kFailed: the entry the failure concerns; empty otherwise.
  std::string path;
  // kFailed: the errno value of the system call that failed, or 0 when the failure is not a
  // system call's (a check of the way or of the entry's identity, say); 0 otherwise.
  int code = 0;

  static StepResult done(std::uint64_t freed_bytes = 0);
  static StepResult gone();
  static StepResult refused(std::string text);
  static StepResult failed(std::string path, int code, std::string text);

  // True for kDone and kGone: the entry is not there any more.
  bool ok() const { return kind == StepKind::kDone || kind == StepKind::kGone; }
};

// `text` with its first "{}" replaced by `reason`; `text` unchanged when it holds no "{}".
std::string fill_reason(std::string text, std::string_view reason);

}  // namespace quillmere
