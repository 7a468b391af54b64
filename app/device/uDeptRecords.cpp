/*
 * Copies used department and tax slots into window-side entries and writes edited departments
 * back. Unused slots are dropped on the way in, so an entry's index in the vector is not its slot;
 * the number field carries the slot through to MergeDepts. Two helpers turn a tax code and a rate
 * into what the lists show.
 */
#include "device/uDeptRecords.h"

#include <QLocale>

#include <algorithm>

#include "device/uVostrelWrappers.h"

const char* const TaxCodeNames[TaxCodeNameCount] = {"Общая",
                                                    "Упрощенный доход",
                                                    "Упрощ. доход-расход",
                                                    "Единый налог на вменен. доход",
                                                    "Единый с/х налог",
                                                    "Патентная система"};

namespace {}  // namespace

QVector<DeptEntry> CollectDepts(const _VostrelDept* records, int count) {
    QVector<DeptEntry> out;
    for (int k = 0; k < count; ++k) {
        const _VostrelDept& r = records[k];
        if (r.number == 0) continue;
        out.append(DeptEntry{r.number, RecordText(r.name), r.taxId, r.taxCode});
    }
    return out;
}

QVector<TaxEntry> CollectTaxes(const _VostrelTax* taxes, int count) {
    QVector<TaxEntry> out;
    for (int k = 0; k < count; ++k) {
        const _VostrelTax& t = taxes[k];
        if (t.number == 0) continue;
        out.append(TaxEntry{t.number, RecordText(t.name), t.rate, t.inclusive});
    }
    return out;
}

int TaxCodePosition(uint8_t taxCode) {
    int bit = 0;
    // There is no early exit, so a higher bit overwrites a lower one: 0x06 sets bit to 1, then to
    // 2.
    for (int k = 0; k < 8; ++k)
        if (taxCode & (1u << k)) bit = k;
    return bit < TaxCodeNameCount ? bit : -1;
}

// Dividing by 100.0 rather than 100 keeps the fraction: 1050 gives 10.50, not 10.00.
QString FormatTaxRate(uint16_t rate) { return QLocale().toString(rate / 100.0, 'f', 2) + QLatin1Char('%'); }

void MergeDepts(const QVector<DeptEntry>& entries, _VostrelDept* records) {
    for (const DeptEntry& e : entries) {
        if (e.number == 0 || e.number > DeptRecordCount) continue;
        // The check above keeps this index within 0 to 15.
        _VostrelDept& r = records[e.number - 1];
        r.number = e.number;
        r.taxId = e.taxId;
        r.taxCode = e.taxCode;
        PutRecordText(r.name, e.name);
    }
}
