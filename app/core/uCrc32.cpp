#include "core/uCrc32.h"

#include <array>

namespace {

// Entry i: i shifted right eight times, the polynomial XORed in after every
// shift that dropped a 1. Built by the compiler, a constant at run time.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> Crc32Table = MakeTable();
static_assert(Crc32Table[128] == 0xEDB88320u, "reflected CRC-32 table");

}  // namespace

uint32_t CalcCrc32(const void* data, uint32_t length) {
    if (length == 0 || !data) return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ Crc32Table[(crc ^ p[i]) & 0xFFu];
    return crc ^ 0xFFFFFFFFu;
}
