#pragma once
// Flat records of libqzvostrel2: plain C structures with natural alignment.
// String fields point to 8-bit buffers owned by the caller.
#include <stdint.h>

typedef void* DeviceHandle;
typedef uint32_t PackedVersion; /* type << 28 | model << 16 | build */

/* @goods-records */
#include <stddef.h>
/* One goods item. The strings are caller buffers: a reader needs 6 bytes for
   intcode, 85 for name and 15 for barcode. number 0 marks an empty slot. */
typedef struct GoodsRecord {
    int16_t number;
    char* intcode; /* at most 5 characters */
    char* name;    /* at most 84 characters; required on writing */
    char* barcode; /* digits, at most 14 kept; may be null on writing */
    uint8_t dept;
    /* Natural 8-byte alignment also where the compiler would give a double 4. */
#ifdef __cplusplus
    alignas(8) double price;
#else
    _Alignas(8) double price;
#endif
} GoodsRecord;

#ifdef __cplusplus
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(GoodsRecord) == 32, "GoodsRecord with 32-bit pointers");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(GoodsRecord) == 48, "GoodsRecord with 64-bit pointers");
#endif
static_assert(offsetof(GoodsRecord, intcode) == sizeof(void*) && offsetof(GoodsRecord, barcode) == 3 * sizeof(void*) &&
                  offsetof(GoodsRecord, dept) == 4 * sizeof(void*) &&
                  offsetof(GoodsRecord, price) == 4 * sizeof(void*) + 8,
              "GoodsRecord field offsets");
#endif

/* @settings-records */
#include <stddef.h>

/* 64-bit fields on 8-byte boundaries also where the compiler would give them 4. */
#ifdef __cplusplus
#define QZ_SETTINGS_ALIGN8 alignas(8)
#define QZ_SETTINGS_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QZ_SETTINGS_ALIGN8 _Alignas(8)
#define QZ_SETTINGS_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Limits of the system block. Money and quantities in units of 1/10000. */
typedef struct LimitsRecord {
    uint8_t deptCount;   /* number of departments, 1..16 */
    uint8_t defaultDept; /* 1-based */
    QZ_SETTINGS_ALIGN8 uint64_t maxPrice;
    QZ_SETTINGS_ALIGN8 uint64_t maxDeposit;
    QZ_SETTINGS_ALIGN8 uint64_t maxQuantity;
    uint32_t flags; /* bit 0 automatic cash collection, bit 1 price editable */
} LimitsRecord;

/* IPv4 addresses in network byte order: the first byte is the first dotted part. */
typedef struct NetworkRecord {
    uint8_t address[4];
    uint8_t mask[4];
    uint8_t gateway[4];
    uint8_t dns[4];
} NetworkRecord;

/* One job-position name; the buffer holds at least 16 bytes. Arrays of 8. */
typedef struct _VostrelPosition {
    char* name;
} _VostrelPosition;

/* Factory number (buffer of at least 13 bytes) and the connection's version. */
typedef struct InfoRecord {
    char* serial;
    uint8_t type;
    uint16_t model;
    uint16_t build;
} InfoRecord;

/* Department; number 0 marks an empty slot. Name at most 12 characters. */
typedef struct _VostrelDept {
    uint8_t number;
    char* name;
    uint8_t taxId;
    uint8_t taxCode;
} _VostrelDept;

/* Tax; rate in hundredths of a percent. Name at most 19 characters. */
typedef struct _VostrelTax {
    uint8_t number;
    char* name;
    uint16_t rate;
    uint8_t inclusive;
} _VostrelTax;

/* Cashier. barcode: card digits (a reader writes 13 characters);
   name at most 14 characters; passwordHash is the CRC-32 of the password. */
typedef struct _VostrelUser {
    uint8_t number;
    uint8_t role;
    uint8_t position;
    char* barcode;
    uint8_t flags;
    char* name;
    uint32_t passwordHash;
} _VostrelUser;

