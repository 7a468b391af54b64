// Organisation data, receipt header and footer, and the fiscal data operator
// settings: four blocks of the settings region.
#include <cstring>

#include "NoThrow.h"
#include "Qz_vostrel_settings.h"
#include "RegionGuard.h"
#include "Utils.h"

namespace vostrel {
namespace {

// The block holds the INN in bytes 0 to 12, the name in 16 to 126 and the address in 136 to 246.
// Each width is one more than the longest text accepted, which leaves room for a closing zero.
constexpr size_t ORG_INN = 0;
constexpr size_t ORG_INN_WIDTH = 13;
constexpr size_t ORG_NAME = 16;
constexpr size_t ORG_ADDRESS = 136;
constexpr size_t ORG_TEXT_WIDTH = 111;
constexpr size_t ORG_INN_MAX = 12;
constexpr size_t ORG_TEXT_MAX = 110;

constexpr uint16_t OFD_SIZE = 140;  // bytes 140..255 of the block belong to the terminal
// The fields follow each other without gaps: address 0 to 63, port 64, the two timers 66 and 68,
// site 70 to 133, and six INN bytes 134 to 139. They end exactly at OFD_SIZE, so a change to one
// width moves everything after it.
constexpr size_t OFD_ADDRESS = 0;
constexpr size_t OFD_PORT = 64;
constexpr size_t OFD_TIMER_C = 66;
constexpr size_t OFD_TIMER_Q = 68;
constexpr size_t OFD_SITE = 70;
constexpr size_t OFD_TEXT_WIDTH = 64;
constexpr size_t OFD_TEXT_MAX = 63;
constexpr size_t OFD_INN = 134;
constexpr size_t OFD_INN_BYTES = 6;

// Does not check that the region exists; callers must do so before using the number.
uint16_t settings_block(const Device* device, SettingsBlock offset) {
    return uint16_t(device->region(REGION_SETTINGS).first + offset);
}

// Shared by header and footer. The caller's buffer must hold a full 256-byte block, and it is
// copied raw with no terminator added.
int read_text_block(DeviceHandle h, char* buffer, SettingsBlock offset) {
    if (!h || !buffer) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t block[BLOCK_SIZE] = {};
    if (int rc = device->read_bytes(block, settings_block(device, offset), BLOCK_SIZE, 1)) return rc;
    // Copying only after a successful read keeps the caller's buffer unchanged on an error.
    std::memcpy(buffer, block, BLOCK_SIZE);
    return 0;
}

int write_text_block(DeviceHandle h, const char* buffer, SettingsBlock offset) {
    if (!h || !buffer) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // Takes a full block from the buffer whatever text it holds, so a short string must be padded
    // by the caller to 256 bytes.
    return write_region_bytes(*device, REGION_SETTINGS, buffer, settings_block(device, offset), BLOCK_SIZE, 1);
}

}  // namespace
}  // namespace vostrel

using namespace vostrel;

// --- organisation data ---------------------------------------------------------

