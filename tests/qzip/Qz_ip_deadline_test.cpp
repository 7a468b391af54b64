// A terminal that vanishes between exchanges: the reconnect an exchange makes
// spends the exchange's own time, so the exchange ends within its timeout
// however the terminal went.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "qzip.h"

namespace {

using Clock = std::chrono::steady_clock;

// Listens on 127.0.0.1 with the smallest accept queue and accepts only when
// asked, so the test can make the listener stop taking connections.
class Listener {
public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 0) != 0)
      ADD_FAILURE() << "cannot listen";
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() {
    for (int fd : held_) ::close(fd);
    closeListener();
  }

  uint16_t port() const { return port_; }

  int accept() {
    const int fd = ::accept(fd_, nullptr, nullptr);
    if (fd >= 0) held_.push_back(fd);
    return fd;
  }

  // Fills the accept queue with connections nobody takes; from then on the
  // kernel drops every new handshake and connects hang as to a vanished host.
  // False when no connect hung.
  bool stopAccepting() {
    for (int k = 0; k < 64; ++k) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      held_.push_back(fd);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(port_);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 300) == 0) return true;
    }
    return false;
  }

  void closeListener() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> held_;
};

std::vector<uint8_t> request() {
  std::vector<uint8_t> f(16, 0);
  f[0] = 0xEF;
  f[1] = 0xBE;
  f[2] = 6;
  f[10] = 0xC1;
  f[11] = 1;
  return f;
}

struct Outcome {
  uint32_t received;
  double ms;
};

Outcome timedExchange(IpHandle h, uint32_t timeout) {
  const std::vector<uint8_t> req = request();
  std::vector<uint8_t> reply(qz_ip_getbuffersize(h));
  const auto start = Clock::now();
  const uint32_t n = qz_ip_sendrecv(h, req.data(), static_cast<uint32_t>(req.size()), reply.data(),
                                    static_cast<uint32_t>(reply.size()), timeout);
  return {n, std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
}

// The connect timeout of the layer is 3 s; an exchange that waited for it
// before its own timeout started would take longer than this bound.
constexpr double kWellBelowConnectTimeoutMs = 2500;

TEST(IpDeadline, ReconnectToAVanishedTerminalEndsWithinTheExchangeTimeout) {
  struct Case {
    const char* name;
    bool closeConnection;  // the terminal closed the connection (else it only went silent)
  };
  for (const Case& c : {Case{"closed the connection", true}, Case{"went silent", false}}) {
    SCOPED_TRACE(c.name);
    Listener terminal;
    IpHandle h = qz_ip_open("127.0.0.1", terminal.port());
    ASSERT_EQ(qz_ip_getlasterror(h), 0);
    const int served = terminal.accept();
    ASSERT_GE(served, 0);

    constexpr uint32_t kTimeout = 300;
    if (c.closeConnection) {
      ::shutdown(served, SHUT_RDWR);
    } else {
      // The silent terminal lets one exchange time out; the connection then goes.
      EXPECT_EQ(timedExchange(h, kTimeout).received, 0u);
    }
    ASSERT_TRUE(terminal.stopAccepting()) << "the kernel did not hold back a connect";

    const Outcome o = timedExchange(h, kTimeout);
    EXPECT_EQ(o.received, 0u);
    EXPECT_LT(o.ms, kWellBelowConnectTimeoutMs);
    EXPECT_EQ(qz_ip_getlasterror(h), -5) << "the reconnect timed out";
    qz_ip_close(h);
  }
}

TEST(IpDeadline, RefusedReconnectFailsAtOnce) {
  Listener terminal;
  IpHandle h = qz_ip_open("127.0.0.1", terminal.port());
  ASSERT_EQ(qz_ip_getlasterror(h), 0);
  const int served = terminal.accept();
  ASSERT_GE(served, 0);
  ::shutdown(served, SHUT_RDWR);
  terminal.closeListener();

  // A long timeout: a refusal must not wait for any of it.
  const Outcome o = timedExchange(h, 10000);
  EXPECT_EQ(o.received, 0u);
  EXPECT_LT(o.ms, kWellBelowConnectTimeoutMs);
  EXPECT_EQ(qz_ip_getlasterror(h), -4) << "the reconnect was refused";
  qz_ip_close(h);
}

}  // namespace
