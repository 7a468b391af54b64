#pragma once
// libqzvostrel2: the exported functions.
//
// Rules every function follows:
// - A null handle, or a null record, array, buffer or out-value pointer that
//   the function needs, returns 0 at once, without any exchange.
// - Writers check the caller's whole table before sending anything; a bad
//   field returns ERR_RANGE and the terminal receives no frame.
// - Readers fill the caller's records only after the whole read succeeded.
// - Results: 0 is success, else one of the codes below. A connection is used
//   by one thread at a time; different connections may run on different
//   threads at once.
// - No exception leaves a function. A call that runs out of memory (for a
//   request frame, a staging copy, a list) returns ERR_RANGE, like a range the
//   library cannot hold, and the emulation calls return it too;
//   qz_vostrel_get_version_sw returns 0; qz_vostrel_open still returns a
//   handle, whose qz_vostrel_getlasterror is ERR_RANGE and which close ignores.
// - Writes and erases through a memory-map region never touch block 0 (the map),
//   nor a block past the memory's last (4095), nor, unless they go through it,
//   the registration region, and none go through a region that runs past the
//   memory: a damaged map makes such a call return ERR_RANGE before any frame.
//   Reads are not limited; qz_vostrel_check_mdr writes block 0 on purpose.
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
/* Connects, reads the memory map and the version; never null. Every failure,
   and a terminal outside the supported window, is read through
   qz_vostrel_getlasterror. Close the handle on every path. */
QZ_EXPORT DeviceHandle qz_vostrel_open(const char* host, uint16_t port);
QZ_EXPORT int32_t qz_vostrel_close(DeviceHandle h);
/* The outcome of open: its own code, else the transport's state. */
QZ_EXPORT int32_t qz_vostrel_getlasterror(DeviceHandle h);
/* The version learnt at open, without any exchange. */
QZ_EXPORT PackedVersion qz_vostrel_get_version(DeviceHandle h);
/* The terminal's version asked now; 0 when it does not answer properly. */
QZ_EXPORT PackedVersion qz_vostrel_get_version_sw(DeviceHandle h);

/* memory map, goods, raw blocks, keys */
/* @goods-exports */
/* Writes the standard memory map to block 0 of a type-2 model-51/52 terminal;
   later connections see it. */
QZ_EXPORT int32_t qz_vostrel_check_mdr(DeviceHandle h);
QZ_EXPORT int32_t qz_vostrel_erase_goods(DeviceHandle h);
/* Records first .. first + count - 1. A bad record refuses the whole run
   with ERR_RANGE before anything is sent. */
QZ_EXPORT int32_t qz_vostrel_write_goods(DeviceHandle h, const GoodsRecord* records, uint16_t first, uint16_t count);
QZ_EXPORT int32_t qz_vostrel_read_goods(DeviceHandle h, GoodsRecord* records, uint16_t first, uint16_t count);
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
QZ_EXPORT int32_t qz_vostrel_read_limits(DeviceHandle h, LimitsRecord* limits);
QZ_EXPORT int32_t qz_vostrel_write_limits(DeviceHandle h, const LimitsRecord* limits);
QZ_EXPORT int32_t qz_vostrel_read_usercfg(DeviceHandle h, uint16_t* word);
QZ_EXPORT int32_t qz_vostrel_write_usercfg(DeviceHandle h, const uint16_t* word);
QZ_EXPORT int32_t qz_vostrel_read_network(DeviceHandle h, NetworkRecord* network);
QZ_EXPORT int32_t qz_vostrel_write_network(DeviceHandle h, const NetworkRecord* network);
/* Arrays of 8 job-position names. */
QZ_EXPORT int32_t qz_vostrel_read_positions(DeviceHandle h, _VostrelPosition* positions);
QZ_EXPORT int32_t qz_vostrel_write_positions(DeviceHandle h, const _VostrelPosition* positions);
/* Version fields from the connection, then the factory number (13 bytes written). */
QZ_EXPORT int32_t qz_vostrel_read_info(DeviceHandle h, InfoRecord* info);

/* Arrays of 16 departments. */
QZ_EXPORT int32_t qz_vostrel_read_depts(DeviceHandle h, _VostrelDept* depts);
QZ_EXPORT int32_t qz_vostrel_write_depts(DeviceHandle h, const _VostrelDept* depts);
/* The array given to read_taxes must hold as many records as the count that
   get_tax_count last reported on the same connection (5 when it was not asked);
   the library never fills more than that. write_taxes takes 5 records. */
