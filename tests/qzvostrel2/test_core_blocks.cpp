// Block read, write and erase with their tries, and the record and byte ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CaseName.h"
#include "Device.h"
#include "SimFixture.h"
#include "TransportSpy.h"
#include "qz_vostrel.h"
#include "qzutils.h"

using namespace vostrel;
using termsim::Fault;

namespace {

using Bytes = std::vector<uint8_t>;
using Args = std::vector<uint32_t>;

// Checks each transfer from two sides: the requests the simulator logged and the bytes its memory
// holds afterwards. SetUp fills the memory, opens the connection and empties the log, in that
// order, so a test sees only the requests it caused itself.
class Blocks : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // A recognisable pattern over the whole memory after the map.
        Bytes pattern(size_t(termsim::kBlockCount - 1) * BLOCK_SIZE);
        // k * 31 alone repeats every 256 bytes and would make all blocks alike; adding k / 256
        // shifts each block by one, so bytes taken from a neighbouring block do not compare equal.
        for (size_t k = 0; k < pattern.size(); ++k) pattern[k] = uint8_t(k * 31 + k / 256);
        sim.write(BLOCK_SIZE, pattern.data(), uint32_t(pattern.size()));
        ASSERT_NE(open(), nullptr);
        ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
        goods = device()->region(REGION_GOODS).first;
        ASSERT_EQ(device()->region(REGION_GOODS).count, 1000);
        // Opening already sent the map read and the version query, which would otherwise lead
        // every list that frames() returns.
        sim.clearRequests();
    }
    // The logged requests as (command, arguments), payloads left out.
    std::vector<std::pair<uint8_t, Args>> frames() const {
        std::vector<std::pair<uint8_t, Args>> out;
        for (const auto& r : sim.requests()) out.emplace_back(r.command, r.args);
        return out;
    }
    // Looks into the simulator's memory directly, so it adds no request to the log and can be
    // called before or between the transfers under test.
    Bytes mem(uint32_t block, uint32_t offset, uint32_t length) const {
        return sim.read(block * BLOCK_SIZE + offset, length);
    }

    uint16_t goods = 0;
};

using Frames = std::vector<std::pair<uint8_t, Args>>;

// --- tries ------------------------------------------------------------------

TEST_F(Blocks, ShortReplyIsTriedAgain) {
    // Only the first reply is faulted, so two logged requests mean exactly one retry, and the data
    // must come from the second reply.
    sim.injectFault(Fault::ShortReply, 1, 10);
    Bytes out(BLOCK_SIZE);
    ASSERT_EQ(device()->read_blocks(out.data(), 9, 1), 0);
    EXPECT_EQ(sim.countRequests(CMD_READ_BLOCKS), 2u);
    EXPECT_EQ(out, mem(9, 0, BLOCK_SIZE));
}

struct OneTryCase {
    const char* what;
    Fault fault;
    uint32_t param;
    int expected;
};

// A reply that arrives but is wrong ends the read. In the last two rows the parameter is the count
// the status carries: 7 differs from the one block asked for, while 1 matches, so the missing data
// is what gets reported.
const OneTryCase kReadOneTry[] = {
    {"wrong crc", Fault::BadCrc, 0, ERR_CRC},
    {"wrong magic", Fault::BadMagic, 0, ERR_MAGIC},
    {"wrong length", Fault::BadLength, 0, ERR_LENGTH},
    {"two blocks for one", Fault::WrongBlockCount, 0, ERR_COUNT_MISMATCH},
    {"status with two arguments", Fault::StatusTwoArgs, 0, ERR_STATUS_ARGC},
    {"status carrying another count", Fault::Refuse, 7, ERR_COUNT_MISMATCH},
    {"status carrying the count but no data", Fault::Refuse, 1, ERR_DATA_LENGTH},
};

// Blocks already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class ReadOneTry : public Blocks, public ::testing::WithParamInterface<OneTryCase> {};

