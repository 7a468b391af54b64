#pragma once
// The calls a reply-fuzzing input drives, and the layout of such an input:
//   byte 0        which call (modulo kScenarioCount)
//   bytes 1..16   four little-endian 32-bit operands of the call
//   then          the replies, one chunk per exchange:
//                 flags (1), length (2, little-endian), that many bytes.
// Flag 1 rewrites the reply's length field and flag 2 its CRC to match what
// was received, so mutations of a reply's contents get past the frame checks.
// An exchange after the last chunk receives nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzing {

constexpr size_t kScenarioHead = 17;
constexpr uint8_t kFixLength = 1;
constexpr uint8_t kFixCrc = 2;

// Opens a connection (memory map and version are its first two replies),
// makes the call that the head chooses, releases what it returned, closes.
void RunScenario(const uint8_t* head);

// Number of distinct calls.
extern const int kScenarioCount;

// Reads the next reply chunk into reply; returns its byte count (0 when the
// input is used up or the chunk is empty).
uint32_t TakeReply(const uint8_t*& data, size_t& left, uint8_t* reply, uint32_t size);

// Appends one chunk carrying these reply bytes with both fixes on.
void AppendReply(std::vector<uint8_t>& input, const uint8_t* reply, uint32_t n);

}  // namespace fuzzing
