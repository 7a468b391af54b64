// The goods region: record layout, price rounding, empty slots, shared
// blocks, whole-run refusal and a full round trip through the simulator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Device.h"
#include "SimFixture.h"
#include "qz_bytes.h"
#include "qz_vostrel.h"

using namespace vostrel;
using termsim::Fault;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes goods through the exports and checks the stored 128-byte slots, then reads written,
// erased or hand-made slots back into caller buffers. Goods owns the text buffers, and its
// GoodsRecord points into them. The arrays given to the library are shallow copies of those
// records, so the Goods objects must stay alive and in place while such an array is used. Slots
// count from 0, two to a block, which decides whether a write has to read the block first.
constexpr uint32_t kGoodsFirst = 2961;  // standard map
// Gives 2000 slots, 0 to 1999.
constexpr uint32_t kGoodsBlocks = 1000;
constexpr uint32_t kRecord = 128;

// Slot 5 lies at 2961 * 256 + 5 * 128 = 758656, the second half of block 2963.
uint32_t slotOffset(uint32_t index) { return kGoodsFirst * BLOCK_SIZE + index * kRecord; }

// Cuts the text to capacity - 1 characters, so a text that is meant to be too long can't go
// through Goods; such tests point the record at a string of their own.
void copyText(char* destination, size_t capacity, const char* text) {
    const size_t len = strnlen(text, capacity - 1);
    std::memcpy(destination, text, len);
    destination[len] = '\0';
}

// A goods record with its own buffers, sized as a reader needs them.
struct Goods {
    // Room for 5, 84 and 14 characters plus a terminator. The zero fill matters: the reader adds
    // no terminator to the code and name, so a fresh buffer supplies it.
    char intcode[6] = {};
    char name[85] = {};
    char barcode[15] = {};
    GoodsRecord rec{};

    Goods() { bind(); }
    Goods(int16_t number, uint8_t dept, const char* code, const char* nm, const char* bc, double price) {
        bind();
        rec.number = number;
        rec.dept = dept;
        copyText(intcode, sizeof intcode, code);
        copyText(name, sizeof name, nm);
        // A null text leaves the record without a barcode pointer, which is stored differently
        // from an empty barcode.
        if (bc)
            copyText(barcode, sizeof barcode, bc);
        else
            rec.barcode = nullptr;
        rec.price = price;
    }
    // A member-by-member copy would leave the new record pointing into the other object's buffers.
    // Arrays and vectors of Goods depend on this copy.
    Goods(const Goods& o) : Goods() { *this = o; }
    Goods& operator=(const Goods& o) {
        std::memcpy(intcode, o.intcode, sizeof intcode);
        std::memcpy(name, o.name, sizeof name);
        std::memcpy(barcode, o.barcode, sizeof barcode);
        // bind sets all three pointers, so the missing barcode has to be remembered and set back
        // to null afterwards.
        const bool noBarcode = o.rec.barcode == nullptr;
        rec = o.rec;
        bind();
        if (noBarcode) rec.barcode = nullptr;
        return *this;
    }
    void bind() {
        rec.intcode = intcode;
        rec.name = name;
        rec.barcode = barcode;
    }
};

uint64_t le64(const Bytes& b, size_t at) { return qz::get_u64(&b[at]); }

class GoodsTest : public OpenSimFixture {
protected:
    // Looks straight into the simulator's memory and adds nothing to the request log.
    Bytes slot(uint32_t index) const { return sim.read(slotOffset(index), kRecord); }
};

// --- writing: layout and price -------------------------------------------

TEST_F(GoodsTest, WritesTheTerminalRecordLayout) {
    // 513 is 0x0201, so the low byte 0x01 is stored first.
    Goods g(513, 7, "A1-b", "\xCC\xEE\xEB\xEE\xEA\xEE 3,2%", "4601234567893", 89.9);
    ASSERT_EQ(qz_vostrel_write_goods(h, &g.rec, 4, 1), 0);
    const Bytes r = slot(4);
    EXPECT_EQ(r[0], 0x01);
    EXPECT_EQ(r[1], 0x02);
    EXPECT_EQ(r[2], 7);
    EXPECT_EQ(Bytes(r.begin() + 3, r.begin() + 8), (Bytes{'A', '1', '-', 'b', 0}));
    // Two digits go in each byte. Thirteen digits leave one half-byte over, which is filled with F
    // at the front.
    EXPECT_EQ(Bytes(r.begin() + 9, r.begin() + 16), (Bytes{0xF4, 0x60, 0x12, 0x34, 0x56, 0x78, 0x93}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[16])), std::string(g.name));
    // The price is stored in ten-thousandths: 89.9 * 10000.
    EXPECT_EQ(le64(r, 101), 899000u);
    EXPECT_EQ(Bytes(r.begin() + 109, r.begin() + 127), Bytes(18, 0));
    uint8_t x = 0;
    for (int k = 0; k < 127; ++k) x ^= r[k];
    EXPECT_EQ(r[127], x);
}