TEST_P(ReadOneTry, ReportsAfterOneTryAndLeavesTheDestination) {
    const OneTryCase& c = GetParam();
    // The fault applies to one exchange only, so a retry would get a good reply and return 0
    // instead of the expected code.
    sim.injectFault(c.fault, 1, c.param);
    // The fill differs from the pattern in block 9, so any copy made before the reply was fully
    // checked would show.
    Bytes out(BLOCK_SIZE, 0xA5);
    EXPECT_EQ(device()->read_blocks(out.data(), 9, 1), c.expected) << c.what;
    EXPECT_EQ(sim.countRequests(CMD_READ_BLOCKS), 1u) << c.what;
    EXPECT_EQ(out, Bytes(BLOCK_SIZE, 0xA5)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadOneTry, ::testing::ValuesIn(kReadOneTry), testsupport::NameFromWhat());

TEST_F(Blocks, WriteWithNoReplyInNineTriesGivesNoReply) {
    // Nine faults use up every try; a tenth try would get through, return 0 and store the data.
    sim.injectFault(Fault::DropConnection, 9);
    Bytes data(BLOCK_SIZE, 0x11);
    EXPECT_EQ(device()->write_blocks(data.data(), 20, 1, false), ERR_NO_REPLY);
    // A dropped connection leaves the request undone, so each try was a new one.
    EXPECT_EQ(sim.countRequests(CMD_WRITE_BLOCKS), 9u);
    EXPECT_NE(mem(20, 0, BLOCK_SIZE), data);
}

TEST_F(Blocks, ReadWithNoReplyInNineTriesGivesNoReply) {
    sim.injectFault(Fault::DropConnection, 9);
    Bytes out(BLOCK_SIZE);
    EXPECT_EQ(device()->read_blocks(out.data(), 20, 1), ERR_NO_REPLY);
    EXPECT_EQ(sim.countRequests(CMD_READ_BLOCKS), 9u);
}

TEST_F(Blocks, WriteSucceedsOnTheNinthTry) {
    // Eight faults leave just the last of the nine tries to succeed, which pins the limit from the
    // other side.
    sim.injectFault(Fault::DropConnection, 8);
    Bytes data(BLOCK_SIZE, 0x22);
    EXPECT_EQ(device()->write_blocks(data.data(), 20, 1, false), 0);
    EXPECT_EQ(mem(20, 0, BLOCK_SIZE), data);
}

TEST_F(Blocks, WriteReportsTheFirstValidationErrorWithoutRetrying) {
    sim.injectFault(Fault::StatusTwoArgs);
    Bytes data(BLOCK_SIZE, 0x33);
    EXPECT_EQ(device()->write_blocks(data.data(), 20, 1, false), ERR_STATUS_ARGC);
    EXPECT_EQ(sim.countRequests(CMD_WRITE_BLOCKS), 1u);
}

TEST_F(Blocks, EraseIsTriedOnce) {
    // The single fault is used up by the first call, so the second one shows that the same erase
    // works and leaves every byte of both blocks at 0xFF.
    sim.injectFault(Fault::DropConnection);
    EXPECT_EQ(device()->erase_blocks(30, 2), ERR_NO_REPLY);
    EXPECT_EQ(sim.countRequests(CMD_ERASE_BLOCKS), 1u);
    EXPECT_EQ(device()->erase_blocks(30, 2), 0);
    EXPECT_EQ(mem(30, 0, 2 * BLOCK_SIZE), Bytes(2 * BLOCK_SIZE, 0xFF));
}

// Replies the simulator never sends, handed in at the transport.
Bytes cannedReply(uint8_t command, std::vector<uint32_t> args, size_t dataLen) {
    // The frame is magic (2 bytes), length (4), CRC (4), command, argument count, the arguments
    // and the data. The length leaves out the first 10 bytes: one argument and no data give 16
    // bytes and a length of 6. The CRC covers everything from byte 10, so it has to be filled in
    // last.
    Bytes f(12 + 4 * args.size() + dataLen, 0x5C);
    f[0] = 0xEF;
    f[1] = 0xBE;
    put_u32(&f[2], uint32_t(f.size() - 10));
    f[10] = command;
    f[11] = uint8_t(args.size());
    for (size_t k = 0; k < args.size(); ++k) put_u32(&f[12 + 4 * k], args[k]);
    put_u32(&f[6], qz_crc32(&f[10], int32_t(f.size() - 10)));
    return f;
}

TEST_F(Blocks, ReadReplyThatValidatesButLacksTheDataIsRefused) {
    // argc 0: the count is the first data word, so the data end 4 bytes early.
    Bytes noArgs = cannedReply(CMD_READ_BLOCKS, {}, BLOCK_SIZE);
    // The first data word now reads as a count of 1, which matches the request. The frame has 268
    // bytes, so only 252 follow that word, 4 short of a block. Changing the data means the CRC
    // must be computed again.
    put_u32(&noArgs[12], 1);
    put_u32(&noArgs[6], qz_crc32(&noArgs[10], int32_t(noArgs.size() - 10)));
    ASSERT_EQ(Device::validate_reply(noArgs.data(), uint32_t(noArgs.size())), 0);

    // A command that validation does not know, whose argument 1 matches the block count but which
    // carries no data.
    const Bytes other = cannedReply(0x55, {1}, 0);
    for (const Bytes& r : {noArgs, other}) {
        Bytes out(BLOCK_SIZE, 0xA5);
        spy::start();
        // The canned reply is used up by the next exchange, so exactly one recorded call also
        // proves that the read was not tried again.
        spy::answer(r);
        EXPECT_EQ(device()->read_blocks(out.data(), 9, 1), ERR_DATA_LENGTH);
        EXPECT_EQ(spy::stop().size(), 1u);
        EXPECT_EQ(out, Bytes(BLOCK_SIZE, 0xA5));
    }
}

// --- record ranges ----------------------------------------------------------

struct RecordReadCase {
    const char* what;
    // First record, number of records, record size in bytes, and the region's size in blocks;
    // read_records takes n before i.
    uint16_t i, n, s, bound;
    int expected;
    Frames frames;  // relative to the region's first block
};

// A 128-byte record fits twice in a block, so records 5..14 cover blocks 2..7: six blocks, sent as
// a frame of four and one of two. Records 1990..2009 would end in block 1004, past the bound of
// 1000, and no frame may go out.
const RecordReadCase kRecordReads[] = {
    {"goods 1..2 span blocks 0 and 1", 1, 2, 128, 1000, 0, {{0xC2, {0, 2}}}},
    {"goods 1..3 span two blocks", 1, 3, 128, 1000, 0, {{0xC2, {0, 2}}}},
    {"goods 5..14 in two frames", 5, 10, 128, 1000, 0, {{0xC2, {2, 4}}, {0xC2, {6, 2}}}},
    {"goods ending past the region", 1990, 20, 128, 1000, ERR_RANGE, {}},
    {"last goods record", 1999, 1, 128, 1000, 0, {{0xC2, {999, 1}}}},
    {"users in two blocks", 0, 16, 32, 2, 0, {{0xC2, {0, 2}}}},
    {"users with a one-block bound", 0, 16, 32, 1, ERR_RANGE, {}},
    {"nothing asked", 3, 0, 128, 1000, 0, {}},
    {"taxes inside one block", 2, 3, 24, 1, 0, {{0xC2, {0, 1}}}},
};

class RecordRead : public Blocks, public ::testing::WithParamInterface<RecordReadCase> {};

TEST_P(RecordRead, ReadsTheCoveredBlocksAndCopiesTheRecords) {
    const RecordReadCase& c = GetParam();
    Bytes out(size_t(c.n) * c.s + 1, 0xA5);
    EXPECT_EQ(device()->read_records(out.data(), goods, c.n, c.i, c.s, c.bound), c.expected);
    Frames expected;
    for (auto f : c.frames) {
        // The table counts blocks from the region's start, while the requests carry absolute block
        // numbers.
        f.second[0] += goods;
        expected.push_back(f);
    }
    EXPECT_EQ(frames(), expected);
    if (c.expected == 0) {
        // Records never straddle blocks, so the division drops the remainder: 24-byte records go
        // 10 to a block, and record 12 sits in block 1 at offset 48.
        const uint32_t r = BLOCK_SIZE / c.s;
        for (uint32_t j = 0; j < c.n; ++j) {
            const uint32_t rec = c.i + j;
            EXPECT_EQ(Bytes(out.begin() + j * c.s, out.begin() + (j + 1) * c.s),
                      mem(goods + rec / r, (rec % r) * c.s, c.s))
                << "record " << rec;
        }
    }
    EXPECT_EQ(out.back(), 0xA5);  // nothing past the n records
}

INSTANTIATE_TEST_SUITE_P(Ranges, RecordRead, ::testing::ValuesIn(kRecordReads), testsupport::NameFromWhat());

TEST_F(Blocks, TwoThousandGoodsAreRead250FramesOfFour) {
    Bytes out(2000 * 128);
    ASSERT_EQ(device()->read_records(out.data(), goods, 2000, 0, 128, 1000), 0);
    const auto log = frames();
    ASSERT_EQ(log.size(), 250u);
    for (uint32_t k = 0; k < 250; ++k) EXPECT_EQ(log[k].second, (Args{goods + 4 * k, 4}));
    EXPECT_EQ(out, mem(goods, 0, 1000 * BLOCK_SIZE));
}

TEST_F(Blocks, FailedFrameLeavesEarlierFramesInTheDestination) {
    // Faults are used in the order they were injected, so this harmless one makes the bad CRC hit
    // the second frame. Twelve records are six blocks: four in the first frame (8 records) and two
    // in the second.
    sim.injectFault(Fault::Delay, 1, 0);  // the first frame answered as usual
    sim.injectFault(Fault::BadCrc);
    Bytes out(12 * 128, 0xA5);
    EXPECT_EQ(device()->read_records(out.data(), goods, 12, 0, 128, 1000), ERR_CRC);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8 * 128), mem(goods, 0, 4 * BLOCK_SIZE));
    EXPECT_EQ(Bytes(out.begin() + 8 * 128, out.end()), Bytes(4 * 128, 0xA5));
    EXPECT_EQ(frames().size(), 2u);
}

