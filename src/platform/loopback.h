// The wake channel's sockets: a TCP listener on 127.0.0.1, the peer's owner, one-shot messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/unique_fd.h"

namespace quillmere::platform {

// One accepted connection. Owns its socket (close-on-exec); closed when the object goes.
class LoopbackConnection {
 public:
  LoopbackConnection() = default;
  LoopbackConnection(UniqueFd fd, std::uint16_t local_port, std::uint16_t peer_port)
      : fd_(std::move(fd)), local_port_(local_port), peer_port_(peer_port) {}

  bool open() const { return static_cast<bool>(fd_); }
  std::uint16_t local_port() const { return local_port_; }
  std::uint16_t peer_port() const { return peer_port_; }

  // The user id that owns the connecting socket at the other end, looked up in the kernel's
  // socket table (socket diagnostics over netlink, else /proc/net/tcp and tcp6). None when the
  // socket cannot be found or no process holds it any more: a peer that has already closed
  // leaves a socket with no owner (the kernel reports it as uid 0), which must not read as
  // root's.
  std::optional<std::uint32_t> peer_uid() const;

  // One receive of at most `max_bytes`: whatever a single call returns (possibly a part of what
  // the peer sent, or nothing at its end of stream). Waits at most `timeout_ms` for data; a
  // time-out or an error reads as empty.
  std::string receive_once(std::size_t max_bytes, int timeout_ms);

 private:
  UniqueFd fd_;
  std::uint16_t local_port_ = 0;
  std::uint16_t peer_port_ = 0;
};

// A listening TCP socket on 127.0.0.1 (close-on-exec, so no child inherits it).
class LoopbackListener {
 public:
  // Binds 127.0.0.1 with a port the system picks and starts listening. Check ok().
  LoopbackListener();

  bool ok() const { return static_cast<bool>(fd_); }
  // Why the socket could not be made, when !ok().
  const SysError& error() const { return error_; }
  // The bound port; 0 when its address could not be read.
  std::uint16_t port() const { return port_; }

  // Waits for the next connection. A failed accept returns a connection that is not open().
  LoopbackConnection accept();

 private:
  UniqueFd fd_;
  SysError error_;
  std::uint16_t port_ = 0;
};

// How long send_loopback_message waits for the listener to close its end.
inline constexpr int kSenderWaitMs = 5000;

// Connects to 127.0.0.1:`port` (an ordinary blocking connect), writes `message`, ends its side
// of the stream and then waits (at most kSenderWaitMs) until the listener closes the connection,
// so that the listener can still see who owns this socket. True when the connection was
// established, whether or not the whole message went out.
bool send_loopback_message(std::uint16_t port, std::string_view message);

// The real user id of this process.
std::uint32_t current_uid();

// One row of /proc/net/tcp or tcp6: the socket's local and remote ends and its owner.
struct TcpTableRow {
  std::string local_address;  // hex as the kernel writes it ("0100007F" for 127.0.0.1)
  std::uint16_t local_port = 0;
  std::string remote_address;  // hex
  std::uint16_t remote_port = 0;
  std::uint32_t uid = 0;
  std::uint64_t inode = 0;  // 0 when no process holds the socket (closed, in TIME-WAIT)
};

// The rows of a /proc/net/tcp or /proc/net/tcp6 text; the header line and any line that does
// not have the kernel's layout are skipped. Pure.
std::vector<TcpTableRow> parse_tcp_table(std::string_view text);

// True when the kernel's hex address names 127.0.0.1, plainly (tcp) or as the IPv4-mapped
// IPv6 address ::ffff:127.0.0.1 (tcp6). Pure.
bool is_loopback_v4_hex(std::string_view hex);

}  // namespace quillmere::platform
