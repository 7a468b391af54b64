#pragma once
// Frames as the terminal sees them: requests come in, replies go out.
// Layout: magic EF BE, 32-bit length of everything after the 10-byte head,
// CRC-32 of those bytes, then command, argc, 32-bit arguments and payload.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qz_bytes.h"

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

// A whole reply frame with a correct length and CRC.
std::vector<uint8_t> buildFrame(uint8_t command, const std::vector<uint32_t>& args, const uint8_t* payload = nullptr,
                                size_t payloadSize = 0);

// Recomputes the CRC of a frame whose body was changed in place.
void resealFrame(std::vector<uint8_t>& frame);

}  // namespace termsim
