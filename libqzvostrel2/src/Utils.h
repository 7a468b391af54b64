#pragma once
// Packed digits, the record XOR byte and packed dates: the conversions that the
// table accessors share. Pure functions, internal to the library.
#include <cstddef>
#include <cstdint>

namespace vostrel {

// Packs the digits of a NUL-terminated text into exactly n bytes, two digits a
// byte, high nibble first, right-aligned; leading bytes hold the fill (0xFF for
// digits_to_bcd). An odd digit count puts the fill's high nibble above the
// first digit. A text longer than 2n digits keeps its first 2n. Characters are
// not checked.
void digits_to_bcd(const char* text, uint8_t* destination, size_t n);
void digits_to_bcd_fill(const char* text, size_t n, uint8_t fill, uint8_t* destination);

// Unpacks n bytes packed with fill 0xFF. Nothing is written when they hold no
// digit. With noCheck the digits get a terminating NUL; without it the EAN
// check digit follows them and there is no NUL. The destination needs 2n + 1
// bytes.
void bcd_to_digits(const uint8_t* source, char* destination, size_t n, bool noCheck);
// Unpacks n bytes packed with the given fill; always NUL-terminated, no check
// digit. The destination needs 2n + 1 bytes.
void bcd_to_digits_fill(const uint8_t* source, size_t n, uint8_t fill, char* destination);

// XOR of bytes 0 .. n - 2; the last byte of a record holds it.
uint8_t xor_checksum(const void* record, size_t n);

// Packed date-time: bits 31..25 year since 2000, 24..21 month, 20..16 day,
// 10..6 hour, 5..0 minute. Destination bytes: year, month, day, hour, minute.
void unpack_datetime(uint32_t packed, uint8_t* destination);
// Packed date: 15..9 year since 2000, 8..5 month, 4..0 day -> year, month, day.
void unpack_date(uint16_t packed, uint8_t* destination);
// Packed time: 10..6 hour, 5..0 minute -> hour, minute.
void unpack_time(uint16_t packed, uint8_t* destination);

}  // namespace vostrel
