#pragma once
// The registration records of the fiscal memory as the check wizard and its
// record editor hold them, and the rules they are checked by.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

#include "Vostrel_types.h"

constexpr uint8_t RegistrationRecordType = 193;
constexpr uint8_t EmptyRecordType = 255;

// A registration record with copies of its 8-bit texts.
struct FiscalEntry {
    uint8_t opcode = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t year = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    QByteArray kktReg;
    QByteArray orgInn;
    QByteArray fdReg;
    uint8_t taxCodes = 0;
    uint8_t workMode = 0;
    uint8_t closed = 0;
};

// Copies of a library record's fields; null texts give empty ones.
FiscalEntry FiscalEntryFromRecord(const _VostrelFiscal& record);
// Puts an entry into a record whose three texts are zero-filled buffers of
// RecordStringBufferSize bytes; longer texts are cut to fit with their terminator.
void PutFiscalEntry(const FiscalEntry& entry, _VostrelFiscal& record);

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, not reflected,
// no final XOR.
uint16_t Crc16Ccitt(const uint8_t* data, unsigned count);

// The last six digits of a 16-digit registration number are the CRC-16 of its
// first ten digits, the INN brought to 12 characters and the factory number
// brought to 20 characters, both with leading zeros.
bool CheckRegNumber(const QByteArray& regNumber, const QByteArray& inn, const QByteArray& factoryNumber);

// The date and time a record's bytes give (year counted from 2000); the
// zero date-time 30.12.1899 00:00 when they form no valid date or time.
QDate FiscalDate(const FiscalEntry& entry);
QTime FiscalTime(const FiscalEntry& entry);
QDateTime ZeroDateTime();

// The editor's checks in their order; the first failure's message, or an
// empty text when all pass. Texts are 8-bit as typed; invalid bounds mean
// no bound.
QString CheckRegistration(const QByteArray& regKkt, const QByteArray& orgInn, const QByteArray& fdReg,
                          const QByteArray& factoryNumber, const QDateTime& moment, const QDateTime& minDate,
                          const QDateTime& maxDate);
