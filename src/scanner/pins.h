// Which scan items the user pinned: the keys a pinned path stands for and the one test for them.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// `path` with repeated "/" folded into one, "." components dropped and each ".." removed
// together with the component before it, all without looking at the disk (so "a/link/.." gives
// "a" even where "link" leads elsewhere). A ".." at the root is dropped ("/.." is "/"); the
// leading ".." of a relative path stay ("a/../../b" is "../b"). No trailing "/" except for "/"
// itself; a relative path that folds to nothing is ".", and "" stays "". Pure.
std::string lexically_normal_path(std::string_view path);

// The path keys by which `path` names a place: its key as written, the key of its lexically
// normal form and, when the path is absolute, the keys of the resolved forms (every link
// followed) of both that exist. A relative path is never resolved, and "~" is not the home: such a
// path only equals other relative spellings. Reads the file system; never fails.
std::set<std::string> path_keys_of(std::string_view path);

// The pinned key set of a scan: path_keys_of every entry of `pinned_paths` (the settings keep the
// entries as the user wrote them). No entries: an empty set.
std::set<std::string> pinned_key_set(const std::vector<std::string>& pinned_paths);

// True when `path` (an item's path) is pinned: one of path_keys_of(`path`) is in `pinned_keys`.
// So an item reached through a linked folder matches a pin on its real folder, and an item
// that is itself a link matches a pin on its target. Pins match whole paths only: a pinned
// folder does not pin what lies inside it. An empty set matches nothing and reads nothing.
bool is_pinned_path(const std::set<std::string>& pinned_keys, std::string_view path);

}  // namespace quillmere
