// Shift summaries: slot order, the cut where the shift number falls, the
// record fields, and reads of regions shorter and longer than 64 blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Device.h"
#include "RawClient.h"
#include "SimFixture.h"
#include "Summary.h"
#include "TransportSpy.h"
#include "qz_vostrel.h"

using namespace vostrel;
using termsim::Fault;

namespace {

constexpr uint32_t kSummariesFirst = 15;  // summaries region of the standard map
constexpr uint32_t kErased = 0xFFFFFFFFu;

class Summaries : public SimFixture {
protected:
    // A slot holding only a shift number, its journal start naming the slot.
    void setSlot(uint32_t slot, uint32_t shift) {
        // Everything but the two numbers stays zero, so a record made here is told from the others
        // only by its slot and its shift.
        std::vector<uint8_t> rec(SUMMARY_RECORD_SIZE, 0);
        put_u32(&rec[8], slot);
        put_u32(&rec[12], shift);
        // A slot takes one whole 256-byte block although the record may be shorter. Slot 3, for
        // example, starts at byte (15 + 3) * 256 = 4608.
        sim.write((kSummariesFirst + slot) * 256, rec.data(), uint32_t(rec.size()));
    }
    // Block 0 entry 2 (offset 22) names the summaries region.
    void setSummaryBlocks(uint16_t count) {
        // The count is stored low byte first at offset 26, behind the entry's first block number
        // at offset 24. The tests change it before opening the connection, so that the library
        // sees the altered map.
        uint8_t c[2] = {uint8_t(count), uint8_t(count >> 8)};
        sim.write(26, c, 2);
    }
    void openClean() {
        ASSERT_NE(open(), nullptr);
        ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
        // The log is emptied after opening, so reads() and lastBlockRead() cover only the calls a
        // test makes itself.
        sim.clearRequests();
    }
    size_t reads() const { return sim.countRequests(CMD_READ_BLOCKS); }
    // Highest block that any read asked for.
    uint32_t lastBlockRead() const {
        uint32_t last = 0;
        // The two arguments of a read are its first block and its block count, so {15, 4} ends at
        // block 15 + 4 - 1 = 18.
        for (const auto& r : sim.requests())
            if (r.command == CMD_READ_BLOCKS && r.args.size() == 2) last = std::max(last, r.args[0] + r.args[1] - 1);
        return last;
    }
};

// --- order of the list ---------------------------------------------------------

struct OrderCase {
    const char* name;
    std::vector<uint32_t> shifts;       // from slot 0; later slots stay erased
    std::vector<uint32_t> slotsInList;  // expected, by slot
};

std::vector<uint32_t> range(uint32_t first, uint32_t last) {
    // Both ends are included: range(65, 74) gives ten numbers, enough for slots 0 to 9.
    std::vector<uint32_t> v;
    for (uint32_t k = first; k <= last; ++k) v.push_back(k);
    return v;
}

std::vector<uint32_t> concat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SummaryOrder : public Summaries, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SummaryOrder, ListsOldestShiftFirst) {
    const OrderCase& c = GetParam();
    // The slots are written before the connection opens. Their position is kept in journalStart,
    // which is how the loop below turns list items back into slot numbers.
    for (uint32_t k = 0; k < c.shifts.size(); ++k) setSlot(k, c.shifts[k]);
    openClean();
    SummaryArray* a = nullptr;
    ASSERT_EQ(qz_vostrel_get_summary_list(h, &a), 0);
    ASSERT_NE(a, nullptr);
    std::vector<uint32_t> slots;
    for (uint16_t k = 0; k < a->count; ++k) {
        slots.push_back(a->items[k]->journalStart);
        // Checks that a record kept its own shift number when the list was reordered; the
        // comparison of slots alone would not show a mix-up of fields.
        EXPECT_EQ(a->items[k]->shiftId, c.shifts[a->items[k]->journalStart]);
    }
    EXPECT_EQ(slots, c.slotsInList);
    // The number of frames does not depend on how many slots are filled, since the whole region is
    // read before empty slots are dropped.
    EXPECT_EQ(reads(), 16u);  // 64 blocks, four to a frame
    qz_vostrel_free_summary_list(a);
}

