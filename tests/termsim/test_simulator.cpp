// The simulator seen from the wire: raw frames in, raw frames out.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "RawClient.h"
#include "SimulatorFixture.h"
#include "qzutils.h"
#include "termsim/Simulator.h"

using rawclient::Client;
using rawclient::frame;
using rawclient::Reply;
using termsim::Fault;

namespace {

constexpr uint8_t kStatus = 0xAC;

class SimTest : public testsupport::SimulatorFixture {
protected:
    static std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
        return v;
    }
};

TEST_F(SimTest, BlockZeroHoldsTheStandardMap) {
    Client c(sim.port());
    Reply r = c.exchange(frame(0xC2, {0, 1}));
    ASSERT_TRUE(r.wellFormed());
    EXPECT_EQ(r.command(), 0xC2);
    ASSERT_EQ(r.argc(), 1);
    EXPECT_EQ(r.arg(0), 1u);
    const std::vector<uint8_t> b = r.data();
    ASSERT_EQ(b.size(), 256u);
    const std::vector<uint8_t> head{0x00, 0x55, 0x00, 0xAA, 0x34, 0x20,               // magic, device word 2 << 12 | 52
                                    1,    0,    1,    0,    4,    0,    0xFF, 0xFF,   // fiscal
                                    2,    0,    5,    0,    10,   0,    0xFF, 0xFF,   // settings
                                    3,    0,    15,   0,    64,   0,    0xFF, 0xFF,   // summaries
                                    4,    0,    79,   0,    0x42, 0x0B, 0xFF, 0xFF,   // journal, 2882 blocks
                                    5,    0,    0x91, 0x0B, 0xE8, 0x03, 0xFF, 0xFF};  // goods at 2961, 1000 blocks
    EXPECT_TRUE(std::equal(head.begin(), head.end(), b.begin()));
    EXPECT_TRUE(std::all_of(b.begin() + 46, b.end(), [](uint8_t x) { return x == 0xFF; }));
    // The rest of the memory starts erased.
    EXPECT_EQ(sim.block(1), std::vector<uint8_t>(256, 0xFF));
    EXPECT_EQ(sim.block(4095), std::vector<uint8_t>(256, 0xFF));
}

TEST_F(SimTest, WriteReadEraseRoundTrip) {
    Client c(sim.port());
    const auto data = pattern(3 * 256, 5);
    for (uint8_t cmd : {uint8_t(0xC3), uint8_t(0xC5)}) {
        Reply w = c.exchange(frame(cmd, {4093, 3}, data));
        ASSERT_TRUE(w.wellFormed());
        EXPECT_EQ(w.command(), kStatus);
        ASSERT_EQ(w.argc(), 1);
        EXPECT_EQ(w.arg(0), 0u);
        EXPECT_EQ(sim.read(4093 * 256, 3 * 256), data);

        Reply r = c.exchange(frame(0xC2, {4093, 3}));
        ASSERT_TRUE(r.wellFormed());
        EXPECT_EQ(r.arg(0), 3u);
        EXPECT_EQ(r.data(), data);

        Reply e = c.exchange(frame(0xC4, {4094, 2}));
        ASSERT_TRUE(e.wellFormed());
        EXPECT_EQ(e.command(), kStatus);
        EXPECT_EQ(e.arg(0), 0u);
        EXPECT_EQ(sim.block(4093), std::vector<uint8_t>(data.begin(), data.begin() + 256));
        EXPECT_EQ(sim.block(4094), std::vector<uint8_t>(256, 0xFF));
        EXPECT_EQ(sim.block(4095), std::vector<uint8_t>(256, 0xFF));
    }
    // Memory set from the test side reads back over the wire.
    const auto mine = pattern(256, 99);
    sim.write(2961 * 256, mine.data(), 256);
    EXPECT_EQ(c.exchange(frame(0xC2, {2961, 1})).data(), mine);
}

