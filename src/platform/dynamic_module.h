// Loads a shared library of the program's own (a module) and finds the symbols it exports.
#pragma once

#include <string>

#include "platform/errors.h"
#include "platform/unique_fd.h"

namespace quillmere::platform {

struct ModuleLoad;
ModuleLoad load_dynamic_module(UniqueFd file, const std::string& name);

// One loaded module. Owns the loader's handle and gives it back when it goes out of scope, but
// the module stays mapped until the process ends: what it registered with the libraries it
// uses (types, callbacks, exit handlers) may still point into it. Move-only.
class DynamicModule {
 public:
  DynamicModule() = default;
  ~DynamicModule();
  DynamicModule(DynamicModule&& other) noexcept;
  DynamicModule& operator=(DynamicModule&& other) noexcept;
  DynamicModule(const DynamicModule&) = delete;
  DynamicModule& operator=(const DynamicModule&) = delete;

  // True when a module is held.
  explicit operator bool() const { return handle_ != nullptr; }

  // The address of the symbol `name` the module exports, or null when it exports none by that
  // name (or no module is held).
  void* symbol(const char* name) const;

 private:
  friend ModuleLoad load_dynamic_module(UniqueFd file, const std::string& name);
  explicit DynamicModule(void* handle) : handle_(handle) {}

  void* handle_ = nullptr;
};

// What open_dynamic_module gives back: the module, or why there is none.
struct ModuleLoad {
  DynamicModule module;  // empty on failure
  // The file could not be opened: `error` says why (not_found() when there is no such file).
  SysError error;
  // The file was opened but the loader refused it (not a library, a symbol it needs that
  // nothing provides, ...): the loader's own text, naming the file by the path or name asked
  // for. Empty otherwise.
  std::string load_error;

  bool ok() const { return static_cast<bool>(module); }
};

// Opens the file at `path` (links followed: it is the program's own installation) and loads
// the library it holds with every symbol bound at once, its symbols kept out of the global
// scope. The library loaded is the file that was opened, even if `path` is replaced meanwhile.
// The module's constructors have run when this returns. A loaded module keeps the descriptor
// it was loaded through (close-on-exec) until the process ends. Thread-safe as the system
// loader is.
ModuleLoad open_dynamic_module(const std::string& path);

// Loads the library held by the open file `file` (a memory file, say) as open_dynamic_module
// does; `name` stands for the file in the loader's text. Takes `file`: closed on failure, kept
// open until the process ends on success. Never sets `error`.
ModuleLoad load_dynamic_module(UniqueFd file, const std::string& name);

}  // namespace quillmere::platform
