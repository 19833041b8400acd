// Whether this copy of the program is managed by a store or a sandbox rather than installed by
// hand.
#pragma once

#include <string>

namespace quillmere::platform {

// True when a regular file ".msix-store" lies beside the running executable (the marker a
// store package ships), or when the program runs inside a Flatpak sandbox ("/.flatpak-info"
// exists). An executable path that cannot be read leaves only the sandbox test.
bool is_store_install();

// The same test for an executable at `exe_path` (empty: unknown) and the sandbox marker file at
// `flatpak_info`; the marker beside the executable must itself be a regular file (a link, a
// folder or a FIFO does not count), while the sandbox marker counts whatever it is.
bool is_store_install_at(const std::string& exe_path, const std::string& flatpak_info);

}  // namespace quillmere::platform
