/*
 * Reads goods slots in chunks and appends them to the ring buffer. Each pass fits the chunk to the
 * free room, hangs three new text buffers into every record, reads, and hands the records over
 * together with their texts. A failed read, too little room, a stop request or the record limit
 * ends the loop.
 */
#include "device/uImportThread.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int MaxGoodsRecords = 2000;
constexpr uint32_t RecordSize = sizeof(GoodsRecord);
}  // namespace

void ImportThread::Execute() {
    FError = 0;
    if (Connect()) {
        DoConnected();
        if (FError == 0) {
            std::vector<GoodsRecord> records(std::max(FChunk, 0));  // zero-filled
            while (!isInterruptionRequested() && TransferPass(records.data())) {
            }
        }
        Disconnect();
    }
    DoDone();
}

bool ImportThread::TransferPass(GoodsRecord* records) {
    if (FChunk <= 0) return false;
    const uint32_t freeBytes = qz_buf_getfree(FBuffer);
    if (freeBytes < RecordSize) return false;
    const int n = std::min<uint32_t>(FChunk, freeBytes / RecordSize);

    // The library copies texts without a terminator, so each buffer starts zeroed.
    for (int i = 0; i < n; ++i) {
        records[i].intcode = AllocGoodsString(RecordStringBufferSize);
        records[i].name = AllocGoodsString(RecordStringBufferSize);
        records[i].barcode = AllocGoodsString(RecordStringBufferSize);
    }
    FError = qz_vostrel_read_goods(FDevice, records, static_cast<uint16_t>(FDone), static_cast<uint16_t>(n));
    if (FError != 0) {
        // Nothing has reached the buffer yet, so all texts of this pass are still owned here.
        for (int i = 0; i < n; ++i) FreeGoodsStrings(records[i]);
        return false;
    }

    // From here the buffer owns the texts of the records it took.
    const uint32_t taken = qz_buf_add(FBuffer, reinterpret_cast<const uint8_t*>(records), n * RecordSize) / RecordSize;
    // Records the buffer did not accept keep their texts on this side: with n = 10 and 8 taken,
    // records 8 and 9 are freed.
    for (int i = static_cast<int>(taken); i < n; ++i) FreeGoodsStrings(records[i]);

    FDone += n;
    DoProgress();
    return !FStop && FDone < MaxGoodsRecords;
}
