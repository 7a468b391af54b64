#pragma once
// Owners of the library's flat records together with their text buffers.
// The library copies texts without a terminator, so every buffer is zero-filled
// and larger than any field.
#include <cstring>
#include <memory>

#include <QByteArray>

#include "Vostrel_types.h"
#include "qz_vostrel.h"

constexpr int RecordStringBufferSize = 2048;

// The text of a record's string buffer, up to its terminator and at most the
// buffer's size: the library ends none, the zero-filled buffer does. A null
// buffer gives an empty text.
QByteArray RecordText(const char* buffer);

// Puts text into a record's string buffer: zero-filled first, at most
// RecordStringBufferSize - 1 bytes, so it always ends in a terminator. A text
// too long for the terminal stays too long, so the library refuses it. A null
// buffer is left alone.
void PutRecordText(char* buffer, const QByteArray& text);

void VostrelUserAllocator(_VostrelUser* record);
void VostrelUserDeallocator(_VostrelUser* record);
void VostrelDeptAllocator(_VostrelDept* record);
void VostrelDeptDeallocator(_VostrelDept* record);
void VostrelTaxAllocator(_VostrelTax* record);
void VostrelTaxDeallocator(_VostrelTax* record);
void VostrelOFDAllocator(_VostrelOFD* record);
void VostrelOFDDeallocator(_VostrelOFD* record);
void VostrelFiscalAllocator(_VostrelFiscal* record);
void VostrelFiscalDeallocator(_VostrelFiscal* record);
void VostrelPositionAllocator(_VostrelPosition* record);
void VostrelPositionDeallocator(_VostrelPosition* record);

template <typename T, void (*Alloc)(T*), void (*Dealloc)(T*)>
class VostrelList {
public:
    explicit VostrelList(int count) : Count(count > 0 ? count : 0), Items(new T[Count]()) {
        // Padding too: value-initialisation clears only the fields.
        std::memset(static_cast<void*>(Items), 0, sizeof(T) * size_t(Count));
        for (int i = 0; i < Count; ++i) Alloc(&Items[i]);
    }
    virtual ~VostrelList() {
        for (int i = 0; i < Count; ++i) Dealloc(&Items[i]);
        delete[] Items;
    }
    VostrelList(const VostrelList&) = delete;
    VostrelList& operator=(const VostrelList&) = delete;

    int Count;
    T* Items;
};

template <typename T, void (*Alloc)(T*), void (*Dealloc)(T*)>
class VostrelItem {
public:
    VostrelItem() {
        std::memset(&Item, 0, sizeof Item);
        Alloc(&Item);
    }
    virtual ~VostrelItem() { Dealloc(&Item); }
    VostrelItem(const VostrelItem&) = delete;
    VostrelItem& operator=(const VostrelItem&) = delete;

    T Item;
};

using VostrelUserList = VostrelList<_VostrelUser, &VostrelUserAllocator, &VostrelUserDeallocator>;
using VostrelDeptList = VostrelList<_VostrelDept, &VostrelDeptAllocator, &VostrelDeptDeallocator>;
using VostrelTaxList = VostrelList<_VostrelTax, &VostrelTaxAllocator, &VostrelTaxDeallocator>;
using VostrelFiscalList = VostrelList<_VostrelFiscal, &VostrelFiscalAllocator, &VostrelFiscalDeallocator>;
using VostrelPositionList = VostrelList<_VostrelPosition, &VostrelPositionAllocator, &VostrelPositionDeallocator>;
using VostrelOFDItem = VostrelItem<_VostrelOFD, &VostrelOFDAllocator, &VostrelOFDDeallocator>;

// More taxes than one reply of the terminal can carry is no real count.
constexpr uint32_t MaxTaxCount = 4096u * 256u / 24u;

// Asks the terminal's tax count, then reads its tax table into a list of that
// many records (at least minimumCount), so the library never writes past the
// list. An impossible count gives ERR_DATA_LENGTH and reads nothing.
int ReadTaxList(DeviceHandle handle, std::unique_ptr<VostrelTaxList>& taxes, int minimumCount = 0);