/* Organisation data: INN at most 12 characters, name and address at most 110. */
typedef struct OrgInfoRecord {
    char* inn;
    char* name;
    char* address;
} OrgInfoRecord;

/* Fiscal data operator settings. address and site at most 63 characters;
   inn keeps 12 digits (a reader writes up to 12 digits and a NUL). */
typedef struct _VostrelOFD {
    char* address;
    uint16_t port;
    uint16_t timerC; /* seconds, connection to the operator */
    uint16_t timerQ; /* seconds, polling of the fiscal storage */
    char* site;
    char* inn;
} _VostrelOFD;

/* Registration record; opcode 255 marks an empty slot. Year counted from 2000.
   kktReg at most 20 characters, orgInn 12, fdReg 16. */
typedef struct _VostrelFiscal {
    uint8_t opcode;
    uint8_t day;
    uint8_t month;
    uint8_t year;
    uint8_t hour;
    uint8_t minute;
    char* kktReg;
    char* orgInn;
    char* fdReg;
    uint8_t taxCodes;
    uint8_t workMode;
    uint8_t closed;
} _VostrelFiscal;

QZ_SETTINGS_ASSERT(sizeof(LimitsRecord) == 40, "LimitsRecord size");
QZ_SETTINGS_ASSERT(offsetof(LimitsRecord, defaultDept) == 1, "LimitsRecord.defaultDept");
QZ_SETTINGS_ASSERT(offsetof(LimitsRecord, maxPrice) == 8, "LimitsRecord.maxPrice");
QZ_SETTINGS_ASSERT(offsetof(LimitsRecord, maxDeposit) == 16, "LimitsRecord.maxDeposit");
QZ_SETTINGS_ASSERT(offsetof(LimitsRecord, maxQuantity) == 24, "LimitsRecord.maxQuantity");
QZ_SETTINGS_ASSERT(offsetof(LimitsRecord, flags) == 32, "LimitsRecord.flags");
QZ_SETTINGS_ASSERT(sizeof(NetworkRecord) == 16, "NetworkRecord size");
QZ_SETTINGS_ASSERT(offsetof(NetworkRecord, dns) == 12, "NetworkRecord.dns");

