// The instance folder and its files that let launches on one desktop find the running one:
// the desktop key, the instance record, the wake port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/known_folders.h"

namespace quillmere {

// Every code point that is not an ASCII letter or digit becomes one "_" (invalid UTF-8 is
// first decoded with U+FFFD for each bad sequence, which then becomes "_" too). The result has
// as many characters as the input has code points. Pure.
std::string sanitize_identifier(std::string_view text);

// The key that keeps single-instance ownership and the instance files apart per desktop:
// `display` (the session's display name, see platform::SessionEnv) through sanitize_identifier,
// or "Default" when that is empty. Pure.
std::string desktop_key_for(std::string_view display);

// The instance folder ".quillmere": in the profile folder when it is an absolute path, else in
// the local data folder when that is, else relative to the current directory. Not created.
std::string instance_dir(const platform::KnownFolders& folders);

// `dir` + "/instance." + key + ".json".
std::string instance_file_path(const std::string& dir, const std::string& key);
// `dir` + "/wake." + key + ".port".
std::string wake_port_file_path(const std::string& dir, const std::string& key);
// `dir` + "/duplicate-warning.json".
std::string duplicate_warning_file_path(const std::string& dir);
// The single-instance lock file: `runtime_dir` + "/quillmere/instance." + key + ".lock" when
// there is a runtime folder, else the same name in `dir`.
std::string instance_lock_path(const std::string& runtime_dir, const std::string& dir,
                               const std::string& key);

// The first desktop process on a desktop, as its instance file records it.
struct ActiveInstanceRecord {
  std::uint32_t pid = 0;
  std::string exePath;  // valid UTF-8
  std::string origin;   // its installation origin code

  bool operator==(const ActiveInstanceRecord&) const = default;
};

// The record as pretty JSON (two-space indent, no final line feed), keys pid, exePath, origin.
std::string active_instance_record_json(const ActiveInstanceRecord& record);

// Reads a record: white space around and inside the object is fine and unknown keys are
// skipped; all three keys are required with their types (pid an unsigned 32-bit number), and
// a missing, repeated or mistyped key, anything after the object or text that is not JSON
// gives none. Pure.
std::optional<ActiveInstanceRecord> read_active_instance_record(std::string_view text);

// The wake port in a port file's text: trimmed of white space, then an optional "+" and one or
// more ASCII digits with a value of at most 65535. Anything else (empty, a sign alone, "-",
// another character, overflow) gives none. Pure.
std::optional<std::uint16_t> parse_wake_port(std::string_view text);

// parse_wake_port of the file at `path`; none when it cannot be read.
std::optional<std::uint16_t> read_wake_port(const std::string& path);

// The record in the file at `path`; none when the file is missing, unreadable or not a record.
std::optional<ActiveInstanceRecord> read_active_instance_file(const std::string& path);

// Creates the instance folder `dir` (0700 when it has to be made) and replaces the file `path`
// in it with `bytes` through a temporary file and a rename, so that a reader never sees half of
// it. False when the folder could not be made or the file not written.
bool write_instance_file(const std::string& dir, const std::string& path, std::string_view bytes);

}  // namespace quillmere
