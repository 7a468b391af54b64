#pragma once
// The operation journal: splitting the joined records of a journal range into
// operations and their goods lines, and turning them into exported records.
// parse and parse_records work on plain byte buffers of any content.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Device.h"
#include "Vostrel_types.h"

namespace vostrel {

constexpr uint32_t JOURNAL_RECORD_SIZE = 32;

enum JournalKind : uint8_t {
    KIND_SHIFT_OPEN = 1,
    KIND_SHIFT_CLOSE = 2,
    KIND_SALE = 3,
    KIND_RETURN = 4,
    KIND_DEPOSIT = 5,
    KIND_PAYOUT = 6,
    KIND_GOODS = 7,
    KIND_STORNO = 8,
    KIND_SALE_CORRECTION = 13,
    KIND_RETURN_CORRECTION = 14,
    KIND_TEXT = 16,
    JOURNAL_END = 0x80,
};

bool is_header_kind(uint8_t kind);

class OperationItem {
public:
    explicit OperationItem(const uint8_t* record);
    virtual ~OperationItem();
    OperationItem(OperationItem&&) noexcept = default;
    OperationItem& operator=(OperationItem&&) noexcept = default;

    uint8_t record[JOURNAL_RECORD_SIZE];
    std::string code;
    std::string name;
};

class Operation {
public:
    Operation();
    explicit Operation(const uint8_t* header);
    virtual ~Operation();
    Operation(Operation&&) noexcept = default;
    Operation& operator=(Operation&&) noexcept = default;

    // Reads the record at offset as a header, whatever its kind, and the n
    // records after it; 0 or the read's code.
    int read(Device& device, uint32_t offset);
    // Goods and void lines with their code and name from the text records
    // after each; other records are skipped.
    void parse_records(const uint8_t* records, size_t count);
    // A new record for qz_vostrel_free_operation; null when memory ran out.
    OperationRecord* to_record() const;

    // Held by value: a ring of thousands of operations is split without an
    // allocation per record.
    std::vector<OperationItem> items;
    uint8_t header[JOURNAL_RECORD_SIZE] = {};
    uint32_t size = JOURNAL_RECORD_SIZE;
};

// The journal split straight into exported records, by the rules of
// Operation::parse_records and OperationList::parse, without the objects and
// strings in between: one allocation per record, per line array and per
// string, as the free functions release them. Both are null when memory ran
// out, with nothing left allocated; they work on any bytes.
//
// One operation from its header and the count records present after it.
OperationRecord* make_operation_record(const uint8_t* header, const uint8_t* records, size_t count);
// Every operation of length bytes of joined journal records.
OperationArray* split_operations(const uint8_t* data, size_t length);

// The split of split_operations made as the records come, a read's frame at a
// time, so that a journal read needs no buffer the size of its range (which
// the system would hand out as fresh pages on every call): the splitter holds
// the records of one operation at most (one that a frame's end cuts), on
// itself. Records after the split stopped are taken and dropped.
class OperationSplitter final : public RecordSink {
public:
    OperationSplitter() = default;
    ~OperationSplitter();
    OperationSplitter(const OperationSplitter&) = delete;
    OperationSplitter& operator=(const OperationSplitter&) = delete;

    // The next count records of the joined data.
    void take(const uint8_t* records, size_t count) override;
    // The array of every operation taken, the last one with the records
    // present when it runs past them, for qz_vostrel_free_operation_list;
    // null when memory ran out. Called once; the splitter takes nothing after.
    OperationArray* finish();

private:
    // Adds the operation of header and its count records; on no memory frees
    // all made so far and stops.
    void add(const uint8_t* header, const uint8_t* records, size_t count);

    OperationArray* array_ = nullptr;  // null until the first operation
    size_t capacity_ = 0;              // places in array_->items
    size_t operations_ = 0;            // operations begun
    bool stopped_ = false;
    bool failed_ = false;
    size_t held_ = 0;  // records of an unfinished operation in heldRecords_, header first; 0: none
    uint8_t heldRecords_[256 * JOURNAL_RECORD_SIZE];
};

// The same split through the objects of the unit: the model that the direct
// split above is checked against.
class OperationList {
public:
    virtual ~OperationList();

    // Splits length bytes of joined journal records; stops at the first
    // record that is no header, and after an operation that runs past the data.
    void parse(const uint8_t* data, size_t length);
    // A new array for qz_vostrel_free_operation_list; null when memory ran out.
    OperationArray* to_array() const;

    std::vector<Operation> operations;
};

}  // namespace vostrel
