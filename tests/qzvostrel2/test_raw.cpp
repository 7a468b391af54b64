// Remote keys, the sync value, the key log, raw block access by absolute
// number, and the memory map writer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Device.h"
#include "SimFixture.h"
#include "qz_vostrel.h"

using namespace vostrel;
using termsim::Fault;

namespace {

using Bytes = std::vector<uint8_t>;

// Byte k is seed + 13k modulo 256, so seed 3 gives 3, 16, 29 and, at k = 20, 263 wrapped to 7.
// Because 13 is odd, values repeat only after 256 bytes, and a copy shifted by less than that
// cannot compare equal.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t k = 0; k < n; ++k) b[k] = uint8_t(seed + k * 13);
    return b;
}

using RawTest = OpenSimFixture;

// --- keys, strings, sync value ----------------------------------------------

TEST_F(RawTest, KeysAreSentAsTheirLow16Bits) {
    // The three keys cover a value that fits, one with bits above the low 16 (0x12345 becomes
    // 0x2345) and a negative one (-1 becomes 0xFFFF). None of them is refused: the upper bits are
    // dropped and the call still answers 0.
    EXPECT_EQ(qz_vostrel_send_key(h, 0x41), 0);
    EXPECT_EQ(qz_vostrel_send_key(h, 0x12345), 0);
    EXPECT_EQ(qz_vostrel_send_key(h, -1), 0);
    EXPECT_EQ(sim.keys(), (std::vector<uint16_t>{0x41, 0x2345, 0xFFFF}));
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].command, CMD_SEND_KEY);
    // The frame argument is already cut to 16 bits, so the truncation happens in the library
    // before sending and not in the simulator.
    EXPECT_EQ(log[1].args, (std::vector<uint32_t>{0x2345}));
}

// The text holds a zero byte in the middle, so the length must come from the caller's argument.
// Stopping at the first zero would send 3 bytes instead of 5.
TEST_F(RawTest, StringsCarryTheirLengthAndBytes) {
    const uint8_t text[] = {'1', '2', 0xC0, 0x00, '\n'};
    EXPECT_EQ(qz_vostrel_send_string(h, text, sizeof text), 0);
    EXPECT_EQ(qz_vostrel_send_string(h, text, 0), 0);
    // Both sends add to the same record in the simulator, so this equality also shows that the
    // zero-length send contributed no bytes.
    EXPECT_EQ(sim.strings(), Bytes(text, text + sizeof text));
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].args, (std::vector<uint32_t>{5}));
    // The empty string is a bare 16-byte frame with argument 0.
    EXPECT_EQ(log[1].command, CMD_SEND_STRING);
    EXPECT_EQ(log[1].args, (std::vector<uint32_t>{0}));
    EXPECT_TRUE(log[1].payload.empty());
}

// The value is checked inside the simulator before it is read back. Otherwise a conversion error
// in set_sync could be cancelled by the opposite error in get_sync. A negative number is used
// because its upper bits (0xFFFE1DC0 as 32 bits) expose a lost sign or a narrower type.
TEST_F(RawTest, SyncValueRoundTripsAsSigned) {
    EXPECT_EQ(qz_vostrel_set_sync(h, -123456), 0);
    EXPECT_EQ(sim.syncValue(), -123456);
    int value = 0;
    EXPECT_EQ(qz_vostrel_get_sync(h, &value), 0);
    EXPECT_EQ(value, -123456);
}

// The output is written only after the answer has been accepted. The simulator holds 7 and the
// caller 99, so a value stored too early would show up as 7.
TEST_F(RawTest, FailedSyncQueryKeepsTheCallersValue) {
    sim.setSyncValue(7);
    int value = 99;
    sim.injectFault(Fault::BadCrc);
    EXPECT_EQ(qz_vostrel_get_sync(h, &value), ERR_CRC);
    EXPECT_EQ(value, 99);
}

// --- key log ----------------------------------------------------------------

TEST_F(RawTest, KeyLogCopiesTheThousandBytes) {
    const Bytes log = pattern(1000, 3);
    sim.setKeyLog(log);
    Bytes buffer(1000, 0);
    EXPECT_EQ(qz_vostrel_get_keylog(h, buffer.data()), 0);
    EXPECT_EQ(buffer, log);
}

TEST_F(RawTest, ShortKeyLogIsNeverReadPastItsEnd) {
    // Empty, clearly short and one byte short of the required 1000. The last size catches an
    // off-by-one in the length check. The untouched 0xAB fill shows that not even the bytes that
    // did arrive are copied.
    for (size_t size : {size_t(0), size_t(10), size_t(999)}) {
        SCOPED_TRACE(size);
        sim.setKeyLog(pattern(size, 5));
        Bytes buffer(1000, 0xAB);
        EXPECT_EQ(qz_vostrel_get_keylog(h, buffer.data()), ERR_DATA_LENGTH);
        EXPECT_EQ(buffer, Bytes(1000, 0xAB));
    }
}