// Slots with shift number 0 or 0xFFFFFFFF are dropped first. The rest are walked in slot order up
// to the first number smaller than the one before it; the slots from there on go to the front and
// the earlier ones follow. With 5, 2, 9, 1 the cut is at slot 1, and the second fall, at slot 3,
// changes nothing. With 0x80000000, 1 a signed comparison would see a rise and leave the order as
// it was.
const OrderCase kOrderCases[] = {
    {"AllEmpty", {0, kErased, 0, 0}, {}},
    {"CutAtTheFall", concat(range(65, 74), range(11, 64)),  // slots 0..9 hold 65..74, slots 10..63 hold 11..64
     concat(range(10, 63), range(0, 9))},
    {"ShortRing", {5, 6, 2, 9}, {2, 3, 0, 1}},
    {"NeverFalls", {1, 2, 3}, {0, 1, 2}},
    {"EqualNumbersAreNoFall", {4, 4, 7}, {0, 1, 2}},
    {"EqualNumbersAfterTheFall", {7, 4, 4}, {1, 2, 0}},
    {"EmptySlotsBetween", {7, 0, 8, kErased, 3, 0}, {4, 0, 2}},
    {"EverySlotAfterTheFallComesFirst", {5, 2, 9, 1}, {1, 2, 3, 0}},
    {"UnsignedComparison", {0x80000000u, 1}, {1, 0}},
};

// The case name becomes part of the test name, for which GoogleTest accepts only letters, digits
// and underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, SummaryOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- fields --------------------------------------------------------------------

std::vector<uint8_t> fullRecord() {
    // The filler is not zero, so a field read from a wrong offset shows up as a wrong value and
    // does not pass for an empty one.
    std::vector<uint8_t> r(SUMMARY_RECORD_SIZE, 0xEE);  // "not read" bytes stay 0xEE
    put_u32(&r[0], 0x00012340);                         // journal end
    put_u32(&r[8], 0x0000ABC0);                         // journal start
    put_u32(&r[12], 42);
    // Five parts are packed at bits 25, 21, 16, 6 and 0, while bits 11 to 15 stay zero. The close
    // value below fills its last four parts with ones (15, 31, 31, 63), so a mask that is too
    // narrow would show.
    put_u32(&r[20], (26u << 25) | (12u << 21) | (16u << 16) | (8u << 6) | 55u);
    // A shift still open: a close date-time that is no date, passed as it comes.
    put_u32(&r[24], (0u << 25) | (15u << 21) | (31u << 16) | (31u << 6) | 63u);
    // The value needs more than 32 bits, so reading the sum as a 4-byte number would fail the
    // test.
    put_u64(&r[28], 0x123456789ull);
    put_u64(&r[36], 2);
    put_u64(&r[44], 3);
    put_u64(&r[52], 4);
    put_u16(&r[60], 5);
    // Eight pairs of a 2-byte count and an 8-byte sum run from offset 68 to 147. The last pair, k
    // = 7, starts at 138 and holds 107 and 0xAB000003EF, of which the library keeps the low half,
    // 1007.
    for (int k = 0; k < 8; ++k) {
        put_u16(&r[68 + 10 * k], 100 + k);
        put_u64(&r[70 + 10 * k], (uint64_t(0xAB) << 32) | (1000u + k));  // high bytes dropped
    }
    put_u16(&r[148], 6);
    put_u16(&r[150], 7);
    put_u64(&r[152], 0xFFFFFFFFFFull);
    return r;
}