struct PriceCase {
    const char* what;
    double price;
    uint64_t stored;
};

class GoodsPrice : public GoodsTest, public ::testing::WithParamInterface<PriceCase> {};

// The price is first rounded to a whole number of hundredths, and that count is stored times 100.
// The rounding looks at the exact product of the double and 100, not at a product already rounded
// to a double.
TEST_P(GoodsPrice, RoundsHundredthsHalfToEvenFromTheExactProduct) {
    const PriceCase& c = GetParam();
    Goods g(1, 1, "1", "x", "", c.price);
    ASSERT_EQ(qz_vostrel_write_goods(h, &g.rec, 0, 1), 0);
    EXPECT_EQ(le64(slot(0), 101), c.stored);
}

// 0.125 gives exactly 12.5 hundredths and goes to the even 12; 0.375 gives 37.5 and goes to 38.
// The double nearest 2.675 lies just below it, so the result is 267, and the one for 12.345 lies
// just above, so it is 1235. Multiplying in double first would make both look like ties and give
// 268 and 1234.
INSTANTIATE_TEST_SUITE_P(Cases, GoodsPrice,
                         ::testing::Values(PriceCase{"Tie_0_125_ToEven", 0.125, 1200},
                                           PriceCase{"Tie_0_375_ToEven", 0.375, 3800},
                                           PriceCase{"DoubleBelow_2_675", 2.675, 26700},
                                           PriceCase{"DoubleAbove_12_345", 12.345, 123500},
                                           PriceCase{"Negative", -0.5, uint64_t(-5000)}),
                         [](const ::testing::TestParamInfo<PriceCase>& info) { return std::string(info.param.what); });

TEST_F(GoodsTest, NumberZeroWritesAZeroSlot) {
    Goods g(0, 9, "12345", "name", "123", 5.0);
    ASSERT_EQ(qz_vostrel_write_goods(h, &g.rec, 3, 1), 0);
    // Number 0 marks an empty slot, so the other fields are dropped. The XOR of zeros is zero, so
    // byte 127 is right as well.
    EXPECT_EQ(slot(3), Bytes(kRecord, 0));
}

TEST_F(GoodsTest, NullBarcodeStaysZeroAndEmptyTextIsFill) {
    Goods none(1, 1, "1", "a", nullptr, 1.0);
    Goods empty(2, 1, "2", "b", "", 1.0);
    ASSERT_EQ(qz_vostrel_write_goods(h, &none.rec, 0, 1), 0);
    ASSERT_EQ(qz_vostrel_write_goods(h, &empty.rec, 1, 1), 0);
    EXPECT_EQ(sim.read(slotOffset(0) + 9, 7), Bytes(7, 0x00));
    // An empty barcode has no digits, so all fourteen half-bytes hold the fill F.
    EXPECT_EQ(sim.read(slotOffset(1) + 9, 7), Bytes(7, 0xFF));
}

TEST_F(GoodsTest, RunOfThreeFromFiveSharesOneBlockAndWritesTheNextDirectly) {
    // Slot 4 shares its block with slot 5, so the write has to carry it over unchanged.
    const Bytes before4 = slot(4);
    Goods run[3] = {Goods(5, 1, "5", "five", "5", 5), Goods(6, 1, "6", "six", "6", 6),
                    Goods(7, 1, "7", "seven", "7", 7)};
    GoodsRecord recs[3] = {run[0].rec, run[1].rec, run[2].rec};
    ASSERT_EQ(qz_vostrel_write_goods(h, recs, 5, 3), 0);

    // Slot 5 is the second half of block 2 of the region, which is read, changed and written back.
    // Slots 6 and 7 fill block 3 completely, so it is written without a read.
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].command, CMD_READ_BLOCKS);
    EXPECT_EQ(log[0].args, (std::vector<uint32_t>{kGoodsFirst + 2, 1}));
    EXPECT_EQ(log[1].command, CMD_WRITE_BLOCKS);
    EXPECT_EQ(log[1].args, (std::vector<uint32_t>{kGoodsFirst + 2, 1}));
    EXPECT_EQ(log[2].command, CMD_WRITE_BLOCKS);
    EXPECT_EQ(log[2].args, (std::vector<uint32_t>{kGoodsFirst + 3, 1}));
    EXPECT_EQ(slot(4), before4);
    EXPECT_EQ(slot(5)[0], 5);
    EXPECT_EQ(slot(6)[0], 6);
    EXPECT_EQ(slot(7)[0], 7);
}

