#include "platform/loopback.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/atomic_file.h"

namespace quillmere::platform {
namespace {

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

sockaddr* as_sockaddr(sockaddr_in* address) {
  return reinterpret_cast<sockaddr*>(address);
}

// The limit applies to each later recv on the socket, not to a whole exchange. It is split into
// seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
void set_receive_timeout(int fd, int timeout_ms) {
  timeval limit{};
  limit.tv_sec = timeout_ms / 1000;
  limit.tv_usec = static_cast<suseconds_t>(timeout_ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

// kNotFound means the kernel answered that there is no such socket; kUnavailable means that it
// gave no usable answer. Only kFound fills in the output arguments.
enum class Lookup { kFound, kNotFound, kUnavailable };

// Asks the kernel's socket diagnostics for the one TCP socket whose local end is
// 127.0.0.1:`source_port` and remote end 127.0.0.1:`dest_port`.
Lookup diag_lookup(std::uint16_t source_port, std::uint16_t dest_port, std::uint32_t& uid,
                   std::uint32_t& inode) {
  UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd) return Lookup::kUnavailable;
  // Bounds the wait for the kernel's reply, so a missing answer ends as kUnavailable after a
  // second.
  set_receive_timeout(fd.get(), 1000);

  struct Request {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0U;
  // Ports and addresses go in network byte order, as the diagnostics interface expects.
  request.body.id.idiag_sport = htons(source_port);
  request.body.id.idiag_dport = htons(dest_port);
  request.body.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
  request.body.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
  // The "no cookie" value makes the kernel match on addresses and ports alone; a real cookie is
  // known only from an earlier reply.
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
               sizeof kernel) < 0) {
    return Lookup::kUnavailable;
  }
  alignas(nlmsghdr) std::array<char, 8192> buffer{};
  ssize_t got = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
  if (got < static_cast<ssize_t>(sizeof(nlmsghdr))) return Lookup::kUnavailable;
  // The header is copied out of the byte buffer instead of being read through a cast pointer,
  // which keeps clear of aliasing trouble.
  nlmsghdr header;
  std::memcpy(&header, buffer.data(), sizeof header);
  if (header.nlmsg_type == NLMSG_ERROR) {
    // Stays zero when the reply is too short to hold an error, which then counts as kUnavailable.
    nlmsgerr error{};
    if (static_cast<std::size_t>(got) >= sizeof header + sizeof error) {
      std::memcpy(&error, buffer.data() + sizeof header, sizeof error);
    }
    // ENOENT: the kernel looked and there is no such socket. Anything else (no diagnostics
    // module, a refused request) leaves the question to the /proc tables.
    return error.error == -ENOENT ? Lookup::kNotFound : Lookup::kUnavailable;
  }
  if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      static_cast<std::size_t>(got) < sizeof header + sizeof(inet_diag_msg)) {
    return Lookup::kUnavailable;
  }
  inet_diag_msg message;
  std::memcpy(&message, buffer.data() + NLMSG_ALIGN(sizeof header), sizeof message);
  // The inode goes back with the uid because a uid of 0 alone can't tell root's socket from one
  // that nobody holds.
  uid = message.idiag_uid;
  inode = message.idiag_inode;
  return Lookup::kFound;
}

// Finds the same socket by scanning the text tables. tcp6 is read too, since an IPv6 socket that
// talks to an IPv4 address is listed there with mapped addresses. A table that can't be read is
// passed over.
std::optional<std::uint32_t> table_lookup(std::uint16_t source_port, std::uint16_t dest_port) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    FileRead read = read_whole_file(table, 64U << 20);
    if (read.status != ReadStatus::kOk) continue;
    for (const TcpTableRow& row : parse_tcp_table(read.bytes)) {
      if (row.local_port == source_port && row.remote_port == dest_port &&
          is_loopback_v4_hex(row.local_address) && is_loopback_v4_hex(row.remote_address)) {
        // The row matched but the socket has no holder, so its uid column says nothing about the
        // peer.
        if (row.inode == 0) return std::nullopt;
        return row.uid;
      }
    }
  }
  return std::nullopt;
}

bool parse_hex_u32(std::string_view text, std::uint32_t& out) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  // Requires the whole text to be consumed, so "7Fx" fails, as does a value too large for 32 bits.
  return error == std::errc() && end == text.data() + text.size();
}

// The range check follows T: 4294967296 fails for a 32-bit uid but parses for a 64-bit inode.
template <typename T>
bool parse_decimal(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// "0100007F:0CEA" into its address and port.
bool split_endpoint(std::string_view text, std::string& address, std::uint16_t& port) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::uint32_t value = 0;
  // The port is hex as well: "0CEA" is 3306. It is parsed into 32 bits so that an oversized value
  // is refused, not truncated.
  if (!parse_hex_u32(text.substr(colon + 1), value) || value > 0xFFFF) return false;
  address.assign(text.substr(0, colon));
  port = static_cast<std::uint16_t>(value);
  // Eight hex digits make an IPv4 address, 32 an IPv6 one.
  return address.size() == 8 || address.size() == 32;
}

