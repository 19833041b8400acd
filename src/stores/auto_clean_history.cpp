#include "stores/auto_clean_history.h"

#include "json/record_writer.h"
#include "model/enum_json.h"
#include "platform/atomic_file.h"
#include "stores/config_dir.h"
#include "stores/settings_lock.h"

namespace quillmere {
namespace {

constexpr std::size_t kEntryFields = 6;
constexpr std::string_view kEntryKeys[kEntryFields] = {"timestampEpoch",  "succeeded", "failed",
                                                       "totalFreedBytes", "mode",      "itemNames"};

bool read_entry_field(json::Reader& r, AutoCleanEntry& e, std::size_t index) {
  switch (index) {
    case 0:
      return r.read_i64(e.timestampEpoch);
    case 1:
      return r.read_u64(e.succeeded);
    case 2:
      return r.read_u64(e.failed);
    case 3:
      return r.read_u64(e.totalFreedBytes);
    case 4:
      return read_delete_mode(r, e.mode);
    default: {
      std::vector<std::string> names;
      bool ok = r.read_array("a sequence", [&](std::size_t) {
        std::string name;
        if (!r.read_string(name)) return false;
        names.push_back(std::move(name));
        return true;
      });
      if (ok) e.itemNames = std::move(names);
      return ok;
    }
  }
}

void write_entry(json::RecordWriter& w, const AutoCleanEntry& e) {
  w.begin_object();
  w.field_i64("timestampEpoch", e.timestampEpoch);
  w.field_u64("succeeded", e.succeeded);
  w.field_u64("failed", e.failed);
  w.field_u64("totalFreedBytes", e.totalFreedBytes);
  w.field("mode", wire_name(e.mode));
  w.field("itemNames", e.itemNames);
  w.end_object();
}

// The body of load_auto_clean_history, for callers that already hold the settings lock.
std::vector<AutoCleanEntry> load_from(const std::string& path) {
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
  AutoCleanEntry e;
  if (r.peek_array()) {
    std::size_t count = 0;
    bool ok = r.read_array("struct AutoCleanEntry", [&](std::size_t index) {
      if (index >= kEntryFields) {
        return r.fail("invalid length " + std::to_string(index + 1) +
                      ", expected fewer elements in array");
      }
      count = index + 1;
      return read_entry_field(r, e, index);
    });
    if (!ok) return false;
    if (count < kEntryFields) {
      return r.fail("invalid length " + std::to_string(count) +
                    ", expected struct AutoCleanEntry with 6 elements");
    }
  } else {
    bool present[kEntryFields] = {};
    bool ok = r.read_object("struct AutoCleanEntry", [&](const std::string& key) {
      std::size_t index = 0;
      while (index < kEntryFields && kEntryKeys[index] != key) ++index;
      if (index == kEntryFields) return r.skip_value();
      if (present[index]) return r.fail_at_key("duplicate field `" + key + "`");
      present[index] = true;
      return read_entry_field(r, e, index);
    });
    if (!ok) return false;
    for (std::size_t i = 0; i < kEntryFields; ++i) {
      if (!present[i]) return r.fail("missing field `" + std::string(kEntryKeys[i]) + "`");
    }
  }
  out = std::move(e);
  return true;
}

ValueOrError<std::vector<AutoCleanEntry>> parse_auto_clean_history(std::string_view text) {
  json::Reader r(text);
  std::vector<AutoCleanEntry> entries;
  bool ok = r.read_array("a sequence", [&](std::size_t) {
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
  return load_from(auto_clean_history_path(folders));
}

std::vector<AutoCleanEntry> append_auto_clean_history(const platform::KnownFolders& folders,
                                                      const AutoCleanEntry& entry) {
  const std::string dir = config_dir(folders);
  SettingsLock lock(dir);
  const std::string path = auto_clean_history_path(folders);
  std::vector<AutoCleanEntry> entries = load_from(path);
  entries.insert(entries.begin(), entry);
  if (entries.size() > kAutoCleanHistoryLimit) entries.resize(kAutoCleanHistoryLimit);
  platform::create_folders(dir);
  platform::write_file_atomically(path, auto_clean_history_to_pretty_json(entries));
  return entries;
}

std::string auto_clean_entry_to_json(const AutoCleanEntry& entry) {
  json::RecordWriter w(json::RecordWriter::Style::kCompact);
  write_entry(w, entry);
  return w.take();
}

std::string auto_clean_history_to_pretty_json(const std::vector<AutoCleanEntry>& entries) {
  json::RecordWriter w(json::RecordWriter::Style::kPretty);
  w.begin_array();
  for (const AutoCleanEntry& e : entries) write_entry(w, e);
  w.end_array();
  return w.take();
}

}  // namespace quillmere
