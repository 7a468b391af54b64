#pragma once
// The entry checks the check wizard and the record editor share: addresses,
// numbers, codes, limits, and the firmware versions the wizard accepts.
#include <QByteArray>
#include <QString>

#include "Vostrel_types.h"

// Texts in Windows-1251, not trimmed.
// What the classic inet_addr accepts, except its failure value
// 255.255.255.255; 0.0.0.0 passes.
bool IsValidIp(const QByteArray& text);
bool IsValidFactoryNumber(const QByteArray& text);  // 1..12 digits
bool IsValidDeptCount(int n);                       // 1..16
bool IsValidDefaultDept(int value, int count);      // 1..count
bool IsValidLimit(double maximum, double value);    // 0 < value <= maximum
bool IsValidInn(const QByteArray& text);            // 10 or 12 digits
bool IsLengthInRange(const QByteArray& text, int min, int max);
bool IsValidEan13(const QByteArray& text);
bool IsValidTaxId(int id);      // 1..6
bool IsValidTaxCode(int code);  // 1, 2, 4, 8, 16 or 32

// ---- firmware gate -------------------------------------------------------

extern const char* const SBadFirmwareVersion;  // "Некорректная версия ПО: %u.%u.%u"
// Type >= 2, model >= 51 and build >= 26, each part on its own. When refused
// and message is given, it receives SBadFirmwareVersion with type, model, build.
bool FirmwareVersionGate(PackedVersion version, QString* message = nullptr);
