// auto_clean_history.json: the last twenty automatic cleanings of safe caches, newest first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"
#include "model/enums.h"
#include "model/value_or_error.h"
#include "platform/known_folders.h"

namespace quillmere {

// One automatic cleaning. Fields (and JSON keys) in declaration order.
struct AutoCleanEntry {
  std::int64_t timestampEpoch = 0;    // UTC Unix seconds at which it was recorded
  std::uint64_t succeeded = 0;        // items removed
  std::uint64_t failed = 0;           // items whose removal did not succeed
  std::uint64_t totalFreedBytes = 0;  // bytes freed
  DeleteMode mode = DeleteMode::kRecycleBin;
  std::vector<std::string> itemNames;  // names of the selected items (the caller keeps <= 8)

  bool operator==(const AutoCleanEntry&) const = default;
};

// At most this many entries are kept.
inline constexpr std::size_t kAutoCleanHistoryLimit = 20;

// The largest history file read (twenty entries take a few KiB); a larger one counts as
// unreadable.
inline constexpr std::size_t kMaxHistoryFileBytes = std::size_t{4} << 20;

// config_dir(folders) + "/auto_clean_history.json".
std::string auto_clean_history_path(const platform::KnownFolders& folders);

// The entries of the history file in file order. Any failure (no file, unreadable or larger
// than kMaxHistoryFileBytes, not valid JSON, one entry that misses a key or has a mistyped value)
// gives the empty list.
std::vector<AutoCleanEntry> load_auto_clean_history(const platform::KnownFolders& folders);

// Under the settings lock: loads the list, puts `entry` first, keeps the first 20, creates the
// configuration folder and writes the list whole (temporary file, rename). Failures to write are
// ignored. Returns the new list, written or not.
std::vector<AutoCleanEntry> append_auto_clean_history(const platform::KnownFolders& folders,
                                                      const AutoCleanEntry& entry);

// The compact form (the auto-clean-completed event, elements of get_auto_clean_history).
std::string auto_clean_entry_to_json(const AutoCleanEntry& entry);

// The file's text: a pretty array, each entry one level in, its keys one per line, itemNames
// one name per line ([] when empty), no line break after the closing bracket; "[]" when empty.
std::string auto_clean_history_to_pretty_json(const std::vector<AutoCleanEntry>& entries);

// Reads one entry at the reader's position: an object with all six keys (absent: "missing
// field `k`"; repeated: "duplicate field `k`"; unknown keys skipped; no value may be null), or
// an array of exactly six values in key order (fewer: "invalid length N, expected struct
// AutoCleanEntry with 6 elements"). Any other type: "invalid type: X, expected struct
// AutoCleanEntry". mode takes the forms of read_delete_mode. False on failure, the reader
// holding the error.
bool read_auto_clean_entry(json::Reader& reader, AutoCleanEntry& out);

// Reads the file's text: a JSON array of entries, whitespace only around it. One bad entry
// fails the whole read.
ValueOrError<std::vector<AutoCleanEntry>> parse_auto_clean_history(std::string_view text);

}  // namespace quillmere