QZ_EXPORT int32_t qz_vostrel_get_tax_count(DeviceHandle h, uint32_t* count);
QZ_EXPORT int32_t qz_vostrel_read_taxes(DeviceHandle h, _VostrelTax* taxes);
QZ_EXPORT int32_t qz_vostrel_write_taxes(DeviceHandle h, const _VostrelTax* taxes);
/* Arrays of 16 cashiers. */
QZ_EXPORT int32_t qz_vostrel_read_users(DeviceHandle h, _VostrelUser* users);
QZ_EXPORT int32_t qz_vostrel_write_users(DeviceHandle h, const _VostrelUser* users);

QZ_EXPORT int32_t qz_vostrel_read_orginfo(DeviceHandle h, OrgInfoRecord* org);
QZ_EXPORT int32_t qz_vostrel_write_orginfo(DeviceHandle h, const OrgInfoRecord* org);
/* Receipt header and footer: 256 raw bytes each. */
QZ_EXPORT int32_t qz_vostrel_read_header(DeviceHandle h, char* block);
QZ_EXPORT int32_t qz_vostrel_read_footer(DeviceHandle h, char* block);
QZ_EXPORT int32_t qz_vostrel_write_header(DeviceHandle h, const char* block);
QZ_EXPORT int32_t qz_vostrel_write_footer(DeviceHandle h, const char* block);
QZ_EXPORT int32_t qz_vostrel_read_ofd(DeviceHandle h, _VostrelOFD* ofd);
QZ_EXPORT int32_t qz_vostrel_write_ofd(DeviceHandle h, const _VostrelOFD* ofd);

/* Arrays of 16 registration records. */
QZ_EXPORT int32_t qz_vostrel_read_fiscal(DeviceHandle h, _VostrelFiscal* records);
QZ_EXPORT int32_t qz_vostrel_write_fiscal(DeviceHandle h, const _VostrelFiscal* records);

/* journal, summaries, fiscal-register emulation */
/* @journal-exports */
/* The operations of the journal range [from, to), offsets as the shift
   summaries give them. On 0, *out is a new array for
   qz_vostrel_free_operation_list; on failure *out is untouched. */
QZ_EXPORT int32_t qz_vostrel_get_operation_list(DeviceHandle h, uint32_t from, uint32_t to, OperationArray** out);
QZ_EXPORT void qz_vostrel_free_operation_list(OperationArray* list);
/* The operation whose header is the record at offset (read as a header
   whatever its kind). On 0, *out is for qz_vostrel_free_operation. */
QZ_EXPORT int32_t qz_vostrel_get_operation(DeviceHandle h, uint32_t offset, OperationRecord** out);
QZ_EXPORT void qz_vostrel_free_operation(OperationRecord* record);
/* The non-empty shift summaries, oldest shift first. */
QZ_EXPORT int32_t qz_vostrel_get_summary_list(DeviceHandle h, SummaryArray** out);
QZ_EXPORT void qz_vostrel_free_summary_list(SummaryArray* list);
/* All 64 summary slots in slot order, empty ones included; dst: 64 records. */
QZ_EXPORT int32_t qz_vostrel_read_summary(DeviceHandle h, _VostrelSummary* dst);

/* Fiscal-register emulation: each returns the terminal's argument 1 when its
   reply is valid (any value), else the library's code. */
QZ_EXPORT int32_t qz_vostrel_fremu_enter(DeviceHandle h);
QZ_EXPORT int32_t qz_vostrel_fremu_exit(DeviceHandle h);
QZ_EXPORT int32_t qz_vostrel_fremu_query(DeviceHandle h);
QZ_EXPORT int32_t qz_vostrel_fremu_open_shift(DeviceHandle h, int b);
QZ_EXPORT int32_t qz_vostrel_fremu_close_shift(DeviceHandle h, int b);
QZ_EXPORT int32_t qz_vostrel_fremu_open_doc(DeviceHandle h, int a, int b);
QZ_EXPORT int32_t qz_vostrel_fremu_close_doc(DeviceHandle h, int64_t a, int64_t b, int64_t c);
QZ_EXPORT int32_t qz_vostrel_fremu_add_item(DeviceHandle h, const FremuItemRecord* item);
QZ_EXPORT int32_t qz_vostrel_fremu_cancel_doc(DeviceHandle h);
QZ_EXPORT int32_t qz_vostrel_fremu_report_x(DeviceHandle h);
/* 0 and *out = the terminal's cash amount; on failure *out is untouched. */
QZ_EXPORT int32_t qz_vostrel_fremu_get_money(DeviceHandle h, int64_t* out);
QZ_EXPORT int32_t qz_vostrel_fremu_print(DeviceHandle h, int b, const char* text);

QZ_EXTERN_C_END
