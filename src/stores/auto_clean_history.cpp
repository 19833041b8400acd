/*
 * Keeps a short list of past automatic cleanings in one JSON file. Loading reads the whole file
 * and parses it entry by entry, with any failure turned into an empty list. Appending takes the
 * settings lock, loads the list, puts the new entry in front, cuts the tail and replaces the file.
 * The same field table serves reading and writing, so what is written can be read back.
 */
#include "stores/auto_clean_history.h"

#include <type_traits>

#include "json/record_codec.h"
#include "model/enum_json.h"
#include "platform/atomic_file.h"
#include "stores/config_dir.h"
#include "stores/settings_lock.h"

namespace quillmere {

// The entry's field list, in declaration order. It stays outside an anonymous namespace:
// json/record_codec.h finds it by argument-dependent lookup.
constexpr auto json_fields(std::type_identity<AutoCleanEntry>) {
  // The order sets both the written keys and the meaning of each position when an entry is given
  // as an array.
  return json::RecordFields{
      "AutoCleanEntry",
      json::field("timestampEpoch", &AutoCleanEntry::timestampEpoch),
      json::field("succeeded", &AutoCleanEntry::succeeded),
      json::field("failed", &AutoCleanEntry::failed),
      json::field("totalFreedBytes", &AutoCleanEntry::totalFreedBytes),
      json::field("mode", &AutoCleanEntry::mode),
      json::field("itemNames", &AutoCleanEntry::itemNames),
  };
}

namespace {

// Every field required; a seventh array element is a length error.
constexpr json::RecordRules kEntryRules{json::SurplusElement::kInvalidLength,
                                        json::AbsentField::kFails};

// The body of load_auto_clean_history, for callers that already hold the settings lock.
std::vector<AutoCleanEntry> load_from(const std::string& path) {
  // Takes no lock itself, so append_auto_clean_history can call it while holding one.
  platform::FileRead read = platform::read_whole_file(path, kMaxHistoryFileBytes);
  if (read.status != platform::ReadStatus::kOk) return {};
  ValueOrError<std::vector<AutoCleanEntry>> parsed = parse_auto_clean_history(read.bytes);
  if (!parsed.ok()) return {};
  return std::move(parsed).value();
}

}  // namespace

std::string auto_clean_history_path(const platform::KnownFolders& folders) {
  return platform::join_path(config_dir(folders), "auto_clean_history.json");
}

bool read_auto_clean_entry(json::Reader& r, AutoCleanEntry& out) {
  return json::read_record(r, out, kEntryRules);
}

ValueOrError<std::vector<AutoCleanEntry>> parse_auto_clean_history(std::string_view text) {
  json::Reader r(text);
  std::vector<AutoCleanEntry> entries;
  bool ok = r.read_array("a sequence", [&](std::size_t) {
    // A fresh entry for each element, so no value carries over from the one before.
    AutoCleanEntry e;
    if (!read_auto_clean_entry(r, e)) return false;
    entries.push_back(std::move(e));
    return true;
  });
  if (ok) ok = r.finish();
  if (!ok) return ValueOrError<std::vector<AutoCleanEntry>>::failure(r.error().text());
  return entries;
}

std::vector<AutoCleanEntry> load_auto_clean_history(const platform::KnownFolders& folders) {
  // Reads without the lock; as the file is replaced by a rename, this sees either the old list or
  // the new one, not a half-written mix.
  return load_from(auto_clean_history_path(folders));
}

std::vector<AutoCleanEntry> append_auto_clean_history(const platform::KnownFolders& folders,
                                                      const AutoCleanEntry& entry) {
  const std::string dir = config_dir(folders);
  // Held until the function returns, covering both the load and the write. Otherwise two appends
  // could load the same list, and the later write would lose the other's entry.
  SettingsLock lock(dir);
  const std::string path = auto_clean_history_path(folders);
  std::vector<AutoCleanEntry> entries = load_from(path);
  entries.insert(entries.begin(), entry);
  // The newest entry is in front, so the cut falls on the oldest: 20 loaded plus one makes 21, and
  // the last goes.
  if (entries.size() > kAutoCleanHistoryLimit) entries.resize(kAutoCleanHistoryLimit);
  // The folder has to exist before the file can be written in it.
  platform::create_folders(dir);
  platform::write_file_atomically(path, auto_clean_history_to_pretty_json(entries));
  return entries;
}

std::string auto_clean_entry_to_json(const AutoCleanEntry& entry) {
  return json::record_text(entry, json::RecordWriter::Style::kCompact);
}

std::string auto_clean_history_to_pretty_json(const std::vector<AutoCleanEntry>& entries) {
  json::RecordWriter w(json::RecordWriter::Style::kPretty);
  w.begin_array();
  for (const AutoCleanEntry& e : entries) json::write_record(w, e);
  w.end_array();
  return w.take();
}

}  // namespace quillmere
