// The comparison key by which the whole program recognises the same place on disk.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// The path's text with invalid UTF-8 replaced by U+FFFD, every "/" turned into "\", all
// trailing "\" removed, then fully lower-cased (Unicode). Nothing else is normalised: "." and
// ".." stay. "/" gives "", "/Home/Ana/" gives "\home\ana". Pure; never fails.
std::string path_key(std::string_view path);

}  // namespace quillmere
