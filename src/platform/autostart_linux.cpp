/*
 * Builds, writes, checks and removes the desktop entry that starts the program at log-on. Writing
 * runs from the quoted path through the entry text to an atomic replace, and stops before touching
 * the disk if the path cannot be quoted. Checking reads the file back and scans it line by line,
 * looking only for a Hidden key in the main group.
 */
#include "platform/autostart.h"

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/known_folders.h"

namespace quillmere::platform {
namespace {

// The carriage return is dropped at the end only, so lines ending in CR LF compare like plain
// ones.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    // These bounds apply to the second byte alone; later bytes use 80 to BF. After E0 it must be
    // at least A0, so the overlong E0 80 80 is refused; after ED at most 9F, which shuts out
    // surrogates.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

std::string autostart_folder(const std::string& roaming_data) {
  return join_path(roaming_data, "autostart");
}

std::string autostart_entry_path(const std::string& roaming_data) {
  return join_path(autostart_folder(roaming_data), "quillmere.desktop");
}

bool autostart_registered(const std::string& entry_path) {
  FileRead read = read_whole_file(entry_path);
  if (read.status != ReadStatus::kOk) return false;
  std::string_view rest = read.bytes;
  bool in_main_group = false;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a line feed empties the rest and so ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    line = trim_blanks(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header switches the flag off, so a Hidden key there has no effect.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Key and value must match exactly, case included; the first match settles the answer.
    if (trim_blanks(line.substr(0, eq)) == "Hidden" && trim_blanks(line.substr(eq + 1)) == "true") {
      return false;
    }
  }
  return true;
}

std::optional<std::string> quote_exec_argument(std::string_view arg) {
  // With the encoding checked up front, the loop can copy bytes from 0x80 up unchanged.
  if (!valid_utf8(arg)) return std::nullopt;
  std::string out = "\"";
  for (char c : arg) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      // Quoting rule first (one backslash), then the key file's own escaping doubles it.
      case '\\':
        // One backslash becomes four: quoting makes two, and the key file's escaping doubles each.
        out += "\\\\\\\\";
        break;
      case '"':
      case '`':
      case '$':
        // A "$" comes out as two backslashes and "$", which the key file reads back as one
        // backslash and "$".
        out += "\\\\";
        out += c;
        break;
      case '%':
        out += "%%";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (u < 0x20 || u == 0x7F) return std::nullopt;
        out += c;
    }
  }
  out += '"';
  return out;
}

std::optional<std::string> autostart_entry_text(std::string_view exe_path) {
  auto exec = quote_exec_argument(exe_path);
  if (!exec) return std::nullopt;
  // The option stands outside the quotes, so it stays an argument of its own even when the path
  // holds spaces.
  return "[Desktop Entry]\nType=Application\nName=Quillmere\nExec=" + *exec +
         " --minimized\nX-GNOME-Autostart-enabled=true\n";
}

SysError write_autostart_entry(const std::string& entry_path, std::string_view exe_path) {
  auto text = autostart_entry_text(exe_path);
  // Returning here leaves an existing entry as it was.
  if (!text) return sys_error(EILSEQ, std::string(exe_path));
  return write_file_atomically(entry_path, *text);
}

SysError remove_autostart_entry(const std::string& entry_path) {
  return remove_file(entry_path);
}

}  // namespace quillmere::platform
