/*
 * Converts between text digits and packed nibbles, computes the record XOR byte and splits packed
 * dates and times into bytes. The functions share no state and write straight into the caller's
 * buffers, whose sizes they take on trust from the n they are given.
 */
#include "Utils.h"

#include <cstring>

namespace vostrel {

void digits_to_bcd(const char* text, uint8_t* destination, size_t n) { digits_to_bcd_fill(text, n, 0xFF, destination); }

void digits_to_bcd_fill(const char* text, size_t n, uint8_t fill, uint8_t* destination) {
    size_t len = std::strlen(text);
    if (len > 2 * n) len = 2 * n;
    // Free nibbles in front of the digits. "123" into 3 bytes with fill 0xFF leaves 3: one whole
    // byte FF, then F1 for the odd digit, then 23.
    const size_t pad = 2 * n - len;
    uint8_t* out = destination;
    for (size_t k = 0; k < pad / 2; ++k) *out++ = fill;
    const char* p = text;
    if (pad % 2) {
        *out++ = uint8_t((fill & 0xF0) | ((uint8_t(*p) - '0') & 0x0F));
        ++p;
        --len;
    }
    for (size_t k = 0; k + 1 < len; k += 2) {
        *out++ = uint8_t((uint8_t(p[k]) - '0') * 16 + (uint8_t(p[k + 1]) - '0'));
    }
}

void bcd_to_digits(const uint8_t* source, char* destination, size_t n, bool noCheck) {
    // A field of fill bytes only leaves the caller's text as it was.
    bool any = false;
    for (size_t k = 0; k < n && !any; ++k) any = source[k] != 0xFF;
    if (!any) return;
    uint8_t sum = 0;
    size_t count = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint8_t b = source[k];
        if (b == 0xFF) continue;
        const uint8_t hi = b >> 4, lo = b & 0x0F;
        if (hi == 0x0F) {
            destination[count++] = char('0' + lo);
            sum = uint8_t(3 * lo);
        } else {
            destination[count++] = char('0' + hi);
            destination[count++] = char('0' + lo);
            sum = uint8_t(sum + hi + 3 * lo);
        }
    }
    if (noCheck) {
        destination[count] = '\0';
    } else {
        // Digits at odd places weigh 1 and at even places 3. For 123456789012 the sum is 26 + 3 *
        // 22 = 92, so the check digit is 8; the outer % 10 turns a 10 into 0.
        destination[count] = char('0' + (10 - sum % 10) % 10);
    }
}

void bcd_to_digits_fill(const uint8_t* source, size_t n, uint8_t fill, char* destination) {
    const uint8_t fillHigh = fill >> 4;
    size_t count = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint8_t b = source[k];
        if (b == fill) continue;
        const uint8_t hi = b >> 4, lo = b & 0x0F;
        if ((hi & fillHigh) == fillHigh) {
            destination[count++] = char('0' + lo);
        } else {
            destination[count++] = char('0' + hi);
            destination[count++] = char('0' + lo);
        }
    }
    destination[count] = '\0';
}

uint8_t xor_checksum(const void* record, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    uint8_t x = 0;
    // Written as k + 1 < n so that n = 0 cannot wrap; lengths 0 and 1 give 0.
    for (size_t k = 0; k + 1 < n; ++k) x ^= p[k];
    return x;
}

void unpack_datetime(uint32_t packed, uint8_t* destination) {
    unpack_date(uint16_t(packed >> 16), destination);
    unpack_time(uint16_t(packed & 0xFFFF), destination + 3);
}

void unpack_date(uint16_t packed, uint8_t* destination) {
    // 0x306F gives 24, 3, 15: 15 March 2024.
    destination[0] = uint8_t(packed >> 9);
    destination[1] = uint8_t((packed >> 5) & 0x0F);
    destination[2] = uint8_t(packed & 0x1F);
}

void unpack_time(uint16_t packed, uint8_t* destination) {
    // 0x0385 gives 14 and 5, that is 14:05.
    destination[0] = uint8_t((packed >> 6) & 0x1F);
    destination[1] = uint8_t(packed & 0x3F);
}

}  // namespace vostrel