void expectFullRecord(const _VostrelSummary& s) {
    EXPECT_EQ(s.shiftId, 42u);
    const uint8_t start[5] = {26, 12, 16, 8, 55};
    const uint8_t close[5] = {0, 15, 31, 31, 63};
    EXPECT_EQ(std::memcmp(s.startDate, start, 5), 0);
    EXPECT_EQ(std::memcmp(s.closeDate, close, 5), 0);
    EXPECT_EQ(s.journalStart, 0xABC0u);
    EXPECT_EQ(s.journalEnd, 0x12340u);
    EXPECT_EQ(s.paidCash, 0x123456789ull);
    EXPECT_EQ(s.paidCredit, 2u);
    EXPECT_EQ(s.retCash, 3u);
    EXPECT_EQ(s.retCredit, 4u);
    EXPECT_EQ(s.nRet, 5);
    // The order of both arrays is the order of the pairs in the record. A field moved here without
    // its pair would be compared with its neighbour's number.
    const uint16_t counts[8] = {s.nSales,    s.nDisc,    s.nExtra,     s.nStorno,
                                s.nWithdraw, s.nDeposit, s.nCorrSales, s.nCorrRetn};
    const uint32_t sums[8] = {s.sSales,    s.sDisc,    s.sExtra,     s.sStorno,
                              s.sWithdraw, s.sDeposit, s.sCorrSales, s.sCorrRetn};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(counts[k], 100 + k) << "pair " << k;
        EXPECT_EQ(sums[k], 1000u + k) << "pair " << k;
    }
    EXPECT_EQ(s.nCancel, 6);
    EXPECT_EQ(s.nDoc, 7);
    EXPECT_EQ(s.totalCash, 0xFFFFFFFFFFull);
}

TEST_F(Summaries, RecordFieldsFromTheSlot) {
    const auto rec = fullRecord();
    sim.write((kSummariesFirst + 3) * 256, rec.data(), uint32_t(rec.size()));
    openClean();
    SummaryArray* a = nullptr;
    ASSERT_EQ(qz_vostrel_get_summary_list(h, &a), 0);
    // The single filled slot is the third after slot 0, yet it is item 0 of the list, because
    // erased slots are left out. The count is asserted first since items[0] exists only if it is
    // 1.
    ASSERT_EQ(a->count, 1);
    expectFullRecord(*a->items[0]);
    qz_vostrel_free_summary_list(a);

    // The copy keeps slot positions, so the same record is found at index 3. The caller's array
    // must have room for 64 records whatever the number of filled slots.
    std::vector<_VostrelSummary> all(64);
    ASSERT_EQ(qz_vostrel_read_summary(h, all.data()), 0);
    expectFullRecord(all[3]);
}

// --- the 64-slot copy -------------------------------------------------------------

TEST_F(Summaries, ReadSummaryCopiesEverySlotInSlotOrder) {
    const uint32_t shifts[] = {5, 6, 2, 9, 0};
    for (uint32_t k = 0; k < 5; ++k) setSlot(k, shifts[k]);
    openClean();
    std::vector<_VostrelSummary> dst(64);
    // The pattern 0xAB tells bytes the library wrote from bytes it left alone.
    std::memset(dst.data(), 0xAB, dst.size() * sizeof(_VostrelSummary));
    ASSERT_EQ(qz_vostrel_read_summary(h, dst.data()), 0);
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(dst[k].shiftId, shifts[k]);
    EXPECT_EQ(dst[5].shiftId, kErased);  // empty slots are copied too
    EXPECT_EQ(dst[63].journalEnd, kErased);
    // Bytes between fields are left as the caller had them.
    const auto* raw = reinterpret_cast<const uint8_t*>(&dst[0]);
    // closeDate fills five bytes, so this is the byte right after it. Copying a whole structure
    // over the caller's record could change it, whereas filling the fields one by one does not.
    EXPECT_EQ(raw[offsetof(_VostrelSummary, closeDate) + 5], 0xAB);
    EXPECT_EQ(reads(), 16u);
}

