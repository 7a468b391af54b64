#pragma once
// Departments and taxes as the windows hold them: copies of the library's
// records with their 8-bit names, and the rules that move them between the
// two. Shared by the departments, limits and journal windows and the wizard.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

#include "Vostrel_types.h"

constexpr int DeptRecordCount = 16;
constexpr int DeptNameMaxLength = 12;

// One department as the window holds it; the name is the terminal's 8-bit text.
struct DeptEntry {
    uint8_t number = 0;
    QByteArray name;
    uint8_t taxId = 0;
    uint8_t taxCode = 0;
};

struct TaxEntry {
    uint8_t number = 0;
    QByteArray name;
    uint16_t rate = 0;
    uint8_t inclusive = 0;
};

// The non-empty records (number not 0), in slot order, with copies of their names.
QVector<DeptEntry> CollectDepts(const _VostrelDept* records, int count);
QVector<TaxEntry> CollectTaxes(const _VostrelTax* taxes, int count);

// Position in the taxation-system list: the number of the highest set bit of
// taxCode (0 also gives 0); -1 for a bit the list does not have (64, 128).
int TaxCodePosition(uint8_t taxCode);
// Hundredths of a percent as "18.00%", with the locale's decimal separator.
QString FormatTaxRate(uint16_t rate);

// Puts the entries into the 16 freshly re-read records, each by its number
// (n to record n - 1); numbers above 16 are skipped, later entries win, and
// records that no entry names keep what they hold. Every name buffer must be
// RecordStringBufferSize bytes.
void MergeDepts(const QVector<DeptEntry>& entries, _VostrelDept* records);

// Taxation systems by bit number of taxCode, as the lists show them.
constexpr int TaxCodeNameCount = 6;
extern const char* const TaxCodeNames[TaxCodeNameCount];
