#include "Operations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Device.h"
#include "RecordArray.h"
#include "Utils.h"
#include "qz_vostrel.h"

namespace vostrel {

namespace {

constexpr uint32_t RECORDS_PER_BLOCK = BLOCK_SIZE / JOURNAL_RECORD_SIZE;
constexpr size_t TEXT_FIRST = 1;  // text bytes 1..30 of a text record
constexpr size_t TEXT_LENGTH = 30;

uint32_t journal_records(const Device& device) {
    return uint32_t(device.region(REGION_JOURNAL).count) * RECORDS_PER_BLOCK;
}

// The record reader takes 16-bit indexes and counts, so a range is checked
// here in full width first: anything past the ring is refused before any I/O
// and before the caller sizes a buffer by it.
bool records_fit(const Device& device, uint32_t first, uint32_t count) {
    const uint64_t end = uint64_t(first) + count;
    return end <= journal_records(device) && end <= std::numeric_limits<uint16_t>::max();
}

int read_ring_records(Device& device, RecordSink& sink, uint32_t first, uint32_t count) {
    if (!records_fit(device, first, count)) return ERR_RANGE;
    const Region& journal = device.region(REGION_JOURNAL);
    return device.read_records(sink, journal.first, uint16_t(count), uint16_t(first), uint16_t(JOURNAL_RECORD_SIZE),
                               journal.count);
}

// Appends the text bytes up to the first NUL among them, all of them when
// there is none.
void append_until_nul(std::string& to, const uint8_t* text, size_t length) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(text, 0, length));
    to.append(reinterpret_cast<const char*>(text), end ? size_t(end - text) : length);
}

char* copy_text(const std::string& text) {
    if (text.empty()) return nullptr;
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

int64_t signed32(const uint8_t* p) { return int64_t(int32_t(get_u32(p))); }

// The fields of an exported operation that come from its header.
void fill_operation(OperationRecord& r, const uint8_t* header, uint32_t size) {
    r.kind = header[0];
    uint8_t date[3];
    unpack_date(get_u16(header + 2), date);
    r.year = date[0];
    r.month = date[1];
    r.day = date[2];
    uint8_t time[2];
    unpack_time(get_u16(header + 4), time);
    r.hour = time[0];
    r.minute = time[1];
    r.docNumber = get_u16(header + 6);
    r.globalNumber = get_u16(header + 8);
    r.shiftNumber = get_u16(header + 10);
    r.cash = get_u32(header + 12);
    r.credit = get_u32(header + 16);
    r.discPct = signed32(header + 20);
    r.discount = signed32(header + 24);
    r.userId = header[28];
    r.osn = header[29];
    r.size = size;
}

// The fields of an exported line that come from its item record.
void fill_line(ItemRecord& out, const uint8_t* rec) {
    out.kind = rec[0];
    out.dept = rec[1];
    out.goodsNumber = get_u16(rec + 2);
    out.quantity = get_u32(rec + 4);
    out.storno = get_u32(rec + 8);
    out.price = get_u32(rec + 12);
    out.discPct = signed32(rec + 16);
    out.discount = signed32(rec + 20);
    out.total = get_u32(rec + 24);
}

bool is_line_kind(uint8_t kind) { return kind == KIND_GOODS || kind == KIND_STORNO; }

size_t until_nul(const uint8_t* text, size_t length) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(text, 0, length));
    return end ? size_t(end - text) : length;
}

// Calls piece(bytes, length, isCode) for each piece of code and name text of
// the line whose item record is records[k]: its text records up to the next
// line, other records skipped. The first text record holds "code name" when it
// has a blank, else only name text; later ones add to the name.
template <typename Piece>
void for_each_text_piece(const uint8_t* records, size_t count, size_t k, Piece piece) {
    bool first = true;
    for (size_t j = k + 1; j < count; ++j) {
        const uint8_t* record = records + j * JOURNAL_RECORD_SIZE;
        if (is_line_kind(record[0])) break;
        if (record[0] != KIND_TEXT) continue;
        const uint8_t* text = record + TEXT_FIRST;
        const auto* blank = first ? static_cast<const uint8_t*>(std::memchr(text, ' ', TEXT_LENGTH)) : nullptr;
        first = false;
        if (blank) {
            const size_t b = size_t(blank - text);
            piece(text, until_nul(text, b), true);
            piece(blank + 1, until_nul(blank + 1, TEXT_LENGTH - b - 1), false);
        } else {
            piece(text, until_nul(text, TEXT_LENGTH), false);
        }
    }
}

}  // namespace