TEST_F(Blocks, WritingGoodsOneToFourRewritesPartBlocks) {
    const Bytes before = mem(goods, 0, 3 * BLOCK_SIZE);
    Bytes src(4 * 128);
    for (size_t k = 0; k < src.size(); ++k) src[k] = uint8_t(k % 251);
    ASSERT_EQ(device()->write_records(src.data(), goods, false, 4, 1, 128, 1000), 0);
    // Record 1 is the second half of block 0 and record 4 the first half of block 2, so both
    // blocks are read first to keep their other half. Records 2 and 3 fill block 1, which is
    // written without a read.
    const Frames expected = {{0xC2, {uint32_t(goods), 1}},
                             {0xC3, {uint32_t(goods), 1}},
                             {0xC3, {uint32_t(goods + 1), 1}},
                             {0xC2, {uint32_t(goods + 2), 1}},
                             {0xC3, {uint32_t(goods + 2), 1}}};
    EXPECT_EQ(frames(), expected);
    Bytes want = before;
    std::memcpy(want.data() + 128, src.data(), src.size());
    EXPECT_EQ(mem(goods, 0, 3 * BLOCK_SIZE), want);
}

TEST_F(Blocks, RecordWriteUsesFramesOfFourAndTheRegistrationCommand) {
    Bytes src(10 * 128, 0x42);
    // Ten records fill five blocks exactly, which just meets the bound of 5 and needs no read
    // beforehand.
    ASSERT_EQ(device()->write_records(src.data(), goods, true, 10, 0, 128, 5), 0);
    const Frames expected = {{0xC5, {uint32_t(goods), 4}}, {0xC5, {uint32_t(goods + 4), 1}}};
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(mem(goods, 0, 5 * BLOCK_SIZE), src);
}

