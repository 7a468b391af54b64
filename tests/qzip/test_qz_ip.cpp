// libqzip against a scripted raw TCP peer on 127.0.0.1 (the support
// library's LoopbackPeer), so the layer is tested without the simulator or the
// protocol library.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"
#include "qzip.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTimeoutMs = 200;

// A frame as the terminal sends it: magic EF BE, length, a crc the transport
// does not look at, then command, argc and one argument.
Bytes frame(uint8_t command, uint32_t argument, size_t payload = 0, uint16_t magic = 0xBEEF) {
  Bytes f(16 + payload, 0);
  const uint32_t length = static_cast<uint32_t>(f.size() - 10);
  f[0] = magic & 0xFF;
  f[1] = magic >> 8;
  std::memcpy(&f[2], &length, 4);
  f[10] = command;
  f[11] = 1;
  std::memcpy(&f[12], &argument, 4);
  for (size_t i = 0; i < payload; ++i) f[16 + i] = static_cast<uint8_t>(i * 7 + argument);
  return f;
}

uint32_t argumentOf(const uint8_t* f) {
  uint32_t v;
  std::memcpy(&v, f + 12, 4);
  return v;
}

using testsupport::Answer;
using Peer = testsupport::LoopbackPeer;

// The healthy terminal: a status reply carrying the request's argument back.
Answer echo(const Bytes& request) { return Answer{frame(0xAC, argumentOf(request.data()))}; }

struct Connection {
  explicit Connection(uint16_t port, const char* host = "127.0.0.1") : handle(qz_ip_open(host, port)) {}
  ~Connection() { qz_ip_close(handle); }
  IpHandle handle;
};

// Sends a request carrying id and returns the reply bytes.
Bytes exchange(IpHandle h, uint32_t id, uint32_t replySize = 0, uint32_t timeout = kTimeoutMs) {
  const Bytes request = frame(0xC1, id);
  Bytes reply(replySize ? replySize : qz_ip_getbuffersize(h));
  const uint32_t n = qz_ip_sendrecv(h, request.data(), static_cast<uint32_t>(request.size()), reply.data(),
                                    static_cast<uint32_t>(reply.size()), timeout);
  reply.resize(n);
  return reply;
}

uint16_t closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);  // bound but never listening: the port refuses connections
  return ntohs(addr.sin_port);
}

TEST(IpTransport, ExchangesWholeFrames) {
  Peer peer([](const Bytes& request, int) {
    const uint32_t id = argumentOf(request.data());
    // Id 2 asks for the largest legal reply, sent in pieces.
    if (id == 2) return Answer{frame(0xC2, 4096, 4096 * 256), 0, false, 100000};
    // Id 5 is answered a little later than at once.
    if (id == 5) return Answer{frame(0xAC, 5), 30};
    return echo(request);
  });
  Connection c(peer.port());
  ASSERT_EQ(qz_ip_getlasterror(c.handle), 0);
  EXPECT_EQ(qz_ip_getbuffersize(c.handle), 16u + 4096u * 256u);

  EXPECT_EQ(exchange(c.handle, 1), frame(0xAC, 1));
  EXPECT_EQ(exchange(c.handle, 2), frame(0xC2, 4096, 4096 * 256));
  EXPECT_EQ(exchange(c.handle, 3, 16), frame(0xAC, 3)) << "a buffer of exactly the frame's size";
  EXPECT_EQ(exchange(c.handle, 4, 0, 0xFFFFFFFFu), frame(0xAC, 4));
  EXPECT_EQ(exchange(c.handle, 5, 0, 0), frame(0xAC, 5)) << "a timeout of 0 means the default";
  EXPECT_EQ(peer.connections(), 1);
}

TEST(IpTransport, NeverAnsweringPeerTimesOutAndNextExchangeWorks) {
  Peer peer([](const Bytes& request, int number) { return number == 0 ? Answer{} : echo(request); });
  Connection c(peer.port());
  ASSERT_EQ(qz_ip_getlasterror(c.handle), 0);
  EXPECT_TRUE(exchange(c.handle, 1).empty());
  EXPECT_EQ(exchange(c.handle, 2), frame(0xAC, 2));
}

