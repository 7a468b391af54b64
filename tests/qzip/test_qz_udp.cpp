// UDP discovery sockets, on 127.0.0.1 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzip.h"

namespace {

// A plain UDP socket on 127.0.0.1 with an ephemeral port.
struct PlainSocket {
  // sin_port stays zero, so bind picks a free port and getsockname has to read it back before port
  // can be used.
  PlainSocket() {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~PlainSocket() { ::close(fd); }

  // An empty string still goes out, as a datagram of length zero. A failed ASSERT records the
  // failure but returns from this helper only; the calling test runs on.
  void sendTo(uint16_t to, const std::string& data) const {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(to);
    ASSERT_EQ(::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
              static_cast<ssize_t>(data.size()));
  }

  int fd = -1;
  uint16_t port = 0;
};

// A port that was free a moment ago, for the layer to bind.
uint16_t freePort() {
  // The return value is copied before probe is destroyed; its destructor closes the socket, which
  // releases the port for the caller to bind.
  PlainSocket probe;
  return probe.port;
}

// Each test gets its own handle on a port it knows, so a PlainSocket can send to it. TearDown runs
// even after a fatal failure in SetUp, so it may pass a null handle to the close.
struct UdpFixture : ::testing::Test {
  void SetUp() override {
    port = freePort();
    handle = qz_udp_open(port);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(qz_udp_getlasterror(handle), 0);
  }
  void TearDown() override { qz_udp_close(handle); }

  // Zero and negative results both come back as an empty string.
  std::string receive(uint32_t size = 32768) {
    std::vector<char> buffer(size);
    const int32_t n = qz_udp_recv(handle, buffer.data(), size);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
  }

  uint16_t port = 0;
  UdpHandle handle = nullptr;
};

TEST_F(UdpFixture, DrainsEveryQueuedDatagramAsOneLineEach) {
  PlainSocket terminal;
  // Replies with and without their own line ends, and an empty datagram.
  for (const char* reply : {"1001 00:11:22:33:44:55 127.0.0.2", "1002 00:11:22:33:44:56 127.0.0.3\n",
                            "1003 00:11:22:33:44:57 127.0.0.4\r\n", "", "1004 x 127.0.0.5\n\n"})
    terminal.sendTo(port, reply);
  // One call returns the whole queue. The empty datagram adds no line, and the endings "\r\n" and
  // "\n\n" each shrink to a single "\n".
  EXPECT_EQ(receive(),
            "1001 00:11:22:33:44:55 127.0.0.2\n1002 00:11:22:33:44:56 127.0.0.3\n"
            "1003 00:11:22:33:44:57 127.0.0.4\n1004 x 127.0.0.5\n");
  EXPECT_EQ(receive(), "") << "the queue was drained";
}

TEST_F(UdpFixture, ReplyThatDoesNotFitIsDroppedWhole) {
  PlainSocket terminal;
  terminal.sendTo(port, "first");
  // With its line end this reply needs 17 bytes, but only 8 of the 14 are left after "first\n".
  // Skipping it must not end the drain: "third\n" still fits.
  terminal.sendTo(port, "second-is-longer");
  terminal.sendTo(port, "third");
  // Room for "first\n" and "third\n" but not for the second line.
  EXPECT_EQ(receive(14), "first\nthird\n");
}

TEST_F(UdpFixture, SendsOneDatagramToTheGivenAddress) {
  PlainSocket terminal;
  const std::string probe = "probe";
  EXPECT_EQ(qz_udp_sendto(handle, "127.0.0.1", terminal.port, probe.data(), static_cast<uint32_t>(probe.size())),
            static_cast<int32_t>(probe.size()));
  // Waiting at most two seconds here keeps recvfrom from blocking the test forever when nothing
  // arrives.
  pollfd p{terminal.fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  char buffer[64];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  const ssize_t n = ::recvfrom(terminal.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), probe);
  // A reply goes back to the port the layer bound.
  EXPECT_EQ(ntohs(from.sin_port), port);

  // The .invalid domain is reserved and never resolves, so this takes the failed-lookup path.
  EXPECT_LT(qz_udp_sendto(handle, "no-such-terminal.invalid", terminal.port, probe.data(), 5), 0);
}

TEST(Udp, NullHandleAndArguments) {
  char buffer[8];
  EXPECT_NE(qz_udp_getlasterror(nullptr), 0);
  EXPECT_LE(qz_udp_sendto(nullptr, "127.0.0.1", 9, buffer, 1), 0);
  EXPECT_EQ(qz_udp_recv(nullptr, buffer, sizeof buffer), 0);
  qz_udp_close(nullptr);

  const UdpHandle h = qz_udp_open(freePort());
  ASSERT_NE(h, nullptr);
  // On an open handle, a null buffer or zero size reads as nothing received, while a null host is
  // an error with a negative result.
  EXPECT_EQ(qz_udp_recv(h, nullptr, 8), 0);
  EXPECT_EQ(qz_udp_recv(h, buffer, 0), 0);
  EXPECT_LT(qz_udp_sendto(h, nullptr, 9, buffer, 1), 0);
  qz_udp_close(h);
}

}  // namespace
