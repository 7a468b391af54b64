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

/* settings, departments, taxes, cashiers, texts, operator, registration */
/* @settings-exports */

/* journal, summaries, fiscal-register emulation */
/* @journal-exports */

QZ_EXTERN_C_END
