#pragma once
// Cashiers as the windows hold them: copies of the library's records with
// their 8-bit texts, and the rules that move them between the two. Shared by
// the cashiers window and the check wizard.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"

constexpr int UserRecordCount = 16;
constexpr int UserPositionCount = 8;
constexpr int UserNameMaxLength = 14;
constexpr int UserBarcodeMaxLength = 13;

// Flag bits of a cashier as this window uses them; the others are carried.
constexpr uint8_t UserFlagActive = 0x04;
constexpr uint8_t UserFlagHidden = 0x08;

// One listed cashier with copies of its 8-bit texts; every other field as read.
struct UserEntry {
    uint8_t number = 0;
    uint8_t role = 0;
    uint8_t position = 0;
    QByteArray barcode;
    uint8_t flags = 0;
    QByteArray name;
    uint32_t passwordHash = 0;
};

// The listed cashiers: number not 0 and not hidden, in slot order.
QVector<UserEntry> CollectUsers(const _VostrelUser* records, int count);
// Column 2 of a row: "A" when active, then "S" for the autostart cashier.
QString UserMarks(const UserEntry& entry, uint8_t autoStartUser);
// Puts the entries into the 16 freshly re-read records, entry number n into
// record n - 1; numbers above 16 are skipped, and records that no entry names
// keep what they hold. Every text buffer must be RecordStringBufferSize bytes.
void MergeUsers(const QVector<UserEntry>& entries, _VostrelUser* records);
// The user configuration word: the autostart cashier in the low byte, 0 above.
inline uint16_t UserConfigWord(uint8_t autoStartUser) { return autoStartUser; }
// The stored hash of a password as typed (8-bit text, blanks included).
uint32_t PasswordHash(const QString& password);
