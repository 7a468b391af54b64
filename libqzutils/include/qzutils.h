#pragma once
// libqzutils: byte ring buffer, CRC-32 and a small key/value parser.
// Every export has C linkage; nothing else of the library is visible.
// No exception leaves an export: out of memory is a refusal, a null handle
// from the open functions and 0 (or null) from the others.
#include <stdint.h>

#include "qz_export.h"

// Opaque handles; 0 stands for none.
typedef void* BufferHandle;
typedef void* ParserHandle;

// What qz_buf_add does when a block does not fit.
typedef uint8_t BufferMode;
enum {
  Bounded = 1,   // store only what is free and report that count
  Overwrite = 2  // store the whole block; the oldest bytes give way
};

QZ_EXTERN_C_BEGIN

// ---- Ring buffer. Every function accepts a null handle and returns 0. ----
QZ_EXPORT BufferHandle qz_buf_open(BufferMode mode, uint32_t size);
QZ_EXPORT void qz_buf_close(BufferHandle handle);
// New capacity; keeps the oldest min(used, n) bytes. 0 when refused.
QZ_EXPORT uint32_t qz_buf_setsize(BufferHandle handle, uint32_t n);
QZ_EXPORT uint32_t qz_buf_getused(BufferHandle handle);
QZ_EXPORT uint32_t qz_buf_getfree(BufferHandle handle);
// Copies up to n of the oldest bytes into dst; drops them when remove != 0.
QZ_EXPORT uint32_t qz_buf_get(BufferHandle handle, uint8_t* dst, uint32_t n, uint8_t remove);
QZ_EXPORT uint32_t qz_buf_discard(BufferHandle handle, uint32_t n);
// Appends at the newest end; returns the bytes taken.
QZ_EXPORT uint32_t qz_buf_add(BufferHandle handle, const uint8_t* src, uint32_t len);

// ---- CRC-32 (IEEE 802.3 / zlib), one block per call. ----
// len 0 (or negative) gives 0 without reading data.
QZ_EXPORT uint32_t qz_crc32(const uint8_t* data, int32_t len);

// ---- Key/value parser: "a=1;b=2" into ordered pairs. ----
// pairSeps and kvSeps are sets of single characters. 0 for a null or empty text.
QZ_EXPORT ParserHandle qz_parser_open(const char* text, const char* pairSeps, const char* kvSeps);
QZ_EXPORT void qz_parser_close(ParserHandle handle);
// Returned texts belong to the parser and live until qz_parser_close.
QZ_EXPORT const char* qz_parser_getkey(ParserHandle handle, const char* key);
QZ_EXPORT const char* qz_parser_getnextkey(ParserHandle handle);
QZ_EXPORT int qz_parser_getparamscount(ParserHandle handle);
QZ_EXPORT void qz_parser_rewind(ParserHandle handle);
QZ_EXPORT const char* qz_parser_getkeyindex(ParserHandle handle, int index);

QZ_EXTERN_C_END
