/*
 * Copies the listed cashiers out of the library's records, merges edited ones back by number, and
 * derives the row marks and the password hash. Hidden cashiers are left out on reading, so their
 * slots stay as re-read unless an entry carries the same number.
 */
#include "device/uUserRecords.h"

#include <algorithm>

#include "core/Codepage.h"
#include "core/uCrc32.h"
#include "device/uVostrelWrappers.h"

namespace {}  // namespace

QVector<UserEntry> CollectUsers(const _VostrelUser* records, int count) {
    QVector<UserEntry> out;
    for (int k = 0; k < count; ++k) {
        const _VostrelUser& r = records[k];
        if (r.number == 0 || (r.flags & UserFlagHidden)) continue;
        out.append(UserEntry{r.number, r.role, r.position, RecordText(r.barcode), r.flags, RecordText(r.name),
                             r.passwordHash});
    }
    return out;
}

QString UserMarks(const UserEntry& entry, uint8_t autoStartUser) {
    QString marks;
    if (entry.flags & UserFlagActive) marks += QLatin1Char('A');
    // Independent of the first mark, so an active autostart cashier shows "AS".
    if (entry.number == autoStartUser) marks += QLatin1Char('S');
    return marks;
}

void MergeUsers(const QVector<UserEntry>& entries, _VostrelUser* records) {
    for (const UserEntry& e : entries) {
        if (e.number == 0 || e.number > UserRecordCount) continue;
        // The range check above keeps the index within 0 to 15.
        _VostrelUser& r = records[e.number - 1];
        r.number = e.number;
        r.role = e.role;
        r.flags = e.flags;
        r.passwordHash = e.passwordHash;
        r.position = e.position;
        PutRecordText(r.barcode, e.barcode);
        PutRecordText(r.name, e.name);
    }
}

uint32_t PasswordHash(const QString& password) {
    // The checksum covers the 8-bit bytes, so a different text conversion would no longer match
    // stored hashes.
    const QByteArray bytes = platform::ToAnsi(password);
    return CalcCrc32(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}
