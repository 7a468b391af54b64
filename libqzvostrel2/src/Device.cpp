/*
 * Builds checksummed request frames, exchanges them with the terminal over the transport, and
 * moves blocks, records and byte runs between terminal memory and the caller. Record and byte
 * transfers turn their positions into block ranges, check these against the region's bound, and go
 * through read_frame and write_frame, which use exchange_checked. Each exchange overwrites the
 * shared replyBuffer and lastReplyLength, so a reply's arguments and data must be taken before the
 * next request. The open steps depend on their order: read_memory_map sets deviceWord,
 * query_version derives type, model and build from it, and check_version_window judges those.
 */
#include "Device.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "qz_vostrel.h"
#include "qzutils.h"

namespace vostrel {

// Lays out magic at 0, body length at 2, CRC at 6, command at 10, argument count at 11, arguments
// from 12, then the payload. The length counts the command and count bytes too: two arguments
// without payload give a body of 2 + 8 = 10 and a frame of 20 bytes. A null payload adds nothing,
// whatever payloadLen says.
std::vector<uint8_t> build_request(uint8_t command, std::initializer_list<uint32_t> args, const void* payload,
                                   size_t payloadLen) {
    const size_t argc = args.size();
    const size_t body = 2 + 4 * argc + (payload ? payloadLen : 0);
    std::vector<uint8_t> frame(FRAME_HEAD + body);
    uint8_t* p = frame.data();
    put_u16(p, FRAME_MAGIC);
    put_u32(p + 2, uint32_t(body));
    p[10] = command;
    p[11] = uint8_t(argc);
    uint8_t* a = p + 12;
    for (uint32_t v : args) {
        put_u32(a, v);
        a += 4;
    }
    if (payload && payloadLen) std::memcpy(a, payload, payloadLen);
    // The CRC comes last because it covers the command, arguments and payload; the magic, the
    // length and the CRC field itself lie outside it.
    put_u32(p + 6, qz_crc32(p + FRAME_HEAD, int32_t(body)));
    return frame;
}

// The reply buffer takes the transport's own buffer size here, and exchange uses that size as the
// limit for every reply.
Device::Device(IpHandle transport_) : transport(transport_), replyBuffer(qz_ip_getbuffersize(transport_)) {}

Device::~Device() = default;

// The checks build on each other: the minimum of 16 bytes (10 of head, command, argument count,
// one argument) makes the fixed offsets readable and keeps n - FRAME_HEAD from going below zero.
int Device::validate_reply(const uint8_t* reply, uint32_t n) {
    if (n < 16 || !reply) return ERR_NO_REPLY;
    if (get_u16(reply) != FRAME_MAGIC) return ERR_MAGIC;
    const uint32_t length = get_u32(reply + 2);
    if (n - FRAME_HEAD != length) return ERR_LENGTH;
    // length == n - 10 here, so the CRC stays inside the bytes received.
    if (qz_crc32(reply + FRAME_HEAD, int32_t(length)) != get_u32(reply + 6)) return ERR_CRC;
    const uint8_t command = reply[10];
    const uint32_t argc = reply[11];
    if (command == REPLY_STATUS && argc != 1) return ERR_STATUS_ARGC;
    // What follows the arguments must be exactly the number of blocks named by argument 1. With
    // one argument and one 256-byte block, n is 272 and 272 - 4 - 12 = 256.
    if (command == CMD_READ_BLOCKS && n - 4 * argc - 12 != get_u32(reply + 12) * BLOCK_SIZE) return ERR_DATA_LENGTH;
    return 0;
}

uint32_t Device::exchange(const std::vector<uint8_t>& request, uint32_t timeout) {
    const uint32_t size = uint32_t(replyBuffer.size());
    uint32_t n = qz_ip_sendrecv(transport, request.data(), uint32_t(request.size()), replyBuffer.data(), size, timeout);
    // The transport never fills more than the buffer; never trust a count beyond it.
    lastReplyLength = std::min(n, size);
    return lastReplyLength;
}

// A silent transport and a reply under 16 bytes both give ERR_NO_REPLY, the one code that the
// retry loops below act on.
int Device::exchange_checked(const std::vector<uint8_t>& request, uint32_t timeout) {
    const uint32_t n = exchange(request, timeout);
    if (n == 0) return ERR_NO_REPLY;
    return validate_reply(replyBuffer.data(), n);
}

// Arguments count from 1, so argument 2 lies at offset 16. The limit is the length last received,
// not the buffer size, which keeps bytes of an earlier, longer reply out. A missing argument reads
// as 0, just like a real zero.
uint32_t Device::reply_arg(int index) const {
    if (index < 1 || replyBuffer.empty()) return 0;
    const uint32_t offset = 12 + 4 * uint32_t(index - 1);
    if (lastReplyLength < offset + 4) return 0;
    return get_u32(replyBuffer.data() + offset);
}

// ---------------------------------------------------------------------------
// Open sequence

int Device::read_memory_map() {
    uint8_t map[BLOCK_SIZE];
    const int rc = read_blocks(map, 0, 1);
    if (rc != 0) {
        lastError = rc;
        return rc;
    }
    deviceWord = get_u16(map + 4);
    // Five 8-byte entries start at byte 6. The top bit of an id is masked off, so 0x8003 counts as
    // 3; ids outside the known regions are skipped, as they would index past the table. If an id
    // occurs twice, the later entry wins.
    for (int k = 0; k < 5; ++k) {
        const uint8_t* entry = map + 6 + 8 * k;
        const uint16_t id = get_u16(entry) & 0x7FFF;
        if (id < REGION_FISCAL || id > REGION_GOODS) continue;
        regions[id - 1].first = get_u16(entry + 2);
        regions[id - 1].count = get_u16(entry + 4);
    }
    return 0;
}

int Device::query_version() {
    // The top four bits are the type and the low twelve the model: 0x2034 gives type 2, model 52.
    // Models below 51 are not asked for a version and keep build 0 with a result of 0.
    type = uint16_t(deviceWord >> 12);
    model = uint16_t(deviceWord & 0xFFF);
    build = 0;
    int rc = 0;
    if (model >= 51) {
        rc = exchange_checked(build_request(CMD_VERSION, {0}), TIMEOUT_SHORT);
        if (rc == 0) {
            // Old firmware answers with a zero high half and no build number.
            const uint32_t v = reply_arg(1);
            build = (v >> 16) == 0 ? uint16_t(26) : uint16_t(v & 0xFFFF);
        }
    }
    lastError = rc;
    return rc;
}

// Overwrites whatever lastError held, so an earlier failure must be handled before this call.
// Build 26, which query_version assigns to old firmware, falls below the accepted range of 30 to
// 255.
void Device::check_version_window() {
    lastError = 0;
    if (type != 2 || model != 52 || build < 30 || build > 255) lastError = ERR_UNSUPPORTED_DEVICE;
}

// ---------------------------------------------------------------------------
// Block transport. Block numbers are carried as 32-bit values inside, so a
// range that runs past block 65535 reaches the terminal as such instead of
// wrapping round to the memory map.

int Device::read_frame(void* destination, uint32_t first, uint32_t count) {
    const auto request = build_request(CMD_READ_BLOCKS, {first, count});
    int rc = ERR_NO_REPLY;
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        rc = exchange_checked(request, TIMEOUT_DEFAULT);
        // Only a missing reply is worth another attempt; a damaged or refused one ends the loop
        // with its own code.
        if (rc != ERR_NO_REPLY) break;
    }
    if (rc != 0) return rc;
    // A status reply also passes validation, so the block count and then the command byte are
    // checked before destination is touched.
    if (reply_arg(1) != count) return ERR_COUNT_MISMATCH;
    // Only a block-read reply carries data, and only as far as it was received.
    const uint64_t bytes = uint64_t(count) * BLOCK_SIZE;
    if (replyBuffer[10] != CMD_READ_BLOCKS || reply_data_length() < bytes) return ERR_DATA_LENGTH;
    if (bytes) std::memcpy(destination, reply_data(), size_t(bytes));
    return 0;
}

