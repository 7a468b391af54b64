// Departments, taxes and cashiers: whole tables of fixed slots in the settings
// region (taxes from the tax command on newer firmware).
#include <algorithm>
#include <cstring>

#include "NoThrow.h"
#include "Qz_vostrel_settings.h"
#include "RegionGuard.h"
#include "Utils.h"

namespace vostrel {
namespace {

// Sixteen slots of 16 bytes fill one 256-byte block exactly. In a slot, byte 0 is the number, the
// name starts at byte 1, and bytes 14 and 15 are the tax id and tax code. Byte 13 stays zero on
// writing, so even a 12-character name is followed by a zero.
constexpr uint16_t DEPT_COUNT = 16;
constexpr uint16_t DEPT_SIZE = 16;
constexpr size_t DEPT_NAME_MAX = 12;

// A slot has the number in byte 0, a 20-byte name field in bytes 1 to 20, the rate in bytes 21 and
// 22, and the inclusive mark in byte 23. The five slots take 120 bytes of their block.
constexpr uint16_t TAX_SLOTS = 5;  // settings-block table
constexpr uint16_t TAX_SIZE = 24;
constexpr size_t TAX_NAME_MAX = 19;
constexpr uint16_t TAX_COMMAND_BUILD = 28;  // taxes answered by the tax command from here
constexpr uint32_t TAXES_ASK_COUNT = 2;
constexpr uint32_t TAXES_ASK_TABLE = 1;

// At 32 bytes a slot, eight cashiers fit in a block, so the sixteen take the two blocks reserved
// at SETTINGS_USERS. That is why the reads and writes below pass a bound of 2 where the other
// tables pass 1.
constexpr uint16_t USER_COUNT = 16;
constexpr uint16_t USER_SIZE = 32;
constexpr size_t USER_NAME_MAX = 14;
constexpr size_t USER_CARD_BYTES = 6;

// Both values count as unused. The readers report such a slot as number 0, so a caller has just
// one value to test for.
bool empty_slot(uint8_t number) { return number == 0 || number == 0xFF; }

// Count of the tax table: asked from the terminal on newer firmware, the five
// settings-block slots on older.
int tax_count(Device* device, uint32_t* count) {
    // Older builds are answered from the constant, without an exchange.
    if (device->build < TAX_COMMAND_BUILD) {
        *count = TAX_SLOTS;
        return 0;
    }
    // On failure the output is left unset, so callers must look at the return code first.
    if (int rc = device->exchange_checked(build_request(CMD_TAXES, {TAXES_ASK_COUNT}), TIMEOUT_SHORT)) return rc;
    *count = device->reply_arg(1);
    return 0;
}

// For an empty slot only the number is set; name, rate and inclusive keep whatever the caller had
// there. Both sources of the table, settings block and command reply, use this same slot layout.
void decode_tax(const uint8_t* slot, _VostrelTax& tax) {
    tax.number = 0;
    if (empty_slot(slot[0])) return;
    tax.number = slot[0];
    // The name field is 20 bytes wide but holds at most 19 characters: a
    // field without a zero must still leave the caller's 20-byte buffer ended.
    if (tax.name) copy_field_text(tax.name, slot + 1, TAX_NAME_MAX);
    tax.rate = get_u16(slot + 21);
    tax.inclusive = slot[23];
}

}  // namespace
}  // namespace vostrel

using namespace vostrel;

// --- departments -------------------------------------------------------------

