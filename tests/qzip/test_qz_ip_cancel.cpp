// A thread cancelled while it waits inside the transport ends as a cancelled
// thread should: the unwinding passes through the exports (a catch-all that
// swallowed it would end the whole process), and the process goes on.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CancelInChild.h"
#include "ListenerPeer.h"
#include "qzip.h"

namespace {

using namespace loopback;
using testsupport::cancelInChild;

// Long enough that every wait is still on when the cancel comes.
constexpr int kCancelAfterMs = 300;

TEST(IpCancel, ExchangeWithASilentTerminal) {
  Listener terminal;  // the kernel completes the connect; nobody ever answers
  const uint16_t port = terminal.port();
  EXPECT_EQ(cancelInChild(
                [port] {
                  IpHandle h = qz_ip_open("127.0.0.1", port);
                  const std::vector<uint8_t> req = request(1);
                  std::vector<uint8_t> reply(qz_ip_getbuffersize(h));
                  for (;;) qz_ip_sendrecv(h, req.data(), 16, reply.data(), static_cast<uint32_t>(reply.size()), 10000);
                },
                kCancelAfterMs),
            "cancelled");
}

// The exchange the thread was cancelled in still owes its reply: the
// connection goes with it, so that reply never answers the next request.
TEST(IpCancel, ReplyOwedToTheCancelledExchangeDoesNotAnswerTheNext) {
  // The terminal answers on a thread of its own: the child starts it (the
  // parent forks on one thread only), and it stays empty in the parent.
  std::optional<Answerer> terminal;
  uint16_t port = 0;
  IpHandle h = nullptr;  // the child's own
  auto exchange = [&h](uint8_t id, uint32_t timeout) {
    const std::vector<uint8_t> req = request(id);
    std::vector<uint8_t> reply(qz_ip_getbuffersize(h));
    const uint32_t n = qz_ip_sendrecv(h, req.data(), 16, reply.data(), static_cast<uint32_t>(reply.size()), timeout);
    return n == 16 ? reply[12] : -1;
  };
  EXPECT_EQ(cancelInChild(
                [&] {
                  terminal.emplace([](uint8_t id) { return Reply{id == 1 ? 2 * kCancelAfterMs : 0, {}}; });
                  port = terminal->port();
                  return port != 0;
                },
                [&] {
                  h = qz_ip_open("127.0.0.1", port);
                  for (;;) exchange(1, 10000);
                },
                kCancelAfterMs, [&] { return exchange(2, 2000) == 2; }),
            "cancelled");
}

TEST(IpCancel, ConnectThatHangs) {
  Listener terminal(0);
  // Where the kernel answers a full queue at once, no connect can be made to hang.
  if (!terminal.stopAccepting()) GTEST_SKIP() << "the kernel did not hold back a connect";
  const uint16_t port = terminal.port();
  EXPECT_EQ(cancelInChild(
                [port] {
                  for (;;) qz_ip_close(qz_ip_open("127.0.0.1", port));
                },
                kCancelAfterMs),
            "cancelled");
}

TEST(IpCancel, DatagramReceive) {
  EXPECT_EQ(cancelInChild(
                [] {
                  UdpHandle h = qz_udp_open(0);
                  char buffer[256];
                  for (;;) qz_udp_recv(h, buffer, sizeof buffer);
                },
                kCancelAfterMs),
            "cancelled");
}

}  // namespace