// --- whole-run refusal before any I/O -------------------------------------

struct BadCase {
    const char* what;
    const char* intcode;  // "<null>" for a null pointer
    const char* name;
};

class GoodsRefusal : public GoodsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(GoodsRefusal, RefusesTheWholeRunWithoutAFrame) {
    const BadCase& c = GetParam();
    const std::string longName(85, 'N');
    Goods run[3] = {Goods(1, 1, "1", "ok", "1", 1), Goods(2, 1, "2", "ok", "2", 2), Goods(3, 1, "3", "ok", "3", 3)};
    GoodsRecord recs[3] = {run[0].rec, run[1].rec, run[2].rec};
    // The record fields point to modifiable text, so the test uses its own copies. The null check
    // comes first because a std::string can't be built from a null pointer.
    std::string code = c.intcode ? c.intcode : "";
    std::string name = c.name ? c.name : "";
    // The bad record is the last of three. If records were checked one at a time while writing,
    // the first two would already be stored.
    recs[2].intcode = c.intcode ? &code[0] : nullptr;
    recs[2].name = c.name ? &name[0] : nullptr;
    const Bytes before = sim.read(slotOffset(10), 3 * kRecord);

    EXPECT_EQ(qz_vostrel_write_goods(h, recs, 10, 3), ERR_RANGE);
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(sim.read(slotOffset(10), 3 * kRecord), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoodsRefusal,
    ::testing::Values(BadCase{"IntcodeOfSix", "123456", "ok"}, BadCase{"NullIntcode", nullptr, "ok"},
                      BadCase{"NameOf85", "3",
                              "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"
                              "NNNNNNNNNNNNNNNNN"},
                      BadCase{"NullName", "3", nullptr}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.what); });

TEST_F(GoodsTest, PriceWithoutA64BitCountIsRefusedWithoutAFrame) {
    // 1e17 in ten-thousandths is 1e21, far above the int64_t limit of about 9.22e18; NaN and the
    // infinities have no count at all.
    for (double price : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e17, -1e17}) {
        SCOPED_TRACE(price);
        Goods g(1, 1, "1", "a", "", price);
        EXPECT_EQ(qz_vostrel_write_goods(h, &g.rec, 0, 1), ERR_RANGE);
    }
    EXPECT_TRUE(sim.requests().empty());
    // A price near the limit still goes through.
    Goods big(1, 1, "1", "a", "", 9.0e14);
    // 9.0e14 * 10000 = 9e18, still below the limit.
    EXPECT_EQ(qz_vostrel_write_goods(h, &big.rec, 0, 1), 0);
    EXPECT_EQ(le64(slot(0), 101), 9000000000000000000u);
}

TEST_F(GoodsTest, LongestFieldsAreAccepted) {
    const std::string name(84, '\xC0');
    Goods g(1, 1, "12345", name.c_str(), "", 1);
    // Set directly on the record, since the Goods buffer would cut it to 14 digits before the
    // library saw it.
    char longBarcode[] = "12345678901234567";
    g.rec.barcode = longBarcode;
    ASSERT_EQ(qz_vostrel_write_goods(h, &g.rec, 0, 1), 0);
    const Bytes r = slot(0);
    // The last bytes of the code and name fields, 8 and 100, must stay zero even when the texts
    // have full length.
    EXPECT_EQ(r[3 + 5], 0);
    EXPECT_EQ(r[16 + 84], 0);
    // Only the first 14 digits of a longer barcode are kept.
    EXPECT_EQ(Bytes(r.begin() + 9, r.begin() + 16), (Bytes{0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}));
}

