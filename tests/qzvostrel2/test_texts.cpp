// Organisation data, receipt header and footer, and the fiscal data operator
// settings: the block bytes after a write and what a read gives back.
#include "test_settings_common.h"

using namespace settings_test;
using termsim::Fault;

namespace {

class Texts : public SettingsSim {
protected:
    void SetUp() override {
        SettingsSim::SetUp();
        // Each block gets a pattern that depends on its number, so a byte that a write clears,
        // keeps or puts in the wrong block can be recognised.
        for (uint32_t b : {kOrgInfo, kHeader, kFooter, kOfd}) put(b, 0, pattern(uint8_t(b)));
        openBuild(30);
    }
};

// --- organisation data -----------------------------------------------------------

TEST_F(Texts, OrgNameOf110CharactersIsStoredWithNulAt126AndBlockCleared) {
    std::string inn = "7700246813";
    std::string name(110, '\xc0');  // "А" x 110
    std::string address = "\xe3. \xcc\xee\xf1\xea\xe2\xe0\n\xf3\xeb. \xd2\xe2\xe5\xf0\xf1\xea\xe0\xff, 1";
    OrgInfoRecord org{inn.data(), name.data(), address.data()};
    ASSERT_EQ(qz_vostrel_write_orginfo(h, &org), 0);

    // The block starts as zeros because the write replaces all of it: the number is at 0, the name
    // at 16 and the address at 136, and nothing of the pattern may remain between them.
    Bytes want(256, 0);
    std::memcpy(want.data(), inn.data(), inn.size());
    std::memcpy(want.data() + 16, name.data(), name.size());
    std::memcpy(want.data() + 136, address.data(), address.size());
    EXPECT_EQ(block(kOrgInfo), want);
    // The name ends at 16 + 110 - 1 = 125, so its terminator is at 126.
    EXPECT_EQ(bytes(kOrgInfo, 125, 2), (Bytes{0xC0, 0x00}));
    EXPECT_EQ(sim.countRequests(0xC3), 1u);
}

TEST_F(Texts, OverlongOrgTextsAreRefusedBeforeAnyExchange) {
    std::string ok = "ok";
    std::string name111(111, 'N');
    std::string inn13 = "1234567890123";
    // Each case has a single bad text: 111 characters where 110 are allowed, 13 where 12 are
    // allowed, or a null pointer.
    const OrgInfoRecord cases[] = {
        {ok.data(), name111.data(), ok.data()},
        {ok.data(), ok.data(), name111.data()},
        {inn13.data(), ok.data(), ok.data()},
        {ok.data(), nullptr, ok.data()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qz_vostrel_write_orginfo(h, &c), ERR_RANGE);
    }
    EXPECT_TRUE(noRequests());
    EXPECT_EQ(block(kOrgInfo), pattern(uint8_t(kOrgInfo)));
}

TEST_F(Texts, OrgReadCopiesWholeFieldsRaw) {
    Bytes b(256, 0);
    std::memcpy(b.data(), "770098765448", 12);
    std::memcpy(b.data() + 16, "OOO \"Romashka\"", 14);
    // The address field is filled to its last byte, 136 + 111 - 1 = 246, to see what a read does
    // when there is no zero to stop at.
    std::memset(b.data() + 136, 'A', 111);  // no NUL in the field
    put(kOrgInfo, 0, b);
    Buffer inn, name, address;
    OrgInfoRecord org{inn.get(), name.get(), address.get()};
    ASSERT_EQ(qz_vostrel_read_orginfo(h, &org), 0);
    // The length is given because the text contains a zero, at which std::string would otherwise
    // stop. The read copies 13 bytes: 12 digits and the zero behind them.
    EXPECT_EQ(inn.upTo(14), std::string("770098765448\0x", 14));
    // The 14 characters and 97 zeros make 111 bytes, so the whole field is copied and not just the
    // text up to its first zero.
    EXPECT_EQ(name.upTo(112), std::string("OOO \"Romashka\"") + std::string(97, '\0') + "x");
    EXPECT_EQ(address.upTo(112), std::string(111, 'A') + "x");
}

TEST_F(Texts, FailedReadLeavesBuffersUntouched) {
    sim.injectFault(Fault::BadCrc);
    Buffer inn, name, address;
    OrgInfoRecord org{inn.get(), name.get(), address.get()};
    EXPECT_EQ(qz_vostrel_read_orginfo(h, &org), ERR_CRC);
    EXPECT_EQ(inn.upTo(2048), std::string(2048, 'x'));
    EXPECT_EQ(name.upTo(2048), std::string(2048, 'x'));

    sim.injectFault(Fault::StatusTwoArgs);
    // One byte more than a block lets the test see a write past the 256 bytes.
    Buffer text(257, 'x');
    EXPECT_EQ(qz_vostrel_read_footer(h, text.get()), ERR_STATUS_ARGC);
    EXPECT_EQ(text.upTo(257), std::string(257, 'x'));
}

// --- header and footer ---------------------------------------------------------------

TEST_F(Texts, HeaderAndFooterMoveTheirBlocksRaw) {
    // The write takes 256 bytes from the caller, whatever the length of the text, so the buffer
    // must be a full block.
    std::string header(256, '\0');
    const std::string lines =
        "\xcc\xe0\xe3\xe0\xe7\xe8\xed \xab\xd0\xee\xec\xe0\xf8\xea\xe0\xbb\n\xc4\xee\xe1\xf0\xee "
        "\xef\xee\xe6\xe0\xeb\xee\xe2\xe0\xf2\xfc!";
    header.replace(0, lines.size(), lines);
    std::string footer(256, '=');  // a footer that fills its block
    ASSERT_EQ(qz_vostrel_write_header(h, header.data()), 0);
    ASSERT_EQ(qz_vostrel_write_footer(h, footer.data()), 0);
    EXPECT_EQ(block(kHeader), Bytes(header.begin(), header.end()));
    EXPECT_EQ(block(kFooter), Bytes(footer.begin(), footer.end()));

    Buffer out(257, 'x');
    ASSERT_EQ(qz_vostrel_read_footer(h, out.get()), 0);
    // A full footer comes back without a terminator. A caller that wants a C string needs 257
    // bytes and has to set the last one itself.
    EXPECT_EQ(out.upTo(257), footer + "x");
    ASSERT_EQ(qz_vostrel_read_header(h, out.get()), 0);
    EXPECT_EQ(out.upTo(256), header);
}

// --- operator settings ------------------------------------------------------------------

class Ofd : public Texts {
protected:
    std::string address = "ofd.example";
    std::string site = "check.example";
    std::string inn = "7700112231";
    // The record points into the fixture's strings, so rec() is called after a test has changed
    // them.
    _VostrelOFD rec() { return {address.data(), 21101, 60, 300, site.data(), inn.data()}; }
};

TEST_F(Ofd, WriteStoresTheImageAndKeepsBytes140To255) {
    // The pattern from SetUp is saved before the write, which has to carry these bytes over from
    // the block it reads first.
    const Bytes tail = bytes(kOfd, 140, 116);
    const _VostrelOFD r = rec();
    ASSERT_EQ(qz_vostrel_write_ofd(h, &r), 0);

    Bytes want(140, 0);
    std::memcpy(want.data(), address.data(), address.size());
    // 21101 is 82 * 256 + 109, so byte 64 holds 109 and byte 65 holds 82. In the same way 300
    // becomes 44 and 1 at offsets 68 and 69.
    want[64] = 21101 & 0xFF;
    want[65] = 21101 >> 8;
    want[66] = 60;
    want[68] = 300 & 0xFF;
    want[69] = 300 >> 8;
    std::memcpy(want.data() + 70, site.data(), site.size());
    // 10 digits: one fill byte, then five digit pairs.
    const Bytes packed = {0xFF, 0x77, 0x00, 0x11, 0x22, 0x31};
    std::copy(packed.begin(), packed.end(), want.begin() + 134);
    EXPECT_EQ(bytes(kOfd, 0, 140), want);
    EXPECT_EQ(bytes(kOfd, 140, 116), tail);

    Buffer a, s, i;
    _VostrelOFD out{a.get(), 0, 0, 0, s.get(), i.get()};
    ASSERT_EQ(qz_vostrel_read_ofd(h, &out), 0);
    EXPECT_EQ(a.upTo(65), address + std::string(64 - address.size(), '\0') + "x");
    EXPECT_EQ(out.port, 21101);
    EXPECT_EQ(out.timerC, 60);
    EXPECT_EQ(out.timerQ, 300);
    EXPECT_EQ(s.upTo(65), site + std::string(64 - site.size(), '\0') + "x");
    // The fill byte is left out on reading, and a zero follows the ten digits.
    EXPECT_EQ(i.upTo(12), std::string("7700112231\0x", 12));
}

TEST_F(Ofd, AddressOf63CharactersIsAcceptedAnd64Refused) {
    address = std::string(63, 'a');
    _VostrelOFD r = rec();
    ASSERT_EQ(qz_vostrel_write_ofd(h, &r), 0);
    // The 64-byte field takes 63 characters and the zero that ends them, which is why 64
    // characters are refused below.
    EXPECT_EQ(bytes(kOfd, 0, 64), [&] {
        Bytes b(63, 'a');
        b.push_back(0);
        return b;
    }());

    const Bytes stored = block(kOfd);
    // The accepted write has left requests in the log, and noRequests() is meant to judge the
    // refused ones only.
    sim.clearRequests();
    std::string longer(64, 'b');
    const _VostrelOFD refused[] = {
        {longer.data(), 1, 1, 1, site.data(), inn.data()},
        {address.data(), 1, 1, 1, longer.data(), inn.data()},
        {address.data(), 1, 1, 1, site.data(), nullptr},
    };
    for (const auto& c : refused) EXPECT_EQ(qz_vostrel_write_ofd(h, &c), ERR_RANGE);
    EXPECT_TRUE(noRequests());
    EXPECT_EQ(block(kOfd), stored);
}

TEST_F(Ofd, InnKeepsTwelveDigits) {
    // Extra digits are cut off here, whereas the organisation's number is refused when it is
    // longer than 12. Twelve digits fill all six bytes, so there is no fill byte.
    inn = "123456789012345";
    const _VostrelOFD r = rec();
    ASSERT_EQ(qz_vostrel_write_ofd(h, &r), 0);
    EXPECT_EQ(bytes(kOfd, 134, 6), (Bytes{0x12, 0x34, 0x56, 0x78, 0x90, 0x12}));
    Buffer a, s, i;
    _VostrelOFD out{a.get(), 0, 0, 0, s.get(), i.get()};
    ASSERT_EQ(qz_vostrel_read_ofd(h, &out), 0);
    EXPECT_EQ(i.upTo(14), std::string("123456789012\0x", 14));
}

TEST_F(Ofd, FailedReadInsideTheWriteWritesNothing) {
    const Bytes before = block(kOfd);
    // The write first reads the block to keep bytes 140 to 255. The fault hits that read, and
    // without those bytes nothing may be sent, or they would be lost.
    sim.injectFault(Fault::BadMagic);
    const _VostrelOFD r = rec();
    EXPECT_EQ(qz_vostrel_write_ofd(h, &r), ERR_MAGIC);
    EXPECT_EQ(writeFrames(), 0u);
    EXPECT_EQ(block(kOfd), before);
}

}  // namespace