TEST_F(Blocks, RecordsThatLeaveAGapTakeOnlyTheirBytesOfEachBlock) {
    // 24-byte records: 10 to a block, 16 bytes of each block outside any record.
    const Bytes before = mem(goods, 0, 3 * BLOCK_SIZE);
    Bytes src(25 * 24);
    for (size_t k = 0; k < src.size(); ++k) src[k] = uint8_t(k * 5 + 3);
    ASSERT_EQ(device()->write_records(src.data(), goods, false, 25, 0, 24, 3), 0);
    Bytes want = before;
    // Even a block holding all 10 of its records keeps its last 16 bytes, and the third block
    // takes only 5 records, or 120 bytes.
    for (uint32_t j = 0; j < 25; ++j)
        std::memcpy(want.data() + (j / 10) * BLOCK_SIZE + (j % 10) * 24, src.data() + j * 24, 24);
    EXPECT_EQ(mem(goods, 0, 3 * BLOCK_SIZE), want);

    Bytes back(src.size());
    ASSERT_EQ(device()->read_records(back.data(), goods, 25, 0, 24, 3), 0);
    EXPECT_EQ(back, src);
}

TEST_F(Blocks, RecordWriteChecksTheWholeRangeBeforeAnyFrame) {
    Bytes src(20 * 128, 0x42);
    EXPECT_EQ(device()->write_records(src.data(), goods, false, 20, 1990, 128, 1000), ERR_RANGE);
    // head 1 + whole 4 + tail 1 = 6 blocks from block 0, bound 5.
    EXPECT_EQ(device()->write_records(src.data(), goods, false, 10, 1, 128, 5), ERR_RANGE);
    EXPECT_EQ(device()->write_records(src.data(), goods, false, 16, 0, 32, 1), ERR_RANGE);
    EXPECT_TRUE(sim.requests().empty());
    // The same 16 records of 32 bytes fill two blocks, so the bound is a number of blocks and may
    // be reached exactly.
    EXPECT_EQ(device()->write_records(src.data(), goods, false, 16, 0, 32, 2), 0);
}

