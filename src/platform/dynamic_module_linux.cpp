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

ModuleLoad open_dynamic_module(const std::string& path) {
  ModuleLoad result;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    result.error = sys_error(errno, path);
    return result;
  }
  // Loaded through the descriptor, so the file checked is the file mapped. RTLD_NODELETE keeps
  // it mapped after dlclose (see the class comment).
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd.get());
  void* handle = ::dlopen(by_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = ::dlerror();
    std::string text = why ? why : "the library could not be loaded";
    if (text.starts_with(by_descriptor)) text.replace(0, by_descriptor.size(), path);
    result.load_error = std::move(text);
    return result;
  }
  result.module = DynamicModule(handle);
  return result;
}

}  // namespace quillmere::platform