// A fault in the frame itself is reported under its own code, not as a length error, and the
// caller's buffer stays as it was.
TEST_F(RawTest, FailedKeyLogLeavesTheBuffer) {
    Bytes buffer(1000, 0xAB);
    sim.injectFault(Fault::BadMagic);
    EXPECT_EQ(qz_vostrel_get_keylog(h, buffer.data()), ERR_MAGIC);
    EXPECT_EQ(buffer, Bytes(1000, 0xAB));
}

// --- raw blocks -------------------------------------------------------------

struct RawRefusal {
    // Used as the test name suffix, so it must be unique within the suite and hold only characters
    // that GoogleTest accepts in names.
    const char* what;
    bool multi;  // sys_2 instead of sys_1
    uint16_t block;
    // For sys_1 this is the mode, where 1 reads and 2 writes a block. For sys_2 it is the number
    // of blocks to read.
    uint16_t modeOrCount;
};

class RawRange : public RawTest, public ::testing::WithParamInterface<RawRefusal> {};

TEST_P(RawRange, RefusedWithoutAFrame) {
    const RawRefusal& c = GetParam();
    // One fill serves reads and writes alike: a refused call must neither store into the buffer
    // nor send anything from it.
    Bytes buffer(8 * BLOCK_SIZE, 0x5A);
    const int rc = c.multi ? qz_vostrel_sys_2(h, buffer.data(), c.block, c.modeOrCount)
                           : qz_vostrel_sys_1(h, buffer.data(), c.block, c.modeOrCount);
    EXPECT_EQ(rc, ERR_RANGE);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(buffer, Bytes(8 * BLOCK_SIZE, 0x5A));
}

// Blocks run from 0 to 4095 and the sum of first block and count may reach 4096 but not pass it,
// so 4095 + 2 = 4097 is refused. In the last case 1 + 0xFFFF is 65536, which would be 0 in 16
// bits, so the sum has to be formed in a wider type. Writing is refused for blocks 0 and 6, while
// block 5 is accepted in the next test.
INSTANTIATE_TEST_SUITE_P(Cases, RawRange,
                         ::testing::Values(RawRefusal{"WriteOtherThanBlock5", false, 6, 2},
                                           RawRefusal{"WriteBlock0", false, 0, 2}, RawRefusal{"Mode3", false, 5, 3},
                                           RawRefusal{"Mode0", false, 5, 0},
                                           RawRefusal{"ReadBlock4096", false, 4096, 1},
                                           RawRefusal{"MultiFromBlock4096", true, 4096, 1},
                                           RawRefusal{"MultiPastTheEnd", true, 4095, 2},
                                           RawRefusal{"MultiCountWrapsNothing", true, 1, 0xFFFF}),
                         [](const ::testing::TestParamInfo<RawRefusal>& info) { return std::string(info.param.what); });

TEST_F(RawTest, SingleBlockReadAndSystemBlockWrite) {
    const Bytes last = pattern(BLOCK_SIZE, 1);
    // The data is placed directly in simulator memory, so the read is checked without relying on
    // the library's own write path. Block 4095 is the highest number that is accepted.
    sim.write(4095 * BLOCK_SIZE, last.data(), BLOCK_SIZE);
    Bytes buffer(BLOCK_SIZE, 0);
    EXPECT_EQ(qz_vostrel_sys_1(h, buffer.data(), 4095, 1), 0);
    EXPECT_EQ(buffer, last);

    const Bytes system = pattern(BLOCK_SIZE, 77);
    // The call takes a writable pointer because the same parameter receives data in mode 1, so a
    // copy is passed and the expected bytes stay constant.
    Bytes out = system;
    EXPECT_EQ(qz_vostrel_sys_1(h, out.data(), 5, 2), 0);
    EXPECT_EQ(sim.block(5), system);
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].command, CMD_WRITE_BLOCKS);
    // The arguments are first block and count. The single-block call uses the general block
    // command with a count of 1.
    EXPECT_EQ(log[1].args, (std::vector<uint32_t>{5, 1}));
}

TEST_F(RawTest, MultiBlockReadIsOneFrame) {
    const Bytes data = pattern(4 * BLOCK_SIZE, 9);
    sim.write(100 * BLOCK_SIZE, data.data(), uint32_t(data.size()));
    Bytes buffer(4 * BLOCK_SIZE, 0);
    EXPECT_EQ(qz_vostrel_sys_2(h, buffer.data(), 100, 4), 0);
    EXPECT_EQ(buffer, data);
    // The upper edge of the range: 4095 + 1 = 4096 is still allowed, while the refusal table has
    // the same start with a count of 2.
    Bytes one(BLOCK_SIZE, 0);
    EXPECT_EQ(qz_vostrel_sys_2(h, one.data(), 4095, 1), 0);
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].args, (std::vector<uint32_t>{100, 4}));
    EXPECT_EQ(log[1].args, (std::vector<uint32_t>{4095, 1}));
}

