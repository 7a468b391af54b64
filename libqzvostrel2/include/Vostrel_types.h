#pragma once
// Flat records of libqzvostrel2: plain C structures with natural alignment.
// String fields point to 8-bit buffers owned by the caller.
#include <stdint.h>

typedef void* DeviceHandle;
typedef uint32_t PackedVersion;   /* type << 28 | model << 16 | build */

/* @goods-records */
#include <stddef.h>
/* One goods item. The strings are caller buffers: a reader needs 6 bytes for
   intcode, 85 for name and 15 for barcode. number 0 marks an empty slot. */
typedef struct GoodsRecord {
    int16_t number;
    char* intcode;   /* at most 5 characters */
    char* name;      /* at most 84 characters; required on writing */
    char* barcode;   /* digits, at most 14 kept; may be null on writing */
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
static_assert(offsetof(GoodsRecord, intcode) == sizeof(void*) &&
                  offsetof(GoodsRecord, barcode) == 3 * sizeof(void*) &&
                  offsetof(GoodsRecord, dept) == 4 * sizeof(void*) &&
                  offsetof(GoodsRecord, price) == 4 * sizeof(void*) + 8,
              "GoodsRecord field offsets");
#endif

/* @settings-records */

/* @journal-records */
