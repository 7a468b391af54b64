#pragma once
// The system block: the first block of the settings region, 256 bytes of
// machine settings. The library reads and patches parts of it; the check
// wizard composes it whole over a buffer of 0xFF. Numbers are little-endian
// (qz_bytes.h); the four addresses are kept in network byte order.
#include <cstddef>

namespace qz {

constexpr size_t SYS_BLOCK_SIZE = 256;

constexpr size_t SYS_MAGIC = 0;   // 32-bit, 0x1234 when composed; never read
constexpr size_t SYS_SERIAL = 4;  // factory number, NUL-terminated when shorter
constexpr size_t SYS_SERIAL_LEN = 12;
constexpr size_t SYS_NETWORK = 16;  // the four addresses, 4 bytes each:
constexpr size_t SYS_ADDRESS = SYS_NETWORK;
constexpr size_t SYS_MASK = 20;
constexpr size_t SYS_GATEWAY = 24;
constexpr size_t SYS_DNS = 28;
constexpr size_t SYS_NETWORK_LEN = 16;
constexpr size_t SYS_DEFAULT_DEPT = 32;  // 8-bit, 1-based
constexpr size_t SYS_DEPT_COUNT = 33;    // 8-bit, 1..16
constexpr size_t SYS_FIXED_BYTES = 34;   // 7 bytes nothing reads, composed as fixed values
constexpr size_t SYS_FIXED_BYTES_LEN = 7;
constexpr size_t SYS_FIXED_WORD = 42;  // 16-bit nothing reads, composed as 14
constexpr size_t SYS_MAX_PRICE = 44;   // 64-bit, × 10000
// Bytes 52..59 belong to no setting: every patch keeps them as read.
constexpr size_t SYS_MAX_DEPOSIT = 60;   // 64-bit, × 10000
constexpr size_t SYS_MAX_QUANTITY = 68;  // 64-bit, × 10000
constexpr size_t SYS_FLAGS = 76;         // 32-bit: bit 0 cash collection, bit 1 price editing
constexpr size_t SYS_USERCFG = 80;       // 16-bit; low byte: the cashier started automatically
constexpr size_t SYS_CLEARED_WORD = 82;  // 16-bit nothing reads, composed as 0
constexpr size_t SYS_POSITIONS = 128;    // the job titles, to the end of the block
constexpr size_t POSITION_COUNT = 8;
constexpr size_t POSITION_WIDTH = 16;  // zero-padded
constexpr size_t POSITION_MAX = 15;    // characters of a title

static_assert(SYS_SERIAL + SYS_SERIAL_LEN == SYS_NETWORK, "the addresses follow the factory number");
static_assert(SYS_DNS + 4 == SYS_NETWORK + SYS_NETWORK_LEN, "four addresses of 4 bytes");
static_assert(SYS_DNS + 4 == SYS_DEFAULT_DEPT, "the departments follow the addresses");
static_assert(SYS_FIXED_BYTES + SYS_FIXED_BYTES_LEN + 1 == SYS_FIXED_WORD, "byte 41 is left alone");
static_assert(SYS_MAX_PRICE + 8 + 8 == SYS_MAX_DEPOSIT, "8 kept bytes between price and deposit");
static_assert(SYS_MAX_DEPOSIT + 8 == SYS_MAX_QUANTITY && SYS_MAX_QUANTITY + 8 == SYS_FLAGS,
              "the limits lie back to back");
static_assert(SYS_FLAGS + 4 == SYS_USERCFG && SYS_USERCFG + 2 == SYS_CLEARED_WORD, "flags, then the two words");
static_assert(SYS_POSITIONS + POSITION_COUNT * POSITION_WIDTH == SYS_BLOCK_SIZE,
              "the titles fill the block's second half");
static_assert(POSITION_MAX < POSITION_WIDTH, "a title keeps room for its zero");

}  // namespace qz
