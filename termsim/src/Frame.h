#pragma once
// Frames as the terminal sees them: requests come in, replies go out.
// Layout: magic EF BE, 32-bit length of everything after the 10-byte head,
// CRC-32 of those bytes, then command, argc, 32-bit arguments and payload.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace termsim {

constexpr uint16_t kFrameMagic = 0xBEEF;
constexpr size_t kHeadSize = 10;

// Command codes the terminal understands.
enum : uint8_t {
    kCmdFremu = 0xB1,
    kCmdVersion = 0xC1,
    kCmdReadBlocks = 0xC2,
    kCmdWriteBlocks = 0xC3,
    kCmdEraseBlocks = 0xC4,
    kCmdWriteBlocksFiscal = 0xC5,
    kCmdSendKey = 0xD1,
    kCmdSendString = 0xD2,
    kCmdSetSync = 0xD3,
    kCmdGetSync = 0xD4,
    kCmdGetKeylog = 0xD5,
    kCmdTaxes = 0xD6,
    kReplyStatus = 0xAC,
};

inline void putLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint16_t getLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A whole reply frame with a correct length and CRC.
std::vector<uint8_t> buildFrame(uint8_t command, const std::vector<uint32_t>& args,
                                const uint8_t* payload = nullptr, size_t payloadSize = 0);

// Recomputes the CRC of a frame whose body was changed in place.
void resealFrame(std::vector<uint8_t>& frame);

}  // namespace termsim
