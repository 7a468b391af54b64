// Journal splitting and conversion on arbitrary joined records: the whole
// list, built directly and through the model objects (which must agree), and
// one operation whose header is the first record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Operations.h"
#include "qz_vostrel.h"

namespace {

// Null matches only null; a null pointer and an empty string count as different.
bool same_text(const char* a, const char* b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

// The two records come from separate conversions, so pointers are compared only for being null or
// not, and texts by content. The item counts must match before the loop, which indexes both arrays
// by a's count.
bool same_operation(const OperationRecord& a, const OperationRecord& b) {
    if (a.kind != b.kind || a.year != b.year || a.month != b.month || a.day != b.day || a.hour != b.hour ||
        a.minute != b.minute || a.docNumber != b.docNumber || a.globalNumber != b.globalNumber ||
        a.shiftNumber != b.shiftNumber || a.cash != b.cash || a.credit != b.credit || a.discPct != b.discPct ||
        a.discount != b.discount || a.userId != b.userId || a.osn != b.osn || a.itemCount != b.itemCount ||
        a.size != b.size || !a.items != !b.items)
        return false;
    for (uint16_t k = 0; k < a.itemCount; ++k) {
        const ItemRecord& x = a.items[k];
        const ItemRecord& y = b.items[k];
        if (x.kind != y.kind || x.dept != y.dept || x.goodsNumber != y.goodsNumber ||
            !same_text(x.intcode, y.intcode) || !same_text(x.name, y.name) || x.quantity != y.quantity ||
            x.storno != y.storno || x.price != y.price || x.discPct != y.discPct || x.discount != y.discount ||
            x.total != y.total)
            return false;
    }
    return true;
}

// Two null lists agree, while one null list against a real one does not.
bool same_list(const OperationArray* a, const OperationArray* b) {
    if (!a || !b) return a == b;
    if (a->count != b->count || !a->items != !b->items) return false;
    for (uint16_t k = 0; k < a->count; ++k)
        if (!same_operation(*a->items[k], *b->items[k])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        vostrel::OperationList list;
        list.parse(data, size);
        OperationArray* model = list.to_array();
        OperationArray* direct = vostrel::split_operations(data, size);
        // A mismatch traps, which the fuzzer reports as a crash on this input.
        if (!same_list(direct, model)) __builtin_trap();
        qz_vostrel_free_operation_list(direct);
        qz_vostrel_free_operation_list(model);
    }
    // Without this check the unsigned subtraction below would wrap round. The division drops a
    // partial last record: three and a half records give one header and a count of 2, and exactly
    // one record gives a count of 0.
    if (size >= vostrel::JOURNAL_RECORD_SIZE) {
        const size_t count = (size - vostrel::JOURNAL_RECORD_SIZE) / vostrel::JOURNAL_RECORD_SIZE;
        vostrel::Operation operation(data);
        operation.parse_records(data + vostrel::JOURNAL_RECORD_SIZE, count);
        OperationRecord* model = operation.to_record();
        OperationRecord* direct = vostrel::make_operation_record(data, data + vostrel::JOURNAL_RECORD_SIZE, count);
        // Unlike the list comparison, a null result fails here even when both sides return it.
        if (!model || !direct || !same_operation(*direct, *model)) __builtin_trap();
        // Each side returned its own record, so both are released.
        qz_vostrel_free_operation(direct);
        qz_vostrel_free_operation(model);
    }
    return 0;
}