// The largest request the range check admits, 0 + 4096. It must travel as one request, so neither
// the count nor the reply length may be limited to a smaller chunk.
TEST_F(RawTest, WholeMemoryInOneFrame) {
    Bytes buffer(4096 * BLOCK_SIZE, 0);
    EXPECT_EQ(qz_vostrel_sys_2(h, buffer.data(), 0, 4096), 0);
    EXPECT_EQ(buffer, sim.read(0, 4096 * BLOCK_SIZE));
    EXPECT_EQ(sim.countRequests(CMD_READ_BLOCKS), 1u);
}

TEST_F(RawTest, FailedBlockReadLeavesTheBuffer) {
    Bytes buffer(2 * BLOCK_SIZE, 0x33);
    sim.injectFault(Fault::BadCrc);
    EXPECT_EQ(qz_vostrel_sys_1(h, buffer.data(), 7, 1), ERR_CRC);
    // An injected fault has to be set again for the second call, which must report the new error
    // and not the earlier CRC one. The final comparison covers both calls.
    sim.injectFault(Fault::WrongBlockCount);
    EXPECT_EQ(qz_vostrel_sys_2(h, buffer.data(), 7, 2), ERR_COUNT_MISMATCH);
    EXPECT_EQ(buffer, Bytes(2 * BLOCK_SIZE, 0x33));
}

TEST(RawNullArguments, AnswerZeroAndSendNothing) {
    termsim::Simulator sim;
    ASSERT_NE(sim.start(), 0);
    DeviceHandle h = qz_vostrel_open("127.0.0.1", sim.port());
    // Opening the connection exchanges frames of its own. They are dropped here so that the empty
    // log at the end speaks only for the calls below.
    sim.clearRequests();
    uint8_t buffer[BLOCK_SIZE] = {};
    int value = 5;
    // The sys_1 and sys_2 entries also pass block 4096, which alone would give ERR_RANGE. Getting
    // 0 shows that null arguments are tested before the range.
    const std::vector<std::function<int32_t()>> calls = {
        [&] { return qz_vostrel_send_key(nullptr, 1); },
        [&] { return qz_vostrel_send_string(nullptr, buffer, 1); },
        [&] { return qz_vostrel_send_string(h, nullptr, 1); },
        [&] { return qz_vostrel_set_sync(nullptr, 1); },
        [&] { return qz_vostrel_get_sync(nullptr, &value); },
        [&] { return qz_vostrel_get_sync(h, nullptr); },
        [&] { return qz_vostrel_get_keylog(nullptr, buffer); },
        [&] { return qz_vostrel_get_keylog(h, nullptr); },
        [&] { return qz_vostrel_sys_1(nullptr, buffer, 4096, 9); },
        [&] { return qz_vostrel_sys_1(h, nullptr, 4096, 9); },
        [&] { return qz_vostrel_sys_2(nullptr, buffer, 4096, 9); },
        [&] { return qz_vostrel_sys_2(h, nullptr, 4096, 9); },
        [&] { return qz_vostrel_check_mdr(nullptr); },
    };
    for (size_t k = 0; k < calls.size(); ++k) EXPECT_EQ(calls[k](), 0) << k;
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(value, 5);
    qz_vostrel_close(h);
}

// --- memory map writer ------------------------------------------------------

Bytes standardMap(uint16_t deviceWord) {
    // Bytes that no field covers stay 0xFF, including the last two of each 8-byte entry. The
    // comparison with block 0 therefore checks the filler too.
    Bytes m(BLOCK_SIZE, 0xFF);
    put_u32(m.data(), 0xAA005500u);
    put_u16(m.data() + 4, deviceWord);
    // Each row is id, first block, block count. The regions follow one another without gaps after
    // block 0: 1 + 4 = 5, 5 + 10 = 15, 15 + 64 = 79, 79 + 2882 = 2961.
    const uint16_t entries[5][3] = {{1, 1, 4}, {2, 5, 10}, {3, 15, 64}, {4, 79, 2882}, {5, 2961, 1000}};
    for (int k = 0; k < 5; ++k) {
        // Entries start at offset 6 and are 8 bytes apart, so the fifth (k = 4) has its id at 38,
        // first block at 40 and count at 42.
        put_u16(m.data() + 6 + 8 * k, entries[k][0]);
        put_u16(m.data() + 8 + 8 * k, entries[k][1]);
        put_u16(m.data() + 10 + 8 * k, entries[k][2]);
    }
    return m;
}

