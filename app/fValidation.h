#pragma once
// The check wizard "Проверка" and the line functions and validators it shares
// with the texts window.
#include <QByteArray>
#include <QList>
#include <QString>

#include "Vostrel_types.h"

// ---- line functions (8-bit texts, lines separated by one LF) --------------

// Cuts text into n lines at each LF; a CR stays part of its line. Missing
// lines are empty, whatever follows the n-th line is dropped.
void SplitLines(const QByteArray& text, QByteArray* lines, int n);
QList<QByteArray> SplitLines(const QByteArray& text, int n);
// Lines up to the last one that is not blank, each without its trailing
// characters up to code 32, joined by LF; all blank gives the empty text.
QByteArray JoinLines(const QByteArray* lines, int n);
QByteArray JoinLines(const QList<QByteArray>& lines);

// The text without the characters up to code 32 at both ends.
QByteArray TrimAnsi(const QByteArray& text);

// ---- validators (texts in Windows-1251, not trimmed) ---------------------

// What the classic inet_addr accepts, except its failure value
// 255.255.255.255; 0.0.0.0 passes.
bool IsValidIp(const QByteArray& text);
bool IsValidFactoryNumber(const QByteArray& text);          // 1..12 digits
bool IsValidDeptCount(int n);                               // 1..16
bool IsValidDefaultDept(int value, int count);              // 1..count
bool IsValidLimit(double maximum, double value);            // 0 < value <= maximum
bool IsValidInn(const QByteArray& text);                    // 10 or 12 digits
bool IsLengthInRange(const QByteArray& text, int min, int max);
bool IsValidEan13(const QByteArray& text);
bool IsValidTaxId(int id);                                  // 1..6
bool IsValidTaxCode(int code);                              // 1, 2, 4, 8, 16 or 32

// ---- firmware gate -------------------------------------------------------

extern const char* const SBadFirmwareVersion;   // "Некорректная версия ПО: %u.%u.%u"
// Type >= 2, model >= 51 and build >= 26, each part on its own. When refused
// and message is given, it receives SBadFirmwareVersion with type, model, build.
bool FirmwareVersionGate(PackedVersion version, QString* message = nullptr);