TEST_F(SimTest, RefusesWhatItCannotCarryOut) {
    struct Case {
        const char* what;
        std::vector<uint8_t> request;
    };
    const std::vector<Case> cases = {
        {"read past the end", frame(0xC2, {4095, 2})},
        {"read from block 4096", frame(0xC2, {4096, 1})},
        {"read count wrapping 32 bits", frame(0xC2, {1, 0xFFFFFFFF})},
        {"read with one argument", frame(0xC2, {0})},
        {"write payload shorter than count", frame(0xC3, {10, 2}, std::vector<uint8_t>(256))},
        {"write past the end", frame(0xC3, {4095, 2}, std::vector<uint8_t>(512))},
        {"erase past the end", frame(0xC4, {4000, 97})},
        {"string length disagrees", frame(0xD2, {5}, {'a', 'b'})},
        {"unknown command", frame(0x42, {0})},
        {"emulation without subcommand", frame(0xB1, {})},
        {"tax command asking 3", frame(0xD6, {3})},
    };
    Client c(sim.port());
    const auto before = sim.read(0, termsim::kBlockSize * termsim::kBlockCount);
    for (const auto& k : cases) {
        Reply r = c.exchange(k.request);
        ASSERT_TRUE(r.wellFormed()) << k.what;
        EXPECT_EQ(r.command(), kStatus) << k.what;
        ASSERT_EQ(r.argc(), 1) << k.what;
        EXPECT_EQ(r.arg(0), termsim::kStatusRefused) << k.what;
    }
    EXPECT_EQ(sim.read(0, termsim::kBlockSize * termsim::kBlockCount), before);
    EXPECT_TRUE(sim.strings().empty());
}

TEST_F(SimTest, RegistrationRecordsNeedTheFiscalWriteFromBuild30) {
    struct Case {
        uint16_t build;
        uint8_t command;
        uint32_t first, count;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {30, 0xC3, 4, 2, false},  // overlaps the last fiscal block
        {30, 0xC3, 0, 1, true},   // the map itself
        {30, 0xC3, 5, 1, true},   // settings
        {30, 0xC5, 1, 4, true},  {29, 0xC3, 1, 4, true},
    };
    Client c(sim.port());
    uint8_t seed = 1;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "build " << k.build << " cmd " << int(k.command) << " block " << k.first);
        sim.setVersion(2, 52, k.build);
        const auto data = pattern(k.count * 256, seed++);
        const auto before = sim.read(k.first * 256, k.count * 256);
        Reply r = c.exchange(frame(k.command, {k.first, k.count}, data));
        ASSERT_TRUE(r.wellFormed());
        EXPECT_EQ(r.arg(0), k.accepted ? 0u : termsim::kStatusRefused);
        EXPECT_EQ(sim.read(k.first * 256, k.count * 256), k.accepted ? data : before);
        sim.writeStandardMap();
    }
}

TEST_F(SimTest, VersionAnswers) {
    Client c(sim.port());
    EXPECT_EQ(c.exchange(frame(0xC1, {0})).arg(0), 0x2034001Eu);

    sim.setVersion(2, 51, 255);
    EXPECT_EQ(c.exchange(frame(0xC1, {0})).arg(0), 0x203300FFu);
    EXPECT_EQ(sim.read(4, 2), (std::vector<uint8_t>{0x33, 0x20}));

    sim.setVersionAnswer(26);  // old firmware: zero high half
    EXPECT_EQ(c.exchange(frame(0xC1, {0})).arg(0), 26u);

    sim.setVersionSilent(true);
    Reply none = c.exchange(frame(0xC1, {0}), 200);
    EXPECT_TRUE(none.bytes.empty());
    EXPECT_FALSE(none.closed);
    sim.setVersionSilent(false);
    EXPECT_EQ(c.exchange(frame(0xC1, {0})).arg(0), 26u);
}

