/*
 * Allocates and frees the text buffers that hang off the library's records, and moves text in and
 * out of them. Each allocator and deallocator pair is plugged into VostrelList or VostrelItem as
 * template arguments and called once per record, so a new text field has to be added to both
 * functions of its pair. ReadTaxList uses such a list to give the tax table room for the count the
 * device reports.
 */
#include "device/uVostrelWrappers.h"

#include <algorithm>

namespace {

char* NewTextBuffer() { return new char[RecordStringBufferSize](); }

void FreeText(char*& text) {
    delete[] text;
    text = nullptr;
}

}  // namespace

QByteArray RecordText(const char* buffer) {
    if (!buffer) return QByteArray();
    // Copies the bytes, so the result stays valid after the record's buffer is freed.
    return QByteArray(buffer, static_cast<qsizetype>(qstrnlen(buffer, RecordStringBufferSize)));
}

void PutRecordText(char* buffer, const QByteArray& text) {
    if (!buffer) return;
    std::memset(buffer, 0, RecordStringBufferSize);
    // A 3000-byte text is cut to 2047 bytes, and the last zero from the memset stays behind it.
    const qsizetype n = std::min<qsizetype>(text.size(), RecordStringBufferSize - 1);
    std::memcpy(buffer, text.constData(), static_cast<size_t>(n));
}

void VostrelUserAllocator(_VostrelUser* record) {
    record->barcode = NewTextBuffer();
    record->name = NewTextBuffer();
}
void VostrelUserDeallocator(_VostrelUser* record) {
    FreeText(record->barcode);
    FreeText(record->name);
}

void VostrelDeptAllocator(_VostrelDept* record) { record->name = NewTextBuffer(); }
void VostrelDeptDeallocator(_VostrelDept* record) { FreeText(record->name); }

void VostrelTaxAllocator(_VostrelTax* record) { record->name = NewTextBuffer(); }
void VostrelTaxDeallocator(_VostrelTax* record) { FreeText(record->name); }

void VostrelOFDAllocator(_VostrelOFD* record) {
    record->address = NewTextBuffer();
    record->site = NewTextBuffer();
    record->inn = NewTextBuffer();
}
void VostrelOFDDeallocator(_VostrelOFD* record) {
    FreeText(record->address);
    FreeText(record->site);
    FreeText(record->inn);
}

void VostrelFiscalAllocator(_VostrelFiscal* record) {
    record->kktReg = NewTextBuffer();
    record->orgInn = NewTextBuffer();
    record->fdReg = NewTextBuffer();
}
void VostrelFiscalDeallocator(_VostrelFiscal* record) {
    FreeText(record->kktReg);
    FreeText(record->orgInn);
    FreeText(record->fdReg);
}

void VostrelPositionAllocator(_VostrelPosition* record) { record->name = NewTextBuffer(); }
void VostrelPositionDeallocator(_VostrelPosition* record) { FreeText(record->name); }

int ReadTaxList(DeviceHandle handle, std::unique_ptr<VostrelTaxList>& taxes, int minimumCount) {
    uint32_t count = 0;
    if (const int code = qz_vostrel_get_tax_count(handle, &count)) return code;
    if (count > MaxTaxCount) return ERR_DATA_LENGTH;
    auto list = std::make_unique<VostrelTaxList>(count > uint32_t(minimumCount) ? int(count) : minimumCount);
    if (const int code = qz_vostrel_read_taxes(handle, list->Items)) return code;
    // The caller's pointer is replaced only after both calls have succeeded; on an error it keeps
    // what it held.
    taxes = std::move(list);
    return 0;
}
