#include "platform/dynamic_module.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/unique_fd.h"

namespace quillmere::platform {

DynamicModule::~DynamicModule() {
  if (handle_) ::dlclose(handle_);
}

DynamicModule::DynamicModule(DynamicModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicModule& DynamicModule::operator=(DynamicModule&& other) noexcept {
  if (this != &other) {
    if (handle_) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void* DynamicModule::symbol(const char* name) const {
  if (!handle_) return nullptr;
  return ::dlsym(handle_, name);
}

ModuleLoad load_dynamic_module(UniqueFd file, const std::string& name) {
  ModuleLoad result;
  // Loaded through the descriptor, so the file checked is the file mapped. RTLD_NODELETE keeps
  // it mapped after dlclose (see the class comment).
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(file.get());
  void* handle = ::dlopen(by_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = ::dlerror();
    std::string text = why ? why : "the library could not be loaded";
    if (text.starts_with(by_descriptor)) text.replace(0, by_descriptor.size(), name);
    result.load_error = std::move(text);
    return result;
  }
  // The loader knows the module by the path it was given, so a later load through a descriptor
  // of the same number would be handed this module again: the number stays taken for as long
  // as the module stays loaded, which is until the process ends.
  static_cast<void>(file.release());
  result.module = DynamicModule(handle);
  return result;
}

ModuleLoad open_dynamic_module(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    ModuleLoad result;
    result.error = sys_error(errno, path);
    return result;
  }
  return load_dynamic_module(std::move(fd), path);
}

}  // namespace quillmere::platform