TEST_F(Blocks, FailedHeadStopsTheWrite) {
    // The fault hits the read that fetches the first, partly covered block. Without its old
    // contents the block cannot be merged, so nothing may be written.
    sim.injectFault(Fault::BadCrc);
    Bytes src(4 * 128, 0x42);
    EXPECT_EQ(device()->write_records(src.data(), goods, false, 4, 1, 128, 1000), ERR_CRC);
    EXPECT_EQ(writeFrames(), 0u);
}

// --- byte ranges ------------------------------------------------------------

TEST_F(Blocks, ByteRangeOf140ReadsOneBlock) {
    Bytes out(141, 0xA5);
    ASSERT_EQ(device()->read_bytes(out.data(), 40, 140, 1), 0);
    EXPECT_EQ(frames(), (Frames{{0xC2, {40, 1}}}));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 140), mem(40, 0, 140));
    EXPECT_EQ(out[140], 0xA5);
}

TEST_F(Blocks, ByteRangeOf140WriteKeepsTheRestOfTheBlock) {
    const Bytes before = mem(40, 0, BLOCK_SIZE);
    Bytes src(140, 0x77);
    ASSERT_EQ(device()->write_bytes(src.data(), 40, 140, 1), 0);
    EXPECT_EQ(frames(), (Frames{{0xC2, {40, 1}}, {0xC3, {40, 1}}}));
    Bytes want = before;
    std::memcpy(want.data(), src.data(), 140);
    EXPECT_EQ(mem(40, 0, BLOCK_SIZE), want);
}

TEST_F(Blocks, LongByteRangesGoInFramesOfFour) {
    // 1300 bytes: five whole blocks, written as frames of four and one, then 20 bytes in block 45,
    // which is read and merged so that its other 236 bytes survive.
    Bytes src(5 * BLOCK_SIZE + 20);
    for (size_t k = 0; k < src.size(); ++k) src[k] = uint8_t(k * 3);
    const Bytes after = mem(45, 20, BLOCK_SIZE - 20);
    ASSERT_EQ(device()->write_bytes(src.data(), 40, uint16_t(src.size()), 6), 0);
    EXPECT_EQ(frames(), (Frames{{0xC3, {40, 4}}, {0xC3, {44, 1}}, {0xC2, {45, 1}}, {0xC3, {45, 1}}}));
    EXPECT_EQ(mem(40, 0, uint32_t(src.size())), src);
    EXPECT_EQ(mem(45, 20, BLOCK_SIZE - 20), after);

    sim.clearRequests();
    Bytes out(src.size());
    ASSERT_EQ(device()->read_bytes(out.data(), 40, uint16_t(out.size()), 6), 0);
    // A read needs no such split: the last block comes in the same frame as block 44, and only its
    // first 20 bytes are copied.
    EXPECT_EQ(frames(), (Frames{{0xC2, {40, 4}}, {0xC2, {44, 2}}}));
    EXPECT_EQ(out, src);
}

TEST_F(Blocks, ByteRangesCheckTheBoundBeforeAnyFrame) {
    Bytes buf(5 * BLOCK_SIZE + 20);
    // 257 bytes need a second block, one more than the bound allows; 256 bytes fit, and being a
    // whole block they are written without a read.
    EXPECT_EQ(device()->read_bytes(buf.data(), 40, 257, 1), ERR_RANGE);
    EXPECT_EQ(device()->write_bytes(buf.data(), 40, 257, 1), ERR_RANGE);
    EXPECT_EQ(device()->write_bytes(buf.data(), 40, uint16_t(buf.size()), 5), ERR_RANGE);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(device()->read_bytes(buf.data(), 40, 256, 1), 0);
    EXPECT_EQ(device()->write_bytes(buf.data(), 40, 256, 1), 0);
    EXPECT_EQ(frames(), (Frames{{0xC2, {40, 1}}, {0xC3, {40, 1}}}));
}

}  // namespace
