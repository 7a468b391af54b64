/*
 * Fills the byte block that carries a terminal's basic settings: factory number, network
 * addresses, limits and eight job titles. MakeFix51Block puts each value at a fixed offset and
 * sends the wider numbers through PutLE. The caller provides the memory, at least 256 bytes, and a
 * byte that is not written keeps what the caller put there.
 */
#include "uFix51.h"

#include <cstring>

#include "platform/Codepage.h"

const char* const DefaultPositionNames[8] = {
    "Кассир", "Ст.кассир", "Мл.менеджер", "Менеджер",
    "Ст.менеджер", "Администратор", "Директор", "Ген.директор",
};

// The last value of each row is the bit for its first: 1 << (4 - 1) gives 8.
const UserRoleName UserRoleNames[5] = {
    {1, "Кассир", 1}, {2, "Ст. кассир", 2}, {3, "Администратор", 4}, {4, "Техник", 8}, {5, "Инспектор", 16},
};

namespace {

// Writes the low byte first whatever the host's byte order: 0x1234 over 4 bytes gives 34 12 00 00.
void PutLE(uint8_t* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void MakeFix51Block(uint8_t* block, const QByteArray& factoryNumber, const NetworkRecord& addresses,
                    const LimitsRecord& limits) {
    PutLE(block + 0, 0x1234, 4);

    // A shorter number ends with one NUL; twelve characters fill the field.
    const int length = static_cast<int>(factoryNumber.size() < 12 ? factoryNumber.size() : 12);
    std::memcpy(block + 4, factoryNumber.constData(), static_cast<size_t>(length));
    if (length < 12) block[4 + length] = 0;

    std::memcpy(block + 16, addresses.address, 4);
    std::memcpy(block + 20, addresses.mask, 4);
    std::memcpy(block + 24, addresses.gateway, 4);
    std::memcpy(block + 28, addresses.dns, 4);

    block[32] = limits.defaultDept;
    block[33] = limits.deptCount;
    static const uint8_t kFixed[7] = {5, 21, 2, 0, 4, 1, 5};
    std::memcpy(block + 34, kFixed, sizeof kFixed);
    PutLE(block + 42, 14, 2);

    PutLE(block + 44, limits.maxPrice, 8);
    PutLE(block + 60, limits.maxDeposit, 8);
    PutLE(block + 68, limits.maxQuantity, 8);
    PutLE(block + 76, limits.flags, 4);

    block[80] = 7;   // the cashier started automatically; byte 81 is left
    PutLE(block + 82, 0, 2);

    for (int i = 0; i < 8; ++i) {
        uint8_t* slot = block + 128 + 16 * i;
        std::memset(slot, 0, 16);
        const QByteArray name = platform::ToAnsi(QString::fromUtf8(DefaultPositionNames[i]));
        // At most 15 of the 16 zeroed bytes are filled, so a NUL ends even a name that was cut.
        std::memcpy(slot, name.constData(), static_cast<size_t>(name.size() < 15 ? name.size() : 15));
    }
}
