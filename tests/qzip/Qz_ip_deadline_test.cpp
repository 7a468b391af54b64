// A terminal that vanishes between exchanges: the reconnect an exchange makes
// spends the exchange's own time, so the exchange ends within its timeout
// however the terminal went.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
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
  int fd() const { return fd_; }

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

std::vector<uint8_t> request(uint8_t id = 0) {
  std::vector<uint8_t> f(16, 0);
  f[0] = 0xEF;
  f[1] = 0xBE;
  f[2] = 6;
  f[10] = 0xC1;
  f[11] = 1;
  f[12] = id;
  return f;
}

// One reply per request on whatever connection it came: after delayMs, the
// request's own frame sent back with command 0xAC, plus `extra` stray bytes.
struct Reply {
  int delayMs = 0;
  std::vector<uint8_t> extra;
};

class Answerer {
public:
  explicit Answerer(std::function<Reply(uint8_t id)> plan) : plan_(std::move(plan)) {
    thread_ = std::thread([this] { run(); });
  }
  ~Answerer() {
    stop_ = true;
    thread_.join();
  }
  uint16_t port() const { return listener_.port(); }
  int connections() const { return connections_; }

private:
  void run() {
    std::vector<pollfd> fds{{listenFd(), POLLIN, 0}};
    while (!stop_) {
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int fd = listener_.accept();
        if (fd >= 0) {
          fds.push_back({fd, POLLIN, 0});
          ++connections_;
        }
      }
      for (size_t k = 1; k < fds.size(); ++k) {
        if (!(fds[k].revents & POLLIN)) continue;
        uint8_t req[16];
        if (::recv(fds[k].fd, req, sizeof req, MSG_WAITALL) != static_cast<ssize_t>(sizeof req)) {
          fds[k].fd = -1;  // poll skips it from now on
          continue;
        }
        const Reply r = plan_(req[12]);
        std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
        req[10] = 0xAC;
        std::vector<uint8_t> out(req, req + sizeof req);
        out.insert(out.end(), r.extra.begin(), r.extra.end());
        ::send(fds[k].fd, out.data(), out.size(), MSG_NOSIGNAL);
      }
    }
  }
  int listenFd() { return listener_.fd(); }

  std::function<Reply(uint8_t)> plan_;
  Listener listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

struct Outcome {
  uint32_t received;
  double ms;
};

Outcome timedExchange(IpHandle h, uint32_t timeout, uint8_t id = 0) {
  const std::vector<uint8_t> req = request(id);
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

// One connection carries exchanges with different timeouts: each waits for
// its reply as long as its own timeout allows, whatever the one before used,
// and a reply that comes too late is never taken for the next one's.
TEST(IpDeadline, EachExchangeWaitsItsOwnTimeout) {
  struct Step {
    uint32_t timeout;
    int delayMs;
    bool answered;
  };
  const std::vector<Step> steps = {
      {100, 0, true},     // a short timeout first
      {1000, 250, true},  // a longer one waits past the short one's
      {0, 30, true},      // 0 is the default of about 2 s
      {150, 0, true},
      {150, 400, false},  // too late: no reply, the connection goes
      {0xFFFFFFFFu, 5, true},
      {2000, 0, true},
  };
  Answerer terminal([&steps](uint8_t id) { return Reply{steps[id].delayMs, {}}; });
  IpHandle h = qz_ip_open("127.0.0.1", terminal.port());
  ASSERT_EQ(qz_ip_getlasterror(h), 0);
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    const std::vector<uint8_t> req = request(static_cast<uint8_t>(k));
    std::vector<uint8_t> reply(qz_ip_getbuffersize(h));
    const uint32_t n = qz_ip_sendrecv(h, req.data(), 16, reply.data(), static_cast<uint32_t>(reply.size()),
                                      steps[k].timeout);
    if (steps[k].answered) {
      ASSERT_EQ(n, 16u);
      EXPECT_EQ(reply[12], k) << "the reply answers this request";
    } else {
      EXPECT_EQ(n, 0u);
    }
  }
  EXPECT_EQ(terminal.connections(), 2) << "one new connection after the late reply";
  qz_ip_close(h);
}

// Bytes after a whole frame (read along with it, or still on their way)
// answer no request: the frame counts, and the next exchange starts afresh.
TEST(IpDeadline, BytesAfterTheFrameAreNotTakenForTheNextReply) {
  std::vector<uint8_t> stray = request(99);
  stray[10] = 0xAC;
  Answerer terminal([&stray](uint8_t id) {
    Reply r;
    if (id == 1) r.extra = stray;
    if (id == 2) r.extra.assign(stray.begin(), stray.begin() + 7);
    return r;
  });
  IpHandle h = qz_ip_open("127.0.0.1", terminal.port());
  for (uint32_t size : {qz_ip_getbuffersize(h), 64u}) {
    SCOPED_TRACE("buffer of " + std::to_string(size));
    for (uint8_t id : {1, 2, 3}) {
      const std::vector<uint8_t> req = request(id);
      std::vector<uint8_t> reply(size);
      ASSERT_EQ(qz_ip_sendrecv(h, req.data(), 16, reply.data(), size, 500), 16u);
      EXPECT_EQ(reply[12], id);
    }
  }
  qz_ip_close(h);
}

}  // namespace