TEST_F(SimTest, TaxCommandFollowsTheFirmwareBuild) {
    std::vector<uint8_t> table = pattern(3 * 24, 1);
    table.push_back(0xAA);  // a partial record is not part of the table
    sim.setTaxTable(table);
    Client c(sim.port());

    Reply count = c.exchange(frame(0xD6, {2}));
    ASSERT_TRUE(count.wellFormed());
    EXPECT_EQ(count.arg(0), 3u);
    EXPECT_TRUE(count.data().empty());

    Reply t = c.exchange(frame(0xD6, {1}));
    ASSERT_TRUE(t.wellFormed());
    EXPECT_EQ(t.arg(0), 3u);
    EXPECT_EQ(t.data(), std::vector<uint8_t>(table.begin(), table.begin() + 72));

    // Before build 28 (and on old firmware, counted as 26) the command is unknown.
    for (uint32_t answer : {0x2034001Bu, 30u}) {
        sim.setVersionAnswer(answer);
        Reply r = c.exchange(frame(0xD6, {2}));
        EXPECT_EQ(r.command(), kStatus) << answer;
        EXPECT_EQ(r.arg(0), termsim::kStatusRefused) << answer;
    }
}

TEST_F(SimTest, KeysStringsSyncAndKeyLog) {
    Client c(sim.port());
    EXPECT_EQ(c.exchange(frame(0xD1, {0x1234})).arg(0), 0u);
    EXPECT_EQ(c.exchange(frame(0xD1, {0x0D})).arg(0), 0u);
    EXPECT_EQ(sim.keys(), (std::vector<uint16_t>{0x1234, 0x0D}));

    EXPECT_EQ(c.exchange(frame(0xD2, {3}, {'a', 'b', 'c'})).arg(0), 0u);
    EXPECT_EQ(c.exchange(frame(0xD2, {0})).arg(0), 0u);
    EXPECT_EQ(c.exchange(frame(0xD2, {1}, {0xC0})).arg(0), 0u);
    EXPECT_EQ(sim.strings(), (std::vector<uint8_t>{'a', 'b', 'c', 0xC0}));

    EXPECT_EQ(c.exchange(frame(0xD3, {0xFFFFFFFE})).command(), kStatus);
    EXPECT_EQ(sim.syncValue(), -2);
    sim.setSyncValue(777);
    Reply s = c.exchange(frame(0xD4, {0}));
    ASSERT_TRUE(s.wellFormed());
    EXPECT_EQ(s.arg(0), 777u);

    Reply k = c.exchange(frame(0xD5, {0}));
    ASSERT_TRUE(k.wellFormed());
    EXPECT_EQ(k.data(), std::vector<uint8_t>(1000, 0));
    const auto log = pattern(1000, 3);
    sim.setKeyLog(log);
    EXPECT_EQ(c.exchange(frame(0xD5, {0})).data(), log);
}

TEST_F(SimTest, EmulationAnswers) {
    sim.setFremuAnswer(0xFFFFFFEB, 123456);
    Client c(sim.port());
    Reply r = c.exchange(frame(0xB1, {5, 255, 2}));
    ASSERT_TRUE(r.wellFormed());
    ASSERT_EQ(r.argc(), 1);
    EXPECT_EQ(r.arg(0), 0xFFFFFFEBu);

    Reply money = c.exchange(frame(0xB1, {10}));
    ASSERT_TRUE(money.wellFormed());
    ASSERT_EQ(money.argc(), 2);
    EXPECT_EQ(money.arg(1), 123456u);

    Reply item = c.exchange(frame(0xB1, {6}, std::vector<uint8_t>(116)));
    EXPECT_EQ(item.arg(0), 0xFFFFFFEBu);
}

