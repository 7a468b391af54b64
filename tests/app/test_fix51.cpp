// The system settings block composed by the check wizard, byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/uFix51.h"

namespace {

using Block = std::array<uint8_t, 256>;

// The block the composer must produce, written out field by field from the
// terminal's layout rather than from the composer's code.
Block Expected(const QByteArray& number, const uint8_t (&addresses)[16], uint8_t defaultDept, uint8_t deptCount,
               const uint8_t (&limits)[24], const uint8_t (&flags)[4]) {
    // Starts from the same 0xFF fill the tests hand to the composer, so a byte not set below
    // stands for one the composer must leave alone.
    Block b;
    b.fill(0xFF);
    const uint8_t magic[4] = {0x34, 0x12, 0x00, 0x00};
    std::memcpy(&b[0], magic, 4);
    std::memcpy(&b[4], number.constData(), static_cast<size_t>(number.size()));
    // The closing zero is there only when the number is shorter than its 12-byte field. Seven
    // digits put it at byte 11 and leave 12 to 15 at the fill; twelve digits end at byte 15, and a
    // zero after them would fall outside the field.
    if (number.size() < 12) b[4 + number.size()] = 0;
    std::memcpy(&b[16], addresses, 16);
    b[32] = defaultDept;
    b[33] = deptCount;
    const uint8_t fixed[] = {5, 21, 2, 0, 4, 1, 5};
    std::memcpy(&b[34], fixed, 7);
    b[42] = 0x0E;
    b[43] = 0x00;
    // The three limits are not contiguous: the first takes bytes 44 to 51, the others 60 to 75,
    // and the gap between keeps the fill.
    std::memcpy(&b[44], limits, 8);
    std::memcpy(&b[60], limits + 8, 8);
    std::memcpy(&b[68], limits + 16, 8);
    std::memcpy(&b[76], flags, 4);
    b[80] = 7;
    b[82] = 0;
    b[83] = 0;
    // Job titles in Windows-1251, zero-padded to 16 bytes.
    const char* const names[8] = {
        "\xca\xe0\xf1\xf1\xe8\xf0",                              // Кассир
        "\xd1\xf2.\xea\xe0\xf1\xf1\xe8\xf0",                     // Ст.кассир
        "\xcc\xeb.\xec\xe5\xed\xe5\xe4\xe6\xe5\xf0",             // Мл.менеджер
        "\xcc\xe5\xed\xe5\xe4\xe6\xe5\xf0",                      // Менеджер
        "\xd1\xf2.\xec\xe5\xed\xe5\xe4\xe6\xe5\xf0",             // Ст.менеджер
        "\xc0\xe4\xec\xe8\xed\xe8\xf1\xf2\xf0\xe0\xf2\xee\xf0",  // Администратор
        "\xc4\xe8\xf0\xe5\xea\xf2\xee\xf0",                      // Директор
        "\xc3\xe5\xed.\xe4\xe8\xf0\xe5\xea\xf2\xee\xf0",         // Ген.директор
    };
    // Title i starts at 128 + 16 * i, so the eighth ends at byte 255, the last of the block. The
    // longest title has 13 bytes, which leaves at least three zeros after each.
    for (int i = 0; i < 8; ++i) {
        std::memset(&b[128 + 16 * i], 0, 16);
        std::memcpy(&b[128 + 16 * i], names[i], std::strlen(names[i]));
    }
    return b;
}

// One set of inputs with the bytes they must become. The limit and flag bytes are literals, lowest
// byte first, so a wrong byte order or a dropped high half shows up.
struct Fix51Case {
    const char* name;
    QByteArray number;
    uint8_t addresses[16];
    // The count comes first here, but in the block the default department (byte 32) precedes the
    // count (byte 33).
    uint8_t deptCount, defaultDept;
    uint64_t maxPrice, maxDeposit, maxQuantity;
    uint32_t flags;
    uint8_t limitBytes[24];
    uint8_t flagBytes[4];
};

// 125000 is 0x1E848, hence 48 E8 01. 214748364700 is 0x31FFFFFF9C and needs a fifth byte, so a
// limit cut to 32 bits fails the first case.
const Fix51Case kCases[] = {
    {"seven digits, auto collection on",
     "1234567",
     {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 8, 8, 8, 8},
     4,
     2,
     125000,
     214748364700,
     21474836470,
     1,
     {0x48, 0xE8, 0x01, 0,    0,    0, 0, 0,   // 125000 (12.5)
      0x9C, 0xFF, 0xFF, 0xFF, 0x31, 0, 0, 0,   // 214748364700
      0xF6, 0xFF, 0xFF, 0xFF, 0x04, 0, 0, 0},  // 21474836470
     {1, 0, 0, 0}},
    {"twelve digits fill the field, DHCP addresses, flags off",
     "123456789012",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 1},
     16,
     16,
     1,
     0x0102030405060708ull,
     10000,
     0,
     {1, 0, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0x10, 0x27, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0}},
    {"one digit",
     "7",
     {10, 0, 0, 5, 255, 0, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2},
     1,
     1,
     10000,
     10000,
     10000,
     0x80000003u,
     {0x10, 0x27, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0, 0, 0, 0, 0},
     {3, 0, 0, 0x80}},
};

TEST(Fix51, ComposesTheWholeBlock) {
    for (const Fix51Case& c : kCases) {
        NetworkRecord addresses;
        std::memcpy(&addresses, c.addresses, 16);
        LimitsRecord limits{};
        limits.deptCount = c.deptCount;
        limits.defaultDept = c.defaultDept;
        limits.maxPrice = c.maxPrice;
        limits.maxDeposit = c.maxDeposit;
        limits.maxQuantity = c.maxQuantity;
        limits.flags = c.flags;
        Block block;
        // Must match the fill in Expected, or the bytes the composer skips would differ.
        block.fill(0xFF);
        MakeFix51Block(block.data(), c.number, addresses, limits);
        const Block expected = Expected(c.number, c.addresses, c.defaultDept, c.deptCount, c.limitBytes, c.flagBytes);
        // Compares byte by byte so that a failure names the case and the offset; the casts print
        // numbers instead of characters.
        for (int i = 0; i < 256; ++i) EXPECT_EQ(int(block[i]), int(expected[i])) << c.name << ", byte " << i;
    }
}

TEST(Fix51, ShortNumberKeepsTheRestOfItsField) {
    Block block;
    block.fill(0xFF);
    MakeFix51Block(block.data(), "1234567", NetworkRecord{}, LimitsRecord{});
    const uint8_t field[12] = {'1', '2', '3', '4', '5', '6', '7', 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(&block[4], field, 12));
    // The bytes the block leaves unused keep the caller's fill.
    EXPECT_EQ(block[41], 0xFF);
    EXPECT_EQ(block[81], 0xFF);
    // The gap after the first limit, then the one before the job titles.
    for (int i = 52; i < 60; ++i) EXPECT_EQ(block[i], 0xFF) << i;
    for (int i = 84; i < 128; ++i) EXPECT_EQ(block[i], 0xFF) << i;
}

TEST(Fix51, TouchesNothingOutsideTheBlock) {
    // One guard byte on each side of the 256, with a value unlike the fill. The twelve-digit
    // number leaves its field no room for a closing zero.
    uint8_t buffer[258];
    std::memset(buffer, 0xAB, sizeof buffer);
    std::memset(buffer + 1, 0xFF, 256);
    MakeFix51Block(buffer + 1, "123456789012", NetworkRecord{}, LimitsRecord{});
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[257], 0xAB);
}

}  // namespace
