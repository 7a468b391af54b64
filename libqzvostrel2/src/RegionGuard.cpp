#include "RegionGuard.h"

#include "qz_vostrel.h"

namespace vostrel {

int check_region_write(const Device& device, RegionId through, uint32_t first, uint32_t count) {
    if (count == 0) return 0;
    if (first == 0 || uint64_t(first) + count > MAX_BLOCKS) return ERR_RANGE;
    // A region that runs past the memory's last block is no region of this
    // terminal's: where its map entry went wrong is not known, so nothing is
    // written through it. Added in 32 bits, so one that would come round past
    // block 65535 counts too.
    const Region& own = device.region(through);
    if (uint32_t(own.first) + own.count > MAX_BLOCKS) return ERR_RANGE;
    const Region& fiscal = device.region(REGION_FISCAL);
    if (through == REGION_FISCAL || fiscal.count == 0) return 0;
    const uint64_t end = uint64_t(first) + count;
    const bool meets = first < uint32_t(fiscal.first) + fiscal.count && fiscal.first < end;
    return meets ? ERR_RANGE : 0;
}

int erase_region_blocks(Device& device, RegionId through, uint16_t first, uint16_t count) {
    if (int rc = check_region_write(device, through, first, count)) return rc;
    return device.erase_blocks(first, count);
}

int write_region_records(Device& device, RegionId through, const void* source, uint16_t regionFirst, bool fiscal,
                         uint16_t n, uint16_t i, uint16_t s, uint16_t bound) {
    // The blocks of records i .. i + n - 1 at r records to a block; a record
    // size the range writer refuses is left to it.
    if (s != 0 && s <= BLOCK_SIZE) {
        const uint32_t r = BLOCK_SIZE / s;
        const uint32_t blocks = (i % r + uint32_t(n) + r - 1) / r;
        if (int rc = check_region_write(device, through, uint32_t(regionFirst) + i / r, blocks)) return rc;
    }
    return device.write_records(source, regionFirst, fiscal, n, i, s, bound);
}

int write_region_bytes(Device& device, RegionId through, const void* source, uint16_t first, uint16_t len,
                       uint16_t bound) {
    const uint32_t blocks = (uint32_t(len) + BLOCK_SIZE - 1) / BLOCK_SIZE;
    if (int rc = check_region_write(device, through, first, blocks)) return rc;
    return device.write_bytes(source, first, len, bound);
}

}  // namespace vostrel
