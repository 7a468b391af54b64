// Packed digits, the record XOR byte and packed dates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Utils.h"

using namespace vostrel;

namespace {

using Bytes = std::vector<uint8_t>;

// The length of packed is also the field size handed to the packer, so a case sets its field width
// by how many bytes it expects. A fill of 0xFF selects digits_to_bcd, and another value selects
// digits_to_bcd_fill.
struct PackCase {
    const char* what;
    const char* text;
    uint8_t fill;
    Bytes packed;
};

class PackDigits : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackDigits, PacksRightAlignedWithFill) {
    const PackCase& c = GetParam();
    Bytes out(c.packed.size() + 1, 0xAB);  // one guard byte after the field
    if (c.fill == 0xFF) {
        digits_to_bcd(c.text, out.data(), c.packed.size());
    } else {
        digits_to_bcd_fill(c.text, c.packed.size(), c.fill, out.data());
    }
    EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.packed);
    EXPECT_EQ(out.back(), 0xAB) << "wrote past the field";
}

// Three bytes hold six half-bytes, so "123" gets three fill digits in front: FF F1 23. When the
// text is longer than the field, the leading digits win: seven bytes take fourteen of the
// seventeen digits and drop the final 567.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackDigits,
    ::testing::Values(PackCase{"OddCountThreeBytes", "123", 0xFF, {0xFF, 0xF1, 0x23}},
                      PackCase{"TwelveDigits", "123456789012", 0xFF, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12}},
                      PackCase{"SeventeenDigitsKeepFirstFourteen",
                               "12345678901234567",
                               0xFF,
                               {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}},
                      PackCase{"EmptyText", "", 0xFF, Bytes(7, 0xFF)},
                      PackCase{"ThirteenDigitEan", "4601234567893", 0xFF, {0xF4, 0x60, 0x12, 0x34, 0x56, 0x78, 0x93}},
                      PackCase{"FillZero", "512", 0x00, {0x05, 0x12}}),
    [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.what); });

// Twelve digits weigh 1, 3, 1, ... from the left: 26 + 3 * 22 = 92, so the check digit is 8. The x
// after it shows that no terminator is written in this mode.
TEST(UnpackDigits, CheckDigitAppendedWithoutTerminator) {
    const uint8_t packed[6] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12};
    char out[16];
    std::memset(out, 'x', sizeof out);
    bcd_to_digits(packed, out, 6, false);
    EXPECT_EQ(std::string(out, 14), "1234567890128x");
}

TEST(UnpackDigits, Ean8CheckDigitOfSevenDigits) {
    // 9638507 -> EAN-8 check digit 4 (weights 3, 1, 3, ... from the left).
    uint8_t packed[4];
    digits_to_bcd("9638507", packed, 4);
    // Zeroed beforehand because the check digit mode writes no terminator, and the string
    // comparison below needs one.
    char out[10] = {};
    bcd_to_digits(packed, out, 4, false);
    EXPECT_STREQ(out, "96385074");
}

TEST(UnpackDigits, NoCheckGivesDigitsAndTerminator) {
    const uint8_t packed[3] = {0xFF, 0xF1, 0x23};
    char out[8];
    std::memset(out, 'x', sizeof out);
    bcd_to_digits(packed, out, 3, true);
    // The explicit length of 5 takes the comparison past the embedded zero, to the x that must
    // still be there.
    EXPECT_EQ(std::string(out, 5), std::string("123\0x", 5));
}

// With no digits to unpack, neither a terminator nor a check digit may be written, whichever mode
// is asked for.
TEST(UnpackDigits, AllFillLeavesDestinationUntouched) {
    uint8_t packed[7];
    digits_to_bcd("", packed, 7);
    char out[16] = "keep me";
    bcd_to_digits(packed, out, 7, true);
    EXPECT_STREQ(out, "keep me");
    bcd_to_digits(packed, out, 7, false);
    EXPECT_STREQ(out, "keep me");
}

TEST(UnpackDigits, WithFillByte) {
    const uint8_t packed[2] = {0xF5, 0x12};
    char out[13];  // 2n + 1 for the six bytes below
    std::memset(out, 'x', sizeof out);
    bcd_to_digits_fill(packed, 2, 0xFF, out);
    EXPECT_STREQ(out, "512");

    const uint8_t inn[6] = {0xFF, 0xFF, 0x77, 0x01, 0x23, 0x45};
    bcd_to_digits_fill(inn, 6, 0xFF, out);
    EXPECT_STREQ(out, "77012345");
}

// The length passed counts the checksum byte itself, so 32 covers bytes 0 to 30. Changing byte 31
// must not change the result.
TEST(XorChecksum, IgnoresLastByte) {
    uint8_t record[32];
    for (int k = 0; k < 32; ++k) record[k] = uint8_t(k * 7 + 1);
    uint8_t expected = 0;
    for (int k = 0; k < 31; ++k) expected ^= record[k];
    EXPECT_EQ(xor_checksum(record, 32), expected);
    record[31] ^= 0x5A;
    EXPECT_EQ(xor_checksum(record, 32), expected);
}

TEST(UnpackDates, DateTimeDateAndTime) {
    // The year sits from bit 25, the month from 21, the day from 16, the hour from 6 and the
    // minute from 0. The sixth output byte is a guard.
    const uint32_t packed = (17u << 25) | (8u << 21) | (25u << 16) | (15u << 6) | 4u;
    uint8_t dt[6] = {0, 0, 0, 0, 0, 0xAB};
    unpack_datetime(packed, dt);
    EXPECT_EQ(Bytes(dt, dt + 6), (Bytes{17, 8, 25, 15, 4, 0xAB}));

    uint8_t d[3];
    unpack_date(uint16_t((99u << 9) | (12u << 5) | 31u), d);
    EXPECT_EQ(Bytes(d, d + 3), (Bytes{99, 12, 31}));

    // Bits 15..11 of a packed time are not part of the hour.
    uint8_t t[2];
    // The value is 0xFDFB. Shifting it right by 6 without a mask gives 1015, or 247 in a byte,
    // instead of 23.
    unpack_time(uint16_t(0xF800 | (23u << 6) | 59u), t);
    EXPECT_EQ(Bytes(t, t + 2), (Bytes{23, 59}));
}

}  // namespace
