/*
 * Fills the device's system settings block field by field from a serial number, network addresses
 * and limits, adding constants and default position names. Each value goes to its own offset, so
 * the order of the writes does not matter. Bytes not written here keep what the caller put there.
 */
#include "core/uFix51.h"

#include <algorithm>
#include <cstring>

#include "core/Codepage.h"
#include "qz_bytes.h"

const char* const DefaultPositionNames[8] = {
    "Кассир", "Ст.кассир", "Мл.менеджер", "Менеджер", "Ст.менеджер", "Администратор", "Директор", "Ген.директор",
};

// Each mask is 1 shifted left by number - 1: role 3 gives 4, role 5 gives 16.
const UserRoleName UserRoleNames[5] = {
    {1, "Кассир", 1}, {2, "Ст. кассир", 2}, {3, "Администратор", 4}, {4, "Техник", 8}, {5, "Инспектор", 16},
};

void MakeFix51Block(uint8_t* block, const QByteArray& factoryNumber, const NetworkRecord& addresses,
                    const LimitsRecord& limits) {
    using namespace qz;
    put_u32(block + SYS_MAGIC, 0x1234);

    // A shorter number ends with one NUL; twelve characters fill the field.
    const size_t length = std::min(static_cast<size_t>(factoryNumber.size()), SYS_SERIAL_LEN);
    std::memcpy(block + SYS_SERIAL, factoryNumber.constData(), length);
    if (length < SYS_SERIAL_LEN) block[SYS_SERIAL + length] = 0;

    // The addresses are copied byte for byte, without put_u32, because they already stand in
    // network order.
    std::memcpy(block + SYS_ADDRESS, addresses.address, 4);
    std::memcpy(block + SYS_MASK, addresses.mask, 4);
    std::memcpy(block + SYS_GATEWAY, addresses.gateway, 4);
    std::memcpy(block + SYS_DNS, addresses.dns, 4);

    block[SYS_DEFAULT_DEPT] = limits.defaultDept;
    block[SYS_DEPT_COUNT] = limits.deptCount;
    static const uint8_t kFixed[SYS_FIXED_BYTES_LEN] = {5, 21, 2, 0, 4, 1, 5};
    std::memcpy(block + SYS_FIXED_BYTES, kFixed, sizeof kFixed);
    put_u16(block + SYS_FIXED_WORD, 14);

    put_u64(block + SYS_MAX_PRICE, limits.maxPrice);
    put_u64(block + SYS_MAX_DEPOSIT, limits.maxDeposit);
    put_u64(block + SYS_MAX_QUANTITY, limits.maxQuantity);
    put_u32(block + SYS_FLAGS, limits.flags);

    block[SYS_USERCFG] = 7;  // the cashier started automatically; the word's high byte is left
    put_u16(block + SYS_CLEARED_WORD, 0);

    for (size_t i = 0; i < POSITION_COUNT; ++i) {
        uint8_t* slot = block + SYS_POSITIONS + POSITION_WIDTH * i;
        // Clears the caller's 0xFF fill, so that a name shorter than its slot is followed by
        // zeros.
        std::memset(slot, 0, POSITION_WIDTH);
        // Converted before it is measured: a Cyrillic letter takes two bytes in UTF-8 but one in
        // Windows-1251.
        const QByteArray name = platform::ToAnsi(QString::fromUtf8(DefaultPositionNames[i]));
        std::memcpy(slot, name.constData(), std::min(static_cast<size_t>(name.size()), POSITION_MAX));
    }
}
