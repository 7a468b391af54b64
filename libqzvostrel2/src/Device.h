#pragma once
// One connection to a terminal: the transport handle, the memory map read at
// open, the version window, the reply buffer that every exchange reuses, and
// the block transport that every table accessor is built on.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qz_bytes.h"
#include "qzip.h"

namespace vostrel {

constexpr uint32_t BLOCK_SIZE = 256;
constexpr uint32_t MAX_BLOCKS = 4096;
constexpr uint32_t FRAME_MAX_BLOCKS = 4;
constexpr int MAX_ATTEMPTS = 9;
constexpr uint32_t TIMEOUT_SHORT = 400;
constexpr uint32_t TIMEOUT_DEFAULT = 0xFFFFFFFFu;
constexpr uint16_t FRAME_MAGIC = 0xBEEF;
constexpr uint32_t FRAME_HEAD = 10;  // magic, length, crc
constexpr uint32_t REPLY_DATA = 16;  // data of a one-argument reply start here

enum Command : uint8_t {
    CMD_FREMU = 0xB1,
    REPLY_STATUS = 0xAC,
    CMD_VERSION = 0xC1,
    CMD_READ_BLOCKS = 0xC2,
    CMD_WRITE_BLOCKS = 0xC3,
    CMD_ERASE_BLOCKS = 0xC4,
    CMD_WRITE_BLOCKS_FISCAL = 0xC5,
    CMD_SEND_KEY = 0xD1,
    CMD_SEND_STRING = 0xD2,
    CMD_SET_SYNC = 0xD3,
    CMD_GET_SYNC = 0xD4,
    CMD_GET_KEYLOG = 0xD5,
    CMD_TAXES = 0xD6,
};

enum RegionId : int {
    REGION_FISCAL = 1,
    REGION_SETTINGS = 2,
    REGION_SUMMARIES = 3,
    REGION_JOURNAL = 4,
    REGION_GOODS = 5,
};

struct Region {
    uint16_t first = 0;
    uint16_t count = 0;  // 0: the region is absent
};

// Builds one request frame: magic, length, CRC-32 over bytes 10.., command,
// argc, the arguments and the payload. The vector has exactly the frame size.
std::vector<uint8_t> build_request(uint8_t command, std::initializer_list<uint32_t> args, const void* payload = nullptr,
                                   size_t payloadLen = 0);

// Takes records as a read brings them in, in order: count records of the
// read's size at `records`, valid only during the call.
class RecordSink {
public:
    virtual void take(const uint8_t* records, size_t count) = 0;

protected:
    ~RecordSink() = default;
};

// Copies the records into consecutive places of a buffer.
class RecordCopy final : public RecordSink {
public:
    RecordCopy(void* destination, size_t recordSize)
        : start_(static_cast<uint8_t*>(destination)), out_(start_), recordSize_(recordSize) {}
    void take(const uint8_t* records, size_t count) override;
    // Bytes copied so far.
    size_t length() const { return size_t(out_ - start_); }

private:
    uint8_t* start_;
    uint8_t* out_;
    size_t recordSize_;
};

using qz::get_u16;
using qz::get_u32;
using qz::get_u64;
using qz::put_u16;
using qz::put_u32;
using qz::put_u64;

class Device {
public:
    explicit Device(IpHandle transport);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    IpHandle transport;
    uint16_t deviceWord = 0;
    Region regions[5];                 // by id 1..5 at index id - 1
    std::vector<uint8_t> replyBuffer;  // as large as the transport's buffer
    int32_t lastError = 0;
    uint16_t type = 0;
    uint16_t model = 0;
    uint16_t build = 0;

    const Region& region(RegionId id) const { return regions[id - 1]; }

    // 0 or the first failing check's code, in the order of the protocol.
    static int validate_reply(const uint8_t* reply, uint32_t n);

