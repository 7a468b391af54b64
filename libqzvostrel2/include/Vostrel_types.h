#pragma once
// Flat records of libqzvostrel2: plain C structures with natural alignment.
// String fields point to 8-bit buffers owned by the caller.
#include <stdint.h>

typedef void* DeviceHandle;
typedef uint32_t PackedVersion;   /* type << 28 | model << 16 | build */

/* @goods-records */

/* @settings-records */

/* @journal-records */