OperationRecord* make_operation_record(const uint8_t* header, const uint8_t* records, size_t count) {
    auto* r = static_cast<OperationRecord*>(std::calloc(1, sizeof(OperationRecord)));
    if (!r) return nullptr;
    fill_operation(*r, header, JOURNAL_RECORD_SIZE * (uint32_t(header[1]) + 1));
    size_t lines = 0;
    for (size_t k = 0; k < count; ++k) lines += is_line_kind(records[k * JOURNAL_RECORD_SIZE]);
    if (lines == 0) return r;

    r->items = static_cast<ItemRecord*>(std::calloc(lines, sizeof(ItemRecord)));
    if (!r->items) {
        std::free(r);
        return nullptr;
    }
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* rec = records + k * JOURNAL_RECORD_SIZE;
        if (!is_line_kind(rec[0])) continue;
        ItemRecord& out = r->items[r->itemCount];
        fill_line(out, rec);
        // Measured first, so that each string is allocated once at its size.
        size_t codeLength = 0;
        size_t nameLength = 0;
        for_each_text_piece(records, count, k,
                            [&](const uint8_t*, size_t n, bool isCode) { (isCode ? codeLength : nameLength) += n; });
        if (codeLength) out.intcode = static_cast<char*>(std::malloc(codeLength + 1));
        if (nameLength) out.name = static_cast<char*>(std::malloc(nameLength + 1));
        // itemCount covers every line touched, so a failure frees exactly what was made.
        ++r->itemCount;
        if ((codeLength && !out.intcode) || (nameLength && !out.name)) {
            qz_vostrel_free_operation(r);
            return nullptr;
        }
        char* code = out.intcode;
        char* name = out.name;
        for_each_text_piece(records, count, k, [&](const uint8_t* text, size_t n, bool isCode) {
            // An empty piece may belong to a string that was never allocated.
            if (n == 0) return;
            char*& to = isCode ? code : name;
            std::memcpy(to, text, n);
            to += n;
        });
        if (code) *code = '\0';
        if (name) *name = '\0';
    }
    return r;
}

OperationArray* split_operations(const uint8_t* data, size_t length) {
    OperationSplitter splitter;
    splitter.take(data, length / JOURNAL_RECORD_SIZE);
    return splitter.finish();
}

// --- OperationSplitter ---------------------------------------------------------

OperationSplitter::~OperationSplitter() { qz_vostrel_free_operation_list(array_); }

void OperationSplitter::take(const uint8_t* records, size_t count) {
    size_t k = 0;
    while (k < count && !stopped_) {
        const uint8_t* record = records + k * JOURNAL_RECORD_SIZE;
        if (held_ > 0) {
            // The rest of an operation that an earlier call began.
            const size_t total = size_t(heldRecords_[1]) + 1;
            const size_t n = std::min(total - held_, count - k);
            std::memcpy(heldRecords_ + held_ * JOURNAL_RECORD_SIZE, record, n * JOURNAL_RECORD_SIZE);
            held_ += n;
            k += n;
            if (held_ == total) {
                held_ = 0;
                add(heldRecords_, heldRecords_ + JOURNAL_RECORD_SIZE, total - 1);
            }
            continue;
        }
        // The exported count is 16-bit; a real ring never holds more operations.
        if (!is_header_kind(record[0]) || operations_ == std::numeric_limits<uint16_t>::max()) {
            stopped_ = true;
            break;
        }
        ++operations_;
        const size_t n = record[1];
        if (count - k > n) {
            add(record, record + JOURNAL_RECORD_SIZE, n);
            k += n + 1;
        } else {
            held_ = count - k;
            std::memcpy(heldRecords_, record, held_ * JOURNAL_RECORD_SIZE);
            k = count;
        }
    }
}

OperationArray* OperationSplitter::finish() {
    // An operation that runs past the data keeps the lines of the records present.
    if (held_ > 0 && !stopped_) add(heldRecords_, heldRecords_ + JOURNAL_RECORD_SIZE, held_ - 1);
    held_ = 0;
    stopped_ = true;
    if (failed_) return nullptr;
    if (!array_) return static_cast<OperationArray*>(std::calloc(1, sizeof(OperationArray)));
    OperationArray* done = array_;
    array_ = nullptr;
    return done;
}