TEST_F(GoodsTest, RunPastTheRegionEndIsRefusedWithoutAFrame) {
    Goods a(1, 1, "1", "a", "", 1), b(2, 1, "2", "b", "", 1);
    GoodsRecord recs[2] = {a.rec, b.rec};
    // Slot 1999 exists but 2000 does not, and one slot outside is enough to refuse the run. The
    // read below would reach slot 2009.
    EXPECT_EQ(qz_vostrel_write_goods(h, recs, 1999, 2), ERR_RANGE);
    std::vector<Goods> out(20);
    std::vector<GoodsRecord> outRecs;
    for (auto& g : out) outRecs.push_back(g.rec);
    EXPECT_EQ(qz_vostrel_read_goods(h, outRecs.data(), 1990, 20), ERR_RANGE);
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(GoodsTest, NullArgumentsAndEmptyRunsSendNothing) {
    Goods g(1, 1, "1", "a", "", 1);
    EXPECT_EQ(qz_vostrel_write_goods(nullptr, &g.rec, 0, 1), 0);
    EXPECT_EQ(qz_vostrel_write_goods(h, nullptr, 0, 1), 0);
    EXPECT_EQ(qz_vostrel_write_goods(h, &g.rec, 0, 0), 0);
    EXPECT_EQ(qz_vostrel_read_goods(nullptr, &g.rec, 0, 1), 0);
    EXPECT_EQ(qz_vostrel_read_goods(h, nullptr, 0, 1), 0);
    EXPECT_EQ(qz_vostrel_read_goods(h, &g.rec, 0, 0), 0);
    EXPECT_EQ(qz_vostrel_erase_goods(nullptr), 0);
    // These calls return 0 just as a successful one does, so the log has to show that nothing was
    // sent.
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(g.rec.number, 1);
}

TEST_F(GoodsTest, MissingRegionIsReportedWithoutAFrame) {
    // Goods entry of the map with no blocks; open a new connection to see it.
    const uint8_t none[2] = {0, 0};
    // The goods entry is number 4 of the map, at 6 + 8 * 4 = 38, and its block count is 4 bytes
    // further on.
    sim.write(38 + 4, none, 2);
    open();
    // Removes the frames of the opening, so that the final check sees just the three refused
    // calls.
    sim.clearRequests();
    Goods g(1, 1, "1", "a", "", 1);
    EXPECT_EQ(qz_vostrel_erase_goods(h), ERR_NO_REGION);
    EXPECT_EQ(qz_vostrel_write_goods(h, &g.rec, 0, 1), ERR_NO_REGION);
    EXPECT_EQ(qz_vostrel_read_goods(h, &g.rec, 0, 1), ERR_NO_REGION);
    EXPECT_TRUE(sim.requests().empty());
}

// --- erase and reading ----------------------------------------------------

TEST_F(GoodsTest, EraseClearsTheWholeRegionInOneFrame) {
    Goods g(1, 1, "1", "a", "", 1);
    // Uses the very last slot, so an erase that stopped short of the region's end would leave it
    // behind.
    ASSERT_EQ(qz_vostrel_write_goods(h, &g.rec, 1999, 1), 0);
    sim.clearRequests();
    ASSERT_EQ(qz_vostrel_erase_goods(h), 0);
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command, CMD_ERASE_BLOCKS);
    EXPECT_EQ(log[0].args, (std::vector<uint32_t>{kGoodsFirst, kGoodsBlocks}));
    EXPECT_EQ(sim.read(kGoodsFirst * BLOCK_SIZE, kGoodsBlocks * BLOCK_SIZE), Bytes(kGoodsBlocks * BLOCK_SIZE, 0xFF));
}

TEST_F(GoodsTest, EmptySlotsReadAsNumberZeroAndKeepTheCallersFields) {
    Goods zero(0, 0, "", "", "", 0);
    ASSERT_EQ(qz_vostrel_write_goods(h, &zero.rec, 0, 1), 0);
    // Slot 0 is empty through zeros and slot 1 through 0xFF bytes; both forms must read as number
    // 0.
    sim.fill(slotOffset(1), kRecord, 0xFF);  // as the erase leaves it
    Goods out[2] = {Goods(11, 4, "old", "old name", "999", 3.5), Goods(12, 5, "old2", "other", "888", 4.5)};
    GoodsRecord recs[2] = {out[0].rec, out[1].rec};
    ASSERT_EQ(qz_vostrel_read_goods(h, recs, 0, 2), 0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(recs[k].number, 0);
        // recs holds copies, so out[k].rec still has the values from before the read to compare
        // with. The texts are shared through the pointers and are checked in out itself.
        EXPECT_EQ(recs[k].dept, out[k].rec.dept);
        EXPECT_EQ(recs[k].price, out[k].rec.price);
    }
    EXPECT_STREQ(out[0].name, "old name");
    EXPECT_STREQ(out[0].intcode, "old");
    EXPECT_STREQ(out[0].barcode, "999");
    EXPECT_STREQ(out[1].name, "other");
}