    // --- single exchanges --------------------------------------------------
    // Sends the frame once and returns the byte count received (0 = none).
    // The reply stays in replyBuffer until the next exchange.
    uint32_t exchange(const std::vector<uint8_t>& request, uint32_t timeout);
    // exchange + validation: ERR_NO_REPLY for nothing, else the validation code.
    int exchange_checked(const std::vector<uint8_t>& request, uint32_t timeout);
    // Byte count of the last reply, and its parts. reply_arg(1) is the value at
    // offset 12; callers check reply_length() before taking anything.
    uint32_t reply_length() const { return lastReplyLength; }
    uint32_t reply_arg(int index) const;  // 0 when the reply is too short
    const uint8_t* reply_data() const { return replyBuffer.data() + REPLY_DATA; }
    // Bytes available at offset 16 of the last reply (0 when shorter).
    uint32_t reply_data_length() const { return lastReplyLength > REPLY_DATA ? lastReplyLength - REPLY_DATA : 0; }

    // --- open sequence -------------------------------------------------------
    int read_memory_map();
    int query_version();
    void check_version_window();

    // --- block transport -----------------------------------------------------
    int read_blocks(void* destination, uint16_t first, uint16_t count);
    int write_blocks(const void* source, uint16_t first, uint16_t count, bool fiscal);
    int erase_blocks(uint16_t first, uint16_t count);
    // count records of recordSize bytes from record number start of the
    // region, which may use at most bound blocks from its first.
    int read_records(void* destination, uint16_t regionFirst, uint16_t count, uint16_t start, uint16_t recordSize,
                     uint16_t bound);
    // The same read, its records handed to sink frame by frame instead of
    // copied out: nothing the size of the range is needed.
    int read_records(RecordSink& sink, uint16_t regionFirst, uint16_t count, uint16_t start, uint16_t recordSize,
                     uint16_t bound);
    int write_records(const void* source, uint16_t regionFirst, bool fiscal, uint16_t n, uint16_t i, uint16_t s,
                      uint16_t bound);
    int read_bytes(void* destination, uint16_t first, uint16_t len, uint16_t bound);
    int write_bytes(const void* source, uint16_t first, uint16_t len, uint16_t bound);

    // --- settings tables ------------------------------------------------------
    // Tax records the caller's array was last sized for on this connection:
    // the count qz_vostrel_get_tax_count last reported, 5 (the size of the
    // settings-block table) until it is asked. A tax read never fills more.
    uint32_t taxCountGiven = 5;

    // --- journal and summaries -----------------------------------------------
    // Journal ring size S in bytes: the journal region's blocks times 256.
    uint32_t journal_size() const;
    // Bytes from `from` to `to` going forward round the ring.
    uint32_t journal_distance(uint32_t from, uint32_t to) const;
    // The refusals of read_journal_range that need no I/O: ERR_NO_REGION, or
    // ERR_RANGE for records past the ring's end. After a 0 the distance is at
    // most the ring size plus one record.
    int check_journal_range(uint32_t from, uint32_t to) const;
    // Reads the records of [from, to) into destination, which must hold
    // journal_distance(from, to) bytes; a wrapped range joins the tail (up to
    // its first end marker) and the head. *length (when given) receives the
    // byte count of the joined data.
    int read_journal_range(uint8_t* destination, uint32_t from, uint32_t to, uint32_t* length = nullptr);
    // The same read, the joined records handed to sink as they come: the
    // same frames, refusals and codes, and no buffer for the range.
    int read_journal_range(RecordSink& sink, uint32_t from, uint32_t to);
    uint16_t summary_block_count() const;
    // Bytes 0..161 of the first min(blocks, limit) summary blocks into
    // consecutive 162-byte slots of destination.
    int read_summary_area(uint8_t* destination, uint32_t limit);

private:
    // One block read or write with its tries; block numbers kept 32-bit.
    int read_frame(void* destination, uint32_t first, uint32_t count);
    int write_frame(const void* source, uint32_t first, uint32_t count, bool fiscal);

    uint32_t lastReplyLength = 0;
};

}  // namespace vostrel
