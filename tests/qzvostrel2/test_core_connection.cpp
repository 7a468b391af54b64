// Opening a connection: memory map, version query, supported window, errors,
// many threads opening and closing at once, and a thread cancelled in open.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CancelInChild.h"
#include "CaseName.h"
#include "Device.h"
#include "ListenerPeer.h"
#include "SessionRegistry.h"
#include "SimFixture.h"
#include "qz_vostrel.h"

using namespace vostrel;
using termsim::Fault;

namespace {

// One simulated terminal with the state that open must leave behind; type and model go into the
// memory map, answer into the version reply.
struct WindowCase {
    const char* what;
    uint16_t type, model;
    uint32_t answer;  // argument 1 of the version reply
    bool queried;     // CMD_VERSION sent at open
    uint16_t build;   // build the connection keeps
    int32_t lastError;
};

// Packs a version as the library returns it: type from bit 28, model from bit 16, build in the low
// 16 bits. v(2, 52, 30) is 0x2034001E.
constexpr uint32_t v(uint32_t type, uint32_t model, uint32_t build) { return type << 28 | model << 16 | build; }

// Supported means type 2, model 52 and a build from 30 to 255, so the rows sit on both sides of
// each limit. An answer below 65536 has no type or model bits and counts as build 26 whatever its
// value: the row answering 30 ends as unsupported.
const WindowCase kWindow[] = {
    {"build 30", 2, 52, v(2, 52, 30), true, 30, 0},
    {"build 255", 2, 52, v(2, 52, 255), true, 255, 0},
    {"build 29", 2, 52, v(2, 52, 29), true, 29, ERR_UNSUPPORTED_DEVICE},
    {"build 256", 2, 52, v(2, 52, 256), true, 256, ERR_UNSUPPORTED_DEVICE},
    {"answer below 65536 means build 26", 2, 52, 30, true, 26, ERR_UNSUPPORTED_DEVICE},
    {"answer's own type and model are ignored", 2, 52, v(3, 51, 40), true, 40, 0},
    {"model 51 is asked but unsupported", 2, 51, v(2, 51, 40), true, 40, ERR_UNSUPPORTED_DEVICE},
    {"model 50 is not asked", 2, 50, v(2, 50, 40), false, 0, ERR_UNSUPPORTED_DEVICE},
    {"type 3", 3, 52, v(3, 52, 40), true, 40, ERR_UNSUPPORTED_DEVICE},
};

class OpenWindow : public SimFixture, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(OpenWindow, SetsBuildAndLastError) {
    const WindowCase& c = GetParam();
    sim.setVersion(c.type, c.model, 0);
    // The answer is set apart from the map so that the two can disagree: with v(3, 51, 40) only
    // the build is taken over, and the connection keeps type 2 and model 52 from the map.
    sim.setVersionAnswer(c.answer);
    open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(sim.countRequests(CMD_VERSION), c.queried ? 1u : 0u);
    EXPECT_EQ(device()->type, c.type);
    EXPECT_EQ(device()->model, c.model);
    EXPECT_EQ(device()->build, c.build);
    EXPECT_EQ(device()->lastError, c.lastError);
    EXPECT_EQ(qz_vostrel_getlasterror(h), c.lastError);
    // The version is put together from the fields kept at open, so a model that was never asked
    // reports build 0.
    EXPECT_EQ(qz_vostrel_get_version(h), v(c.type, c.model, c.build));
}

INSTANTIATE_TEST_SUITE_P(Versions, OpenWindow, ::testing::ValuesIn(kWindow), testsupport::NameFromWhat());

class Connection : public SimFixture {};

TEST_F(Connection, MapEntriesFillRegionsByIdWithBit15Ignored) {
    uint8_t map[BLOCK_SIZE];
    // Bytes that are not set below stay 0xFF, including the last two of each 8-byte entry, so
    // reading a wrong offset would give 0xFFFF.
    std::memset(map, 0xFF, sizeof map);
    put_u16(map + 4, 2 << 12 | 52);
    // Each row is id, first block, block count. 0x8002 is id 2 with bit 15 set. Ids 6 and 0 belong
    // to no region and must be skipped, since regions are stored at id - 1 and neither would fall
    // inside the five. Id 5 comes twice.
    const uint16_t entries[5][3] = {{0x8002, 10, 20}, {6, 30, 40}, {0, 50, 60}, {5, 70, 80}, {0x0005, 90, 100}};
    for (int k = 0; k < 5; ++k) {
        put_u16(map + 6 + 8 * k, entries[k][0]);
        put_u16(map + 8 + 8 * k, entries[k][1]);
        put_u16(map + 10 + 8 * k, entries[k][2]);
    }
    sim.write(0, map, sizeof map);
    open();
    EXPECT_EQ(qz_vostrel_getlasterror(h), 0);
    const Device* d = device();
    EXPECT_EQ(d->deviceWord, 2 << 12 | 52);
    EXPECT_EQ(d->region(REGION_SETTINGS).first, 10);
    EXPECT_EQ(d->region(REGION_SETTINGS).count, 20);
    // The later entry with the same id wins.
    EXPECT_EQ(d->region(REGION_GOODS).first, 90);
    EXPECT_EQ(d->region(REGION_GOODS).count, 100);
    for (RegionId id : {REGION_FISCAL, REGION_SUMMARIES, REGION_JOURNAL}) {
        EXPECT_EQ(d->region(id).first, 0) << id;
        EXPECT_EQ(d->region(id).count, 0) << id;
    }
}

TEST_F(Connection, StandardMapIsReadFromBlockZero) {
    open();
    ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
    const auto log = sim.requests();
    ASSERT_GE(log.size(), 2u);
    // The order matters: the map's model decides whether the version is asked at all.
    EXPECT_EQ(log[0].command, CMD_READ_BLOCKS);
    EXPECT_EQ(log[0].args, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(log[1].command, CMD_VERSION);
    EXPECT_EQ(log[1].args, (std::vector<uint32_t>{0}));
    const auto block0 = sim.block(0);
    for (int k = 0; k < 5; ++k) {
        const uint8_t* e = block0.data() + 6 + 8 * k;
        // Bit 15 is masked off as the library does, because the id is then used as an index.
        const int id = get_u16(e) & 0x7FFF;
        EXPECT_EQ(device()->regions[id - 1].first, get_u16(e + 2));
        EXPECT_EQ(device()->regions[id - 1].count, get_u16(e + 4));
    }
}

TEST_F(Connection, FailedMapReadKeepsEverythingZero) {
    // The map read is the first exchange of open, so it takes the fault, and open must then stop
    // before the version query.
    sim.injectFault(Fault::BadCrc);
    open();
    EXPECT_EQ(qz_vostrel_getlasterror(h), ERR_CRC);
    EXPECT_EQ(sim.countRequests(CMD_VERSION), 0u);
    EXPECT_EQ(device()->deviceWord, 0);
    for (const Region& r : device()->regions) EXPECT_EQ(r.count, 0);
    EXPECT_EQ(qz_vostrel_get_version(h), 0u);
}

TEST_F(Connection, SilentVersionQueryLeavesBuildZero) {
    // The map read still works, so model and regions are filled in although open ends with an
    // error.
    sim.setVersionSilent(true);
    open();
    EXPECT_EQ(qz_vostrel_getlasterror(h), ERR_NO_REPLY);
    EXPECT_EQ(device()->build, 0);
    EXPECT_EQ(device()->model, 52);
    EXPECT_EQ(device()->region(REGION_GOODS).count, 1000);
    // Asked again now, still nothing: 0, and the connection is not changed.
    EXPECT_EQ(qz_vostrel_get_version_sw(h), 0u);
    // One query from open and one from the call above, so a silent version query is not repeated
    // within a call.
    EXPECT_EQ(sim.countRequests(CMD_VERSION), 2u);
    EXPECT_EQ(qz_vostrel_getlasterror(h), ERR_NO_REPLY);
}

TEST_F(Connection, UnsupportedConnectionStaysUsable) {
    sim.setVersion(2, 51, 40);
    open();
    ASSERT_EQ(qz_vostrel_getlasterror(h), ERR_UNSUPPORTED_DEVICE);
    EXPECT_EQ(qz_vostrel_get_version_sw(h), v(2, 51, 40));
    uint8_t block[BLOCK_SIZE];
    EXPECT_EQ(device()->read_blocks(block, 0, 1), 0);
    // The successful block read must not clear the error that open stored.
    EXPECT_EQ(qz_vostrel_getlasterror(h), ERR_UNSUPPORTED_DEVICE);
}

TEST_F(Connection, VersionSwAsksTheTerminalEveryTime) {
    open();
    // Changed after open, so the new build can only come from a fresh query.
    sim.setVersionAnswer(v(2, 52, 77));
    EXPECT_EQ(qz_vostrel_get_version_sw(h), v(2, 52, 77));
    // The connection's own version is the one from open.
    EXPECT_EQ(qz_vostrel_get_version(h), v(2, 52, 30));
    sim.injectFault(Fault::BadMagic);
    EXPECT_EQ(qz_vostrel_get_version_sw(h), 0u);
}

TEST_F(Connection, RefusedConnectionReportsTheTransportCode) {
    // Taken before the stop, while the simulator is still listening on it.
    const uint16_t port = sim.port();
    sim.stop();
    DeviceHandle dead = qz_vostrel_open("127.0.0.1", port);
    ASSERT_NE(dead, nullptr);
    const Device* d = static_cast<const Device*>(dead);
    // The stored error stays 0 because no exchange set it; qz_vostrel_getlasterror still has to
    // return something other than 0, the transport's code.
    EXPECT_EQ(d->lastError, 0);
    EXPECT_NE(qz_vostrel_getlasterror(dead), 0);
    EXPECT_EQ(d->deviceWord, 0);
    EXPECT_EQ(qz_vostrel_get_version(dead), 0u);
    // Still sends, and gets nothing.
    EXPECT_EQ(qz_vostrel_get_version_sw(dead), 0u);
    // A failed open still returns a handle that has to be closed, and the fixture does not know
    // this one.
    qz_vostrel_close(dead);
}

TEST(ConnectionNullHandle, AnswersZeroAndDoesNothing) {
    EXPECT_EQ(qz_vostrel_getlasterror(nullptr), 0);
    EXPECT_EQ(qz_vostrel_get_version(nullptr), 0u);
    EXPECT_EQ(qz_vostrel_get_version_sw(nullptr), 0u);
    EXPECT_EQ(qz_vostrel_close(nullptr), 0);
}

TEST_F(Connection, CloseRemovesFromRegistryAndASecondCloseIsHarmless) {
    // The count is compared with its value at the start, since the fixture may hold connections of
    // its own.
    const size_t before = registry_size();
    DeviceHandle other = qz_vostrel_open("127.0.0.1", sim.port());
    EXPECT_EQ(registry_size(), before + 1);
    qz_vostrel_close(other);
    EXPECT_EQ(registry_size(), before);
    qz_vostrel_close(other);  // already gone: must not free it again
    EXPECT_EQ(registry_size(), before);
}

// A thread cancelled while open waits for a terminal that never answers
// ends as a cancelled thread should: its unwinding passes through the
// library's and the transport's catch-alls (swallowing it would end the
// process), and the connection it was opening is unregistered on the way.
TEST(ConnectionCancelled, ThreadCancelledInsideOpenEndsCleanly) {
    loopback::Listener terminal;  // the kernel completes the connect; nobody ever answers
    const uint16_t port = terminal.port();
    const size_t before = registry_size();
    EXPECT_EQ(testsupport::cancelInChild(
                  [port] {
                      // The loop goes back into open if one attempt gives up before the
                      // cancellation comes, so the thread is found at work whenever that happens.
                      for (;;) qz_vostrel_close(qz_vostrel_open("127.0.0.1", port));
                  },
                  300, [before] { return registry_size() == before; }),
              "cancelled");
}

TEST_F(Connection, ManyThreadsOpenAndCloseAtOnce) {
    constexpr int kThreads = 12;
    constexpr int kRounds = 8;
    const size_t before = registry_size();
    // The workers only count failures; the main thread checks the total after joining them.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                DeviceHandle c = qz_vostrel_open("127.0.0.1", sim.port());
                if (qz_vostrel_getlasterror(c) != 0 || qz_vostrel_get_version(c) != v(2, 52, 30)) ++failures;
                uint8_t block[BLOCK_SIZE];
                // Each thread reads a block of its own, 1 to 12, on its own connection, and block
                // 0 with the map is left out.
                if (static_cast<Device*>(c)->read_blocks(block, uint16_t(1 + t), 1) != 0) ++failures;
                qz_vostrel_close(c);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // A lost update in the registry under concurrent opens and closes would leave the count off.
    EXPECT_EQ(registry_size(), before);
}

}  // namespace
