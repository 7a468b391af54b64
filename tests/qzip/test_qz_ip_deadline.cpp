// A terminal that vanishes between exchanges: the reconnect an exchange makes
// spends the exchange's own time, so the exchange ends within its timeout
// however the terminal went.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ListenerPeer.h"
#include "LoopbackPeer.h"
#include "qzip.h"

namespace {

using namespace loopback;

using Clock = std::chrono::steady_clock;

struct Outcome {
  uint32_t received;
  double ms;
};

Outcome timedExchange(IpHandle h, uint32_t timeout, uint8_t id = 0, uint32_t replySize = 0) {
  const std::vector<uint8_t> req = request(id);
  std::vector<uint8_t> reply(replySize ? replySize : qz_ip_getbuffersize(h));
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
    Listener terminal(0);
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
    // Where the kernel answers a full queue at once, no connect can be made to hang.
    if (!terminal.stopAccepting()) GTEST_SKIP() << "the kernel did not hold back a connect";

    const Outcome o = timedExchange(h, kTimeout);
    EXPECT_EQ(o.received, 0u);
    EXPECT_LT(o.ms, kWellBelowConnectTimeoutMs);
    EXPECT_EQ(qz_ip_getlasterror(h), -5) << "the reconnect timed out";
    qz_ip_close(h);
  }
}

TEST(IpDeadline, RefusedReconnectFailsAtOnce) {
  Listener terminal(0);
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

// A silent terminal: an exchange gives up at its timeout, not a timer tick
// after it (nine tries of a silent block read must not add up to more than
// nine timeouts). The kernel wakes a socket's receive timeout late, by up to a
// tick or two below 2 s and by up to a quarter second beyond; where that lands
// depends on when the wait began, so several exchanges run side by side,
// started 37 ms apart (out of step with either granularity), and their median
// is judged: one late wake-up of a loaded machine does not fail the test.
TEST(IpDeadline, SilentTerminalExchangeEndsAtItsTimeout) {
  struct Case {
    const char* what;
    uint32_t timeout;
    double ms;
  };
  constexpr int kExchanges = 7;
  constexpr double kMarginMs = 10;
  for (const Case& c : {Case{"the default", 0, 2000}, Case{"longer than two seconds", 2500, 2500}}) {
    SCOPED_TRACE(c.what);
    Listener terminal(kExchanges);  // the kernel completes the connects; nobody ever answers
    std::vector<double> overshoot(kExchanges);
    std::vector<std::thread> threads;
    for (int k = 0; k < kExchanges; ++k) {
      threads.emplace_back([&, k] {
        IpHandle h = qz_ip_open("127.0.0.1", terminal.port());
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * k));
        const Outcome o = timedExchange(h, c.timeout);
        EXPECT_EQ(o.received, 0u);
        overshoot[k] = o.ms - c.ms;
        qz_ip_close(h);
      });
    }
    for (std::thread& t : threads) t.join();
    std::sort(overshoot.begin(), overshoot.end());
    EXPECT_GE(overshoot.front(), 0) << "an exchange gave up before its timeout";
    EXPECT_LE(overshoot[kExchanges / 2], kMarginMs) << "median ms past the timeout";
  }
}

// The deadline covers the body too: a head that comes late, after 300 ms,
// and a body that never comes end a 500 ms exchange at 500 ms, not a timeout
// after the head. With a buffer for any frame head and body are read
// together, with a smaller one the head comes first: both ways.
TEST(IpDeadline, BodyThatNeverComesEndsTheExchangeAtItsTimeout) {
  const std::vector<uint8_t> frame = request(1);
  const std::vector<uint8_t> head(frame.begin(), frame.begin() + 10);  // announces 6 more bytes
  testsupport::LoopbackPeer terminal([&head](const std::vector<uint8_t>&, int) {
    return testsupport::Answer{head, 300};
  });
  constexpr uint32_t kTimeout = 500;
  constexpr double kGenerousMarginMs = 150;  // far below the 300 ms a deadline restarted at the head would add
  for (uint32_t size : {0u, 64u}) {
    SCOPED_TRACE(size ? "head first" : "head and body together");
    IpHandle h = qz_ip_open("127.0.0.1", terminal.port());
    const Outcome o = timedExchange(h, kTimeout, 1, size);
    EXPECT_EQ(o.received, 10u) << "the head is handed over as it came";
    EXPECT_GE(o.ms, kTimeout);
    EXPECT_LT(o.ms, kTimeout + kGenerousMarginMs);
    qz_ip_close(h);
  }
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
      {100, 0, true},                             // a short timeout first
      {1000, 250, true},                          // a longer one waits past the short one's
      {0, 30, true},                              // 0 is the default of about 2 s
      {150, 0, true},         {150, 400, false},  // too late: no reply, the connection goes
      {0xFFFFFFFFu, 5, true}, {2000, 0, true},
  };
  Answerer terminal([&steps](uint8_t id) { return Reply{steps[id].delayMs, {}}; });
  IpHandle h = qz_ip_open("127.0.0.1", terminal.port());
  ASSERT_EQ(qz_ip_getlasterror(h), 0);
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    const std::vector<uint8_t> req = request(static_cast<uint8_t>(k));
    std::vector<uint8_t> reply(qz_ip_getbuffersize(h));
    const uint32_t n =
        qz_ip_sendrecv(h, req.data(), 16, reply.data(), static_cast<uint32_t>(reply.size()), steps[k].timeout);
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