TEST_F(SimTest, RequestLogKeepsCommandArgumentsAndPayload) {
    Client c(sim.port());
    const auto data = pattern(256, 1);
    c.exchange(frame(0xC1, {0}));
    c.exchange(frame(0xC3, {7, 1}, data));
    c.exchange(frame(0xC2, {7, 1}));
    c.exchange(frame(0x42, {1, 2, 3}));

    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].command, 0xC1);
    EXPECT_EQ(log[0].args, std::vector<uint32_t>{0});
    EXPECT_EQ(log[1].command, 0xC3);
    EXPECT_EQ(log[1].args, (std::vector<uint32_t>{7, 1}));
    EXPECT_EQ(log[1].payload, data);
    EXPECT_TRUE(log[2].payload.empty());
    EXPECT_EQ(log[3].args, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(sim.countRequests(0xC2), 1u);
    EXPECT_EQ(sim.countRequests(0xC4), 0u);

    sim.clearRequests();
    EXPECT_TRUE(sim.requests().empty());
    // A frame the terminal throws away is not a request.
    Client bad(sim.port());
    auto f = frame(0xC4, {0, 1});
    f[6] ^= 1;
    bad.send(f);
    EXPECT_TRUE(bad.receive(2000).closed);
    EXPECT_EQ(sim.countRequests(0xC4), 0u);

    sim.setRequestLogging(false);
    c.exchange(frame(0xC1, {0}));
    EXPECT_TRUE(sim.requests().empty());
}

// ---- faults --------------------------------------------------------------

