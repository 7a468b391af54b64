// Direct terminal commands (keys, strings, sync value, key log), raw block
// access by absolute number, and the memory map writer.
#include <cstring>

#include "Device.h"
#include "NoThrow.h"
#include "qz_vostrel.h"

namespace vostrel {
namespace {

constexpr uint32_t KEYLOG_SIZE = 1000;
constexpr uint16_t SYSTEM_BLOCK = 5;  // first block of the settings region in the standard map
constexpr uint32_t MAP_MAGIC = 0xAA005500u;

struct MapEntry {
    uint16_t id;
    uint16_t first;
    uint16_t count;
};

// The regions follow each other from block 1 and end at block 3960.
constexpr MapEntry kStandardMap[] = {
    {REGION_FISCAL, 1, 4},      {REGION_SETTINGS, 5, 10},   {REGION_SUMMARIES, 15, 64},
    {REGION_JOURNAL, 79, 2882}, {REGION_GOODS, 2961, 1000},
};

Device* device_of(DeviceHandle h) { return static_cast<Device*>(h); }

}  // namespace
}  // namespace vostrel

using namespace vostrel;

int32_t qz_vostrel_send_key(DeviceHandle h, int key) try {
    if (!h) return 0;
    return device_of(h)->exchange_checked(build_request(CMD_SEND_KEY, {uint32_t(uint16_t(key))}), TIMEOUT_DEFAULT);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_send_string(DeviceHandle h, const uint8_t* bytes, uint16_t length) try {
    if (!h || !bytes) return 0;
    return device_of(h)->exchange_checked(build_request(CMD_SEND_STRING, {length}, bytes, length), TIMEOUT_DEFAULT);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_set_sync(DeviceHandle h, int value) try {
    if (!h) return 0;
    return device_of(h)->exchange_checked(build_request(CMD_SET_SYNC, {uint32_t(value)}), TIMEOUT_DEFAULT);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_get_sync(DeviceHandle h, int* value) try {
    if (!h || !value) return 0;
    Device* device = device_of(h);
    const int rc = device->exchange_checked(build_request(CMD_GET_SYNC, {0}), TIMEOUT_DEFAULT);
    if (rc != 0) return rc;
    // A validated reply has at least 16 bytes, so argument 1 was received.
    *value = int(device->reply_arg(1));
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_get_keylog(DeviceHandle h, uint8_t* buffer) try {
    if (!h || !buffer) return 0;
    Device* device = device_of(h);
    const int rc = device->exchange_checked(build_request(CMD_GET_KEYLOG, {0}), TIMEOUT_DEFAULT);
    if (rc != 0) return rc;
    // Never copy beyond what the terminal sent.
    if (device->reply_data_length() < KEYLOG_SIZE) return ERR_DATA_LENGTH;
    std::memcpy(buffer, device->reply_data(), KEYLOG_SIZE);
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_sys_1(DeviceHandle h, uint8_t* buffer, uint16_t block, uint16_t mode) try {
    if (!h || !buffer) return 0;
    if (block >= MAX_BLOCKS) return ERR_RANGE;
    // Writing is allowed only for the system block.
    if (mode == 2 && block != SYSTEM_BLOCK) return ERR_RANGE;
    Device* device = device_of(h);
    if (mode == 1) return device->read_blocks(buffer, block, 1);
    if (mode == 2) return device->write_blocks(buffer, SYSTEM_BLOCK, 1, false);
    return ERR_RANGE;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_sys_2(DeviceHandle h, uint8_t* buffer, uint16_t block, uint16_t count) try {
    if (!h || !buffer) return 0;
    if (block >= MAX_BLOCKS) return ERR_RANGE;
    if (uint32_t(block) + count > MAX_BLOCKS) return ERR_RANGE;
    // One frame for the whole count: the reply must fit the connection's buffer.
    return device_of(h)->read_blocks(buffer, block, count);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_check_mdr(DeviceHandle h) try {
    if (!h) return 0;
    // Asked now, not taken from the open: the build does not matter, and a
    // terminal that does not answer is not rewritten. Asked here rather than
    // through qz_vostrel_get_version_sw, whose 0 would hide a lack of memory.
    Device* device = device_of(h);
    const bool answered = device->exchange_checked(build_request(CMD_VERSION, {0}), TIMEOUT_SHORT) == 0;
    const PackedVersion v = answered ? device->reply_arg(1) : 0;
    const uint32_t model = (v >> 16) & 0xFFF;
    if ((v >> 28) != 2 || (model != 51 && model != 52)) return ERR_NOT_MAP_MODEL;

    uint8_t image[BLOCK_SIZE];
    std::memset(image, 0xFF, sizeof image);
    put_u32(image, MAP_MAGIC);
    put_u16(image + 4, uint16_t(v >> 16));
    uint8_t* entry = image + 6;
    for (const MapEntry& e : kStandardMap) {
        put_u16(entry, e.id);
        put_u16(entry + 2, e.first);
        put_u16(entry + 4, e.count);
        entry += 8;  // the spare word stays 0xFFFF
    }
    return device->write_blocks(image, 0, 1, false);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)
