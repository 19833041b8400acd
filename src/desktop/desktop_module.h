// What the desktop module (the window, the tray and the web view, in a library of their own that
// the executable carries) exports, and the mark that ties it to the program it was built with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "version/version.h"

namespace quillmere {

// The name of the memory file the program loads its module from (seen in /proc/<pid>/maps as
// "/memfd:quillmere-desktop").
inline constexpr const char* kDesktopModuleName = "quillmere-desktop";

// Raised whenever the entry point or what crosses it changes.
inline constexpr std::uint32_t kDesktopModuleAbi = 1;
inline constexpr std::uint32_t kDesktopModuleMagic = 0x51444d31;  // "QDM1"

// The mark the module exports as plain data, read before any function of it is called.
struct DesktopModuleMark {
  std::uint32_t magic;
  std::uint32_t abi;
  char version[32];  // the program version, zero-filled
};

// The mark of this build: kDesktopModuleMagic, kDesktopModuleAbi and kVersion.
constexpr DesktopModuleMark desktop_module_mark() {
  DesktopModuleMark mark{kDesktopModuleMagic, kDesktopModuleAbi, {}};
  for (std::size_t i = 0; i + 1 < sizeof mark.version && kVersion[i] != '\0'; ++i) {
    mark.version[i] = kVersion[i];
  }
  return mark;
}

// True when `mark` is exactly the mark of this build. Pure.
constexpr bool is_own_desktop_module(const DesktopModuleMark& mark) {
  const DesktopModuleMark own = desktop_module_mark();
  if (mark.magic != own.magic || mark.abi != own.abi) return false;
  for (std::size_t i = 0; i < sizeof mark.version; ++i) {
    if (mark.version[i] != own.version[i]) return false;
  }
  return true;
}

// The exported names: the mark (a DesktopModuleMark) and the entry point.
inline constexpr const char* kDesktopModuleMarkSymbol = "quillmere_desktop_module_mark";
inline constexpr const char* kDesktopModuleRunSymbol = "quillmere_desktop_module_run";

// The entry point: runs the desktop face on the calling thread with the process's arguments
// (`argv[0]` the program path, `argc` of them) and returns the exit code, as run_desktop
// (desktop_entry.h) does.
using DesktopModuleRun = int (*)(int argc, const char* const* argv);

}  // namespace quillmere