TEST_F(GoodsTest, ZeroBarcodeBytesReadAsNoBarcode) {
    // A record written without a barcode carries seven zero bytes there; they
    // must not come back as a barcode of zeros.
    Goods none(1, 1, "1", "no barcode", nullptr, 1);
    ASSERT_EQ(qz_vostrel_write_goods(h, &none.rec, 0, 1), 0);
    Goods out(0, 0, "", "", "keep", 0);
    ASSERT_EQ(qz_vostrel_read_goods(h, &out.rec, 0, 1), 0);
    EXPECT_EQ(out.rec.number, 1);
    EXPECT_STREQ(out.name, "no barcode");
    EXPECT_STREQ(out.barcode, "keep");
}

TEST_F(GoodsTest, ReaderCopiesWithoutTerminatorsAndTerminatesTheBarcode) {
    Goods g(3, 2, "ab", "short", "4601234567893", 12.5);
    ASSERT_EQ(qz_vostrel_write_goods(h, &g.rec, 0, 1), 0);
    Goods out(0, 0, "xxxxx", "longer old name", "99999999999999", 0);
    ASSERT_EQ(qz_vostrel_read_goods(h, &out.rec, 0, 1), 0);
    EXPECT_EQ(out.rec.number, 3);
    EXPECT_EQ(out.rec.dept, 2);
    // Two characters replace the first two of "xxxxx" and the rest stays. Callers who want a clean
    // string must pass zeroed buffers.
    EXPECT_STREQ(out.intcode, "abxxx");          // no terminator written
    EXPECT_STREQ(out.name, "shortr old name");   // likewise
    EXPECT_STREQ(out.barcode, "4601234567893");  // same 13 digits, terminated
    EXPECT_DOUBLE_EQ(out.rec.price, 12.5);
}

TEST_F(GoodsTest, FieldsWithoutTerminatorOnTheTerminalStopAtTheirWidth) {
    // No zero byte is left in the code or name field, so the field width alone can stop the copy.
    Bytes r(kRecord, 'Z');
    r[0] = 9;
    r[1] = 0;
    std::memset(&r[9], 0xFF, 7);
    for (int k = 101; k < 127; ++k) r[k] = 0;
    sim.write(slotOffset(0), r.data(), kRecord);
    // Both buffers are larger than the fields and zeroed, so one character copied too many would
    // show in the comparison.
    char code[8], name[90];
    std::memset(code, 0, sizeof code);
    std::memset(name, 0, sizeof name);
    Goods out;
    out.rec.intcode = code;
    out.rec.name = name;
    ASSERT_EQ(qz_vostrel_read_goods(h, &out.rec, 0, 1), 0);
    EXPECT_EQ(std::string(code), std::string(5, 'Z'));
    EXPECT_EQ(std::string(name), std::string(84, 'Z'));
}

TEST_F(GoodsTest, FailedReadLeavesTheCallersRecordsUntouched) {
    Goods g(1, 1, "1", "a", "", 1);
    ASSERT_EQ(qz_vostrel_write_goods(h, &g.rec, 0, 1), 0);
    Goods out(42, 3, "c", "n", "", 2);
    // Injected after the write, so that it hits the read. The reply must pass its check before any
    // record is filled in.
    sim.injectFault(Fault::BadCrc);
    EXPECT_EQ(qz_vostrel_read_goods(h, &out.rec, 0, 1), ERR_CRC);
    EXPECT_EQ(out.rec.number, 42);
    EXPECT_STREQ(out.name, "n");
}

// --- the whole region through the simulator --------------------------------

