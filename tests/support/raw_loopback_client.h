// A bare TCP client for tests that must hold a loopback connection open without speaking.
#pragma once

#include <cstdint>

namespace test_support {

// A socket connected to 127.0.0.1:`port` (close-on-exec), or -1 when the connection fails. The
// caller closes it.
int connect_raw_loopback(std::uint16_t port);

}  // namespace test_support