// The four bytes of memory the kernel printed as one host-order hex word.
bool word_bytes(std::string_view hex, std::array<unsigned char, 4>& bytes) {
  std::uint32_t value = 0;
  if (hex.size() != 8 || !parse_hex_u32(hex, value)) return false;
  std::memcpy(bytes.data(), &value, bytes.size());
  return true;
}

}  // namespace

std::optional<std::uint32_t> LoopbackConnection::peer_uid() const {
  if (!fd_) return std::nullopt;
  std::uint32_t uid = 0;
  std::uint32_t inode = 0;
  // The ports are swapped on purpose: seen from the peer's socket, its own port is the source and
  // ours the destination.
  switch (diag_lookup(peer_port_, local_port_, uid, inode)) {
    case Lookup::kFound:
      if (inode == 0) return std::nullopt;
      return uid;
    case Lookup::kNotFound:
      return table_lookup(peer_port_, local_port_);
    case Lookup::kUnavailable:
      return table_lookup(peer_port_, local_port_);
  }
  return std::nullopt;
}

std::string LoopbackConnection::receive_once(std::size_t max_bytes, int timeout_ms) {
  if (!fd_ || max_bytes == 0) return {};
  set_receive_timeout(fd_.get(), timeout_ms);
  std::string bytes(max_bytes, '\0');
  ssize_t got;
  // A signal that interrupts the wait restarts it with the full timeout.
  do {
    got = ::recv(fd_.get(), bytes.data(), bytes.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return {};
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

LoopbackListener::LoopbackListener() {
  // Close-on-exec: a child (git, the notifier) must not keep the port after we quit.
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) {
    error_ = sys_error(errno);
    return;
  }
  // Port 0 lets the system choose; getsockname below reads the choice back.
  sockaddr_in address = loopback_address(0);
  if (::bind(fd.get(), as_sockaddr(&address), sizeof address) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0) {
    error_ = sys_error(errno);
    return;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd.get(), as_sockaddr(&bound), &length) == 0) port_ = ntohs(bound.sin_port);
  // Set last, so ok() is true only once the socket is bound and listening.
  fd_ = std::move(fd);
}

LoopbackConnection LoopbackListener::accept() {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  int fd;
  do {
    fd = ::accept4(fd_.get(), as_sockaddr(&peer), &length, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // A default-made connection has no descriptor, so open() is false and peer_uid() gives none.
  if (fd < 0) return {};
  UniqueFd connection(fd);
  sockaddr_in local{};
  length = sizeof local;
  if (::getsockname(fd, as_sockaddr(&local), &length) != 0) return {};
  return LoopbackConnection(std::move(connection), ntohs(local.sin_port), ntohs(peer.sin_port));
}

bool send_loopback_message(std::uint16_t port, std::string_view message) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_in address = loopback_address(port);
  int connected;
  do {
    connected = ::connect(fd.get(), as_sockaddr(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) return false;
  std::size_t sent = 0;
  // send may take only part of the message, so the loop goes on from what was accepted.
  // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end the
  // process.
  while (sent < message.size()) {
    ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Half-close, then keep the socket until the listener has closed its end (or a few seconds
  // passed): the listener checks who owns this socket, and a socket already closed has no owner.
  ::shutdown(fd.get(), SHUT_WR);
  set_receive_timeout(fd.get(), kSenderWaitMs);
  char ignored[64];
  ssize_t got;
  // Anything the listener sends is discarded; end of stream, an error or the time-out ends the
  // loop.
  do {
    got = ::recv(fd.get(), ignored, sizeof ignored, 0);
  } while (got > 0 || (got < 0 && errno == EINTR));
  return true;
}

std::uint32_t current_uid() {
  return static_cast<std::uint32_t>(::getuid());
}

std::vector<TcpTableRow> parse_tcp_table(std::string_view text) {
  std::vector<TcpTableRow> rows;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still parsed, and the empty remainder then ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      std::size_t start = pos;
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
      if (pos > start) fields.push_back(line.substr(start, pos - start));
    }
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    if (fields.size() < 10 || fields[0].empty() || fields[0].back() != ':') continue;
    TcpTableRow row;
    if (!split_endpoint(fields[1], row.local_address, row.local_port) ||
        !split_endpoint(fields[2], row.remote_address, row.remote_port) ||
        !parse_decimal(fields[7], row.uid) || !parse_decimal(fields[9], row.inode)) {
      continue;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool is_loopback_v4_hex(std::string_view hex) {
  static constexpr std::array<unsigned char, 4> kLoopback = {127, 0, 0, 1};
  static constexpr std::array<unsigned char, 4> kZero = {0, 0, 0, 0};
  static constexpr std::array<unsigned char, 4> kMapped = {0, 0, 0xFF, 0xFF};
  std::array<unsigned char, 4> word{};
  if (hex.size() == 8) return word_bytes(hex, word) && word == kLoopback;
  if (hex.size() != 32) return false;
  const std::array<unsigned char, 4>* expected[] = {&kZero, &kZero, &kMapped, &kLoopback};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!word_bytes(hex.substr(i * 8, 8), word) || word != *expected[i]) return false;
  }
  return true;
}

}  // namespace quillmere::platform
