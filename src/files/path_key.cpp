/*
 * Folds a path into comparable text; separators are unified before trimming, so a trailing "/"
 * goes as well as a trailing "\".
 */
#include "files/path_key.h"

#include <algorithm>

#include "text/text.h"

namespace quillmere {

std::string path_key(std::string_view path) {
  std::string key = text::to_text_lossy(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return text::to_lower(key);
}

}  // namespace quillmere
