// The little-endian helpers every layer shares: low byte first, exactly the
// number's width written, and no sign carried in from a byte with its top bit set.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "qz_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ByteCase {
    const char* what;
    uint64_t value;
    Bytes bytes;  // 2, 4 or 8 of them, as the terminal keeps the value
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.what; }

class LittleEndian : public ::testing::TestWithParam<ByteCase> {};

uint64_t Get(const uint8_t* p, size_t width) {
    switch (width) {
    case 2: return qz::get_u16(p);
    case 4: return qz::get_u32(p);
    default: return qz::get_u64(p);
    }
}

void Put(uint8_t* p, size_t width, uint64_t value) {
    switch (width) {
    case 2: qz::put_u16(p, uint16_t(value)); break;
    case 4: qz::put_u32(p, uint32_t(value)); break;
    default: qz::put_u64(p, value); break;
    }
}

TEST_P(LittleEndian, ReadsAndWritesLowByteFirst) {
    const ByteCase& c = GetParam();
    const size_t width = c.bytes.size();
    // One guard byte either side of the field.
    Bytes buffer(width + 2, 0xA5);
    Put(buffer.data() + 1, width, c.value);
    EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.end() - 1), c.bytes);
    EXPECT_EQ(buffer.front(), 0xA5) << "wrote before the field";
    EXPECT_EQ(buffer.back(), 0xA5) << "wrote past the field";
    EXPECT_EQ(Get(c.bytes.data(), width), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LittleEndian,
    ::testing::Values(
        ByteCase{"Word", 0x1234, {0x34, 0x12}}, ByteCase{"WordTopBitSet", 0xBEEF, {0xEF, 0xBE}},
        ByteCase{"DwordEveryByteDiffers", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        ByteCase{"DwordHighBytesTopBitSet", 0x80FF7F01, {0x01, 0x7F, 0xFF, 0x80}},
        ByteCase{"DwordAllOnes", 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        ByteCase{"QwordHalvesInOrder", 0x0102030405060708, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        ByteCase{"QwordLowHalfTopBitSet", 0x00000000800000FF, {0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}},
        ByteCase{"QwordAllOnes", 0xFFFFFFFFFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
    [](const ::testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.what); });

}  // namespace