int Device::write_frame(const void* source, uint32_t first, uint32_t count, bool fiscal) {
    const auto request = build_request(fiscal ? CMD_WRITE_BLOCKS_FISCAL : CMD_WRITE_BLOCKS, {first, count}, source,
                                       size_t(count) * BLOCK_SIZE);
    // The wait grows with the amount written: 500 for one block, 800 for four.
    const uint32_t timeout = count * 100 + 400;
    int rc = ERR_NO_REPLY;
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        rc = exchange_checked(request, timeout);
        if (rc != ERR_NO_REPLY) break;
    }
    // Zero means that a valid reply arrived; its argument stays readable through reply_arg.
    return rc;
}

int Device::read_blocks(void* destination, uint16_t first, uint16_t count) {
    return read_frame(destination, first, count);
}

int Device::write_blocks(const void* source, uint16_t first, uint16_t count, bool fiscal) {
    return write_frame(source, first, count, fiscal);
}

// Sent once, without the retry loop that block reads and writes have.
int Device::erase_blocks(uint16_t first, uint16_t count) {
    return exchange_checked(build_request(CMD_ERASE_BLOCKS, {first, count}), TIMEOUT_DEFAULT);
}

// Moves the output position on, so successive calls pack records without the gaps between blocks.
void RecordCopy::take(const uint8_t* records, size_t count) {
    std::memcpy(out_, records, count * recordSize_);
    out_ += count * recordSize_;
}

