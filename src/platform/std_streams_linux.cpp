/*
 * Moves bytes between stream buffers and descriptors 0 and 1, sleeping in poll while a descriptor
 * is not ready. Input passes through the array that underflow refills; output has no put area, so
 * single characters arrive at overflow, which hands them to xsputn.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/std_streams.h"

namespace quillmere::platform {
namespace {

// Sleeps until `fd` is ready for `events` (or reports an error or hang-up, which the next call
// then sees as its result).
void wait_for(int fd, short events) {
  pollfd entry{fd, events, 0};
  while (::poll(&entry, 1, -1) == -1 && errno == EINTR) {
  }
}

bool would_block(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

StdinBuffer::int_type StdinBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    const ssize_t n = ::read(0, buffer_.data(), buffer_.size());
    if (n > 0) {
      // The new block overwrites the old one, so characters from before it cannot be put back.
      setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    if (!would_block(errno)) return traits_type::eof();
    wait_for(0, POLLIN);
  }
}

std::streamsize StdoutBuffer::xsputn(const char* data, std::streamsize size) {
  std::streamsize written = 0;
  while (written < size) {
    const ssize_t n = ::write(1, data + written, static_cast<std::size_t>(size - written));
    if (n > 0) {
      written += n;
      continue;
    }
    if (n == -1 && errno == EINTR) continue;
    if (n == -1 && would_block(errno)) {
      wait_for(1, POLLOUT);
      continue;
    }
    break;
  }
  // A count below size is how the stream learns of the failure; the bytes counted have already
  // gone out.
  return written;
}

StdoutBuffer::int_type StdoutBuffer::overflow(int_type c) {
  // An eof argument carries no character, and with nothing buffered there is nothing to flush, so
  // this reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace quillmere::platform
