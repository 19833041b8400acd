#include "platform/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "support/raw_loopback_client.h"

namespace quillmere::platform {
namespace {

// The kernel's hex form of four address bytes: the bytes read as one host-order word.
std::string hex_word(std::array<unsigned char, 4> bytes) {
  // Copying the bytes unchanged makes the text follow the machine's byte order, as the kernel's
  // does: 127, 0, 0, 1 gives "0100007F" on a little-endian machine.
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data(), bytes.size());
  // Eight hex digits and the closing NUL.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

const std::string kLoopback = hex_word({127, 0, 0, 1});
const std::string kMapped =
    hex_word({0, 0, 0, 0}) + hex_word({0, 0, 0, 0}) + hex_word({0, 0, 0xFF, 0xFF}) + kLoopback;

TEST(LoopbackAddressTest, RecognisesLoopbackInBothTables) {
  struct Case {
    const char* name;
    std::string hex;
    bool loopback;
  };
  const Case cases[] = {
      {"tcp loopback", kLoopback, true},
      {"tcp other host", hex_word({127, 0, 0, 2}), false},
      {"tcp any", hex_word({0, 0, 0, 0}), false},
      {"tcp6 mapped loopback", kMapped, true},
      {"tcp6 mapped other", kMapped.substr(0, 24) + hex_word({10, 0, 0, 1}), false},
      {"tcp6 ::1",
       hex_word({0, 0, 0, 0}) + hex_word({0, 0, 0, 0}) + hex_word({0, 0, 0, 0}) +
           hex_word({0, 0, 0, 1}),
       false},
      {"short", kLoopback.substr(1), false},
      {"not hex", "0100007G", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_loopback_v4_hex(c.hex), c.loopback) << c.name;
  }
}

TEST(TcpTableTest, ReadsRowsAndSkipsWhatIsNotARow) {
  // Rows 0, 1 and 5 survive. The heading, the blank line, the garbage, the port that is not hex
  // and the uid that is not a number are skipped without stopping the parse, and the last row
  // counts although no newline ends it.
  const std::string text =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      "   0: 0100007F:0CEA 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
      "0 4242 1 0000000000000000 100 0 0 10 0\n"
      "   1: 0100007F:A1B2 0100007F:0CEA 06 00000000:00000000 03:00001234 00000000     0        "
      "0 0 3 0000000000000000\n"
      "   2: garbage\n"
      "   3: 0100007F:ZZZZ 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000  1000 0 7\n"
      "   4: 0100007F:0001 0100007F:0CEA 01 00000000:00000000 00:00000000 00000000  uid 0 7\n"
      "\n"
      "   5: " +
      kMapped + ":1F90 " + kMapped +
      ":0050 01 00000000:00000000 00:00000000 "
      "00000000    65534        0 99 1";
  std::vector<TcpTableRow> rows = parse_tcp_table(text);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].local_address, "0100007F");
  // Ports are hex in normal reading order, whatever the byte order of the address: 0CEA is 3306,
  // and further down 1F90 is 8080 and 0050 is 80.
  EXPECT_EQ(rows[0].local_port, 0x0CEA);
  EXPECT_EQ(rows[0].remote_port, 0);
  EXPECT_EQ(rows[0].uid, 1000u);
  EXPECT_EQ(rows[0].inode, 4242u);
  EXPECT_EQ(rows[1].local_port, 0xA1B2);
  EXPECT_EQ(rows[1].remote_port, 0x0CEA);
  EXPECT_EQ(rows[1].inode, 0u) << "a TIME-WAIT row has no owner";
  EXPECT_EQ(rows[2].local_address, kMapped);
  EXPECT_EQ(rows[2].local_port, 8080);
  EXPECT_EQ(rows[2].remote_port, 80);
  EXPECT_EQ(rows[2].uid, 65534u);
}

TEST(LoopbackTest, DeliversOneMessageFromThisUser) {
  LoopbackListener listener;
  ASSERT_TRUE(listener.ok()) << listener.error().message;
  ASSERT_NE(listener.port(), 0);
  bool delivered = false;
  // Sending needs its own thread: the call returns only after this side closes, so made from here
  // it would wait for itself.
  std::thread sender([&] { delivered = send_loopback_message(listener.port(), "SHOW"); });
  LoopbackConnection connection = listener.accept();
  ASSERT_TRUE(connection.open());
  EXPECT_EQ(connection.local_port(), listener.port());
  // Looked up while the sender still holds its socket: it waits for our close.
  EXPECT_EQ(connection.peer_uid(), current_uid());
  EXPECT_EQ(connection.receive_once(1024, 2000), "SHOW");
  // Assigning an empty connection closes the accepted socket. Without that the sender would keep
  // waiting and join would not return.
  connection = LoopbackConnection();
  sender.join();
  EXPECT_TRUE(delivered);
}

TEST(LoopbackTest, ReadsOnlyWhatOneReceiveReturnsAndAtMostTheLimit) {
  LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  std::string long_message(3000, 'x');
  std::thread sender([&] { send_loopback_message(listener.port(), long_message); });
  LoopbackConnection connection = listener.accept();
  std::string got = connection.receive_once(1024, 2000);
  EXPECT_FALSE(got.empty());
  // One receive may return less than is waiting, so the exact size is open; only the limit of 1024
  // out of 3000 bytes is certain.
  EXPECT_LE(got.size(), 1024u);
  connection = LoopbackConnection();
  sender.join();
}

TEST(LoopbackTest, PeerThatAlreadyClosedHasNoOwner) {
  LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  // A raw socket is used because it can close without waiting for the other side. The connection
  // is already queued at the listener, so accept still succeeds afterwards.
  int fd = ::test_support::connect_raw_loopback(listener.port());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "SHOW", 4), 4);
  ::close(fd);
  LoopbackConnection connection = listener.accept();
  ASSERT_TRUE(connection.open());
  // The closed socket lingers without an owner; the kernel reports uid 0 for it, which must
  // not pass for root's.
  EXPECT_EQ(connection.peer_uid(), std::nullopt);
}

TEST(LoopbackTest, IdlePeerReadsAsEmptyAfterTheTimeOut) {
  LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  // This peer connects and sends nothing. It stays open until after the receive, so the empty
  // result comes from the time-out and not from a closed connection.
  int fd = ::test_support::connect_raw_loopback(listener.port());
  ASSERT_GE(fd, 0);
  LoopbackConnection connection = listener.accept();
  EXPECT_EQ(connection.peer_uid(), current_uid());
  EXPECT_EQ(connection.receive_once(1024, 50), "");
  ::close(fd);
}

TEST(LoopbackTest, NothingListeningIsNotDelivered) {
  std::uint16_t port;
  {
    // The listener is destroyed with this block, which leaves a port number that was valid a
    // moment ago and has nobody listening on it.
    LoopbackListener listener;
    ASSERT_TRUE(listener.ok());
    port = listener.port();
  }
  EXPECT_FALSE(send_loopback_message(port, "SHOW"));
}

}  // namespace
}  // namespace quillmere::platform
