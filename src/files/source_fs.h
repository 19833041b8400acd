// Read-only file-system probes shared by the scanners: listings, types, times and names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// One entry of a folder listing.
struct ListedEntry {
  std::string name;   // the raw name bytes, as the file system gave them
  std::string text;   // `name` as text: invalid UTF-8 replaced by U+FFFD
  std::string path;   // the folder joined with `name` (raw bytes, usable for access)
  bool link = false;  // the entry itself is a symbolic link (its target is not looked at)
};

// What an entry is by itself, a final link not followed.
enum class EntryKind { kFolder, kFile, kLink, kOther };

// The entries of `folder` in the order the file system returns them (never sorted; "." and
// ".." left out). A folder that cannot be listed gives an empty list; a listing that fails
// half-way keeps what it read so far.
std::vector<ListedEntry> list_folder(const std::string& folder);

// Like list_folder, but nothing when `folder` cannot be opened for listing, so "cannot be
// listed" stays apart from "empty".
std::optional<std::vector<ListedEntry>> try_list_folder(const std::string& folder);

// Like list_folder, but a `folder` that is itself a link lists nothing: what lies below a scan
// root is never reached through a link.
std::vector<ListedEntry> list_real_folder(const std::string& folder);

// Lists `base` joined with the "/"-separated `relative` only when every component of
// `relative` is a real folder (none a link); `base` itself may be a link. Else nothing.
std::vector<ListedEntry> list_real_folder(const std::string& base, std::string_view relative);

// True when `path` is a folder, following links. False when missing or unreadable.
bool is_folder(const std::string& path);

// True when `path` is a folder and not a link to one. False when missing or unreadable.
bool is_real_folder(const std::string& path);

// True when the absolute `path` is a folder reached without a link: walked down from `root`
// when it lies below it (or is it), else from "/", every component is a real folder
// (is_real_folder). `root` and the folders above it are trusted as they are (links followed).
// False for a relative path, a component "." or "..", or one missing. Only reads.
bool is_real_folder_below(const std::string& path, const std::string& root);

// True when the absolute `root` ends in "/" + `nested` (a "/"-separated part, e.g.
// "AgentStores/cursor_agent_stores") and every component of that part is a real folder reached
// from the folder above it (is_real_folder_below), which is trusted as it is. That is how a
// root nested inside a tool's own folder is used: a link is trusted where the user's tools make
// one (the tool's folder) and never below it. False otherwise. Only reads.
bool is_real_nested_root(const std::string& root, std::string_view nested);

// The kind of `path` itself (a final link is kLink; trailing "/" ignored); nothing when it is
// missing or its metadata cannot be read.
std::optional<EntryKind> entry_kind(const std::string& path);

// True when `path` itself is a link (trailing "/" ignored).
bool is_link(const std::string& path);

// True when `path` is a regular file, following links.
bool is_regular_file(const std::string& path);

// True when the metadata of `path` can be read, following links (a dangling link is missing).
bool path_exists(const std::string& path);

// `path` with every link followed and no ".", ".." or repeated "/" left, or nothing when it is
// relative (it would name another folder from each current folder), missing, a dangling or
// looping link, or on the way through a folder that cannot be searched.
std::optional<std::string> resolved_path(const std::string& path);

// The last-write time of `path` (links followed) in whole Unix seconds; 0 when the metadata
// cannot be read or the time lies before 1970.
std::int64_t modified_epoch(const std::string& path);

// max(0, now - modified) / 3600 in hours; a time in the future gives 0.
double age_hours(std::int64_t now, std::int64_t modified);

// The last component of `path` as text (invalid UTF-8 becomes U+FFFD), trailing "/" ignored;
// "" for "/", "" and a path ending in "..".
std::string file_name_text(std::string_view path);

}  // namespace quillmere
