/*
 * Answers questions about the disk through calls that report failure in an error code, so a
 * missing or unreadable path becomes an empty, false or zero answer. The probes built on
 * entry_kind look at the entry itself and see a link as a link, while is_folder, is_regular_file
 * and path_exists follow it. The walks over real folders call is_real_folder once per component,
 * and the listings share try_list_folder. Nothing is cached, so an answer describes only the
 * moment of the call.
 */
#include "files/source_fs.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/known_folders.h"
#include "text/text.h"

namespace quillmere {

namespace fs = std::filesystem;

std::vector<ListedEntry> list_folder(const std::string& folder) {
  return try_list_folder(folder).value_or(std::vector<ListedEntry>{});
}

std::optional<std::vector<ListedEntry>> try_list_folder(const std::string& folder) {
  std::vector<ListedEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  // A failed increment makes the iterator equal to the end iterator, so the loop stops by itself
  // and the entries already read are returned.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    ListedEntry entry;
    std::error_code type_ec;
    // The listing's own type: the entry is never followed here.
    entry.link = it->is_symlink(type_ec);
    entry.text = text::to_text_lossy(name);
    entry.path = platform::join_path(folder, name);
    entry.name = std::move(name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  // On failure status() gives a type that is not a directory, so the error code needs no test of
  // its own.
  return fs::is_directory(fs::status(path, ec));
}

bool is_real_folder_below(const std::string& path, const std::string& root) {
  if (!path.starts_with('/')) return false;
  // Trailing "/" are cut, but one character always stays: a root of "/" remains "/", fails the
  // length test below and leaves the walk starting at "/".
  std::string_view trusted = root;
  while (trusted.size() > 1 && trusted.back() == '/') trusted.remove_suffix(1);
  std::string folder = "/";
  std::string_view rest = path;
  // The prefix must end at a component boundary. With root "/a/b", the path "/a/b/c" starts at
  // "/a/b" and has only "c" checked, while "/a/bc" is walked from "/".
  if (trusted.size() > 1 && trusted.starts_with('/') && rest.starts_with(trusted) &&
      (rest.size() == trusted.size() || rest[trusted.size()] == '/')) {
    folder = std::string(trusted);
    rest.remove_prefix(trusted.size());
    if (!is_folder(folder)) return false;
  }
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (name.empty()) continue;
    if (name == "." || name == "..") return false;
    folder = platform::join_path(folder, std::string(name));
    // A probe of the whole path would leave only its last component unfollowed and miss a link
    // higher up, so each prefix is tested in turn.
    if (!is_real_folder(folder)) return false;
  }
  return true;
}

bool is_real_nested_root(const std::string& root, std::string_view nested) {
  const std::string suffix = "/" + std::string(nested);
  // Requiring more than the suffix leaves a folder above to start from. Root "/h/x/a/b" with
  // nested "a/b" starts at "/h/x" and checks "a", then "b"; root "/a/b" is refused.
  if (nested.empty() || root.size() <= suffix.size() || !root.ends_with(suffix)) return false;
  return is_real_folder_below(root, root.substr(0, root.size() - suffix.size()));
}

std::vector<ListedEntry> list_real_folder(const std::string& folder) {
  if (!is_real_folder(folder)) return {};
  return list_folder(folder);
}

// An empty `relative` skips the loop and lists `base` itself, even through a link.
std::vector<ListedEntry> list_real_folder(const std::string& base, std::string_view relative) {
  std::string folder = base;
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string_view name = relative.substr(0, slash);
    relative = slash == std::string_view::npos ? std::string_view{} : relative.substr(slash + 1);
    if (name.empty()) continue;
    folder = platform::join_path(folder, std::string(name));
    if (!is_real_folder(folder)) return {};
  }
  return list_folder(folder);
}

bool is_real_folder(const std::string& path) {
  return entry_kind(path) == EntryKind::kFolder;
}

std::optional<EntryKind> entry_kind(const std::string& path) {
  // A trailing "/" makes the system follow a final link, so "link/" would be reported as the
  // folder behind it unless the slash is cut first.
  std::string own = path;
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  std::error_code ec;
  fs::file_status status = fs::symlink_status(own, ec);
  if (ec || !fs::exists(status)) return std::nullopt;
  if (fs::is_symlink(status)) return EntryKind::kLink;
  if (fs::is_directory(status)) return EntryKind::kFolder;
  if (fs::is_regular_file(status)) return EntryKind::kFile;
  return EntryKind::kOther;
}

bool is_link(const std::string& path) {
  return entry_kind(path) == EntryKind::kLink;
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

bool path_exists(const std::string& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

std::optional<std::string> resolved_path(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved.string();
}

std::int64_t modified_epoch(const std::string& path) {
  std::error_code ec;
  fs::file_time_type written = fs::last_write_time(path, ec);
  if (ec) return 0;
  // The file clock may count from another epoch than Unix time, so the value is converted to the
  // system clock before seconds are taken.
  auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
  auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

double age_hours(std::int64_t now, std::int64_t modified) {
  std::int64_t diff = now - modified;
  return diff > 0 ? static_cast<double>(diff) / 3600.0 : 0.0;
}

std::string file_name_text(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // The cut above makes "/a/b/" give "b"; a path without any "/" is its own name.
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return {};
  return text::to_text_lossy(name);
}

}  // namespace quillmere