int Device::read_records(void* destination, uint16_t regionFirst, uint16_t count, uint16_t start, uint16_t recordSize,
                         uint16_t bound) {
    RecordCopy sink(destination, recordSize);
    return read_records(sink, regionFirst, count, start, recordSize, bound);
}

// bound is the region's size in blocks. With 24-byte records, 10 fit a block; start 25 and count
// 12 give skip 5 and 2 blocks, beginning at the region's third, so bound must be at least 4. The
// sink then gets 5 records and 7. If a later frame fails, the sink already holds the records of
// the earlier ones.
int Device::read_records(RecordSink& sink, uint16_t regionFirst, uint16_t count, uint16_t start, uint16_t recordSize,
                         uint16_t bound) {
    if (recordSize == 0 || recordSize > BLOCK_SIZE) return ERR_RANGE;
    const uint32_t perBlock = BLOCK_SIZE / recordSize;
    uint32_t skip = start % perBlock;
    uint32_t blocks = (skip + count + perBlock - 1) / perBlock;
    // Checked before the empty count, so a start beyond the region is refused even when no records
    // are wanted.
    if (start / perBlock + blocks > bound) return ERR_RANGE;
    if (count == 0) return 0;

    std::array<uint8_t, FRAME_MAX_BLOCKS * BLOCK_SIZE> scratch;
    const bool packed = perBlock * recordSize == BLOCK_SIZE;
    uint32_t block = uint32_t(regionFirst) + start / perBlock;
    uint32_t left = count;
    while (blocks > 0) {
        const uint32_t k = std::min(blocks, FRAME_MAX_BLOCKS);
        scratch.fill(0);
        const int rc = read_frame(scratch.data(), block, k);
        if (rc != 0) return rc;
        if (packed) {
            // Records that fill their blocks run on across them: the frame's
            // records go to the sink at once.
            const uint32_t take = std::min(k * perBlock - skip, left);
            sink.take(scratch.data() + skip * recordSize, take);
            left -= take;
            skip = 0;
        } else {
            // Block by block: records that do not fill a block (24 bytes)
            // leave a gap at its end that is no part of any record.
            for (uint32_t b = 0; b < k && left > 0; ++b) {
                const uint32_t take = std::min(perBlock - skip, left);
                sink.take(scratch.data() + b * BLOCK_SIZE + skip * recordSize, take);
                left -= take;
                skip = 0;
            }
        }
        block += k;
        blocks -= k;
    }
    return 0;
}

