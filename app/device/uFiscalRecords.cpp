/*
 * Moves registration records between the library's form and a window-side copy, and checks the
 * values entered for one. CheckRegistration runs the field checks and calls CheckRegNumber, which
 * builds a fixed-width text and compares its Crc16Ccitt with the number's last six digits. Record
 * dates and times that do not exist are replaced by a fixed zero value instead of being reported.
 */
#include "device/uFiscalRecords.h"

#include <algorithm>
#include <array>

#include "core/uTr.h"
#include "device/uVostrelWrappers.h"

namespace {

// An empty text passes, because all_of is true for no characters; CheckRegistration therefore
// tests for empty fields separately.
bool DigitsOnly(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Table entry i: the register after eight shift steps from i << 8.
std::array<uint16_t, 256> MakeCrc16Table() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        // A one leaving the top bit brings in the polynomial. For i = 1 the register is 0x0100,
        // reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

// The max keeps the count from going negative: a text longer than width comes back uncut, while
// "123" at width 5 gives "00123".
QByteArray Padded(const QByteArray& text, int width) {
    return QByteArray(std::max<qsizetype>(0, width - text.size()), '0') + text;
}

}  // namespace

FiscalEntry FiscalEntryFromRecord(const _VostrelFiscal& r) {
    FiscalEntry e;
    e.opcode = r.opcode;
    e.day = r.day;
    e.month = r.month;
    e.year = r.year;
    e.hour = r.hour;
    e.minute = r.minute;
    e.kktReg = RecordText(r.kktReg);
    e.orgInn = RecordText(r.orgInn);
    e.fdReg = RecordText(r.fdReg);
    e.taxCodes = r.taxCodes;
    e.workMode = r.workMode;
    e.closed = r.closed;
    return e;
}

void PutFiscalEntry(const FiscalEntry& e, _VostrelFiscal& r) {
    r.opcode = e.opcode;
    r.day = e.day;
    r.month = e.month;
    r.year = e.year;
    r.hour = e.hour;
    r.minute = e.minute;
    PutRecordText(r.kktReg, e.kktReg);
    PutRecordText(r.orgInn, e.orgInn);
    PutRecordText(r.fdReg, e.fdReg);
    r.taxCodes = e.taxCodes;
    r.workMode = e.workMode;
    r.closed = e.closed;
}

uint16_t Crc16Ccitt(const uint8_t* data, unsigned count) {
    static const std::array<uint16_t, 256> table = MakeCrc16Table();
    uint16_t crc = 0xFFFF;
    // One lookup stands for eight single-bit steps. With the initial 0xFFFF, a first byte of 0x31
    // selects entry 0xCE.
    for (unsigned i = 0; i < count; ++i) crc = static_cast<uint16_t>(table[((crc >> 8) ^ data[i]) & 0xFF] ^ (crc << 8));
    return crc;
}

bool CheckRegNumber(const QByteArray& regNumber, const QByteArray& inn, const QByteArray& factoryNumber) {
    // The length must be exact here; CheckRegistration rejects only shorter numbers itself, so
    // longer ones fail at this point.
    if (regNumber.size() != 16) return false;
    const QByteArray checked = regNumber.left(10) + Padded(inn, 12) + Padded(factoryNumber, 20);
    const uint16_t crc =
        Crc16Ccitt(reinterpret_cast<const uint8_t*>(checked.constData()), static_cast<unsigned>(checked.size()));
    bool ok = false;
    // The digits are read as a decimal number, so a checksum of 1234 has to appear as 001234.
    const unsigned value = regNumber.mid(10, 6).toUInt(&ok);
    // The whole six-digit value must equal the checksum: comparing only its
    // low 16 bits would let numbers 65536 apart pass as well.
    return ok && value == crc;
}

QDateTime ZeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QDate FiscalDate(const FiscalEntry& e) {
    // A year byte of 24 means 2024; day 30 of month 2 is invalid and takes the zero date.
    const QDate date(2000 + e.year, e.month, e.day);
    return date.isValid() ? date : ZeroDateTime().date();
}

QTime FiscalTime(const FiscalEntry& e) {
    const QTime time(e.hour, e.minute, 0);
    return time.isValid() ? time : QTime(0, 0);
}

QString CheckRegistration(const QByteArray& regKkt, const QByteArray& orgInn, const QByteArray& fdReg,
                          const QByteArray& factoryNumber, const QDateTime& moment, const QDateTime& minDate,
                          const QDateTime& maxDate) {
    if (regKkt.size() < 16 || !DigitsOnly(regKkt)) return Tr("Некорректный рег. номер ККМ");
    if (orgInn.isEmpty()) return Tr("Не заполнено поле ИНН");
    if (!DigitsOnly(orgInn)) return Tr("Некорректный ИНН");
    if (!CheckRegNumber(regKkt, orgInn, factoryNumber)) return Tr("Некорректный рег. номер ККМ");
    if (fdReg.isEmpty()) return Tr("Не заполнено поле рег. номер ФН");
    if (!DigitsOnly(fdReg)) return Tr("Некорректный рег. номер ФН");
    // Both bounds are inclusive: a moment equal to minDate or maxDate passes.
    if (minDate.isValid() && moment < minDate) return Tr("Некорректные дата/время");
    if (maxDate.isValid() && moment > maxDate) return Tr("Некорректные дата/время");
    return QString();
}
