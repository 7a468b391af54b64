// Exports of the operation journal and the shift summaries. Everything the
// library hands out here is allocated with malloc/calloc and released only by
// the matching free function below.
#include <cstdlib>
#include <vector>

#include "Device.h"
#include "NoThrow.h"
#include "Operations.h"
#include "Summary.h"
#include "qz_vostrel.h"

using namespace vostrel;

QZ_EXTERN_C_BEGIN

QZ_EXPORT int32_t qz_vostrel_get_operation_list(DeviceHandle h, uint32_t from, uint32_t to, OperationArray** out) try {
    if (!h || !out) return 0;
    auto& device = *static_cast<Device*>(h);
    // The operations are split from each frame as it comes: no buffer the
    // size of the range (up to the whole ring) is made, nor zeroed, per call.
    // The splitter frees what it made when a read fails or anything throws.
    OperationSplitter splitter;
    const int rc = device.read_journal_range(splitter, from, to);
    if (rc != 0) return rc;
    OperationArray* array = splitter.finish();
    if (!array) return ERR_NO_MEMORY;
    *out = array;
    return 0;
}
QZ_NO_THROW(ERR_NO_MEMORY)

QZ_EXPORT void qz_vostrel_free_operation_list(OperationArray* list) {
    if (!list) return;
    if (list->items) {
        for (uint16_t k = 0; k < list->count; ++k) qz_vostrel_free_operation(list->items[k]);
    }
    std::free(list->items);
    std::free(list);
}

QZ_EXPORT int32_t qz_vostrel_get_operation(DeviceHandle h, uint32_t offset, OperationRecord** out) try {
    if (!h || !out) return 0;
    auto& device = *static_cast<Device*>(h);
    Operation operation;
    const int rc = operation.read(device, offset);
    if (rc != 0) return rc;
    OperationRecord* record = operation.to_record();
    if (!record) return ERR_NO_MEMORY;
    *out = record;
    return 0;
}
QZ_NO_THROW(ERR_NO_MEMORY)

QZ_EXPORT void qz_vostrel_free_operation(OperationRecord* record) {
    if (!record) return;
    if (record->items) {
        for (uint16_t k = 0; k < record->itemCount; ++k) {
            std::free(record->items[k].intcode);
            std::free(record->items[k].name);
        }
    }
    std::free(record->items);
    std::free(record);
}

QZ_EXPORT int32_t qz_vostrel_get_summary_list(DeviceHandle h, SummaryArray** out) try {
    if (!h || !out) return 0;
    auto& device = *static_cast<Device*>(h);
    const uint32_t blocks = device.summary_block_count();
    std::vector<uint8_t> slots(size_t(blocks) * SUMMARY_RECORD_SIZE, 0);
    const int rc = device.read_summary_area(slots.data(), blocks);
    if (rc != 0) return rc;
    SummaryList list;
    list.build(slots.data(), blocks);
    SummaryArray* array = list.to_array();
    if (!array) return ERR_NO_MEMORY;
    *out = array;
    return 0;
}
QZ_NO_THROW(ERR_NO_MEMORY)

QZ_EXPORT void qz_vostrel_free_summary_list(SummaryArray* list) {
    if (!list) return;
    if (list->items) {
        for (uint16_t k = 0; k < list->count; ++k) std::free(list->items[k]);
    }
    std::free(list->items);
    std::free(list);
}

QZ_EXPORT int32_t qz_vostrel_read_summary(DeviceHandle h, _VostrelSummary* dst) try {
    if (!h || !dst) return 0;
    auto& device = *static_cast<Device*>(h);
    std::vector<uint8_t> slots(size_t(SUMMARY_SLOTS) * SUMMARY_RECORD_SIZE, 0);
    const int rc = device.read_summary_area(slots.data(), SUMMARY_SLOTS);
    if (rc != 0) return rc;
    for (uint32_t k = 0; k < SUMMARY_SLOTS; ++k) {
        Summary(slots.data() + size_t(k) * SUMMARY_RECORD_SIZE).fill_record(dst[k]);
    }
    return 0;
}
QZ_NO_THROW(ERR_NO_MEMORY)

QZ_EXTERN_C_END
