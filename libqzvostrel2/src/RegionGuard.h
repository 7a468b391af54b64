#pragma once
// Writes and erases through a memory-map region never reach block 0 (the map
// itself), nor blocks past the memory's last (MAX_BLOCKS - 1), nor, from any
// region but their own, the registration records; and none go through a
// region that runs past the memory. The regions come from the terminal as
// they are, so a damaged map must not turn a goods upload into an erase of the
// map or of the fiscal data. Reads are not limited, and the map writer, which
// writes block 0 on purpose, goes round.
#include <cstdint>

#include "Device.h"

namespace vostrel {

// ERR_RANGE when blocks [first, first + count) hold block 0 or reach past the
// memory, when the region `through` reaches past the memory, or when the
// blocks meet the registration region and `through` is another region; else 0.
int check_region_write(const Device& device, RegionId through, uint32_t first, uint32_t count);

// Device's region writes behind that check, made on the blocks the write
// touches before any frame is sent (the read of a partly written block too).
int erase_region_blocks(Device& device, RegionId through, uint16_t first, uint16_t count);
int write_region_records(Device& device, RegionId through, const void* source, uint16_t regionFirst, bool fiscal,
                         uint16_t n, uint16_t i, uint16_t s, uint16_t bound);
int write_region_bytes(Device& device, RegionId through, const void* source, uint16_t first, uint16_t len,
                       uint16_t bound);

}  // namespace vostrel
