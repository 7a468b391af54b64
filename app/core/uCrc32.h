#pragma once
// The cashier password hash: the standard reflected CRC-32 (polynomial
// 0xEDB88320, initial value and final XOR 0xFFFFFFFF) of the password's
// 8-bit text, blanks included.
#include <cstdint>

// A length of 0 gives 0 and reads nothing (data may then be null).
uint32_t CalcCrc32(const void* data, uint32_t length);
