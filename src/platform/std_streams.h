// The process's standard input and output as stream buffers that wait out a non-blocking
// descriptor instead of taking "try again" for the end of input or a failed write.
#pragma once

#include <array>
#include <streambuf>

namespace quillmere::platform {

// Reads descriptor 0. A read that would block waits until input arrives; an interrupted read is
// retried. The end of input and every other read error are the end (eof).
class StdinBuffer : public std::streambuf {
 protected:
  int_type underflow() override;

 private:
  std::array<char, 64 * 1024> buffer_{};
};

// Writes descriptor 1, unbuffered beyond what one call hands over. A write that would block
// waits until the reader makes room; an interrupted write is retried. Any other error (the
// reader has gone away: EPIPE) fails the call, and the next call tries again.
class StdoutBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int_type overflow(int_type c) override;
};

}  // namespace quillmere::platform
