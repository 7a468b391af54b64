// Journal splitting and conversion on arbitrary joined records: the whole
// list, and one operation whose header is the first record.
#include <cstddef>
#include <cstdint>

#include "Operations.h"
#include "qz_vostrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        vostrel::OperationList list;
        list.parse(data, size);
        qz_vostrel_free_operation_list(list.to_array());
    }
    if (size >= vostrel::JOURNAL_RECORD_SIZE) {
        vostrel::Operation operation(data);
        operation.parse_records(data + vostrel::JOURNAL_RECORD_SIZE,
                                (size - vostrel::JOURNAL_RECORD_SIZE) / vostrel::JOURNAL_RECORD_SIZE);
        qz_vostrel_free_operation(operation.to_record());
    }
    return 0;
}
