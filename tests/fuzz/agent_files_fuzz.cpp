// Fuzzes the parsers of the agents' own files: Claude's session files and project folder names,
// Antigravity's note headings and Hermes' session map, each against what its contract says
// about the same input.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "scanner/antigravity_scanner.h"
#include "scanner/claude_project_dir.h"
#include "scanner/claude_scanner.h"
#include "scanner/hermes_scanner.h"

namespace quillmere::fuzz {
namespace {

// The member `key` of `object` when it is a string.
std::optional<std::string> string_member(const nlohmann::json& object, const char* key) {
  // A value that is no object, an absent key and a member of another type all give nullopt, so the
  // caller can choose the default with value_or.
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The session reader must accept exactly the texts the free-value reader accepts, whatever their
// top-level type. For "[]" it has to return a file with an empty sessionId, the status "unknown"
// and neither cwd nor name.
void check_session_file(std::string_view text) {
  const std::optional<ClaudeSessionFile> file = parse_claude_session_file(text);
  const json::ParsedValue parsed = json::parse_value(text);
  FUZZ_CHECK(file.has_value() == parsed.ok(), "a session file read unlike its JSON");
  if (!file) return;
  const nlohmann::json& value = *parsed.value;
  FUZZ_CHECK(file->sessionId == string_member(value, "sessionId").value_or(""), file->sessionId);
  FUZZ_CHECK(file->status == string_member(value, "status").value_or("unknown"), file->status);
  FUZZ_CHECK(file->cwd == string_member(value, "cwd"), "cwd");
  FUZZ_CHECK(file->name == string_member(value, "name"), "name");
  // The check goes one way: a pid that was read must come from an unsigned number, but an absent
  // pid is not questioned. The cast keeps the low 32 bits, so 4294967297 is expected as 1.
  if (file->pid) {
    FUZZ_CHECK(value["pid"].is_number_unsigned(), "a pid that is not an integer");
    FUZZ_CHECK(*file->pid == static_cast<std::uint32_t>(value["pid"].get<std::uint64_t>()), "pid");
  }
}

// Only a top-level object has a count. "{}" must give 0, which is a value, while "[]" must give
// nullopt.
void check_session_map(std::string_view text) {
  const std::optional<std::size_t> count = parse_hermes_session_map(text);
  const json::ParsedValue parsed = json::parse_value(text);
  const bool is_map = parsed.ok() && parsed.value->is_object();
  FUZZ_CHECK(count.has_value() == is_map, "a session map read unlike its JSON");
  if (count) FUZZ_CHECK(*count == parsed.value->size(), std::to_string(*count));
}

// Notes are read as text; the heading comes from one line of it.
void check_brain_heading(std::string_view bytes) {
  const std::string note = text::to_text_lossy(bytes);
  const std::optional<std::string> heading = parse_brain_heading(note);
  if (!heading) return;
  FUZZ_CHECK(!heading->empty(), "an empty heading");
  FUZZ_CHECK(text::is_valid_utf8(*heading), *heading);
  FUZZ_CHECK(heading->find('\n') == std::string::npos, *heading);
  FUZZ_CHECK(text::trim_white_space(*heading) == *heading, *heading);
  // The heading has to be a verbatim piece of the note. The search uses the converted note, since
  // the raw bytes may lack the U+FFFD that a heading can contain.
  FUZZ_CHECK(note.find(*heading) != std::string::npos, *heading);
  // Folding touches ASCII letters only, which is enough to catch "Task" or "TASK", neither of
  // which may be returned as a heading.
  std::string folded = *heading;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  FUZZ_CHECK(folded != "task", *heading);
  // Cutting to 48 scalars must not split a multi-byte character.
  FUZZ_CHECK(text::is_valid_utf8(text::truncate_scalars(*heading, 48)), *heading);
}

// The same input serves first as a folder name to decode, then as a path to encode. The two
// results are checked separately, with no round trip between them.
void check_project_dir_names(std::string_view name) {
  const std::string decoded = decode_claude_project_dir(name);
  // Names with one of these three drive prefixes get no check on their decoded form. Other names
  // without a leading '-' must come back unchanged.
  const bool drive = name.starts_with("C--") || name.starts_with("D--") || name.starts_with("F--");
  if (!drive && !name.starts_with('-')) FUZZ_CHECK(decoded == name, decoded);
  if (name.starts_with('-')) {
    FUZZ_CHECK(decoded.starts_with('/'), decoded);
    FUZZ_CHECK(decoded.find('-') == std::string::npos, decoded);
  }

  const std::string encoded = encode_claude_project_dir(name);
  for (const char c : encoded) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    FUZZ_CHECK(alnum || c == '-', encoded);
  }
  // Each scalar must become one character: "/é" is three bytes but two scalars, so its encoded
  // form has two characters. Ill-formed input is left out of this length check.
  if (text::is_valid_utf8(name)) {
    FUZZ_CHECK(encoded.size() == text::count_scalars(name), encoded);
  }
}

void check_agent_files(std::string_view input) {
  check_session_file(input);
  check_session_map(input);
  check_brain_heading(input);
  check_project_dir_names(input);
}

}  // namespace
}  // namespace quillmere::fuzz

// The data has no terminating NUL, so its size must travel with it. Returning 0 lets libFuzzer
// keep the input in its corpus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_agent_files(quillmere::fuzz::as_text(data, size));
  return 0;
}