TEST_F(SimTest, FaultsSpoilTheReplyAsAsked) {
    const auto readBlock0 = frame(0xC2, {0, 1});
    const auto erase = frame(0xC4, {100, 1});
    struct Case {
        const char* what;
        Fault fault;
        uint32_t param;
        std::vector<uint8_t> request;
        int timeoutMs;
        std::function<void(const Reply&)> check;
    };
    const std::vector<Case> cases = {
        {"no reply", Fault::NoReply, 0, readBlock0, 200,
         [](const Reply& r) {
             EXPECT_TRUE(r.bytes.empty());
             EXPECT_FALSE(r.closed);
         }},
        {"short reply, default 10", Fault::ShortReply, 0, readBlock0, 1000,
         [](const Reply& r) { EXPECT_EQ(r.bytes.size(), 10u); }},
        {"short reply of 20", Fault::ShortReply, 20, readBlock0, 1000,
         [](const Reply& r) { EXPECT_EQ(r.bytes.size(), 20u); }},
        {"bad magic", Fault::BadMagic, 0, readBlock0, 2000,
         [](const Reply& r) {
             ASSERT_EQ(r.bytes.size(), 16u + 256u);
             EXPECT_FALSE(r.bytes[0] == 0xEF && r.bytes[1] == 0xBE);
         }},
        {"bad length", Fault::BadLength, 0, erase, 1000,
         [](const Reply& r) {
             // Announces one byte more than it carries.
             ASSERT_EQ(r.bytes.size(), 16u);
             EXPECT_EQ(rawclient::get32(r.bytes, 2), 7u);
         }},
        {"bad crc", Fault::BadCrc, 0, readBlock0, 2000,
         [](const Reply& r) {
             ASSERT_EQ(r.bytes.size(), 16u + 256u);
             EXPECT_EQ(rawclient::get32(r.bytes, 2), 262u);
             EXPECT_FALSE(r.wellFormed());
         }},
        {"status with two arguments", Fault::StatusTwoArgs, 0, erase, 2000,
         [](const Reply& r) {
             ASSERT_TRUE(r.wellFormed());
             EXPECT_EQ(r.command(), kStatus);
             EXPECT_EQ(r.argc(), 2);
         }},
        {"wrong block count", Fault::WrongBlockCount, 0, frame(0xC2, {4094, 1}), 2000,
         [](const Reply& r) {
             ASSERT_TRUE(r.wellFormed());
             EXPECT_EQ(r.arg(0), 2u);
             EXPECT_EQ(r.data().size(), 512u);
         }},
        {"wrong block count at the memory end", Fault::WrongBlockCount, 0, frame(0xC2, {4095, 1}), 2000,
         [](const Reply& r) {
             ASSERT_TRUE(r.wellFormed());
             EXPECT_EQ(r.arg(0), 2u);
             EXPECT_EQ(r.data(), std::vector<uint8_t>(512, 0xFF));
         }},
        {"refusal", Fault::Refuse, 7, readBlock0, 2000,
         [](const Reply& r) {
             ASSERT_TRUE(r.wellFormed());
             EXPECT_EQ(r.command(), kStatus);
             ASSERT_EQ(r.argc(), 1);
             EXPECT_EQ(r.arg(0), 7u);
         }},
        {"delay", Fault::Delay, 300, readBlock0, 2000,
         [](const Reply& r) {
             ASSERT_TRUE(r.wellFormed());
             EXPECT_EQ(r.arg(0), 1u);
         }},
        {"dropped connection", Fault::DropConnection, 0, readBlock0, 2000,
         [](const Reply& r) {
             EXPECT_TRUE(r.bytes.empty());
             EXPECT_TRUE(r.closed);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        sim.clearRequests();
        sim.injectFault(k.fault, 1, k.param);
        Client c(sim.port());
        Reply r = c.exchange(k.request, k.timeoutMs);
        k.check(r);
        // The fault is used up: a fresh connection gets a sound reply.
        Client next(sim.port());
        Reply ok = next.exchange(frame(0xC1, {0}));
        EXPECT_TRUE(ok.wellFormed());
        EXPECT_EQ(ok.arg(0), 0x2034001Eu);
        EXPECT_EQ(sim.requests().size(), 2u);
    }
}

TEST_F(SimTest, DelayHoldsTheReplyBack) {
    sim.injectFault(Fault::Delay, 1, 400);
    Client c(sim.port());
    c.send(frame(0xC1, {0}));
    EXPECT_TRUE(c.receive(150).bytes.empty());
    EXPECT_TRUE(c.receive(2000).wellFormed());
}

TEST_F(SimTest, FaultsCountAndQueueAcrossConnections) {
    sim.injectFault(Fault::NoReply, 2);
    sim.injectFault(Fault::Refuse, 1, 9);
    Client a(sim.port()), b(sim.port());
    EXPECT_TRUE(a.exchange(frame(0xC1, {0}), 150).bytes.empty());
    EXPECT_TRUE(b.exchange(frame(0xC1, {0}), 150).bytes.empty());
    EXPECT_EQ(a.exchange(frame(0xC1, {0})).arg(0), 9u);
    EXPECT_EQ(b.exchange(frame(0xC1, {0})).arg(0), 0x2034001Eu);

    sim.injectFault(Fault::NoReply, 5);
    sim.clearFaults();
    EXPECT_TRUE(a.exchange(frame(0xC1, {0})).wellFormed());
}

TEST_F(SimTest, SpoiltRepliesStillCarryOutTheRequest) {
    // A reply lost on the way back does not undo the write; a refusal or a
    // dropped connection means nothing was done.
    const auto data = pattern(256, 42);
    sim.injectFault(Fault::NoReply);
    Client c(sim.port());
    c.send(frame(0xC3, {200, 1}, data));
    // Requests of one connection are served in order: once this is
    // answered, the write has been dealt with.
    ASSERT_TRUE(c.exchange(frame(0xC1, {0})).wellFormed());
    EXPECT_EQ(sim.block(200), data);

    for (Fault f : {Fault::Refuse, Fault::DropConnection}) {
        sim.injectFault(f, 1, 1);
        Client(sim.port()).exchange(frame(0xC4, {200, 1}), 500);
        EXPECT_EQ(sim.block(200), data);
    }
}

// ---- bad input -----------------------------------------------------------

TEST_F(SimTest, GarbageEndsOnlyItsOwnConnection) {
    auto withLength = [](uint32_t len, std::vector<uint8_t> tail) {
        std::vector<uint8_t> f{0xEF, 0xBE};
        rawclient::put32(f, len);
        rawclient::put32(f, 0);
        f.insert(f.end(), tail.begin(), tail.end());
        return f;
    };
    auto badCrc = frame(0xC1, {0});
    badCrc[7] ^= 0x80;
    auto argcTooBig = frame(0xC1, {0});
    argcTooBig[11] = 200;  // claims 800 bytes of arguments in a 6-byte body
    rawclient::put32(argcTooBig, 0);
    argcTooBig.resize(16);
    {
        std::vector<uint8_t> body(argcTooBig.begin() + 10, argcTooBig.end());
        uint32_t crc = qz_crc32(body.data(), int32_t(body.size()));
        for (int i = 0; i < 4; ++i) argcTooBig[6 + i] = uint8_t(crc >> (8 * i));
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"text", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n'}},
        {"wrong magic",
         [] {
             auto f = frame(0xC1, {0});
             f[0] = 0xEE;
             return f;
         }()},
        {"length 0", withLength(0, {})},
        {"length 1", withLength(1, {0xC1})},
        {"length 4 GiB", withLength(0xFFFFFFFF, {0xC2, 2, 0, 0})},
        {"length just past a whole-memory write", withLength(2 + 4 * 255 + 4096 * 256 + 1, {})},
        {"bad crc", badCrc},
        {"arguments beyond the frame", argcTooBig},
    };

    Client good(sim.port());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Client bad(sim.port());
        ASSERT_TRUE(bad.send(k.bytes));
        Reply r = bad.receive(2000);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_TRUE(r.closed);
        Reply ok = good.exchange(frame(0xC2, {0, 1}));
        EXPECT_TRUE(ok.wellFormed());
        EXPECT_EQ(ok.arg(0), 1u);
    }
    EXPECT_EQ(sim.requests().size(), cases.size());  // only the good client's reads
}

TEST_F(SimTest, StalledAndShortFramesDoNotHoldUpOthers) {
    // One peer stops in the middle of a head, another in the middle of a
    // body announcing a megabyte; a third one is served meanwhile.
    Client halfHead(sim.port());
    halfHead.send({0xEF, 0xBE, 0x10});
    Client halfBody(sim.port());
    auto big = frame(0xC3, {0, 4096}, std::vector<uint8_t>(4096 * 256, 0x11));
    big.resize(5000);
    halfBody.send(big);

    Client good(sim.port());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(good.exchange(frame(0xC1, {0})).wellFormed());
    EXPECT_EQ(sim.block(0)[0], 0x00);  // the half write changed nothing
    // stop() must not wait for the stalled peers.
}

TEST_F(SimTest, ServesManyConnectionsAtOnce) {
    constexpr int kClients = 8;
    std::vector<std::thread> threads;
    std::vector<int> good(kClients, 0);
    for (int t = 0; t < kClients; ++t) {
        threads.emplace_back([this, t, &good] {
            Client c(sim.port());
            const auto data = pattern(256, uint8_t(t));
            for (int i = 0; i < 20; ++i) {
                const uint32_t blk = 3000 + uint32_t(t);
                if (c.exchange(frame(0xC3, {blk, 1}, data)).arg(0) != 0) return;
                if (c.exchange(frame(0xC2, {blk, 1})).data() != data) return;
                ++good[size_t(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kClients; ++t) EXPECT_EQ(good[size_t(t)], 20) << t;
    EXPECT_EQ(sim.countRequests(0xC3), size_t(kClients) * 20);
}

TEST(SimLifecycle, StopsWithPeersConnectedAndStartsAgain) {
    termsim::Simulator sim;
    const uint16_t p = sim.start();
    ASSERT_NE(p, 0);
    EXPECT_EQ(sim.start(), p);  // already running
    Client idle(p);
    sim.injectFault(Fault::Delay, 1, 60000);
    Client waiting(p);
    waiting.send(frame(0xC1, {0}));
    // A peer that asks for megabytes and never reads leaves the terminal
    // stuck in a send.
    Client deaf(p);
    for (int i = 0; i < 20; ++i) deaf.send(frame(0xC2, {0, 4096}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sim.stop();
    EXPECT_EQ(sim.port(), 0);
    EXPECT_TRUE(idle.receive(1000).closed);

    const uint16_t again = sim.start();
    ASSERT_NE(again, 0);
    Client c(again);
    EXPECT_TRUE(c.exchange(frame(0xC1, {0})).wellFormed());
}

TEST(SimLifecycle, TakenPortGivesZero) {
    termsim::Simulator a, b;
    const uint16_t p = a.start();
    ASSERT_NE(p, 0);
    EXPECT_EQ(b.start(p), 0);
}

}  // namespace
