// System block exports: limits, user configuration word, network addresses,
// job-position names and device information. Each patch reads the block,
// changes only its own bytes and writes the whole block back.
#include <cstring>

#include "NoThrow.h"
#include "Qz_vostrel_settings.h"
#include "RegionGuard.h"
#include "qz_sysblock.h"

namespace vostrel {
namespace {

// The block's layout is shared with the program's settings-block composer.
using namespace qz;
// Block images here are arrays of BLOCK_SIZE bytes indexed with the shared SYS_ offsets, so a
// layout of another size could reach past the array or leave part of the block out.
static_assert(SYS_BLOCK_SIZE == BLOCK_SIZE, "the system block is one block");

// Expects the caller to have checked that the settings region exists: the block number is computed
// from the region's first block without looking at its count. With a region starting at block 5 it
// reads block 5, since SETTINGS_SYSTEM is 0.
int read_system_block(Device* device, uint8_t* block) {
    return device->read_blocks(block, device->region(REGION_SETTINGS).first + SETTINGS_SYSTEM, 1);
}

// Reads the system block, lets patch change its bytes, writes it back.
template <typename Patch>
int patch_system_block(Device* device, Patch patch) {
    // The sum is computed as int, so it is narrowed back to a 16-bit block number.
    const uint16_t system = uint16_t(device->region(REGION_SETTINGS).first + SETTINGS_SYSTEM);
    // write_blocks is called directly below, not through one of the region write helpers, so the
    // range and fiscal overlap check has to be made here. Making it first means that a refused
    // write costs no exchange with the terminal.
    if (int rc = check_region_write(*device, REGION_SETTINGS, system, 1)) return rc;
    uint8_t block[BLOCK_SIZE] = {};
    // A failed read must end the call. Otherwise the patch would be applied to the zeroed buffer,
    // and writing it back would wipe every setting the patch does not touch.
    if (int rc = read_system_block(device, block)) return rc;
    // The patch runs once, before this function returns, so the callers' lambdas may hold plain
    // pointers to the caller's records.
    patch(block);
    return device->write_blocks(block, device->region(REGION_SETTINGS).first + SETTINGS_SYSTEM, 1, false);
}

}  // namespace
}  // namespace vostrel

using namespace vostrel;