// A map that names other regions: the writer must replace it whole.
void writeForeignMap(termsim::Simulator& sim, uint16_t deviceWord) {
    Bytes m(BLOCK_SIZE, 0x00);
    put_u16(m.data() + 4, deviceWord);
    // Id 5 is put in the first slot on purpose. The test later finds block 100 under REGION_GOODS,
    // so regions are looked up by id and not by position.
    put_u16(m.data() + 6, 5);
    put_u16(m.data() + 8, 100);
    put_u16(m.data() + 10, 10);
    sim.write(0, m.data(), BLOCK_SIZE);
}

struct MapCase {
    const char* what;
    uint16_t type, model, build;
};

// Built on the fixture that does not open by itself, because version and map must be in place
// before open() reads them.
class MapWriter : public SimFixture, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapWriter, WritesTheStandardMapForLaterConnections) {
    const MapCase& c = GetParam();
    sim.setVersion(c.type, c.model, c.build);
    // The device word has the type in the top four bits and the model below: type 2, model 52
    // gives 0x2034.
    const uint16_t word = uint16_t(c.type << 12 | c.model);
    writeForeignMap(sim, word);
    open();
    // The caller may be a connection that open refused.
    EXPECT_EQ(qz_vostrel_getlasterror(h), ERR_UNSUPPORTED_DEVICE);
    sim.clearRequests();

    ASSERT_EQ(qz_vostrel_check_mdr(h), 0);
    EXPECT_EQ(sim.block(0), standardMap(word));
    const auto log = sim.requests();
    // Exactly two frames, with no read of block 0 between them: the writer asks for the version
    // and then replaces the block whole, without merging in the old map.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].command, CMD_VERSION);
    EXPECT_EQ(log[1].command, CMD_WRITE_BLOCKS);
    EXPECT_EQ(log[1].args, (std::vector<uint32_t>{0, 1}));
    // The calling connection keeps what it read at open.
    EXPECT_EQ(device()->region(REGION_GOODS).first, 100);
    EXPECT_EQ(device()->region(REGION_FISCAL).count, 0);

    // Only a new connection picks up the written map, so the result is checked through a second
    // handle while the first one stays open.
    DeviceHandle later = qz_vostrel_open("127.0.0.1", sim.port());
    const auto* d = static_cast<const Device*>(later);
    const uint16_t expected[5][2] = {{1, 4}, {5, 10}, {15, 64}, {79, 2882}, {2961, 1000}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(d->regions[k].first, expected[k][0]) << k;
        EXPECT_EQ(d->regions[k].count, expected[k][1]) << k;
    }
    EXPECT_EQ(d->deviceWord, word);
    qz_vostrel_close(later);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapWriter,
                         ::testing::Values(MapCase{"Model52Build20", 2, 52, 20},
                                           MapCase{"Model51AnyBuild", 2, 51, 300}),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.what); });

class MapWriterRefusal : public SimFixture, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapWriterRefusal, OtherTerminalsAreNotWritten) {
    const MapCase& c = GetParam();
    sim.setVersion(c.type, c.model, c.build);
    // Taken before open() so that a change made while connecting would be noticed as well.
    const Bytes before = sim.block(0);
    open();
    sim.clearRequests();
    EXPECT_EQ(qz_vostrel_check_mdr(h), ERR_NOT_MAP_MODEL);
    EXPECT_EQ(writeFrames(), 0u);
    EXPECT_EQ(sim.block(0), before);
}

// Models 50 and 53 lie on either side of the accepted 51 and 52. The type 3 case shows that a
// matching model number is not enough.
INSTANTIATE_TEST_SUITE_P(Cases, MapWriterRefusal,
                         ::testing::Values(MapCase{"Model53", 2, 53, 30}, MapCase{"Type3Model52", 3, 52, 30},
                                           MapCase{"Model50", 2, 50, 30}),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.what); });

TEST_F(RawTest, MapWriterWithoutVersionAnswerWritesNothing) {
    const Bytes before = sim.block(0);
    // Silenced after the connection is open, so the version learnt at open cannot stand in for the
    // missing answer. The silence is reported as a wrong model and not as a communication error.
    sim.setVersionSilent(true);
    EXPECT_EQ(qz_vostrel_check_mdr(h), ERR_NOT_MAP_MODEL);
    EXPECT_EQ(writeFrames(), 0u);
    EXPECT_EQ(sim.block(0), before);
}

TEST_F(RawTest, MapWriterTakesTheVersionFromTheTerminalNow) {
    // The map's device word says model 52, but the terminal now answers 53.
    sim.setVersionAnswer(uint32_t(2) << 28 | uint32_t(53) << 16 | 30);
    EXPECT_EQ(qz_vostrel_check_mdr(h), ERR_NOT_MAP_MODEL);
    EXPECT_EQ(writeFrames(), 0u);
}

}  // namespace
