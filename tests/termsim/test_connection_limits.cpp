// Idle connections do not shut clients out: they time out, and at the
// connection cap the one idle longest makes room for a new client.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "termsim/Simulator.h"

using rawclient::Client;
using rawclient::frame;

namespace {

// A version query answered with a well-formed reply.
bool served(Client& c) { return c.exchange(frame(0xC1, {0})).wellFormed(); }

// Nothing arrives, and the simulator has closed the connection.
bool closedByPeer(Client& c) {
    const rawclient::Reply r = c.receive(5000);
    return r.closed && r.bytes.empty();
}

class SimConnections : public ::testing::Test {
protected:
    // A short idle time, so that the rule shows within a test.
    static constexpr int kIdleMs = 400;
    termsim::Simulator sim;

    void TearDown() override { sim.stop(); }
    // Starts the simulator with the short idle time and the default cap.
    bool startWithShortIdleTime() {
        sim.setConnectionLimits(64, kIdleMs);
        return sim.start() != 0;
    }
};

TEST_F(SimConnections, IdleConnectionIsClosedWhileABusyOneStays) {
    ASSERT_TRUE(startWithShortIdleTime());
    Client idle(sim.port());
    Client busy(sim.port());
    ASSERT_TRUE(served(idle));
    // Requests well inside the idle time keep a connection, for several idle times in all.
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(served(busy)) << k;
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs / 8));
    }
    EXPECT_TRUE(closedByPeer(idle));
    EXPECT_TRUE(served(busy));
    Client again(sim.port());
    EXPECT_TRUE(served(again)) << "a client that comes back is served";
}

// The idle time counts from the last complete request, not from the last
// byte: a client trickling a request a byte at a time, each byte well inside
// the idle time, loses the connection once the idle time has passed, long
// before its request could be complete.
TEST_F(SimConnections, TricklingClientIsClosedOnceTheIdleTimeHasPassed) {
    ASSERT_TRUE(startWithShortIdleTime());
    Client trickler(sim.port());
    ASSERT_TRUE(served(trickler));
    // A block write: 282 bytes, over a minute at a byte every idle time / 4.
    const std::vector<uint8_t> request = frame(0xC3, {100, 1}, std::vector<uint8_t>(256, 0x55));
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    size_t sent = 0;
    // Trickling stops after five idle times; the connection must be gone by then.
    while (!closed && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5 * kIdleMs)) {
        if (sent < request.size()) trickler.send({request[sent++]});
        closed = trickler.receive(kIdleMs / 4).closed;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(closed) << sent << " bytes trickled in " << 5 * kIdleMs << " ms and the connection stayed";
    EXPECT_GE(elapsed, std::chrono::milliseconds(kIdleMs / 2)) << "closed long before the idle time had passed";
    EXPECT_EQ(sim.countRequests(0xC3), 0u);
    Client again(sim.port());
    EXPECT_TRUE(served(again));
}

TEST_F(SimConnections, AtTheCapTheConnectionIdleLongestMakesRoom) {
    ASSERT_NE(sim.start(), 0);
    constexpr int kCap = 64;  // the default
    std::vector<std::unique_ptr<Client>> clients;
    for (int k = 0; k < kCap; ++k) {
        clients.push_back(std::make_unique<Client>(sim.port()));
        ASSERT_TRUE(served(*clients.back())) << k;
    }
    // The first client talks again, so the second is now the one idle longest.
    ASSERT_TRUE(served(*clients[0]));

    Client newcomer(sim.port());
    EXPECT_TRUE(served(newcomer));
    EXPECT_TRUE(closedByPeer(*clients[1]));
    for (int k : {0, 2, kCap - 1}) EXPECT_TRUE(served(*clients[size_t(k)])) << k;

    // And again: each newcomer costs the connection idle longest then.
    Client second(sim.port());
    EXPECT_TRUE(served(second));
    EXPECT_TRUE(closedByPeer(*clients[3]));
    EXPECT_TRUE(served(newcomer));
}

}  // namespace