TEST_F(GoodsTest, RoundTripOf1999Records) {
    // Windows-1251 letters of various lengths; prices in kopecks.
    const char* words[] = {"\xD5\xEB\xE5\xE1",          // Хлеб
                           "\xCC\xEE\xEB\xEE\xEA\xEE",  // Молоко
                           "\xD1\xFB\xF0 \xAB\xEF\xEE\xEB\xF3\xF2\xE2\xB8\xF0\xE4\xFB\xE9\xBB",
                           "\xB8\xEB\xEA\xE0 \xB9"};  // ёлка №
    std::vector<Goods> in;
    in.reserve(1999);
    for (int k = 0; k < 1999; ++k) {
        std::string name = std::string(words[k % 4]) + " " + std::to_string(k);
        while (k % 7 == 0 && name.size() < 84) name += '\xFF';  // я to the full width
        std::string code = std::to_string(k % 100000);
        std::string barcode;
        switch (k % 4) {
        case 0: barcode = std::to_string(4600000000000LL + k); break;  // 13 digits
        case 1: barcode = std::to_string(46000000 + k); break;         // 8 digits
        case 2: barcode = "12345678901234"; break;                     // 14 digits
        default: break;                                                // none
        }
        // Numbers start at 1 because 0 would store an empty slot. Prices run from 0.00 to 999.99:
        // k = 1000 gives 137000 % 100000 = 37000, or 370.00.
        Goods g(int16_t(k + 1), uint8_t(k % 16 + 1), code.c_str(), name.c_str(), k % 4 == 3 ? nullptr : barcode.c_str(),
                (k * 137 % 100000) / 100.0);
        in.push_back(g);
    }
    std::vector<GoodsRecord> recs;
    // Taken once the vector is complete, because a reallocation would leave these pointers
    // dangling.
    for (auto& g : in) recs.push_back(g.rec);
    // From index 1, so slot 0 stays as it was and the run ends at the region's end.
    ASSERT_EQ(qz_vostrel_write_goods(h, recs.data(), 1, 1999), 0);

    std::vector<Goods> out(1999);
    std::vector<GoodsRecord> outRecs;
    for (auto& g : out) outRecs.push_back(g.rec);
    ASSERT_EQ(qz_vostrel_read_goods(h, outRecs.data(), 1, 1999), 0);
    for (int k = 0; k < 1999; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(outRecs[k].number, k + 1);
        EXPECT_EQ(outRecs[k].dept, in[k].rec.dept);
        EXPECT_STREQ(out[k].intcode, in[k].intcode);
        EXPECT_STREQ(out[k].name, in[k].name);
        // A record without a barcode leaves the caller's buffer alone, and that buffer started out
        // empty.
        EXPECT_STREQ(out[k].barcode, in[k].rec.barcode ? in[k].barcode : "");
        EXPECT_DOUBLE_EQ(outRecs[k].price, in[k].rec.price);
    }
}

}  // namespace

namespace {

TEST_F(GoodsTest, DemoCatalogueReadsBack) {
    termsim::loadDemoImage(sim);
    // Opens again after the image is loaded, so the connection works from the new memory.
    open();
    ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
    std::vector<Goods> out(60);
    std::vector<GoodsRecord> recs;
    for (auto& g : out) recs.push_back(g.rec);
    ASSERT_EQ(qz_vostrel_read_goods(h, recs.data(), 0, 60), 0);
    EXPECT_EQ(sim.read(slotOffset(0), kRecord), Bytes(kRecord, 0));
    EXPECT_EQ(recs[0].number, 0);
    // Хлеб ржано-пшеничный ..., EAN-13 with its check digit.
    EXPECT_EQ(recs[1].number, 1);
    EXPECT_EQ(std::string(out[1].name).substr(0, 6), "\xD5\xEB\xE5\xE1 \xF0");
    EXPECT_STREQ(out[1].barcode, "4601234567893");
    EXPECT_DOUBLE_EQ(recs[1].price, 54.5);
    int empty = 0, priced12345 = 0;
    for (const auto& r : recs) {
        if (r.number == 0) ++empty;
        // The writer would round 12.345 to 12.35, so this price shows that the reader returns
        // ten-thousandths without rounding them.
        if (std::fabs(r.price - 12.345) < 1e-9) ++priced12345;
    }
    EXPECT_GE(empty, 4);
    EXPECT_EQ(priced12345, 1);
    // Every stored record carries its XOR byte.
    for (uint32_t k = 0; k < 60; ++k) {
        const Bytes r = slot(k);
        // Erased slots hold no record. Zeroed slots need no exception, because their XOR is 0.
        if (r[0] == 0xFF && r[1] == 0xFF) continue;
        uint8_t x = 0;
        for (int b = 0; b < 127; ++b) x ^= r[b];
        EXPECT_EQ(r[127], x) << k;
    }
}

}  // namespace
