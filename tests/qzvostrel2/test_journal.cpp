// Operation journal: crafted ring images in the simulator, read back through
// qz_vostrel_get_operation_list and qz_vostrel_get_operation.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Device.h"
#include "Operations.h"
#include "SimFixture.h"
#include "qz_vostrel.h"

using namespace vostrel;
using termsim::Fault;

namespace {

// Block numbers times 256 give byte offsets, and a block holds eight 32-byte records. The region
// starts at 79 * 256 = 20224.
constexpr uint32_t kJournalBase = 79 * 256;  // journal region of the standard map
// The ring's size in bytes: 2882 blocks, or 23056 records. Journal offsets count from the region's
// start, so position p of the ring lies at kJournalBase + p in the simulator's memory.
constexpr uint32_t kRing = 2882 * 256;

using Rec = std::array<uint8_t, 32>;

// Byte 1 holds n, the number of records that follow, so the operation takes (n + 1) * 32 bytes: n
// = 2 gives the size 96 seen in the expected strings. Fields not set here stay zero.
Rec hdr(uint8_t kind, uint8_t n, uint16_t doc) {
    Rec r{};
    r[0] = kind;
    r[1] = n;
    put_u16(&r[6], doc);
    return r;
}
// In an item record byte 1 is the department rather than a count, and bytes 2..3 are the goods
// number. Quantity, price and sums stay zero, since the range cases look only at how records are
// split.
Rec item(uint8_t kind = KIND_GOODS, uint16_t goods = 1) {
    Rec r{};
    r[0] = kind;
    r[1] = 1;
    put_u16(&r[2], goods);
    return r;
}
// Up to 30 characters; a shorter text ends in NUL.
Rec text(const std::string& s) {
    // The zero-filled array supplies the ending NUL. With 30 characters bytes 1..30 are full and
    // byte 31 is still zero, so a reader that ran one byte too far would go unnoticed; fullText
    // sets that byte to catch it.
    Rec r{};
    r[0] = KIND_TEXT;
    std::memcpy(&r[1], s.data(), std::min<size_t>(s.size(), 30));
    return r;
}
// 30 characters and a last byte that is no part of the text.
Rec fullText(const std::string& s30, uint8_t last) {
    Rec r = text(s30);
    r[31] = last;
    return r;
}
// Serves for end markers and for kinds such as 0x33 that are neither header, item nor text. The
// other 31 bytes are zero.
Rec kindOnly(uint8_t kind) {
    Rec r{};
    r[0] = kind;
    return r;
}

// A run of records at a byte offset from the start of the ring. place writes a run straight on
// without wrapping, so an image that crosses the ring's end needs a second run at offset 0.
struct Placed {
    uint32_t offset;
    std::vector<Rec> records;
};

// "kind/doc/size{kind:code:name,...}" per operation, "-" for a null string.
std::string describe(const OperationArray* a) {
    std::string out;
    for (uint16_t k = 0; k < a->count; ++k) {
        const OperationRecord* op = a->items[k];
        if (!out.empty()) out += ' ';
        out += std::to_string(op->kind) + "/" + std::to_string(op->docNumber) + "/" + std::to_string(op->size) + "{";
        for (uint16_t i = 0; i < op->itemCount; ++i) {
            const ItemRecord& it = op->items[i];
            if (i) out += ',';
            out += std::to_string(it.kind) + ":" + (it.intcode ? it.intcode : "-") + ":" + (it.name ? it.name : "-");
        }
        out += "}";
        // An operation without items must carry a null items pointer. The marker makes any other
        // value break the comparison, because no expected string contains it.
        if (op->itemCount == 0 && op->items != nullptr) out += "!items-not-null";
    }
    return out;
}

class Journal : public SimFixture {
protected:
    void place(const std::vector<Placed>& image) {
        for (const Placed& p : image) {
            for (size_t k = 0; k < p.records.size(); ++k)
                sim.write(kJournalBase + p.offset + uint32_t(k) * 32, p.records[k].data(), 32);
        }
    }
    // Clears the request log after opening, so that reads() counts only what the call under test
    // sends. Images and map changes are put in place before this.
    void openClean() {
        ASSERT_NE(open(), nullptr);
        ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
        sim.clearRequests();
    }
    size_t reads() const { return sim.countRequests(CMD_READ_BLOCKS); }
    // Block 0 entry 3 (offset 30) names the journal region.
    void setJournalBlocks(uint16_t count) {
        // The count is the 16-bit field at byte 4 of the entry, hence 30 + 4 = 34, low byte first.
        // It has to be written before the device is opened, since the journal calls do not read
        // the map again.
        uint8_t c[2] = {uint8_t(count), uint8_t(count >> 8)};
        sim.write(34, c, 2);
    }
};

// --- ranges over crafted ring images ----------------------------------------

struct RangeCase {
    const char* name;
    std::vector<Placed> image;
    // The range includes from and excludes to. When from is greater than to it wraps: a tail from
    // that offset to the ring's end, then a head from 0 up to the end offset. Equal offsets give
    // an empty range.
    uint32_t from, to;
    std::string expected;
    // A frame carries at most 32 records, and a wrapped range reads its tail and its head
    // separately. A tail of 1280 bytes is 40 records, so two frames, and a head of 64 bytes adds
    // one, which makes 3. An end marker in the first frame does not save the second.
    size_t frames;  // block reads the range takes
};

class JournalRanges : public Journal, public ::testing::WithParamInterface<RangeCase> {};

// The split starts at the record that holds the start offset (40 means the record at 32) and stops
// where a header is due but another kind stands, so a range starting on an item gives an empty
// list and code 0. In a wrapped range an end marker ends only the tail, and the split goes on at
// offset 0. Each n decides where the next header is due: a header lying within the n records is
// passed over.
TEST_P(JournalRanges, ReadsTheOperationsOfTheRange) {
    const RangeCase& c = GetParam();
    place(c.image);
    openClean();
    OperationArray* a = nullptr;
    ASSERT_EQ(qz_vostrel_get_operation_list(h, c.from, c.to, &a), 0);
    // Code 0 comes with a list even for an empty range, so the list has to be released in that
    // case too.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(describe(a), c.expected);
    EXPECT_EQ(reads(), c.frames);
    qz_vostrel_free_operation_list(a);
}

// The strings must stand above kRangeCases, which builds its records from them during static
// initialization, and that runs in order of definition.
const std::string kBread = "\xD5\xEB\xE5\xE1";      // "Хлеб" in Windows-1251
const std::string kWhite = "\xE1\xE5\xEB\xFB\xE9";  // "белый"
// 26 letters and 4 digits fill bytes 1..30 of a text record exactly. "12 " with the first 27 of
// them makes 30 again, which checks the split into code and name in a full record.
const std::string k30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

// clang-format off
const RangeCase kRangeCases[] = {
    {"FromEqualsTo", {{0, {hdr(KIND_SALE, 0, 1)}}}, 64, 64, "", 0},
    {"PlainRange",
     {{0, {hdr(KIND_SALE, 2, 1), item(), text("1001 Bread"), hdr(KIND_DEPOSIT, 0, 2)}}},
     0, 128, "3/1/96{7:1001:Bread} 5/2/32{}", 1},
    {"EveryHeaderKind",
     {{0, {hdr(1, 0, 1), hdr(2, 0, 2), hdr(3, 0, 3), hdr(4, 0, 4), hdr(5, 0, 5), hdr(6, 0, 6),
           hdr(13, 0, 7), hdr(14, 0, 8)}}},
     0, 256, "1/1/32{} 2/2/32{} 3/3/32{} 4/4/32{} 5/5/32{} 6/6/32{} 13/7/32{} 14/8/32{}", 1},
    {"OffsetsInsideRecords", {{32, {hdr(KIND_DEPOSIT, 0, 4)}}}, 40, 72, "5/4/32{}", 1},
    {"WrappedTailWithEndMarker",
     {{kRing - 128, {hdr(KIND_SALE, 1, 1), item(), kindOnly(JOURNAL_END), hdr(KIND_DEPOSIT, 0, 9)}},
      {0, {hdr(KIND_PAYOUT, 0, 2), hdr(KIND_SALE, 0, 3)}}},
     kRing - 128, 32, "3/1/64{7:-:-} 6/2/32{}", 2},
    // The tail's first frame ends the tail; its second frame holds no part of it.
    {"WrappedTailEndingInItsFirstFrame",
     {{kRing - 1280, {hdr(KIND_SALE, 1, 1), item(), kindOnly(JOURNAL_END)}},
      {kRing - 256, {kindOnly(0x33), hdr(KIND_DEPOSIT, 0, 9)}},
      {0, {hdr(KIND_PAYOUT, 0, 2), hdr(KIND_SALE, 0, 3)}}},
     kRing - 1280, 64, "3/1/64{7:-:-} 6/2/32{} 3/3/32{}", 3},
    {"WrappedTailWithoutEndMarker",
     {{kRing - 64, {hdr(KIND_DEPOSIT, 0, 1), hdr(KIND_PAYOUT, 0, 2)}},
      {0, {hdr(KIND_SALE, 0, 3)}}},
     kRing - 64, 32, "5/1/32{} 6/2/32{} 3/3/32{}", 2},
    {"OperationAcrossTheWrap",
     {{kRing - 64, {hdr(KIND_SALE, 2, 1), item()}},
      {0, {text("1 One"), hdr(KIND_PAYOUT, 0, 2)}}},
     kRing - 64, 64, "3/1/96{7:1:One} 6/2/32{}", 2},
    {"WrappedToZero",
     {{kRing - 64, {hdr(KIND_DEPOSIT, 0, 1), hdr(KIND_PAYOUT, 0, 2)}},
      {0, {hdr(KIND_SALE, 0, 3)}}},
     kRing - 64, 0, "5/1/32{} 6/2/32{}", 1},
    {"WrappedFromTheRingSize",
     {{0, {hdr(KIND_SALE, 0, 3), hdr(KIND_DEPOSIT, 0, 4)}}},
     kRing, 64, "3/3/32{} 5/4/32{}", 1},
    {"HeaderWithoutRecords", {{0, {hdr(KIND_SHIFT_OPEN, 0, 1)}}}, 0, 32, "1/1/32{}", 1},
    {"OperationRunningPastTheData",
     {{0, {hdr(KIND_SALE, 5, 1), item(), text("A1 Apple"), hdr(KIND_DEPOSIT, 0, 2), item()}}},
     0, 128, "3/1/192{7:A1:Apple}", 1},
    {"StartsOnAnItem", {{0, {item(), hdr(KIND_SALE, 0, 1)}}}, 0, 64, "", 1},
    {"StartsOnAText", {{0, {text("1 One"), hdr(KIND_SALE, 0, 1)}}}, 0, 64, "", 1},
    {"StartsOnAnEndMarker", {{0, {kindOnly(JOURNAL_END), hdr(KIND_SALE, 0, 1)}}}, 0, 64, "", 1},
    {"StartsOnErasedMemory", {{32, {hdr(KIND_SALE, 0, 1)}}}, 0, 64, "", 1},
    {"StopsAtTheFirstNonHeader",
     {{0, {hdr(KIND_SALE, 0, 1), kindOnly(0x33), hdr(KIND_SALE, 0, 2)}}}, 0, 96, "3/1/32{}", 1},
    {"CodeAndNameSplitAtTheFirstBlank",
     {{0, {hdr(KIND_SALE, 3, 1), item(), text("1001 Bread white"), text("-sliced, 400 g")}}},
     0, 128, "3/1/128{7:1001:Bread white-sliced, 400 g}", 1},
    {"TextWithoutBlankIsTheName",
     {{0, {hdr(KIND_SALE, 2, 1), item(), text("Bread")}}}, 0, 96, "3/1/96{7:-:Bread}", 1},
    {"ThirtyCharactersWithoutNul",
     {{0, {hdr(KIND_SALE, 4, 1), item(), text(k30), item(), text("12 " + k30.substr(0, 27))}}},
     0, 160, "3/1/160{7:-:" + k30 + ",7:12:" + k30.substr(0, 27) + "}", 1},
    {"ThirtyCharactersThenAByteOutsideTheText",
     {{0, {hdr(KIND_SALE, 2, 1), item(), fullText(k30, 'Z')}}},
     0, 96, "3/1/96{7:-:" + k30 + "}", 1},
    {"AnsiBytesPassUnchanged",
     {{0, {hdr(KIND_SALE, 2, 1), item(), text("77 " + kBread + " " + kWhite)}}},
     0, 96, "3/1/96{7:77:" + kBread + " " + kWhite + "}", 1},
    {"TextBeforeAnyItemAndOtherKindsIgnored",
     {{0, {hdr(KIND_SALE, 6, 1), text("9 Lost"), item(), kindOnly(0x33), text("1 One"),
           kindOnly(0xFF), item(KIND_GOODS, 2)}}},
     0, 224, "3/1/224{7:1:One,7:-:-}", 1},
    {"VoidLineIsAnItem",
     {{0, {hdr(KIND_SALE, 4, 1), item(), text("1 One"), item(KIND_STORNO), text("1 One")}}},
     0, 160, "3/1/160{7:1:One,8:1:One}", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, JournalRanges, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Operations that a frame's end cuts (a frame carries 32 records) come out
// whole, the longest one (255 records after its header) across nine frames.
TEST_F(Journal, OperationsCutByFrameEndsComeOutWhole) {
    // The image comes to 292 records: 30 bare headers, an operation of 5 records, one of 256 and a
    // last header.
    std::vector<Rec> records;
    std::string expected;
    for (uint16_t k = 1; k <= 30; ++k) {
        records.push_back(hdr(KIND_DEPOSIT, 0, k));
        expected += "5/" + std::to_string(k) + "/32{} ";
    }
    // Counted from 0 this header is record 30 and its operation ends with record 34. The first
    // frame ends after record 31, so an item arrives in one frame and the text that belongs to it
    // in the next.
    records.push_back(hdr(KIND_SALE, 4, 31));
    records.insert(records.end(), {item(), text("1 One"), item(), text("2 Two")});
    expected += "3/31/160{7:1:One,7:2:Two} ";
    // The header is record 35 and its last record is 290, so the operation begins in the second
    // frame and ends in the tenth. Its size is 256 * 32 = 8192.
    records.push_back(hdr(KIND_RETURN, 255, 32));
    expected += "4/32/8192{";
    for (int k = 0; k < 127; ++k) {
        const std::string code = std::to_string(k);
        records.push_back(item());
        records.push_back(text(code + " Line " + code));
        expected += (k ? "," : "") + std::string("7:") + code + ":Line " + code;
    }
    // 127 pairs of item and text make 254 records, so n = 255 needs one more. Its kind gives no
    // item, yet without it the payout header that follows would be swallowed as part of the
    // return.
    records.push_back(kindOnly(0x33));
    expected += "} 6/33/32{}";
    records.push_back(hdr(KIND_PAYOUT, 0, 33));
    place({{0, records}});
    openClean();
    OperationArray* a = nullptr;
    ASSERT_EQ(qz_vostrel_get_operation_list(h, 0, uint32_t(records.size()) * 32, &a), 0);
    EXPECT_EQ(describe(a), expected);
    // Rounded up, (292 + 31) / 32 = 10. An operation cut by a frame's end must not cost a second
    // read of the same records.
    EXPECT_EQ(reads(), (records.size() + 31) / 32);
    qz_vostrel_free_operation_list(a);
}

// --- fields ------------------------------------------------------------------

TEST_F(Journal, FieldsAreWidenedAsStored) {
    // Stored bits with the top bit set show whether a field is widened with the right sign: credit
    // and the discount percentage hold the same 0xFFFFFFFF and must come out as 4294967295 and -1.
    // The date packs year, month and day into 7, 4 and 5 bits, and the year stays 26, without a
    // century.
    Rec h0 = hdr(KIND_SALE, 2, 0x1234);
    put_u16(&h0[2], (26 << 9) | (12 << 5) | 17);  // 2026-12-17
    put_u16(&h0[4], (15 << 6) | 4);               // 15:04
    put_u16(&h0[8], 0xABCD);
    put_u16(&h0[10], 0x0102);
    put_u32(&h0[12], 0x80000000u);  // top bit: still positive
    put_u32(&h0[16], 0xFFFFFFFFu);
    put_u32(&h0[20], 0xFFFFFFFFu);  // -1
    put_u32(&h0[24], uint32_t(-100));
    h0[28] = 7;
    h0[29] = 0x41;
    // Six 32-bit values follow from byte 4 to byte 27. The price 0xFFFFFFFE must stay a large
    // positive number, while the discount percentage comes out as -5.
    Rec line = item(KIND_STORNO, 0x0457);
    line[1] = 3;
    put_u32(&line[4], 0x80000001u);
    put_u32(&line[8], 12345);
    put_u32(&line[12], 0xFFFFFFFEu);
    put_u32(&line[16], uint32_t(-5));
    put_u32(&line[20], 17);
    put_u32(&line[24], 2500);
    place({{0, {h0, line, text("5 Five")}}});
    openClean();

    OperationArray* a = nullptr;
    ASSERT_EQ(qz_vostrel_get_operation_list(h, 0, 96, &a), 0);
    ASSERT_EQ(a->count, 1);
    const OperationRecord& op = *a->items[0];
    EXPECT_EQ(op.kind, 3);
    EXPECT_EQ(op.year, 26);
    EXPECT_EQ(op.month, 12);
    EXPECT_EQ(op.day, 17);
    EXPECT_EQ(op.hour, 15);
    EXPECT_EQ(op.minute, 4);
    EXPECT_EQ(op.docNumber, 0x1234);
    EXPECT_EQ(op.globalNumber, 0xABCD);
    EXPECT_EQ(op.shiftNumber, 0x0102);
    EXPECT_EQ(op.cash, 0x80000000u);
    EXPECT_EQ(op.credit, 0xFFFFFFFFu);
    EXPECT_EQ(op.discPct, -1);
    EXPECT_EQ(op.discount, -100);
    EXPECT_EQ(op.userId, 7);
    EXPECT_EQ(op.osn, 0x41);
    EXPECT_EQ(op.size, 96u);
    ASSERT_EQ(op.itemCount, 1);
    const ItemRecord& it = op.items[0];
    EXPECT_EQ(it.kind, KIND_STORNO);
    EXPECT_EQ(it.dept, 3);
    EXPECT_EQ(it.goodsNumber, 0x0457);
    EXPECT_EQ(it.quantity, 0x80000001u);
    EXPECT_EQ(it.storno, 12345u);
    EXPECT_EQ(it.price, 0xFFFFFFFEu);
    EXPECT_EQ(it.discPct, -5);
    EXPECT_EQ(it.discount, 17);
    EXPECT_EQ(it.total, 2500u);  // a void line's total as stored
    EXPECT_STREQ(it.intcode, "5");
    EXPECT_STREQ(it.name, "Five");
    qz_vostrel_free_operation_list(a);
}

// --- failures ------------------------------------------------------------------

TEST_F(Journal, NullHandleOrOutDoesNothing) {
    openClean();
    // An address that is neither null nor valid shows that the call leaves the out parameter
    // alone; had it started as null, a stored null would go unnoticed. It is only compared, never
    // followed.
    OperationArray* a = reinterpret_cast<OperationArray*>(0x1);
    EXPECT_EQ(qz_vostrel_get_operation_list(nullptr, 0, 64, &a), 0);
    EXPECT_EQ(a, reinterpret_cast<OperationArray*>(0x1));
    EXPECT_EQ(qz_vostrel_get_operation_list(h, 0, 64, nullptr), 0);
    OperationRecord* r = reinterpret_cast<OperationRecord*>(0x1);
    EXPECT_EQ(qz_vostrel_get_operation(nullptr, 0, &r), 0);
    EXPECT_EQ(r, reinterpret_cast<OperationRecord*>(0x1));
    EXPECT_EQ(qz_vostrel_get_operation(h, 0, nullptr), 0);
    // The null checks come before any I/O, so not one request has reached the simulator.
    EXPECT_TRUE(sim.requests().empty());
    qz_vostrel_free_operation_list(nullptr);
    qz_vostrel_free_operation(nullptr);
}

TEST_F(Journal, MissingRegionIsRefusedWithoutIo) {
    setJournalBlocks(0);
    openClean();
    OperationArray* a = nullptr;
    // The region check comes before the range check. With a ring of zero blocks offset 64 lies
    // past the end, yet both the plain and the wrapped range give ERR_NO_REGION and not ERR_RANGE.
    EXPECT_EQ(qz_vostrel_get_operation_list(h, 0, 64, &a), ERR_NO_REGION);
    EXPECT_EQ(qz_vostrel_get_operation_list(h, 64, 0, &a), ERR_NO_REGION);
    OperationRecord* r = nullptr;
    EXPECT_EQ(qz_vostrel_get_operation(h, 0, &r), ERR_NO_REGION);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(reads(), 0u);
}

struct BadRange {
    uint32_t from, to;
};

TEST_F(Journal, RangesPastTheRingAreRefusedBeforeAnyRead) {
    openClean();
    // Offsets straight from a damaged summary; none may size a buffer or a read.
    const BadRange cases[] = {
        {0, kRing + 32},                        // ends one record past the ring
        {kRing, kRing + 32}, {0, 0xFFFFFFFFu},  // four gigabytes away
        {kRing + 32, 0},                        // wrapped, tail starting past the ring
        {0xFFFFFFE0u, 0x40},                    // wrapped round 2^32
    };
    // Checking only the length would not do. In the last case to - from in 32 bits is 0x40 -
    // 0xFFFFFFE0 = 0x60, a harmless looking 96 bytes, and the range from kRing to kRing + 32 is a
    // single record long.
    for (const BadRange& c : cases) {
        OperationArray* a = nullptr;
        EXPECT_EQ(qz_vostrel_get_operation_list(h, c.from, c.to, &a), ERR_RANGE) << c.from << ".." << c.to;
        EXPECT_EQ(a, nullptr);
    }
    EXPECT_EQ(reads(), 0u);
}

TEST_F(Journal, FailedReadReturnsItsCodeAndNoList) {
    place({{0, {hdr(KIND_SALE, 0, 1)}}, {kRing - 32, {hdr(KIND_SALE, 0, 2)}}});
    openClean();
    OperationArray* a = nullptr;
    // Second frame of a plain range of two frames.
    sim.injectFault(Fault::Delay, 1, 0);  // answered as usual
    // Successive requests use up the faults in order: the first frame gets the delay, the second
    // the bad checksum. The range of 2048 bytes is 64 records and so takes exactly two frames.
    sim.injectFault(Fault::BadCrc);
    EXPECT_EQ(qz_vostrel_get_operation_list(h, 0, 2048, &a), ERR_CRC);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(reads(), 2u);
    // Restarts the count for the wrapped range, whose tail of one record and head of two take a
    // frame each.
    sim.clearRequests();
    // Head of a wrapped range, after the tail was read.
    sim.injectFault(Fault::Delay, 1, 0);  // answered as usual
    sim.injectFault(Fault::WrongBlockCount);
    EXPECT_EQ(qz_vostrel_get_operation_list(h, kRing - 32, 64, &a), ERR_COUNT_MISMATCH);
    // The tail held a complete sale, but the failure in the head drops it: the caller gets the
    // code and no partial list.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(reads(), 2u);
}

// --- single operations -----------------------------------------------------------

TEST_F(Journal, SingleOperationReadsItsRecords) {
    // The operation starts at byte 64, inside a 256-byte block, so the call has to pick its header
    // out of the block it reads.
    place({{64, {hdr(KIND_RETURN, 2, 5), item(KIND_GOODS, 9), text("9 Nine")}}});
    openClean();
    OperationRecord* r = nullptr;
    ASSERT_EQ(qz_vostrel_get_operation(h, 64, &r), 0);
    EXPECT_EQ(r->kind, KIND_RETURN);
    EXPECT_EQ(r->docNumber, 5);
    EXPECT_EQ(r->size, 96u);
    ASSERT_EQ(r->itemCount, 1);
    EXPECT_EQ(r->items[0].goodsNumber, 9);
    EXPECT_STREQ(r->items[0].intcode, "9");
    EXPECT_STREQ(r->items[0].name, "Nine");
    qz_vostrel_free_operation(r);
}

// The offset is taken to point at a header and the kind is not checked, unlike in a range, where a
// start on an item gives an empty list. Byte 1 then serves as n, so 2 gives (2 + 1) * 32 = 96
// bytes.
TEST_F(Journal, SingleOperationOnAnItemRecordTakesItAsHeader) {
    Rec line = item(KIND_GOODS, 4);
    line[1] = 2;  // department 2 read as n
    place({{64, {line, text("4 Four"), item(KIND_STORNO, 5)}}});
    openClean();
    OperationRecord* r = nullptr;
    ASSERT_EQ(qz_vostrel_get_operation(h, 64, &r), 0);
    EXPECT_EQ(r->kind, KIND_GOODS);
    EXPECT_EQ(r->size, 96u);
    ASSERT_EQ(r->itemCount, 1);  // the text before it is skipped
    EXPECT_EQ(r->items[0].kind, KIND_STORNO);
    EXPECT_EQ(r->items[0].intcode, nullptr);
    qz_vostrel_free_operation(r);
}

TEST_F(Journal, SingleOperationPastTheRingEndIsRefused) {
    // The header is the ring's last record and asks for two more, which would end at kRing + 64. A
    // range would go on at offset 0, where fitting records lie, but a single read must not.
    place({{kRing - 32, {hdr(KIND_SALE, 2, 1)}}, {0, {item(), item()}}});
    openClean();
    OperationRecord* r = nullptr;
    EXPECT_EQ(qz_vostrel_get_operation(h, kRing - 32, &r), ERR_RANGE);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(reads(), 1u);  // the header only; the records do not continue at 0
    // No header fits at kRing, although a wrapped range may start there.
    EXPECT_EQ(qz_vostrel_get_operation(h, kRing, &r), ERR_RANGE);
    // In 32 bits 0xFFFFFFF0 + 32 is 0x10, so a bound check on such a sum would let this offset
    // through. The read count below stays at 1: both offsets are refused before any I/O.
    EXPECT_EQ(qz_vostrel_get_operation(h, 0xFFFFFFF0u, &r), ERR_RANGE);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(reads(), 1u);
}

// --- splitting in memory ------------------------------------------------------------

TEST(JournalParse, NeverReadsPastTheData) {
    // Exactly sized heap buffers, so that a sanitizer sees any overrun.
    const std::vector<std::vector<uint8_t>> inputs = {
        {KIND_SALE},                          // shorter than one record
        std::vector<uint8_t>(40, KIND_SALE),  // a record and a piece
        std::vector<uint8_t>(95, KIND_TEXT),
    };
    for (const auto& in : inputs) {
        auto data = std::make_unique<uint8_t[]>(in.size());
        std::memcpy(data.get(), in.data(), in.size());
        OperationList list;
        list.parse(data.get(), in.size());
        // Only whole records can make operations: 1 byte allows none, 40 bytes at most one and 95
        // bytes at most two.
        EXPECT_LE(list.operations.size(), in.size() / 32);
        OperationArray* a = list.to_array();
        ASSERT_NE(a, nullptr);
        qz_vostrel_free_operation_list(a);
    }
    // A header of n = 255 over an erased tail: items only from the records present.
    std::vector<uint8_t> ring(64, 0xFF);
    // Only the two kinds are set. Byte 1 of the header keeps 0xFF, which is the n of 255.
    ring[0] = KIND_SALE;
    ring[32] = KIND_GOODS;
    OperationList list;
    list.parse(ring.data(), ring.size());
    ASSERT_EQ(list.operations.size(), 1u);
    // The size follows from n, 256 * 32 = 8192, though just 64 bytes are given; the items are
    // counted from the data.
    EXPECT_EQ(list.operations[0].size, 32u * 256);
    EXPECT_EQ(list.operations[0].items.size(), 1u);
}

}  // namespace