int32_t qz_vostrel_read_depts(DeviceHandle h, _VostrelDept* depts) try {
    if (!h || !depts) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // The table is read into a local buffer first, so a failed read changes none of the caller's
    // records.
    uint8_t slots[DEPT_COUNT * DEPT_SIZE] = {};
    if (int rc = device->read_records(slots, device->region(REGION_SETTINGS).first + SETTINGS_DEPTS, DEPT_COUNT, 0,
                                      DEPT_SIZE, 1))
        return rc;
    for (uint16_t k = 0; k < DEPT_COUNT; ++k) {
        const uint8_t* slot = slots + k * DEPT_SIZE;
        _VostrelDept& dept = depts[k];
        dept.number = 0;
        // The remaining fields of an unused department are not touched; a caller must test the
        // number before using them.
        if (empty_slot(slot[0])) continue;
        dept.number = slot[0];
        if (dept.name) copy_field_text(dept.name, slot + 1, DEPT_NAME_MAX);
        dept.taxId = slot[14];
        dept.taxCode = slot[15];
    }
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_depts(DeviceHandle h, const _VostrelDept* depts) try {
    if (!h || !depts) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t slots[DEPT_COUNT * DEPT_SIZE] = {};
    for (uint16_t k = 0; k < DEPT_COUNT; ++k) {
        const _VostrelDept& dept = depts[k];
        // Unused departments need a name too: a null pointer is refused even when the number is 0,
        // while an empty string passes. Nothing has been sent yet, so a refusal in the last slot
        // still leaves the stored table as it was.
        if (!text_fits(dept.name, DEPT_NAME_MAX)) return ERR_RANGE;
        uint8_t* slot = slots + k * DEPT_SIZE;
        slot[0] = dept.number;
        std::memcpy(slot + 1, dept.name, std::strlen(dept.name));
        slot[14] = dept.taxId;
        slot[15] = dept.taxCode;
    }
    // The helper checks the target blocks before writing: 256 / 16 gives 16 records to a block,
    // and (0 + 16 + 15) / 16 = 1 block.
    return write_region_records(*device, REGION_SETTINGS, slots, device->region(REGION_SETTINGS).first + SETTINGS_DEPTS,
                                false, DEPT_COUNT, 0, DEPT_SIZE, 1);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

// --- taxes ---------------------------------------------------------------------

int32_t qz_vostrel_get_tax_count(DeviceHandle h, uint32_t* count) try {
    if (!h || !count) return 0;
    Device* device = device_of(h);
    uint32_t value = 0;
    // The count goes through a local, so a failed query changes neither the caller's value nor the
    // limit remembered on the device.
    if (int rc = tax_count(device, &value)) return rc;
    *count = value;
    // The caller sizes its array from this answer; later reads keep within it.
    device->taxCountGiven = value;
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_read_taxes(DeviceHandle h, _VostrelTax* taxes) try {
    if (!h || !taxes) return 0;
    Device* device = device_of(h);
    uint32_t count = 0;
    // Call qz_vostrel_get_tax_count on the same handle first, as the number of records stored is
    // capped by the count it gave. If it gave 5 and the terminal now reports 7, five are stored;
    // if it gave 7 and there are now 5, the last two entries are left untouched.
    if (int rc = tax_count(device, &count)) return rc;
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // The terminal's count may have grown since the caller sized its array.
    const uint32_t records = std::min(count, device->taxCountGiven);

    // Here the count is the constant 5, so records cannot exceed the slots in the local buffer.
    if (device->build < TAX_COMMAND_BUILD) {
        uint8_t slots[TAX_SLOTS * TAX_SIZE] = {};
        if (int rc = device->read_records(slots, device->region(REGION_SETTINGS).first + SETTINGS_TAXES, TAX_SLOTS, 0,
                                          TAX_SIZE, 1))
            return rc;
        for (uint32_t k = 0; k < records; ++k) decode_tax(slots + k * TAX_SIZE, taxes[k]);
        return 0;
    }

    // A second request fetches the table itself; the count from the first is already held in a
    // local.
    if (int rc = device->exchange_checked(build_request(CMD_TAXES, {TAXES_ASK_TABLE}), TIMEOUT_SHORT)) return rc;
    // A reply too short for the records it announced is refused whole rather
    // than read past its end.
    if (uint64_t(device->reply_data_length()) < uint64_t(records) * TAX_SIZE) return ERR_DATA_LENGTH;
    const uint8_t* table = device->reply_data();
    // The index is widened before multiplying so that the offset is computed in size_t. Six
    // records, for example, need 144 bytes of reply, and the last starts at 120.
    for (uint32_t k = 0; k < records; ++k) decode_tax(table + size_t(k) * TAX_SIZE, taxes[k]);
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_taxes(DeviceHandle h, const _VostrelTax* taxes) try {
    if (!h || !taxes) return 0;
    uint8_t slots[TAX_SLOTS * TAX_SIZE] = {};
    // Exactly five entries are read from the caller's array, whatever count was given out. They
    // are checked before the firmware build is, so a name that is too long or null is an error on
    // newer firmware as well.
    for (uint16_t k = 0; k < TAX_SLOTS; ++k) {
        const _VostrelTax& tax = taxes[k];
        if (!text_fits(tax.name, TAX_NAME_MAX)) return ERR_RANGE;
        uint8_t* slot = slots + k * TAX_SIZE;
        slot[0] = tax.number;
        std::memcpy(slot + 1, tax.name, std::strlen(tax.name));
        put_u16(slot + 21, tax.rate);
        slot[23] = tax.inclusive;
    }
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    // Newer firmware keeps its taxes itself and takes no table from us.
    if (device->build >= TAX_COMMAND_BUILD) return 0;
    // At 24 bytes a record, ten fit in a block and none crosses a block edge, so the five slots
    // are checked and written as one block.
    return write_region_records(*device, REGION_SETTINGS, slots, device->region(REGION_SETTINGS).first + SETTINGS_TAXES,
                                false, TAX_SLOTS, 0, TAX_SIZE, 1);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

// --- cashiers ------------------------------------------------------------------

int32_t qz_vostrel_read_users(DeviceHandle h, _VostrelUser* users) try {
    if (!h || !users) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t slots[USER_COUNT * USER_SIZE] = {};
    if (int rc = device->read_records(slots, device->region(REGION_SETTINGS).first + SETTINGS_USERS, USER_COUNT, 0,
                                      USER_SIZE, 2))
        return rc;
    // Sixteen entries are visited whatever the terminal holds, so the caller's array must have
    // that many.
    for (uint16_t k = 0; k < USER_COUNT; ++k) {
        const uint8_t* slot = slots + k * USER_SIZE;
        _VostrelUser& user = users[k];
        user.number = 0;
        if (empty_slot(slot[0])) continue;
        user.number = slot[0];
        user.role = slot[1];
        // 12 packed digits come back with their check digit, 13 characters.
        if (user.barcode) bcd_to_digits(slot + 2, user.barcode, USER_CARD_BYTES, false);
        user.flags = slot[8];
        if (user.name) copy_field_text(user.name, slot + 10, USER_NAME_MAX);
        user.passwordHash = get_u32(slot + 25);
        user.position = slot[29];
    }
    return 0;
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)

int32_t qz_vostrel_write_users(DeviceHandle h, const _VostrelUser* users) try {
    if (!h || !users) return 0;
    Device* device = device_of(h);
    if (!has_region(device, REGION_SETTINGS)) return ERR_NO_REGION;
    uint8_t slots[USER_COUNT * USER_SIZE] = {};
    for (uint16_t k = 0; k < USER_COUNT; ++k) {
        const _VostrelUser& user = users[k];
        // Barcode and name are required in all sixteen entries, unused ones included. The barcode
        // is only checked for presence, not for length or content.
        if (!user.barcode || !text_fits(user.name, USER_NAME_MAX)) return ERR_RANGE;
        uint8_t* slot = slots + k * USER_SIZE;
        slot[0] = user.number;
        slot[1] = user.role;
        // A 13-digit card keeps its first 12 digits; reading recomputes the check digit.
        digits_to_bcd(user.barcode, slot + 2, USER_CARD_BYTES);
        put_u16(slot + 8, user.flags);
        std::memcpy(slot + 10, user.name, std::strlen(user.name));
        put_u32(slot + 25, user.passwordHash);
        slot[29] = user.position;
        // This must stay the last field written: the checksum is taken over the filled slot while
        // byte 31 itself is still zero. A field set after it would not be covered.
        slot[31] = xor_checksum(slot, USER_SIZE);
    }
    // With eight records to a block, (0 + 16 + 7) / 8 = 2 blocks are checked before the write.
    return write_region_records(*device, REGION_SETTINGS, slots, device->region(REGION_SETTINGS).first + SETTINGS_USERS,
                                false, USER_COUNT, 0, USER_SIZE, 2);
}
QZ_NO_THROW(vostrel::ERR_NO_MEMORY)
