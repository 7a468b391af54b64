// Registration records: the 64-byte images on the terminal, the write command
// per firmware build, the XOR byte and empty slots.
#include "test_settings_common.h"

using namespace settings_test;
using termsim::Fault;

namespace {

// Fills sixteen registration records, sends them through the write export and compares the bytes
// the simulator then holds, or plants bytes there and reads them back. SetUp makes every slot
// empty, so a test sets just the slots it examines, while a write still carries all sixteen as
// four blocks. Changes to the map or to stored bytes come before openBuild, and faults are
// injected after it so that they hit the call under test.
class Fiscal : public SettingsSim {
protected:
    void SetUp() override {
        SettingsSim::SetUp();
        for (int k = 0; k < 16; ++k) {
            rec[k] = {0xFF, 0, 0, 0, 0, 0, empty.data(), empty.data(), empty.data(), 0, 0, 0};
        }
    }
    // Leaves out the last byte, where the result is stored, so it gives the same value whether or
    // not byte 63 is filled in yet.
    static uint8_t xorOf(const Bytes& r) {
        uint8_t x = 0;
        for (size_t k = 0; k + 1 < r.size(); ++k) x ^= r[k];
        return x;
    }
    // Four records share a block: record 15 starts at byte 960 of the region and ends with its
    // fourth block.
    Bytes record(int k) const { return sim.read(kFiscalFirst * kBlock + 64 * k, 64); }