TEST_F(Summaries, RegionShorterThan64Blocks) {
    // The map is cut to ten blocks, although the simulator's memory still holds records behind
    // them. A read that ignored the map would bring back shifts 110 and 111.
    setSummaryBlocks(10);
    for (uint32_t k = 0; k < 12; ++k) setSlot(k, 100 + k);  // slots 10, 11 lie past the region
    openClean();
    std::vector<_VostrelSummary> dst(64);
    std::memset(dst.data(), 0xAB, dst.size() * sizeof(_VostrelSummary));
    ASSERT_EQ(qz_vostrel_read_summary(h, dst.data()), 0);
    EXPECT_EQ(dst[9].shiftId, 109u);
    // Records for which the region has no block are set to zero. They keep neither the caller's
    // 0xAB nor look like erased slots, which would read as 0xFFFFFFFF.
    for (uint32_t k = 10; k < 64; ++k) {
        EXPECT_EQ(dst[k].shiftId, 0u);
        EXPECT_EQ(dst[k].journalStart, 0u);
        EXPECT_EQ(dst[k].totalCash, 0u);
        EXPECT_EQ(dst[k].closeDate[0], 0);
    }
    EXPECT_EQ(reads(), 3u);  // 4 + 4 + 2 blocks
    EXPECT_EQ(lastBlockRead(), kSummariesFirst + 9);

    SummaryArray* a = nullptr;
    ASSERT_EQ(qz_vostrel_get_summary_list(h, &a), 0);
    EXPECT_EQ(a->count, 10);
    qz_vostrel_free_summary_list(a);
}

TEST_F(Summaries, RegionLongerThan64Blocks) {
    setSummaryBlocks(70);
    setSlot(2, 7);
    setSlot(66, 8);
    openClean();
    std::vector<_VostrelSummary> dst(64);
    ASSERT_EQ(qz_vostrel_read_summary(h, dst.data()), 0);
    // Slot 66 has a record, but the caller's array ends at 64, so this call stops at slot 63 and
    // asks for nothing behind it.
    EXPECT_EQ(lastBlockRead(), kSummariesFirst + 63);
    EXPECT_EQ(reads(), 16u);

    // lastBlockRead() takes the highest block in the log, so the reads of the first call are
    // cleared away before the list is fetched.
    sim.clearRequests();
    SummaryArray* a = nullptr;
    ASSERT_EQ(qz_vostrel_get_summary_list(h, &a), 0);  // the list reads the whole region
    ASSERT_EQ(a->count, 2);
    // Shift 7 in slot 2 and shift 8 in slot 66 rise in slot order, so there is no cut and slot 66
    // comes second.
    EXPECT_EQ(a->items[1]->shiftId, 8u);
    EXPECT_EQ(lastBlockRead(), kSummariesFirst + 69);
    qz_vostrel_free_summary_list(a);
}

TEST_F(Summaries, RegionEndingAtBlock65535IsRead) {
    // The region's last block is 65532 + 4 - 1 = 65535, the highest 16-bit number. One past its
    // end is 65536, which would wrap to 0 in 16-bit arithmetic and make the region look empty or
    // invalid.
    const uint8_t first[2] = {0xFC, 0xFF};  // block 65532
    sim.write(24, first, 2);
    setSummaryBlocks(4);
    openClean();
    // The simulator's memory ends long before, so the four blocks come as one
    // reply made here.
    std::vector<uint8_t> blocks(4 * 256, 0xFF);
    // Only the fourth block, number 65535, gets a record. The other three stay erased, so the list
    // can hold one item only if the very last block was used.
    put_u32(&blocks[3 * 256 + 8], 3);
    put_u32(&blocks[3 * 256 + 12], 77);
    spy::start();
    spy::answer(rawclient::frame(CMD_READ_BLOCKS, {4}, blocks));
    SummaryArray* a = nullptr;
    const int rc = qz_vostrel_get_summary_list(h, &a);
    // The spy is stopped before the first ASSERT, because a failing ASSERT leaves the test at once
    // and would skip a stop placed further down.
    const auto calls = spy::stop();  // no canned reply is left for a later test
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, build_request(CMD_READ_BLOCKS, {65532, 4}));
    ASSERT_EQ(a->count, 1);
    EXPECT_EQ(a->items[0]->shiftId, 77u);
    qz_vostrel_free_summary_list(a);
}

// --- failures ------------------------------------------------------------------------

