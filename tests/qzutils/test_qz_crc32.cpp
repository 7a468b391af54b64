#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "qzutils.h"

namespace {

uint32_t zlibCrc(const uint8_t* data, size_t len) {
  return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(len)));
}

TEST(Crc32, CheckValues) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"123456789", 0xCBF43926u},
      {"abc", 0x352441C2u},
      {"a", 0xE8B7BE43u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qz_crc32(reinterpret_cast<const uint8_t*>(c.text), static_cast<int32_t>(std::strlen(c.text))), c.crc)
        << c.text;
}

TEST(Crc32, EmptyAndNegativeLengthReadNothing) {
  EXPECT_EQ(qz_crc32(nullptr, 0), 0u);
  EXPECT_EQ(qz_crc32(nullptr, -5), 0u);
  const uint8_t byte = 0x55;
  EXPECT_EQ(qz_crc32(&byte, 0), 0u);
  EXPECT_EQ(qz_crc32(&byte, -1), 0u);
  EXPECT_EQ(qz_crc32(&byte, INT32_MIN), 0u);
}

TEST(Crc32, MatchesZlibOverRandomBuffers) {
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<size_t> lengths;
  for (size_t n = 1; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {511u, 512u, 1023u, 4096u, 65535u, 65536u, 1048592u}) lengths.push_back(n);
  for (size_t n : lengths) {
    // Exactly n bytes on the heap, so a read past the block shows under ASan.
    std::vector<uint8_t> data(n);
    for (uint8_t& b : data) b = static_cast<uint8_t>(byte(rng));
    ASSERT_EQ(qz_crc32(data.data(), static_cast<int32_t>(n)), zlibCrc(data.data(), n)) << "length " << n;
  }
}

// The checksum folds in eight bytes per step: every length and every start
// alignment exercises each split between the wide steps and the tail.
TEST(Crc32, MatchesZlibAtEveryLengthAndAlignment) {
  std::mt19937 rng(4096);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> source(4096 + 8);
  for (uint8_t& b : source) b = static_cast<uint8_t>(byte(rng));
  for (size_t align = 0; align < 8; ++align) {
    for (size_t n = 0; n <= 4096; ++n) {
      // The block ends exactly where the heap allocation does, so a read past
      // it shows under ASan; the allocation itself is 8-aligned.
      std::vector<uint8_t> block(source.begin(), source.begin() + static_cast<long>(align + n));
      const uint8_t* data = block.data() + align;
      ASSERT_EQ(qz_crc32(data, static_cast<int32_t>(n)), zlibCrc(data, n)) << "length " << n << ", alignment " << align;
    }
  }
}

TEST(Crc32, AllByteValuesAndUniformBlocks) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(qz_crc32(all.data(), 256), zlibCrc(all.data(), 256));
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    std::vector<uint8_t> block(256, fill);
    EXPECT_EQ(qz_crc32(block.data(), 256), zlibCrc(block.data(), 256));
  }
}

}  // namespace