void OperationSplitter::add(const uint8_t* header, const uint8_t* records, size_t count) {
    if (!array_) array_ = static_cast<OperationArray*>(std::calloc(1, sizeof(OperationArray)));
    if (array_ && array_->count == capacity_) {
        // The count is not known ahead: the places double.
        const size_t grown =
            std::min<size_t>(std::max<size_t>(2 * capacity_, 64), std::numeric_limits<uint16_t>::max());
        auto* items = static_cast<OperationRecord**>(std::realloc(array_->items, grown * sizeof(OperationRecord*)));
        if (items) {
            array_->items = items;
            capacity_ = grown;
        }
    }
    OperationRecord* r = array_ && array_->count < capacity_ ? make_operation_record(header, records, count) : nullptr;
    if (!r) {
        qz_vostrel_free_operation_list(array_);
        array_ = nullptr;
        failed_ = true;
        stopped_ = true;
        return;
    }
    array_->items[array_->count++] = r;
}

bool is_header_kind(uint8_t kind) {
    switch (kind) {
    case KIND_SHIFT_OPEN:
    case KIND_SHIFT_CLOSE:
    case KIND_SALE:
    case KIND_RETURN:
    case KIND_DEPOSIT:
    case KIND_PAYOUT:
    case KIND_SALE_CORRECTION:
    case KIND_RETURN_CORRECTION: return true;
    default: return false;
    }
}

// --- Device: the journal ring ------------------------------------------------

uint32_t Device::journal_size() const { return uint32_t(region(REGION_JOURNAL).count) * BLOCK_SIZE; }

uint32_t Device::journal_distance(uint32_t from, uint32_t to) const {
    return from <= to ? to - from : to + journal_size() - from;
}

int Device::check_journal_range(uint32_t from, uint32_t to) const {
    if (region(REGION_JOURNAL).count == 0) return ERR_NO_REGION;
    if (from == to) return 0;
    if (from < to) {
        return records_fit(*this, from / JOURNAL_RECORD_SIZE, (to - from) / JOURNAL_RECORD_SIZE) ? 0 : ERR_RANGE;
    }
    const uint32_t size = journal_size();
    if (from > size) return ERR_RANGE;
    if (!records_fit(*this, from / JOURNAL_RECORD_SIZE, (size - from) / JOURNAL_RECORD_SIZE) ||
        !records_fit(*this, 0, to / JOURNAL_RECORD_SIZE))
        return ERR_RANGE;
    return 0;
}

int Device::read_journal_range(uint8_t* destination, uint32_t from, uint32_t to, uint32_t* length) {
    if (length) *length = 0;
    RecordCopy copy(destination, JOURNAL_RECORD_SIZE);
    const int rc = read_journal_range(copy, from, to);
    if (rc == 0 && length) *length = uint32_t(copy.length());
    return rc;
}

int Device::read_journal_range(RecordSink& sink, uint32_t from, uint32_t to) {
    const int check = check_journal_range(from, to);
    if (check != 0 || from == to) return check;

    if (from < to) return read_ring_records(*this, sink, from / JOURNAL_RECORD_SIZE, (to - from) / JOURNAL_RECORD_SIZE);

    // Wrapped: the tail up to its first end marker, then the head from offset 0.
    // The whole tail is read all the same.
    class UpToEndMarker final : public RecordSink {
    public:
        explicit UpToEndMarker(RecordSink& to) : to_(to) {}
        void take(const uint8_t* records, size_t count) override {
            if (ended_) return;
            size_t k = 0;
            while (k < count && records[k * JOURNAL_RECORD_SIZE] != JOURNAL_END) ++k;
            ended_ = k < count;
            if (k > 0) to_.take(records, k);
        }

    private:
        RecordSink& to_;
        bool ended_ = false;
    } tail(sink);
    const int rc =
        read_ring_records(*this, tail, from / JOURNAL_RECORD_SIZE, (journal_size() - from) / JOURNAL_RECORD_SIZE);
    if (rc != 0) return rc;
    return read_ring_records(*this, sink, 0, to / JOURNAL_RECORD_SIZE);
}

// --- OperationItem -------------------------------------------------------------

OperationItem::OperationItem(const uint8_t* source) { std::memcpy(record, source, JOURNAL_RECORD_SIZE); }

OperationItem::~OperationItem() = default;

// --- Operation -----------------------------------------------------------------

Operation::Operation() = default;

Operation::Operation(const uint8_t* source) {
    std::memcpy(header, source, JOURNAL_RECORD_SIZE);
    size = JOURNAL_RECORD_SIZE * (uint32_t(header[1]) + 1);
}

Operation::~Operation() = default;