#if UINTPTR_MAX == 0xFFFFFFFFu
QZ_SETTINGS_ASSERT(sizeof(_VostrelPosition) == 4, "_VostrelPosition size");
QZ_SETTINGS_ASSERT(sizeof(InfoRecord) == 12, "InfoRecord size");
QZ_SETTINGS_ASSERT(offsetof(InfoRecord, type) == 4, "InfoRecord.type");
QZ_SETTINGS_ASSERT(offsetof(InfoRecord, model) == 6, "InfoRecord.model");
QZ_SETTINGS_ASSERT(offsetof(InfoRecord, build) == 8, "InfoRecord.build");
QZ_SETTINGS_ASSERT(sizeof(_VostrelDept) == 12, "_VostrelDept size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelDept, name) == 4, "_VostrelDept.name");
QZ_SETTINGS_ASSERT(offsetof(_VostrelDept, taxId) == 8, "_VostrelDept.taxId");
QZ_SETTINGS_ASSERT(offsetof(_VostrelDept, taxCode) == 9, "_VostrelDept.taxCode");
QZ_SETTINGS_ASSERT(sizeof(_VostrelTax) == 12, "_VostrelTax size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelTax, rate) == 8, "_VostrelTax.rate");
QZ_SETTINGS_ASSERT(offsetof(_VostrelTax, inclusive) == 10, "_VostrelTax.inclusive");
QZ_SETTINGS_ASSERT(sizeof(_VostrelUser) == 20, "_VostrelUser size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelUser, barcode) == 4, "_VostrelUser.barcode");
QZ_SETTINGS_ASSERT(offsetof(_VostrelUser, flags) == 8, "_VostrelUser.flags");
QZ_SETTINGS_ASSERT(offsetof(_VostrelUser, name) == 12, "_VostrelUser.name");
QZ_SETTINGS_ASSERT(offsetof(_VostrelUser, passwordHash) == 16, "_VostrelUser.passwordHash");
QZ_SETTINGS_ASSERT(sizeof(OrgInfoRecord) == 12, "OrgInfoRecord size");
QZ_SETTINGS_ASSERT(sizeof(_VostrelOFD) == 20, "_VostrelOFD size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelOFD, port) == 4, "_VostrelOFD.port");
QZ_SETTINGS_ASSERT(offsetof(_VostrelOFD, timerQ) == 8, "_VostrelOFD.timerQ");
QZ_SETTINGS_ASSERT(offsetof(_VostrelOFD, site) == 12, "_VostrelOFD.site");
QZ_SETTINGS_ASSERT(offsetof(_VostrelOFD, inn) == 16, "_VostrelOFD.inn");
QZ_SETTINGS_ASSERT(sizeof(_VostrelFiscal) == 24, "_VostrelFiscal size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelFiscal, kktReg) == 8, "_VostrelFiscal.kktReg");
QZ_SETTINGS_ASSERT(offsetof(_VostrelFiscal, fdReg) == 16, "_VostrelFiscal.fdReg");
QZ_SETTINGS_ASSERT(offsetof(_VostrelFiscal, taxCodes) == 20, "_VostrelFiscal.taxCodes");
QZ_SETTINGS_ASSERT(offsetof(_VostrelFiscal, closed) == 22, "_VostrelFiscal.closed");
#else
QZ_SETTINGS_ASSERT(sizeof(_VostrelPosition) == 8, "_VostrelPosition size");
QZ_SETTINGS_ASSERT(sizeof(InfoRecord) == 16, "InfoRecord size");
QZ_SETTINGS_ASSERT(offsetof(InfoRecord, type) == 8, "InfoRecord.type");
QZ_SETTINGS_ASSERT(offsetof(InfoRecord, model) == 10, "InfoRecord.model");
QZ_SETTINGS_ASSERT(offsetof(InfoRecord, build) == 12, "InfoRecord.build");
QZ_SETTINGS_ASSERT(sizeof(_VostrelDept) == 24, "_VostrelDept size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelDept, name) == 8, "_VostrelDept.name");
QZ_SETTINGS_ASSERT(offsetof(_VostrelDept, taxId) == 16, "_VostrelDept.taxId");
QZ_SETTINGS_ASSERT(offsetof(_VostrelDept, taxCode) == 17, "_VostrelDept.taxCode");
QZ_SETTINGS_ASSERT(sizeof(_VostrelTax) == 24, "_VostrelTax size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelTax, rate) == 16, "_VostrelTax.rate");
QZ_SETTINGS_ASSERT(offsetof(_VostrelTax, inclusive) == 18, "_VostrelTax.inclusive");
QZ_SETTINGS_ASSERT(sizeof(_VostrelUser) == 40, "_VostrelUser size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelUser, barcode) == 8, "_VostrelUser.barcode");
QZ_SETTINGS_ASSERT(offsetof(_VostrelUser, flags) == 16, "_VostrelUser.flags");
QZ_SETTINGS_ASSERT(offsetof(_VostrelUser, name) == 24, "_VostrelUser.name");
QZ_SETTINGS_ASSERT(offsetof(_VostrelUser, passwordHash) == 32, "_VostrelUser.passwordHash");
QZ_SETTINGS_ASSERT(sizeof(OrgInfoRecord) == 24, "OrgInfoRecord size");
QZ_SETTINGS_ASSERT(sizeof(_VostrelOFD) == 32, "_VostrelOFD size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelOFD, port) == 8, "_VostrelOFD.port");
QZ_SETTINGS_ASSERT(offsetof(_VostrelOFD, timerQ) == 12, "_VostrelOFD.timerQ");
QZ_SETTINGS_ASSERT(offsetof(_VostrelOFD, site) == 16, "_VostrelOFD.site");
QZ_SETTINGS_ASSERT(offsetof(_VostrelOFD, inn) == 24, "_VostrelOFD.inn");
QZ_SETTINGS_ASSERT(sizeof(_VostrelFiscal) == 40, "_VostrelFiscal size");
QZ_SETTINGS_ASSERT(offsetof(_VostrelFiscal, kktReg) == 8, "_VostrelFiscal.kktReg");
QZ_SETTINGS_ASSERT(offsetof(_VostrelFiscal, fdReg) == 24, "_VostrelFiscal.fdReg");
QZ_SETTINGS_ASSERT(offsetof(_VostrelFiscal, taxCodes) == 32, "_VostrelFiscal.taxCodes");
QZ_SETTINGS_ASSERT(offsetof(_VostrelFiscal, closed) == 34, "_VostrelFiscal.closed");
#endif

/* @journal-records */
#include <stddef.h>
/* 64-bit fields on 8-byte boundaries as in the settings records, so that the
   layouts are the same wherever pointers are 4 bytes wide. */
/* One goods or void line of a journal operation. intcode and name are
   NUL-terminated copies owned with the operation; null when empty. */
typedef struct ItemRecord {
    uint8_t kind; /* 7 goods line, 8 void line */
    uint8_t dept;
    uint16_t goodsNumber;
    char* intcode;
    char* name;
    QZ_SETTINGS_ALIGN8 uint64_t quantity; /* thousandths */
    QZ_SETTINGS_ALIGN8 uint64_t storno;
    QZ_SETTINGS_ALIGN8 uint64_t price; /* hundredths */
    QZ_SETTINGS_ALIGN8 int64_t discPct;
    QZ_SETTINGS_ALIGN8 int64_t discount;
    QZ_SETTINGS_ALIGN8 uint64_t total; /* hundredths */
} ItemRecord;

/* One journal operation; allocated by the library, given back with
   qz_vostrel_free_operation (or with its list). */
typedef struct OperationRecord {
    uint8_t kind;
    uint8_t year; /* since 2000 */
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint16_t docNumber;
    uint16_t globalNumber;
    uint16_t shiftNumber;
    QZ_SETTINGS_ALIGN8 uint64_t cash;   /* hundredths */
    QZ_SETTINGS_ALIGN8 uint64_t credit; /* hundredths */
    QZ_SETTINGS_ALIGN8 int64_t discPct;
    QZ_SETTINGS_ALIGN8 int64_t discount;
    uint8_t userId;
    uint8_t osn;
    uint16_t itemCount;
    uint32_t size;     /* bytes of the ring the operation occupies */
    ItemRecord* items; /* itemCount lines; null when none */
} OperationRecord;

typedef struct OperationArray {
    uint16_t count;
    OperationRecord** items;
} OperationArray;

/* One shift summary; dates are years since 2000, month, day, hour, minute.
   Amounts in 1/10000 of the currency unit. */
typedef struct _VostrelSummary {
    uint32_t shiftId;
    uint8_t startDate[5];
    uint8_t closeDate[5];
    uint32_t journalStart;
    uint32_t journalEnd;
    QZ_SETTINGS_ALIGN8 uint64_t paidCash;
    QZ_SETTINGS_ALIGN8 uint64_t paidCredit;
    QZ_SETTINGS_ALIGN8 uint64_t retCash;
    QZ_SETTINGS_ALIGN8 uint64_t retCredit;
    uint16_t nRet;
    uint16_t nSales;
    uint32_t sSales;
    uint16_t nDisc;
    uint32_t sDisc;
    uint16_t nExtra;
    uint32_t sExtra;
    uint16_t nStorno;
    uint32_t sStorno;
    uint16_t nWithdraw;
    uint32_t sWithdraw;
    uint16_t nDeposit;
    uint32_t sDeposit;
    uint16_t nCorrSales;
    uint32_t sCorrSales;
    uint16_t nCorrRetn;
    uint32_t sCorrRetn;
    uint16_t nCancel;
    uint16_t nDoc;
    QZ_SETTINGS_ALIGN8 uint64_t totalCash;
} _VostrelSummary;

typedef struct SummaryArray {
    uint16_t count;
    _VostrelSummary** items; /* oldest shift first */
} SummaryArray;

/* One item line for the fiscal-register emulation; the caller's record. */
typedef struct FremuItemRecord {
    uint8_t tag;
    char* intcode; /* at most 5 characters */
    char* name;    /* at most 84 characters */
    QZ_SETTINGS_ALIGN8 int64_t num1;
    QZ_SETTINGS_ALIGN8 int64_t num2;
    QZ_SETTINGS_ALIGN8 int64_t num3;
} FremuItemRecord;

QZ_SETTINGS_ASSERT(offsetof(OperationRecord, docNumber) == 6 && offsetof(OperationRecord, shiftNumber) == 10 &&
                       offsetof(OperationRecord, cash) == 16 && offsetof(OperationRecord, discount) == 40 &&
                       offsetof(OperationRecord, userId) == 48 && offsetof(OperationRecord, size) == 52 &&
                       offsetof(OperationRecord, items) == 56,
                   "OperationRecord field offsets");
QZ_SETTINGS_ASSERT(offsetof(ItemRecord, intcode) == sizeof(void*) && offsetof(ItemRecord, name) == 2 * sizeof(void*) &&
                       offsetof(ItemRecord, total) == offsetof(ItemRecord, quantity) + 40,
                   "ItemRecord field offsets");
QZ_SETTINGS_ASSERT(offsetof(_VostrelSummary, startDate) == 4 && offsetof(_VostrelSummary, closeDate) == 9 &&
                       offsetof(_VostrelSummary, journalStart) == 16 && offsetof(_VostrelSummary, paidCash) == 24 &&
                       offsetof(_VostrelSummary, nRet) == 56 && offsetof(_VostrelSummary, sSales) == 60 &&
                       offsetof(_VostrelSummary, sCorrRetn) == 116 && offsetof(_VostrelSummary, nDoc) == 122 &&
                       offsetof(_VostrelSummary, totalCash) == 128,
                   "_VostrelSummary field offsets");
QZ_SETTINGS_ASSERT(sizeof(_VostrelSummary) == 136, "_VostrelSummary size");
QZ_SETTINGS_ASSERT(sizeof(OperationRecord) == 64, "OperationRecord size");
QZ_SETTINGS_ASSERT(offsetof(FremuItemRecord, num3) == offsetof(FremuItemRecord, num1) + 16,
                   "FremuItemRecord field offsets");
#if UINTPTR_MAX == 0xFFFFFFFFu
QZ_SETTINGS_ASSERT(offsetof(ItemRecord, quantity) == 16, "ItemRecord.quantity");
QZ_SETTINGS_ASSERT(sizeof(ItemRecord) == 64, "ItemRecord with 32-bit pointers");
QZ_SETTINGS_ASSERT(sizeof(OperationArray) == 8, "OperationArray with 32-bit pointers");
QZ_SETTINGS_ASSERT(sizeof(SummaryArray) == 8, "SummaryArray with 32-bit pointers");
QZ_SETTINGS_ASSERT(offsetof(FremuItemRecord, num1) == 16, "FremuItemRecord.num1");
QZ_SETTINGS_ASSERT(sizeof(FremuItemRecord) == 40, "FremuItemRecord with 32-bit pointers");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
QZ_SETTINGS_ASSERT(offsetof(ItemRecord, quantity) == 24, "ItemRecord.quantity");
QZ_SETTINGS_ASSERT(sizeof(ItemRecord) == 72, "ItemRecord with 64-bit pointers");
QZ_SETTINGS_ASSERT(sizeof(OperationArray) == 16, "OperationArray with 64-bit pointers");
QZ_SETTINGS_ASSERT(sizeof(SummaryArray) == 16, "SummaryArray with 64-bit pointers");
QZ_SETTINGS_ASSERT(offsetof(FremuItemRecord, num1) == 24, "FremuItemRecord.num1");
QZ_SETTINGS_ASSERT(sizeof(FremuItemRecord) == 48, "FremuItemRecord with 64-bit pointers");
#endif