    // rec keeps raw pointers into these strings, so they must live as long as it does and must not
    // be reallocated once a pointer is taken.
    std::string empty;
    std::string kkt = "0000000001012345";
    std::string inn = "7700246813";
    std::string fd = "9999078900001234";
    _VostrelFiscal rec[16];
};

TEST_F(Fiscal, WriteCommandDependsOnBuild) {
    const std::pair<uint16_t, uint8_t> cases[] = {{29, 0xC3}, {30, 0xC5}};
    for (auto [build, command] : cases) {
        SCOPED_TRACE(build);
        openBuild(build);
        rec[0] = {193, 25, 8, 17, 15, 4, kkt.data(), inn.data(), fd.data(), 0x01, 0x02, 0};
        ASSERT_EQ(qz_vostrel_write_fiscal(h, rec), 0);
        ASSERT_EQ(sim.requests().size(), 1u);
        EXPECT_EQ(sim.requests()[0].command, command);
        EXPECT_EQ(sim.requests()[0].args, (std::vector<uint32_t>{kFiscalFirst, 4}));
        EXPECT_EQ(sim.requests()[0].payload.size(), 4 * 256u);

        // Texts sit at fixed offsets and the zero fill supplies their terminators: the
        // 16-character number takes bytes 6-21 of a field that runs to 26.
        Bytes want(64, 0);
        const uint8_t head[] = {193, 25, 8, 17, 15, 4};
        std::memcpy(want.data(), head, 6);
        std::memcpy(want.data() + 6, kkt.data(), kkt.size());
        std::memcpy(want.data() + 27, inn.data(), inn.size());
        std::memcpy(want.data() + 40, fd.data(), fd.size());
        want[57] = 0x01;
        want[58] = 0x02;
        // Computed last, because it covers bytes 0-62.
        want[63] = xorOf(want);
        EXPECT_EQ(record(0), want);
        // Empty slots are written too: type 0xFF and its XOR byte.
        Bytes emptyImage(64, 0);
        emptyImage[0] = 0xFF;
        // 0xFF XORed with 62 zero bytes stays 0xFF.
        emptyImage[63] = 0xFF;
        EXPECT_EQ(record(15), emptyImage);
    }
}

TEST_F(Fiscal, XorByteCoversEachRecord) {
    openBuild(30);
    rec[1] = {193, 0, 0, 0, 0, 0, empty.data(), empty.data(), empty.data(), 0, 0, 0};
    rec[2] = {193, 1, 1, 20, 9, 30, kkt.data(), inn.data(), fd.data(), 0x21, 0x04, 1};
    ASSERT_EQ(qz_vostrel_write_fiscal(h, rec), 0);
    // The type is this record's one nonzero byte, so the XOR equals it.
    EXPECT_EQ(record(1)[63], 193);
    const Bytes r2 = record(2);
    EXPECT_EQ(r2[63], xorOf(r2));
    EXPECT_NE(r2[63], record(1)[63]);
}

TEST_F(Fiscal, RegistrationNumberOf20CharactersReadsBackWhole) {
    openBuild(30);
    std::string twenty = "12345678901234567890";
    rec[3] = {193, 1, 2, 21, 10, 0, twenty.data(), inn.data(), fd.data(), 1, 0, 0};
    ASSERT_EQ(qz_vostrel_write_fiscal(h, rec), 0);
    // Twenty characters fill bytes 6-25, and byte 26 must stay zero as the terminator.
    EXPECT_EQ(record(3)[26], 0);

    Buffer k[16], i[16], f[16];
    _VostrelFiscal out[16];
    for (int n = 0; n < 16; ++n) out[n] = {0, 0, 0, 0, 0, 0, k[n].get(), i[n].get(), f[n].get(), 0, 0, 0};
    ASSERT_EQ(qz_vostrel_read_fiscal(h, out), 0);
    EXPECT_EQ(out[3].opcode, 193);
    // The trailing x is the buffer's earlier content: the reader copies the characters and adds no
    // terminator.
    EXPECT_EQ(k[3].upTo(21), twenty + "x");
    EXPECT_EQ(i[3].upTo(11), inn + "x");
    EXPECT_EQ(f[3].upTo(17), fd + "x");
    EXPECT_EQ(out[3].day, 1);
    EXPECT_EQ(out[3].month, 2);
    EXPECT_EQ(out[3].year, 21);
    EXPECT_EQ(out[3].hour, 10);
    EXPECT_EQ(out[3].taxCodes, 1);
}

TEST_F(Fiscal, OverlongTextsRefuseAllRecordsWithoutAWriteFrame) {
    openBuild(30);
    const Bytes before = sim.read(kFiscalFirst * kBlock, 4 * kBlock);
    std::string kkt21(21, '1'), inn13(13, '2'), fd17(17, '3');
    // Each row breaks one text: 21 characters where 20 fit, 13 where 12 fit, 17 where 16 fit, and
    // a null pointer.
    const _VostrelFiscal bad[] = {
        {193, 1, 1, 1, 1, 1, kkt21.data(), inn.data(), fd.data(), 0, 0, 0},
        {193, 1, 1, 1, 1, 1, kkt.data(), inn13.data(), fd.data(), 0, 0, 0},
        {193, 1, 1, 1, 1, 1, kkt.data(), inn.data(), fd17.data(), 0, 0, 0},
        {193, 1, 1, 1, 1, 1, nullptr, inn.data(), fd.data(), 0, 0, 0},
    };
    for (const auto& b : bad) {
        // Slot 7 has valid slots before it, so an empty log shows that all records are checked
        // before anything is sent.
        rec[7] = b;
        EXPECT_EQ(qz_vostrel_write_fiscal(h, rec), ERR_RANGE);
    }
    EXPECT_TRUE(noRequests());
    EXPECT_EQ(sim.read(kFiscalFirst * kBlock, 4 * kBlock), before);
}

TEST_F(Fiscal, OnlyTypeFFIsAnEmptySlot) {
    Bytes zeroType(64, 0);
    std::memcpy(zeroType.data() + 6, "777", 3);
    zeroType[59] = 1;
    put(kFiscalFirst, 64, zeroType);  // record 1: type 0, read like any other
    openBuild(30);

    char keep[] = "keep";
    _VostrelFiscal out[16];
    Buffer k1;
    for (auto& o : out) o = {0xEE, 9, 9, 9, 9, 9, keep, keep, keep, 9, 9, 9};
    // Record 1 gets its own buffer because "777" is copied there. Its other two texts still share
    // keep; they are empty on the terminal, so keep must survive.
    out[1].kktReg = k1.get();
    ASSERT_EQ(qz_vostrel_read_fiscal(h, out), 0);
    EXPECT_EQ(out[0].opcode, 255);  // erased slot
    EXPECT_EQ(out[0].day, 9);
    EXPECT_STREQ(out[0].kktReg, "keep");
    EXPECT_EQ(out[0].closed, 9);
    EXPECT_EQ(out[1].opcode, 0);
    EXPECT_EQ(out[1].day, 0);
    EXPECT_EQ(k1.upTo(4), "777x");
    EXPECT_EQ(out[1].closed, 1);
}

TEST_F(Fiscal, FailedReadLeavesRecordsUntouched) {
    openBuild(30);
    sim.injectFault(Fault::WrongBlockCount);
    _VostrelFiscal out[16];
    // With null text pointers, the error has to be found before any text is copied.
    for (auto& o : out) o = {0xEE, 9, 9, 9, 9, 9, nullptr, nullptr, nullptr, 9, 9, 9};
    EXPECT_EQ(qz_vostrel_read_fiscal(h, out), ERR_COUNT_MISMATCH);
    for (const auto& o : out) EXPECT_EQ(o.opcode, 0xEE);
}

TEST_F(Fiscal, MissingRegionIsRefusedWithoutIo) {
    // Done before opening, so that the new connection sees the map without this region.
    dropRegion(kFiscalEntry);
    openBuild(30);
    _VostrelFiscal out[16];
    for (auto& o : out) o = {0xEE, 9, 9, 9, 9, 9, nullptr, nullptr, nullptr, 9, 9, 9};
    EXPECT_EQ(qz_vostrel_read_fiscal(h, out), ERR_NO_REGION);
    EXPECT_EQ(qz_vostrel_write_fiscal(h, rec), ERR_NO_REGION);
    EXPECT_TRUE(noRequests());
    EXPECT_EQ(out[0].opcode, 0xEE);
}

}  // namespace