int Operation::read(Device& device, uint32_t offset) {
    if (device.region(REGION_JOURNAL).count == 0) return ERR_NO_REGION;
    // A range running past 2^32 cannot lie in the ring; taken as a wrapped
    // range it would overrun the buffers below.
    if (uint64_t(offset) + JOURNAL_RECORD_SIZE > std::numeric_limits<uint32_t>::max()) return ERR_RANGE;
    uint8_t record[JOURNAL_RECORD_SIZE];
    int rc = device.read_journal_range(record, offset, offset + JOURNAL_RECORD_SIZE);
    if (rc != 0) return rc;
    std::memcpy(header, record, JOURNAL_RECORD_SIZE);
    const uint32_t n = header[1];
    size = JOURNAL_RECORD_SIZE * (n + 1);

    const uint64_t end = uint64_t(offset) + size;
    if (end > std::numeric_limits<uint32_t>::max()) return ERR_RANGE;
    std::vector<uint8_t> records(size_t(n) * JOURNAL_RECORD_SIZE, 0);
    rc = device.read_journal_range(records.data(), offset + JOURNAL_RECORD_SIZE, uint32_t(end));
    if (rc != 0) return rc;
    parse_records(records.data(), n);
    return 0;
}

void Operation::parse_records(const uint8_t* records, size_t count) {
    size_t lines = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t kind = records[k * JOURNAL_RECORD_SIZE];
        lines += kind == KIND_GOODS || kind == KIND_STORNO;
    }
    items.reserve(items.size() + lines);
    OperationItem* current = nullptr;  // the last line of items
    unsigned texts = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* record = records + k * JOURNAL_RECORD_SIZE;
        const uint8_t kind = record[0];
        if (kind == KIND_GOODS || kind == KIND_STORNO) {
            items.emplace_back(record);
            current = &items.back();
            texts = 0;
        } else if (kind == KIND_TEXT && current) {
            const uint8_t* text = record + TEXT_FIRST;
            if (texts == 0) {
                // "code name": the code ends at the first blank; no blank, no code.
                const auto* blank = static_cast<const uint8_t*>(std::memchr(text, ' ', TEXT_LENGTH));
                if (blank) {
                    const size_t b = size_t(blank - text);
                    append_until_nul(current->code, text, b);
                    append_until_nul(current->name, blank + 1, TEXT_LENGTH - b - 1);
                } else {
                    append_until_nul(current->name, text, TEXT_LENGTH);
                }
            } else {
                append_until_nul(current->name, text, TEXT_LENGTH);
            }
            ++texts;
        }
    }
}

OperationRecord* Operation::to_record() const {
    auto* r = static_cast<OperationRecord*>(std::calloc(1, sizeof(OperationRecord)));
    if (!r) return nullptr;
    fill_operation(*r, header, size);
    if (items.empty()) return r;

    r->items = static_cast<ItemRecord*>(std::calloc(items.size(), sizeof(ItemRecord)));
    if (!r->items) {
        std::free(r);
        return nullptr;
    }
    // itemCount grows with every filled line, so a failure half-way frees
    // exactly what was made.
    for (const OperationItem& item : items) {
        ItemRecord& out = r->items[r->itemCount];
        fill_line(out, item.record);
        out.intcode = copy_text(item.code);
        out.name = copy_text(item.name);
        ++r->itemCount;
        if ((!item.code.empty() && !out.intcode) || (!item.name.empty() && !out.name)) {
            qz_vostrel_free_operation(r);
            return nullptr;
        }
    }
    return r;
}

// --- OperationList ---------------------------------------------------------------

OperationList::~OperationList() = default;

void OperationList::parse(const uint8_t* data, size_t length) {
    size_t p = 0;
    // The exported count is 16-bit; a real ring never holds more operations.
    while (p + JOURNAL_RECORD_SIZE <= length && is_header_kind(data[p]) &&
           operations.size() < std::numeric_limits<uint16_t>::max()) {
        operations.emplace_back(data + p);
        Operation& operation = operations.back();
        const size_t n = data[p + 1];
        const size_t present = (length - p - JOURNAL_RECORD_SIZE) / JOURNAL_RECORD_SIZE;
        operation.parse_records(data + p + JOURNAL_RECORD_SIZE, std::min(n, present));
        p += operation.size;
    }
}

OperationArray* OperationList::to_array() const {
    return make_record_array<OperationArray>(
        operations, [](const Operation& operation) { return operation.to_record(); }, qz_vostrel_free_operation_list);
}

}  // namespace vostrel
