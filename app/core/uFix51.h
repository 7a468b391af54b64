#pragma once
// The system settings block as the check wizard writes it: the page's values
// plus fixed values for everything else, built whole over a buffer of 0xFF.
#include <QByteArray>

#include <cstdint>

#include "Vostrel_types.h"
#include "qz_sysblock.h"

constexpr int Fix51BlockSize = static_cast<int>(qz::SYS_BLOCK_SIZE);

// Job-position names of slots 0..7 (UTF-8 here, Windows-1251 in the block).
extern const char* const DefaultPositionNames[8];

// The user role numbers of the cashiers table, each with its one-bit mask.
struct UserRoleName {
    int number;
    const char* name;
    int mask;
};
extern const UserRoleName UserRoleNames[5];

// block: Fix51BlockSize bytes, filled with 0xFF by the caller; bytes the block
// leaves unused keep that. factoryNumber: Windows-1251, at most 12 bytes are
// used. addresses in network byte order.
void MakeFix51Block(uint8_t* block, const QByteArray& factoryNumber, const NetworkRecord& addresses,
                    const LimitsRecord& limits);