TEST(IpTransport, LateReplyNeverAnswersTheNextRequest) {
  Peer peer([](const Bytes& request, int number) {
    Answer a = echo(request);
    if (number == 0) a.delayMs = 3 * static_cast<int>(kTimeoutMs);
    return a;
  });
  Connection c(peer.port());
  EXPECT_TRUE(exchange(c.handle, 1).empty());
  // Give the late reply time to arrive where it would be mistaken for ours.
  std::this_thread::sleep_for(std::chrono::milliseconds(4 * kTimeoutMs));
  EXPECT_EQ(exchange(c.handle, 2), frame(0xAC, 2));
  EXPECT_EQ(exchange(c.handle, 3), frame(0xAC, 3));
}

TEST(IpTransport, CutHeadCompletedLaterNeverAnswersTheNextRequest) {
  const Bytes stray = frame(0xAC, 999);
  Peer peer([&stray](const Bytes& request, int number) {
    if (number != 0) return echo(request);
    Answer a{Bytes(stray.begin(), stray.begin() + 5)};
    // The rest comes once the next request is on its way.
    a.later.assign(stray.begin() + 5, stray.end());
    a.laterMs = 2 * static_cast<int>(kTimeoutMs);
    return a;
  });
  Connection c(peer.port());
  EXPECT_EQ(exchange(c.handle, 1), Bytes(stray.begin(), stray.begin() + 5));
  EXPECT_EQ(exchange(c.handle, 2, 0, 10 * kTimeoutMs), frame(0xAC, 2));
}

