/*
 * Fetches shift summaries from the terminal and turns them into the library's C records.
 * Device::read_summary_area reads blocks in frame-sized runs and packs the record at the head of
 * each block tightly into the caller's buffer. SummaryList::build takes such a packed buffer,
 * drops the empty slots and stores the rest in shift order as Summary objects, each with its own
 * copy of the raw bytes. Decoding waits until to_array or to_record is called, so the packed
 * buffer may go once build returns.
 */
#include "Summary.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Device.h"
#include "RecordArray.h"
#include "Utils.h"
#include "qz_vostrel.h"

namespace vostrel {

namespace {

// Pair k of the eight {count, sum} pairs; only the low 4 bytes of a sum count.
void take_pair(const uint8_t* record, int k, uint16_t& count, uint32_t& sum) {
    // Pairs lie 10 bytes apart from offset 68: a 2-byte count, then the sum. Pair 7 starts at 138
    // and ends at 147, just before the count at 148.
    const uint8_t* pair = record + 68 + 10 * k;
    count = get_u16(pair);
    sum = get_u32(pair + 2);
}

}  // namespace

// --- Device: the summaries region --------------------------------------------

uint16_t Device::summary_block_count() const { return region(REGION_SUMMARIES).count; }

int Device::read_summary_area(uint8_t* destination, uint32_t limit) {
    const Region& summaries = region(REGION_SUMMARIES);
    if (summaries.count == 0) return ERR_NO_REGION;
    // The destination must hold this many 162-byte records. When a later run fails, the records of
    // earlier runs are already in it.
    const uint32_t n = std::min<uint32_t>(summaries.count, limit);
    std::array<uint8_t, FRAME_MAX_BLOCKS * BLOCK_SIZE> scratch;
    for (uint32_t done = 0; done < n;) {
        const uint32_t k = std::min(n - done, FRAME_MAX_BLOCKS);
        const uint32_t block = uint32_t(summaries.first) + done;
        // Block numbers travel as 16 bits here; never let one wrap to block 0.
        if (block + k - 1 > std::numeric_limits<uint16_t>::max()) return ERR_RANGE;
        const int rc = read_blocks(scratch.data(), uint16_t(block), uint16_t(k));
        if (rc != 0) return rc;
        for (uint32_t j = 0; j < k; ++j) {
            std::memcpy(destination + size_t(done + j) * SUMMARY_RECORD_SIZE, scratch.data() + size_t(j) * BLOCK_SIZE,
                        SUMMARY_RECORD_SIZE);
        }
        done += k;
    }
    return 0;
}

// --- Summary -----------------------------------------------------------------

Summary::Summary(const uint8_t* slot) { std::memcpy(record, slot, SUMMARY_RECORD_SIZE); }

Summary::~Summary() = default;

uint32_t Summary::shift_number() const { return get_u32(record + 12); }

void Summary::fill_record(_VostrelSummary& out) const {
    out.shiftId = shift_number();
    unpack_datetime(get_u32(record + 20), out.startDate);
    unpack_datetime(get_u32(record + 24), out.closeDate);
    out.journalStart = get_u32(record + 8);
    out.journalEnd = get_u32(record + 0);
    out.paidCash = get_u64(record + 28);
    out.paidCredit = get_u64(record + 36);
    out.retCash = get_u64(record + 44);
    out.retCredit = get_u64(record + 52);
    out.nRet = get_u16(record + 60);
    take_pair(record, 0, out.nSales, out.sSales);
    take_pair(record, 1, out.nDisc, out.sDisc);
    take_pair(record, 2, out.nExtra, out.sExtra);
    take_pair(record, 3, out.nStorno, out.sStorno);
    take_pair(record, 4, out.nWithdraw, out.sWithdraw);
    take_pair(record, 5, out.nDeposit, out.sDeposit);
    take_pair(record, 6, out.nCorrSales, out.sCorrSales);
    take_pair(record, 7, out.nCorrRetn, out.sCorrRetn);
    out.nCancel = get_u16(record + 148);
    out.nDoc = get_u16(record + 150);
    out.totalCash = get_u64(record + 152);
}

_VostrelSummary* Summary::to_record() const {
    // Zeroed memory, because fill_record leaves the bytes between the fields alone.
    auto* r = static_cast<_VostrelSummary*>(std::calloc(1, sizeof(_VostrelSummary)));
    if (r) fill_record(*r);
    return r;
}

// --- SummaryList -------------------------------------------------------------

SummaryList::~SummaryList() = default;

void SummaryList::build(const uint8_t* slots, size_t slotCount) {
    std::vector<std::unique_ptr<Summary>> later;  // from the first fall on
    for (size_t k = 0; k < slotCount; ++k) {
        const uint8_t* slot = slots + k * SUMMARY_RECORD_SIZE;
        const uint32_t shift = get_u32(slot + 12);
        // A slot whose shift number reads 0 or all ones (erased memory) counts as empty.
        if (shift == 0 || shift == 0xFFFFFFFFu) continue;
        auto summary = std::make_unique<Summary>(slot);
        if (summaries.empty()) {
            summaries.push_back(std::move(summary));
        } else if (!later.empty() || summaries.back()->shift_number() > shift) {
            later.push_back(std::move(summary));
        } else {
            summaries.push_back(std::move(summary));
        }
    }
    // The part after the fall is older, so it goes in front: 5, 6, 7, 8.
    summaries.insert(summaries.begin(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
}

SummaryArray* SummaryList::to_array() const {
    return make_record_array<SummaryArray>(
        summaries, [](const auto& summary) { return summary->to_record(); }, qz_vostrel_free_summary_list);
}

}  // namespace vostrel
