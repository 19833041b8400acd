/*
 * Takes the module's bytes through steps that each need the one before: memory file, loading, mark
 * check, entry point. A step that fails fills `error` and returns with `run` still null, which
 * ok() reads as failure.
 */
#include "desktop/loader/module_start.h"

#include <utility>

namespace quillmere {

DesktopModuleStart start_desktop_module(std::span<const unsigned char> bytes,
                                        const MemoryFileMaker& make_memory_file) {
  DesktopModuleStart start;
  const std::string name = kDesktopModuleName;
  platform::MemoryFile file = make_memory_file(name, bytes);
  if (!file.ok()) {
    start.error = "no memory file for the desktop module (" + file.error.message + ")";
    return start;
  }
  platform::ModuleLoad load =
      platform::load_dynamic_module(std::move(file.fd), "the desktop module");
  if (!load.ok()) {
    start.error = load.load_error.empty() ? "the desktop module cannot be loaded" : load.load_error;
    return start;
  }
  const auto* mark =
      static_cast<const DesktopModuleMark*>(load.module.symbol(kDesktopModuleMarkSymbol));
  // The mark is checked before the entry point is looked up, because the cast below relies on the
  // symbol having exactly the DesktopModuleRun signature.
  if (!mark || !is_own_desktop_module(*mark)) {
    start.error = "the desktop module belongs to another version of quillmere";
    return start;
  }
  auto run = reinterpret_cast<DesktopModuleRun>(load.module.symbol(kDesktopModuleRunSymbol));
  if (!run) {
    start.error = "the desktop module has no entry point";
    return start;
  }
  start.module = std::move(load.module);
  start.run = run;
  return start;
}

}  // namespace quillmere
