/*
 * Derives the names of the per-desktop files and turns their contents into text and back. A launch
 * that writes a file and a later one that reads it never exchange the path: both compute it from
 * the folders and the desktop key, so a change to either derivation must hold for both sides.
 * Reads pass a size-limited file read and then a strict parser, and a failure in either gives an
 * empty optional. No state is kept between calls.
 */
#include "desktop/instance/instance_files.h"

#include <charconv>

#include "json/reader.h"
#include "json/record_codec.h"
#include "platform/atomic_file.h"
#include "text/text.h"

namespace quillmere {
namespace {

// Port files and records are a few bytes; a larger file is not one of ours.
constexpr std::size_t kMaxInstanceFile = 64 * 1024;

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_absolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

}  // namespace

// read_active_instance_record spells the same three keys by hand, so a key renamed here must be
// renamed there too, or written records no longer read back.
constexpr auto json_fields(std::type_identity<ActiveInstanceRecord>) {
  return json::RecordFields{
      "ActiveInstanceRecord",
      json::field("pid", &ActiveInstanceRecord::pid),
      json::field("exePath", &ActiveInstanceRecord::exePath),
      json::field("origin", &ActiveInstanceRecord::origin),
  };
}

// The decoding comes first because the loop trusts each lead byte for the length of its code
// point. For example "é:0" gives "__0": two bytes become one "_", then ":" becomes another.
// Different texts can share a result, as ":0" and ".0" both give "_0".
std::string sanitize_identifier(std::string_view text) {
  std::string valid = text::to_text_lossy(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    auto c = static_cast<unsigned char>(valid[i]);
    if (c < 0x80) {
      out.push_back(is_ascii_alnum(c) ? static_cast<char>(c) : '_');
      ++i;
      continue;
    }
    // A lead byte of valid UTF-8: skip the whole code point.
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    out.push_back('_');
    i += length;
  }
  return out;
}

// Every code point leaves one character, so only an empty display reaches "Default"; ":0" gives
// "_0".
std::string desktop_key_for(std::string_view display) {
  std::string key = sanitize_identifier(display);
  return key.empty() ? std::string("Default") : key;
}

std::string instance_dir(const platform::KnownFolders& folders) {
  // A relative profile path is passed over, since a folder built on it would change with the
  // directory a launch starts in.
  if (is_absolute(folders.profile)) return platform::join_path(folders.profile, ".quillmere");
  if (is_absolute(folders.local_data)) {
    return platform::join_path(folders.local_data, ".quillmere");
  }
  return ".quillmere";
}

// The key goes into the file name unchanged, so it must come from desktop_key_for, which leaves no
// "/" or "." in it.
std::string instance_file_path(const std::string& dir, const std::string& key) {
  return platform::join_path(dir, "instance." + key + ".json");
}

std::string wake_port_file_path(const std::string& dir, const std::string& key) {
  return platform::join_path(dir, "wake." + key + ".port");
}

std::string duplicate_warning_file_path(const std::string& dir) {
  return platform::join_path(dir, "duplicate-warning.json");
}

std::string instance_lock_path(const std::string& runtime_dir, const std::string& dir,
                               const std::string& key) {
  // With a runtime folder the lock lies apart from the record and port files, so creating one
  // folder does not create the other.
  std::string folder = runtime_dir.empty() ? dir : platform::join_path(runtime_dir, "quillmere");
  return platform::join_path(folder, "instance." + key + ".lock");
}

std::string active_instance_record_json(const ActiveInstanceRecord& record) {
  return json::record_text(record, json::RecordWriter::Style::kPretty);
}

std::optional<ActiveInstanceRecord> read_active_instance_record(std::string_view text) {
  json::Reader reader(text);
  ActiveInstanceRecord record;
  bool has_pid = false, has_path = false, has_origin = false;
  // Marks a key as seen before its value is read, so a second "pid" stops the read instead of
  // replacing the first.
  auto once = [&](bool& seen, const std::string& key) {
    if (seen) return reader.fail_at_key("duplicate field `" + key + "`");
    seen = true;
    return true;
  };
  bool read = reader.read_object("struct ActiveInstanceRecord", [&](const std::string& key) {
    if (key == "pid") return once(has_pid, key) && reader.read_u32(record.pid);
    if (key == "exePath") return once(has_path, key) && reader.read_string(record.exePath);
    if (key == "origin") return once(has_origin, key) && reader.read_string(record.origin);
    return reader.skip_value();
  });
  // The flags are needed because a missing key would otherwise look like a real value: pid 0 or an
  // empty string.
  if (!read || !reader.finish() || !has_pid || !has_path || !has_origin) return std::nullopt;
  return record;
}

std::optional<std::uint16_t> parse_wake_port(std::string_view text) {
  std::string_view digits = text::trim_white_space(text);
  // std::from_chars accepts no "+", so one is removed here; the second sign of "++80" then fails
  // the digit check.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint16_t port = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // After the digit check, overflow is what remains to be caught: "65535" passes, "65536" gives
  // result_out_of_range. Leading zeros are fine, and "0" is returned as port 0.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return port;
}

std::optional<std::uint16_t> read_wake_port(const std::string& path) {
  platform::FileRead file = platform::read_whole_file(path, kMaxInstanceFile);
  if (file.status != platform::ReadStatus::kOk) return std::nullopt;
  return parse_wake_port(file.bytes);
}

std::optional<ActiveInstanceRecord> read_active_instance_file(const std::string& path) {
  platform::FileRead file = platform::read_whole_file(path, kMaxInstanceFile);
  if (file.status != platform::ReadStatus::kOk) return std::nullopt;
  return read_active_instance_record(file.bytes);
}

// `dir` must be the folder that holds `path`; the two are not compared.
bool write_instance_file(const std::string& dir, const std::string& path, std::string_view bytes) {
  if (platform::create_private_folders(dir).failed()) return false;
  return !platform::write_file_atomically(path, bytes).failed();
}

}  // namespace quillmere
