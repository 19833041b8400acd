#include "desktop/loader/embedded_module.h"

// Defined by the generated embedded_module.S around the module's bytes.
extern "C" const unsigned char quillmere_desktop_module_bytes[];
extern "C" const unsigned char quillmere_desktop_module_bytes_end[];

namespace quillmere {

std::span<const unsigned char> embedded_desktop_module() {
  return {quillmere_desktop_module_bytes, quillmere_desktop_module_bytes_end};
}

}  // namespace quillmere
