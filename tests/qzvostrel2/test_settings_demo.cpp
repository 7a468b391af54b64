// The demo image's settings read back through the library as a terminal's
// would: every table decodes, the XOR bytes hold, texts are Windows-1251.
#include "test_settings_common.h"

using namespace settings_test;

namespace {

class DemoSettings : public SettingsSim {
protected:
    void SetUp() override {
        SettingsSim::SetUp();
        // The image goes in before the connection is opened, so whatever opening reads already
        // comes from the demo data.
        termsim::loadDemoImage(sim);
        openBuild(30);
    }
};

TEST_F(DemoSettings, TablesDecode) {
    LimitsRecord limits{};
    ASSERT_EQ(qz_vostrel_read_limits(h, &limits), 0);
    EXPECT_EQ(limits.deptCount, 8);
    EXPECT_EQ(limits.defaultDept, 1);
    EXPECT_EQ(limits.maxPrice, 100000ull * 10000);

    Buffer pos[8];
    _VostrelPosition p[8];
    for (int k = 0; k < 8; ++k) p[k].name = pos[k].get();
    ASSERT_EQ(qz_vostrel_read_positions(h, p), 0);
    // Six name bytes are followed by the buffer's own filler x, so the library copied the name
    // without a terminator. A caller has to zero its buffers first to get a C string.
    EXPECT_EQ(pos[2].upTo(7), "\xca\xe0\xf1\xf1\xe8\xf0x");  // "Кассир"

    Buffer dn[16];
    _VostrelDept d[16];
    for (int k = 0; k < 16; ++k) d[k] = {0, dn[k].get(), 0, 0};
    ASSERT_EQ(qz_vostrel_read_depts(h, d), 0);
    EXPECT_EQ(d[7].number, 8);
    EXPECT_EQ(dn[7].upTo(13), "\xca\xee\xed\xe4\xe8\xf2\xe5\xf0\xf1\xea\xe8\xe5x");  // "Кондитерские"
    EXPECT_EQ(d[8].number, 0);

    uint32_t count = 0;
    ASSERT_EQ(qz_vostrel_get_tax_count(h, &count), 0);
    // The count is asked before qz_vostrel_read_taxes because that call fills no more records than
    // the count last given on the connection.
    ASSERT_EQ(count, 6u);
    std::vector<Buffer> tn(count);
    std::vector<_VostrelTax> t(count);
    for (uint32_t k = 0; k < count; ++k) t[k] = {0, tn[k].get(), 0, 0};
    ASSERT_EQ(qz_vostrel_read_taxes(h, t.data()), 0);
    EXPECT_EQ(t[0].rate, 2000);
    EXPECT_EQ(t[5].rate, 909);

    Buffer card[16], name[16];
    _VostrelUser u[16];
    for (int k = 0; k < 16; ++k) u[k] = {0, 0, 0, card[k].get(), 0, name[k].get(), 0};
    ASSERT_EQ(qz_vostrel_read_users(h, u), 0);
    EXPECT_EQ(u[1].number, 2);
    // Digits in odd places count once and those in even places three times: 2 + 2 + 3*4 = 16, and
    // 4 more make 20, so the check digit is 4.
    EXPECT_EQ(card[1].upTo(14), "2000000000244x");  // 12 stored digits and their EAN-13 check digit
    for (int k = 0; k < 2; ++k) {
        const Bytes slot = bytes(kUsers + k, 0, 256);
        for (int s = 0; s < 8; ++s) {
            // A first byte of 0xFF marks an erased slot, which has no XOR byte to compare.
            if (slot[32 * s] == 0xFF) continue;
            uint8_t x = 0;
            for (int i = 0; i < 31; ++i) x ^= slot[32 * s + i];
            EXPECT_EQ(slot[32 * s + 31], x) << "cashier slot " << k * 8 + s;
        }
    }

    Buffer a, s, i;
    _VostrelOFD ofd{a.get(), 0, 0, 0, s.get(), i.get()};
    ASSERT_EQ(qz_vostrel_read_ofd(h, &ofd), 0);
    EXPECT_EQ(ofd.port, 7777);
    // This number comes back with a terminator, unlike the one in the fiscal record below, where x
    // follows the tenth digit.
    EXPECT_STREQ(i.get(), "7700654322");

    Buffer kk[16], in[16], fd[16];
    _VostrelFiscal f[16];
    for (int k = 0; k < 16; ++k) f[k] = {0, 0, 0, 0, 0, 0, kk[k].get(), in[k].get(), fd[k].get(), 0, 0, 0};
    ASSERT_EQ(qz_vostrel_read_fiscal(h, f), 0);
    EXPECT_EQ(f[0].opcode, 193);
    EXPECT_EQ(in[0].upTo(11), "7700123459x");
    EXPECT_EQ(f[2].opcode, 255);
    // Fiscal records are 64 bytes long, so offset 64 is the second one. Its last byte must equal
    // the XOR of the 63 before it.
    const Bytes r1 = bytes(kFiscalFirst, 64, 64);
    uint8_t x = 0;
    for (int k = 0; k < 63; ++k) x ^= r1[k];
    EXPECT_EQ(r1[63], x);
}

}  // namespace
