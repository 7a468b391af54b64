#pragma once
// Shared pieces of the settings-region accessors: where each table lies in the
// region, and the text rules of the flat records.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Device.h"
#include "qz_vostrel.h"

namespace vostrel {

// Block offsets of the tables from the settings region's first block.
enum SettingsBlock : uint16_t {
    SETTINGS_SYSTEM = 0,
    SETTINGS_ORGINFO = 1,
    SETTINGS_USERS = 2,  // two blocks
    SETTINGS_DEPTS = 4,
    SETTINGS_TAXES = 6,
    SETTINGS_HEADER = 7,
    SETTINGS_FOOTER = 8,
    SETTINGS_OFD = 9,
};

inline Device* device_of(DeviceHandle h) { return static_cast<Device*>(h); }

inline bool has_region(const Device* device, RegionId id) { return device->region(id).count != 0; }

// Characters of a text, counting at most max + 1 of them, so that an over-long
// text is found without walking all of it.
inline size_t bounded_length(const char* text, size_t max) {
    size_t n = 0;
    while (n <= max && text[n] != '\0') ++n;
    return n;
}

// A text of a record that the terminal takes: present and at most max characters.
inline bool text_fits(const char* text, size_t max) { return text != nullptr && bounded_length(text, max) <= max; }

// Copies a terminal text field into a caller's buffer: up to its first NUL
// within the width (the whole width when there is none), without a terminator.
inline void copy_field_text(char* destination, const uint8_t* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    std::memcpy(destination, field, n);
}

}  // namespace vostrel
