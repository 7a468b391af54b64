#pragma once
// libqzvostrel2: the exported functions. Every function taking a DeviceHandle
// returns 0 without any exchange for a null handle or a null record pointer.
#include <stdint.h>

#include "Vostrel_types.h"
#include "qz_export.h"

/* Result codes */
#define ERR_COUNT_MISMATCH (-1)
#define ERR_NO_REGION (-3)
#define ERR_RANGE (-4)
#define ERR_NO_REPLY (-21)
#define ERR_MAGIC (-22)
#define ERR_LENGTH (-23)
#define ERR_CRC (-24)
#define ERR_STATUS_ARGC (-25)
/* Also: a reply that validates but is too short for the data it must carry,
   or a block-read answer that is not a block-read reply. */
#define ERR_DATA_LENGTH (-26)
#define ERR_NOT_MAP_MODEL (-99)
#define ERR_UNSUPPORTED_DEVICE (-101)

QZ_EXTERN_C_BEGIN

/* connection */
QZ_EXPORT DeviceHandle qz_vostrel_open(const char* host, uint16_t port);
QZ_EXPORT int32_t qz_vostrel_close(DeviceHandle h);
QZ_EXPORT int32_t qz_vostrel_getlasterror(DeviceHandle h);
QZ_EXPORT PackedVersion qz_vostrel_get_version(DeviceHandle h);
QZ_EXPORT PackedVersion qz_vostrel_get_version_sw(DeviceHandle h);

/* memory map, goods, raw blocks, keys */
/* @goods-exports */
/* Writes the standard memory map to block 0 of a type-2 model-51/52 terminal;
   later connections see it. */
QZ_EXPORT int32_t qz_vostrel_check_mdr(DeviceHandle h);
QZ_EXPORT int32_t qz_vostrel_erase_goods(DeviceHandle h);
/* Records first .. first + count - 1. A bad record refuses the whole run
   with ERR_RANGE before anything is sent. */
QZ_EXPORT int32_t qz_vostrel_write_goods(DeviceHandle h, const GoodsRecord* records,
                                         uint16_t first, uint16_t count);
QZ_EXPORT int32_t qz_vostrel_read_goods(DeviceHandle h, GoodsRecord* records,
                                        uint16_t first, uint16_t count);
/* The key's low 16 bits are sent. */
QZ_EXPORT int32_t qz_vostrel_send_key(DeviceHandle h, int key);
QZ_EXPORT int32_t qz_vostrel_send_string(DeviceHandle h, const uint8_t* bytes, uint16_t length);
QZ_EXPORT int32_t qz_vostrel_set_sync(DeviceHandle h, int value);
QZ_EXPORT int32_t qz_vostrel_get_sync(DeviceHandle h, int* value);
/* buffer: 1000 bytes. */
QZ_EXPORT int32_t qz_vostrel_get_keylog(DeviceHandle h, uint8_t* buffer);
/* One block by absolute number: mode 1 reads it, mode 2 writes block 5. */
QZ_EXPORT int32_t qz_vostrel_sys_1(DeviceHandle h, uint8_t* buffer, uint16_t block, uint16_t mode);
/* count blocks from an absolute block number in one frame; buffer: count * 256 bytes. */
QZ_EXPORT int32_t qz_vostrel_sys_2(DeviceHandle h, uint8_t* buffer, uint16_t block, uint16_t count);

/* settings, departments, taxes, cashiers, texts, operator, registration */
/* @settings-exports */

/* journal, summaries, fiscal-register emulation */
/* @journal-exports */

QZ_EXTERN_C_END