TEST_F(Summaries, NullArgumentsDoNothing) {
    openClean();
    // The address 1 is a mark and is not dereferenced: if it is still there after the call, the
    // output pointer was not written, not even with null.
    SummaryArray* a = reinterpret_cast<SummaryArray*>(0x1);
    EXPECT_EQ(qz_vostrel_get_summary_list(nullptr, &a), 0);
    EXPECT_EQ(a, reinterpret_cast<SummaryArray*>(0x1));
    EXPECT_EQ(qz_vostrel_get_summary_list(h, nullptr), 0);
    _VostrelSummary one;
    EXPECT_EQ(qz_vostrel_read_summary(nullptr, &one), 0);
    EXPECT_EQ(qz_vostrel_read_summary(h, nullptr), 0);
    EXPECT_TRUE(sim.requests().empty());
    // Freeing a null list is allowed, so a caller may free without checking after a failed call.
    qz_vostrel_free_summary_list(nullptr);
}

TEST_F(Summaries, MissingRegionIsRefusedWithoutIo) {
    setSummaryBlocks(0);
    // A map entry with zero blocks does not stop the connection from opening; the error comes from
    // each summary call that needs the region.
    openClean();
    SummaryArray* a = nullptr;
    std::vector<_VostrelSummary> dst(64);
    EXPECT_EQ(qz_vostrel_get_summary_list(h, &a), ERR_NO_REGION);
    EXPECT_EQ(qz_vostrel_read_summary(h, dst.data()), ERR_NO_REGION);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(reads(), 0u);
}

TEST_F(Summaries, FailedFrameLeavesNoList) {
    setSlot(0, 1);
    openClean();
    SummaryArray* a = nullptr;
    // Faults are used up in the order they were queued: two frames pass, and the third gets the
    // bad CRC.
    sim.injectFault(Fault::Delay, 2, 0);  // answered as usual
    sim.injectFault(Fault::BadCrc);
    EXPECT_EQ(qz_vostrel_get_summary_list(h, &a), ERR_CRC);
    EXPECT_EQ(a, nullptr);
    // Two good frames and one bad one make three, which also shows that the failed frame was not
    // asked for again.
    EXPECT_EQ(reads(), 3u);  // the first failing frame ends the read

    std::vector<_VostrelSummary> dst(64);
    std::memset(dst.data(), 0xAB, dst.size() * sizeof(_VostrelSummary));
    // Five good frames bring slots 0 to 19 before the sixth fails. Slot 0 would have been
    // overwritten by then if records were copied to the caller frame by frame.
    sim.injectFault(Fault::Delay, 5, 0);
    sim.injectFault(Fault::WrongBlockCount);
    EXPECT_EQ(qz_vostrel_read_summary(h, dst.data()), ERR_COUNT_MISMATCH);
    EXPECT_EQ(dst[0].shiftId, 0xABABABABu);  // the caller's array is untouched
}

// --- building in memory ------------------------------------------------------------

TEST(SummaryBuild, SlotCountsOfAnySize) {
    std::vector<uint8_t> slots(3 * SUMMARY_RECORD_SIZE, 0);
    // In memory the records lie SUMMARY_RECORD_SIZE apart, not 256 bytes. Slot 1 has shift 0 and
    // is dropped; 9 followed by 3 is a fall, so slot 2 comes first in the list.
    put_u32(&slots[12], 9);
    put_u32(&slots[SUMMARY_RECORD_SIZE * 2 + 12], 3);
    SummaryList list;
    list.build(slots.data(), 3);
    ASSERT_EQ(list.summaries.size(), 2u);
    EXPECT_EQ(list.summaries[0]->shift_number(), 3u);
    SummaryArray* a = list.to_array();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 2);
    qz_vostrel_free_summary_list(a);

    SummaryList none;
    // With zero slots a null pointer is accepted. The result is still an array object, with no
    // items, so null from to_array() is not the sign of an empty list.
    none.build(nullptr, 0);
    a = none.to_array();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->items, nullptr);
    qz_vostrel_free_summary_list(a);
}

}  // namespace
