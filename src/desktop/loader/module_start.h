// Turns the bytes of a desktop module into its checked entry point: a memory file, the system
// loader, then the module's version mark.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "desktop/desktop_module.h"
#include "platform/dynamic_module.h"
#include "platform/memory_file.h"

namespace quillmere {

// How a memory file is made; platform::make_memory_file unless a test fails it on purpose.
using MemoryFileMaker =
    std::function<platform::MemoryFile(const std::string&, std::span<const unsigned char>)>;

// A loaded desktop module of this very build, or why there is none.
struct DesktopModuleStart {
  platform::DynamicModule module;  // held while `run` may be called
  DesktopModuleRun run = nullptr;  // the entry point; null on failure
  // On failure, why the window cannot start, as one clause for the user: "no memory file for
  // the desktop module (Function not implemented)", the loader's own text, "the desktop module
  // belongs to another version of quillmere", "the desktop module has no entry point".
  std::string error;

  bool ok() const { return run != nullptr; }
};

// Copies `bytes` into a sealed memory file named kDesktopModuleName, loads the library it holds
// and checks its mark (magic, ABI and version, which must be this build's) before anything of
// it but its constructors has run. On success the memory file's descriptor stays open, as the
// module stays loaded, until the process ends. Bytes that are not a library, or one that needs what
// the process lacks, fail with the loader's text naming the module.
DesktopModuleStart start_desktop_module(
    std::span<const unsigned char> bytes,
    const MemoryFileMaker& make_memory_file = platform::make_memory_file);

}  // namespace quillmere
