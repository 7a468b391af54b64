#pragma once
// Shift summaries: one 162-byte record at the start of every block of the
// summaries region, a ring of slots. build works on a plain byte buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Vostrel_types.h"

namespace vostrel {

constexpr uint32_t SUMMARY_RECORD_SIZE = 162;
// Slots that qz_vostrel_read_summary hands to its caller.
constexpr uint32_t SUMMARY_SLOTS = 64;

class Summary {
public:
    explicit Summary(const uint8_t* slot);
    virtual ~Summary();

    uint32_t shift_number() const;
    // Writes the record's fields one by one; bytes between them are left alone.
    void fill_record(_VostrelSummary& out) const;
    // A new zeroed and filled record; null when memory ran out.
    _VostrelSummary* to_record() const;

    uint8_t record[SUMMARY_RECORD_SIZE];
};

class SummaryList {
public:
    virtual ~SummaryList();

    // The non-empty slots, oldest shift first: the ring is cut where the
    // shift number first falls.
    void build(const uint8_t* slots, size_t slotCount);
    // A new array for qz_vostrel_free_summary_list; null when memory ran out.
    SummaryArray* to_array() const;

    std::vector<std::unique_ptr<Summary>> summaries;
};

}  // namespace vostrel
