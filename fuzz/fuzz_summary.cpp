// Summary list building on arbitrary slots of 162 bytes.
#include <cstddef>
#include <cstdint>

#include "Summary.h"
#include "qz_vostrel.h"

// Builds and frees a list over the whole 162-byte slots in the input, then decodes each slot on
// its own; leftover bytes at the end are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t slots = size / vostrel::SUMMARY_RECORD_SIZE;
    vostrel::SummaryList list;
    list.build(data, slots);
    qz_vostrel_free_summary_list(list.to_array());
    for (size_t k = 0; k < slots; ++k) {
        _VostrelSummary record{};
        vostrel::Summary(data + k * vostrel::SUMMARY_RECORD_SIZE).fill_record(record);
    }
    return 0;
}