TEST(IpTransport, PeerClosingAnIdleConnectionIsReconnected) {
  Peer peer([](const Bytes& request, int) {
    Answer a = echo(request);
    a.closeAfter = true;
    return a;
  });
  Connection c(peer.port());
  for (uint32_t id = 1; id <= 3; ++id) {
    EXPECT_EQ(exchange(c.handle, id), frame(0xAC, id));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Replies that cannot be taken as they come: what the exchange returns, that
// nothing lands past the buffer, and that the next exchange gets its own reply.
struct BadReply {
  const char* name;
  std::function<Answer(const Bytes& request)> answer;
  uint32_t replySize;  // buffer given to the bad exchange
  uint32_t expected;   // its result
};

class IpBadReply : public ::testing::TestWithParam<BadReply> {};

TEST_P(IpBadReply, StaysInsideTheBufferAndRecovers) {
  const BadReply& c = GetParam();
  Peer peer([&c](const Bytes& request, int number) { return number == 0 ? c.answer(request) : echo(request); });
  Connection conn(peer.port());
  ASSERT_EQ(qz_ip_getlasterror(conn.handle), 0);

  // The buffer sits inside a larger block whose tail must stay untouched.
  constexpr size_t kGuard = 4096;
  Bytes block(c.replySize + kGuard, 0x5A);
  const Bytes request = frame(0xC1, 1);
  const uint32_t n = qz_ip_sendrecv(conn.handle, request.data(), static_cast<uint32_t>(request.size()), block.data(),
                                    c.replySize, kTimeoutMs);
  EXPECT_EQ(n, c.expected);
  for (size_t i = c.replySize; i < block.size(); ++i) ASSERT_EQ(block[i], 0x5A) << "written past the buffer at " << i;

  EXPECT_EQ(exchange(conn.handle, 2), frame(0xAC, 2));
}

Bytes withLength(Bytes f, uint32_t length) {
  std::memcpy(&f[2], &length, 4);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IpBadReply,
    ::testing::Values(
        BadReply{"Announces4GiB", [](const Bytes&) { return Answer{withLength(frame(0xC2, 1, 256), 0xFFFFFFFFu)}; },
                 1048592, 0},
        BadReply{"LongerThanTheBuffer", [](const Bytes&) { return Answer{frame(0xC2, 1, 256)}; }, 64, 0},
        // Length 60 fits a 64-byte buffer but the head's 10 bytes come first.
        BadReply{"LengthWithinTheLastTenBytes", [](const Bytes&) { return Answer{frame(0xC2, 1, 54)}; }, 64, 0},
        BadReply{"BufferSmallerThanTheHead", [](const Bytes&) { return Answer{frame(0xAC, 1)}; }, 6, 0},
        BadReply{"ClosedWithoutReply",
                 [](const Bytes&) {
                   Answer a;
                   a.closeAfter = true;
                   return a;
                 },
                 1024, 0},
        // A cut frame is handed over as far as it came; its length field
        // then disagrees with the count.
        BadReply{"CutShortAndClosed",
                 [](const Bytes&) {
                   Answer a{frame(0xC2, 1, 256)};
                   a.bytes.resize(100);
                   a.closeAfter = true;
                   return a;
                 },
                 1024, 100},
        BadReply{"CutShortAndSilent",
                 [](const Bytes&) {
                   Answer a{frame(0xC2, 1, 256)};
                   a.bytes.resize(7);
                   return a;
                 },
                 1024, 7},
        // A wrong magic reaches the caller, whose check reports it; the rest
        // of such a stream is not trusted.
        BadReply{"WrongMagicFollowedByGarbage",
                 [](const Bytes& request) {
                   Answer a{frame(0xAC, argumentOf(request.data()), 0, 0x1234)};
                   const Bytes trailing = frame(0xAC, 999);
                   a.bytes.insert(a.bytes.end(), trailing.begin(), trailing.end());
                   return a;
                 },
                 1024, 16},
        // The rest of such a stream may come after the exchange returned,
        // while the next request waits for its reply.
        BadReply{"WrongMagicWithALateTail",
                 [](const Bytes& request) {
                   Answer a{frame(0xAC, argumentOf(request.data()), 0, 0x1234)};
                   a.later = frame(0xAC, 999);
                   a.laterMs = 50;
                   return a;
                 },
                 1024, 16}),
    [](const ::testing::TestParamInfo<BadReply>& info) { return std::string(info.param.name); });

TEST(IpTransport, UnreachablePeers) {
  const char* hosts[] = {"127.0.0.1", "no-such-terminal.invalid", ""};
  for (const char* host : hosts) {
    Connection c(host[0] == '1' ? closedPort() : 8080, host);
    ASSERT_NE(c.handle, nullptr) << host;
    EXPECT_LT(qz_ip_getlasterror(c.handle), 0) << host;
    EXPECT_TRUE(exchange(c.handle, 1).empty()) << host;
    EXPECT_LT(qz_ip_getlasterror(c.handle), 0) << host;
  }
  Connection named(closedPort(), nullptr);
  EXPECT_LT(qz_ip_getlasterror(named.handle), 0);
}

TEST(IpTransport, NullHandleAndArguments) {
  EXPECT_NE(qz_ip_getlasterror(nullptr), 0);
  EXPECT_EQ(qz_ip_getbuffersize(nullptr), 0u);
  uint8_t buffer[32];
  EXPECT_EQ(qz_ip_sendrecv(nullptr, buffer, 16, buffer, sizeof buffer, kTimeoutMs), 0u);
  qz_ip_close(nullptr);

  Peer peer([](const Bytes& request, int) { return echo(request); });
  Connection c(peer.port());
  const Bytes request = frame(0xC1, 1);
  EXPECT_EQ(qz_ip_sendrecv(c.handle, nullptr, 16, buffer, sizeof buffer, kTimeoutMs), 0u);
  EXPECT_EQ(qz_ip_sendrecv(c.handle, request.data(), 0, buffer, sizeof buffer, kTimeoutMs), 0u);
  EXPECT_EQ(qz_ip_sendrecv(c.handle, request.data(), 16, nullptr, sizeof buffer, kTimeoutMs), 0u);
  EXPECT_EQ(qz_ip_sendrecv(c.handle, request.data(), 16, buffer, 0, kTimeoutMs), 0u);
  EXPECT_EQ(exchange(c.handle, 5), frame(0xAC, 5));
}

}  // namespace