// Splits n records of s bytes, starting at record i, into a partial first block, whole blocks and
// a partial last one. For s = 32, i = 5, n = 20: r = 8, head = 3, whole = 2, tail = 1, four blocks
// in all. A failure midway leaves the blocks before it written.
int Device::write_records(const void* source, uint16_t regionFirst, bool fiscal, uint16_t n, uint16_t i, uint16_t s,
                          uint16_t bound) {
    if (s == 0 || s > BLOCK_SIZE) return ERR_RANGE;
    const uint32_t r = BLOCK_SIZE / s;
    const uint32_t skip = i % r;
    // The minimum matters when the run also ends inside its first block: with r = 8, i = 2 and n =
    // 3, head is 3 and nothing remains for whole or tail.
    const uint32_t head = skip == 0 ? 0 : std::min<uint32_t>(n, r - skip);
    uint32_t whole = (n - head) / r;
    const uint32_t tail = (n - head) % r;
    if (i / r + (head > 0) + whole + (tail > 0) > bound) return ERR_RANGE;

    const auto* in = static_cast<const uint8_t*>(source);
    uint32_t block = uint32_t(regionFirst) + i / r;
    std::array<uint8_t, BLOCK_SIZE> one;
    if (head > 0) {
        // The block is read first so that the records before and after the patched ones are
        // written back unchanged.
        int rc = read_frame(one.data(), block, 1);
        if (rc != 0) return rc;
        std::memcpy(one.data() + skip * s, in, size_t(head) * s);
        rc = write_frame(one.data(), block, 1, fiscal);
        if (rc != 0) return rc;
        in += size_t(head) * s;
        block += 1;
    }
    // Records that fill their blocks exactly go straight from the source.
    // Others (24-byte records) leave a gap at the end of each block that the
    // source does not hold, so each such block is read and patched instead.
    const bool exact = r * s == BLOCK_SIZE;
    while (whole > 0) {
        const uint32_t k = exact ? std::min(whole, FRAME_MAX_BLOCKS) : 1;
        int rc = 0;
        if (exact) {
            rc = write_frame(in, block, k, fiscal);
        } else {
            rc = read_frame(one.data(), block, 1);
            if (rc != 0) return rc;
            std::memcpy(one.data(), in, size_t(r) * s);
            rc = write_frame(one.data(), block, 1, fiscal);
        }
        if (rc != 0) return rc;
        in += size_t(k) * r * s;
        block += k;
        whole -= k;
    }
    // The tail starts at a block boundary, so the patch goes to offset 0 and the rest of the block
    // keeps what was read.
    if (tail > 0) {
        int rc = read_frame(one.data(), block, 1);
        if (rc != 0) return rc;
        std::memcpy(one.data(), in, size_t(tail) * s);
        rc = write_frame(one.data(), block, 1, fiscal);
        if (rc != 0) return rc;
    }
    return 0;
}

// Goes through scratch because the last block may hold more than the caller asked for: len 600
// reads 3 blocks, 768 bytes, and the final 168 are not copied.
int Device::read_bytes(void* destination, uint16_t first, uint16_t len, uint16_t bound) {
    uint32_t blocks = (uint32_t(len) + BLOCK_SIZE - 1) / BLOCK_SIZE;
    if (blocks > bound) return ERR_RANGE;
    std::array<uint8_t, FRAME_MAX_BLOCKS * BLOCK_SIZE> scratch;
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t block = first;
    uint32_t left = len;
    while (blocks > 0) {
        const uint32_t k = std::min(blocks, FRAME_MAX_BLOCKS);
        const int rc = read_frame(scratch.data(), block, k);
        if (rc != 0) return rc;
        const uint32_t take = std::min(k * BLOCK_SIZE, left);
        std::memcpy(out, scratch.data(), take);
        out += take;
        left -= take;
        block += k;
        blocks -= k;
    }
    return 0;
}

// Uses the plain write command throughout. A len of 600 writes 2 whole blocks, then reads the
// third and replaces its first 88 bytes, so the 168 after them survive.
int Device::write_bytes(const void* source, uint16_t first, uint16_t len, uint16_t bound) {
    uint32_t whole = len / BLOCK_SIZE;
    const uint32_t part = len % BLOCK_SIZE;
    if (whole + (part > 0) > bound) return ERR_RANGE;
    std::array<uint8_t, FRAME_MAX_BLOCKS * BLOCK_SIZE> scratch;
    const auto* in = static_cast<const uint8_t*>(source);
    uint32_t block = first;
    while (whole > 0) {
        const uint32_t k = std::min(whole, FRAME_MAX_BLOCKS);
        std::memcpy(scratch.data(), in, size_t(k) * BLOCK_SIZE);
        const int rc = write_frame(scratch.data(), block, k, false);
        if (rc != 0) return rc;
        in += size_t(k) * BLOCK_SIZE;
        block += k;
        whole -= k;
    }
    if (part > 0) {
        int rc = read_frame(scratch.data(), block, 1);
        if (rc != 0) return rc;
        std::memcpy(scratch.data(), in, part);
        rc = write_frame(scratch.data(), block, 1, false);
        if (rc != 0) return rc;
    }
    return 0;
}

}  // namespace vostrel