int32_t qz_vostrel_read_limits(DeviceHandle h, LimitsRecord* limits) try {
    // A null handle or record gives 0, the same code as success, with nothing read and nothing
    // stored.
    if (!h || !limits) return 0;
    Device* device = device_of(h);
    // An absent region has a count of 0 and its first block means nothing, so this must come
    // before any block number is computed.
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t block[BLOCK_SIZE] = {};
    // The record is filled only after the read succeeds; on an error the caller's fields keep
    // their old values.
    if (int rc = read_system_block(device, block)) return rc;
    limits->deptCount = block[SYS_DEPT_COUNT];
    limits->defaultDept = block[SYS_DEFAULT_DEPT];
    limits->maxPrice = get_u64(block + SYS_MAX_PRICE);
    limits->maxDeposit = get_u64(block + SYS_MAX_DEPOSIT);
    limits->maxQuantity = get_u64(block + SYS_MAX_QUANTITY);
    limits->flags = get_u32(block + SYS_FLAGS);
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_limits(DeviceHandle h, const LimitsRecord* limits) try {
    if (!h || !limits) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // Only the bytes of these six fields change. The user configuration word, network addresses,
    // position names and serial number share the block and go back as they were read.
    return patch_system_block(device, [limits](uint8_t* block) {
        block[SYS_DEPT_COUNT] = limits->deptCount;
        block[SYS_DEFAULT_DEPT] = limits->defaultDept;
        put_u64(block + SYS_MAX_PRICE, limits->maxPrice);
        put_u64(block + SYS_MAX_DEPOSIT, limits->maxDeposit);
        put_u64(block + SYS_MAX_QUANTITY, limits->maxQuantity);
        put_u32(block + SYS_FLAGS, limits->flags);
    });
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_read_usercfg(DeviceHandle h, uint16_t* word) try {
    if (!h || !word) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t block[BLOCK_SIZE] = {};
    if (int rc = read_system_block(device, block)) return rc;
    *word = get_u16(block + SYS_USERCFG);
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_usercfg(DeviceHandle h, const uint16_t* word) try {
    if (!h || !word) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // The word is copied before the exchange, so the patch no longer depends on the caller's
    // memory.
    const uint16_t value = *word;
    return patch_system_block(device, [value](uint8_t* block) { put_u16(block + SYS_USERCFG, value); });
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_read_network(DeviceHandle h, NetworkRecord* network) try {
    if (!h || !network) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t block[BLOCK_SIZE] = {};
    if (int rc = read_system_block(device, block)) return rc;
    // The four addresses lie back to back in 16 bytes from SYS_NETWORK: address at 0, mask at 4,
    // gateway at 8, dns at 12. They are copied byte by byte with no change of order, and writing
    // must keep the same offsets.
    std::memcpy(network->address, block + SYS_NETWORK, 4);
    std::memcpy(network->mask, block + SYS_NETWORK + 4, 4);
    std::memcpy(network->gateway, block + SYS_NETWORK + 8, 4);
    std::memcpy(network->dns, block + SYS_NETWORK + 12, 4);
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_network(DeviceHandle h, const NetworkRecord* network) try {
    if (!h || !network) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    return patch_system_block(device, [network](uint8_t* block) {
        std::memcpy(block + SYS_NETWORK, network->address, 4);
        std::memcpy(block + SYS_NETWORK + 4, network->mask, 4);
        std::memcpy(block + SYS_NETWORK + 8, network->gateway, 4);
        std::memcpy(block + SYS_NETWORK + 12, network->dns, 4);
    });
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_read_positions(DeviceHandle h, _VostrelPosition* positions) try {
    if (!h || !positions) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t block[BLOCK_SIZE] = {};
    if (int rc = read_system_block(device, block)) return rc;
    // The caller's array must have POSITION_COUNT entries. The copy adds no terminator and leaves
    // the rest of a buffer alone, so buffers should be zeroed beforehand and have room for
    // POSITION_MAX characters and a zero.
    for (size_t k = 0; k < POSITION_COUNT; ++k) {
        // A caller may leave a name it does not want without a buffer.
        if (positions[k].name)
            copy_field_text(positions[k].name, block + SYS_POSITIONS + POSITION_WIDTH * k, POSITION_MAX);
    }
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_positions(DeviceHandle h, const _VostrelPosition* positions) try {
    if (!h || !positions) return 0;
    // Every name is checked before the terminal is contacted, so one bad entry leaves the whole
    // table unchanged. Unlike reading, writing refuses a null name; an empty string is accepted
    // and clears the entry.
    for (size_t k = 0; k < POSITION_COUNT; ++k)
        if (!text_fits(positions[k].name, POSITION_MAX)) return ERR_RANGE;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    return patch_system_block(device, [positions](uint8_t* block) {
        for (size_t k = 0; k < POSITION_COUNT; ++k) {
            uint8_t* entry = block + SYS_POSITIONS + POSITION_WIDTH * k;
            // The entry still holds the old name from the read. Without clearing it, writing
            // "Cook" over "Manager" would leave "Cookger".
            std::memset(entry, 0, POSITION_WIDTH);
            std::memcpy(entry, positions[k].name, std::strlen(positions[k].name));
        }
    });
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_read_info(DeviceHandle h, InfoRecord* info) try {
    if (!h || !info) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // The version fields come from the connection and are set even when the
    // block read below fails.
    info->type = uint8_t(device->type & 0xF);
    // The masks keep the low 4 bits of the type and the low 12 bits of the model, the same widths
    // the packed version word uses.
    info->model = uint16_t(device->model & 0xFFF);
    info->build = device->build;
    uint8_t block[BLOCK_SIZE] = {};
    if (int rc = read_system_block(device, block)) return rc;
    if (info->serial) {
        // The serial number is copied at its full fixed length and then terminated, so the
        // caller's buffer needs SYS_SERIAL_LEN + 1 bytes. A null pointer skips it.
        std::memcpy(info->serial, block + SYS_SERIAL, SYS_SERIAL_LEN);
        info->serial[SYS_SERIAL_LEN] = '\0';
    }
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)