int32_t qz_vostrel_read_orginfo(DeviceHandle h, OrgInfoRecord* org) try {
    if (!h || !org) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t block[BLOCK_SIZE] = {};
    if (int rc = device->read_bytes(block, settings_block(device, SETTINGS_ORGINFO), BLOCK_SIZE, 1)) return rc;
    // Raw copies: each text with the bytes after it as they stand in the block.
    if (org->inn) std::memcpy(org->inn, block + ORG_INN, ORG_INN_WIDTH);
    // The name and address buffers need 111 bytes each. A null pointer skips that field alone, and
    // the others are still filled.
    if (org->name) std::memcpy(org->name, block + ORG_NAME, ORG_TEXT_WIDTH);
    if (org->address) std::memcpy(org->address, block + ORG_ADDRESS, ORG_TEXT_WIDTH);
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_orginfo(DeviceHandle h, const OrgInfoRecord* org) try {
    if (!h || !org) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // All three texts are required here, unlike in reading: a null one is refused, an empty one is
    // accepted and clears its field.
    if (!text_fits(org->inn, ORG_INN_MAX) || !text_fits(org->name, ORG_TEXT_MAX) ||
        !text_fits(org->address, ORG_TEXT_MAX))
        return ERR_RANGE;
    // The whole block is built anew rather than patched, so the gaps between fields are written as
    // zeros and no tail of a longer old text survives. The zeros also end each text, as 110
    // characters go into a 111-byte field.
    uint8_t block[BLOCK_SIZE] = {};
    std::memcpy(block + ORG_INN, org->inn, std::strlen(org->inn));
    std::memcpy(block + ORG_NAME, org->name, std::strlen(org->name));
    std::memcpy(block + ORG_ADDRESS, org->address, std::strlen(org->address));
    return write_region_bytes(*device, REGION_SETTINGS, block, settings_block(device, SETTINGS_ORGINFO), BLOCK_SIZE, 1);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

// --- receipt header and footer ----------------------------------------------------

int32_t qz_vostrel_read_header(DeviceHandle h, char* block) try { return read_text_block(h, block, SETTINGS_HEADER); }
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_read_footer(DeviceHandle h, char* block) try { return read_text_block(h, block, SETTINGS_FOOTER); }
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_header(DeviceHandle h, const char* block) try {
    // No text is checked here: the caller lays out the block, and its bytes go to the terminal as
    // given.
    return write_text_block(h, block, SETTINGS_HEADER);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_footer(DeviceHandle h, const char* block) try {
    return write_text_block(h, block, SETTINGS_FOOTER);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

// --- fiscal data operator ------------------------------------------------------------

int32_t qz_vostrel_read_ofd(DeviceHandle h, _VostrelOFD* ofd) try {
    if (!h || !ofd) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // Only the first 140 bytes are requested; the part of the block that belongs to the terminal
    // is not read.
    uint8_t image[OFD_SIZE] = {};
    if (int rc = device->read_bytes(image, settings_block(device, SETTINGS_OFD), OFD_SIZE, 1)) return rc;
    // Address and site are raw copies of the full 64-byte field, so each buffer must have that
    // size.
    if (ofd->address) std::memcpy(ofd->address, image + OFD_ADDRESS, OFD_TEXT_WIDTH);
    ofd->port = get_u16(image + OFD_PORT);
    ofd->timerC = get_u16(image + OFD_TIMER_C);
    ofd->timerQ = get_u16(image + OFD_TIMER_Q);
    if (ofd->site) std::memcpy(ofd->site, image + OFD_SITE, OFD_TEXT_WIDTH);
    // Reading passes the same 0xFF filler as writing does; the two must stay equal for a short INN
    // to come back as it was stored.
    if (ofd->inn) bcd_to_digits_fill(image + OFD_INN, OFD_INN_BYTES, 0xFF, ofd->inn);
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_ofd(DeviceHandle h, const _VostrelOFD* ofd) try {
    if (!h || !ofd) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // The texts may have 63 characters, which leaves a zero in each 64-byte field. The INN only
    // has to be present, since packing is limited to six bytes.
    if (!text_fits(ofd->address, OFD_TEXT_MAX) || !text_fits(ofd->site, OFD_TEXT_MAX) || !ofd->inn) return ERR_RANGE;
    // Starting from zeros ends both texts and clears what is left of longer old ones.
    uint8_t image[OFD_SIZE] = {};
    std::memcpy(image + OFD_ADDRESS, ofd->address, std::strlen(ofd->address));
    put_u16(image + OFD_PORT, ofd->port);
    put_u16(image + OFD_TIMER_C, ofd->timerC);
    put_u16(image + OFD_TIMER_Q, ofd->timerQ);
    std::memcpy(image + OFD_SITE, ofd->site, std::strlen(ofd->site));
    // Only the first 12 digits fit.
    digits_to_bcd_fill(ofd->inn, OFD_INN_BYTES, 0xFF, image + OFD_INN);
    // A byte range: the block is read and its bytes 140..255 go back unchanged.
    return write_region_bytes(*device, REGION_SETTINGS, image, settings_block(device, SETTINGS_OFD), OFD_SIZE, 1);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)
