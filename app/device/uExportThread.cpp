/*
 * Replaces the terminal's goods with the records waiting in the ring buffer. After a successful
 * erase, each pass takes out whole records, writes them from slot FDone on and reports progress. A
 * failed erase skips the passes, but the disconnection and the done event still follow.
 */
#include "device/uExportThread.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int MaxGoodsRecords = 2000;
constexpr uint32_t RecordSize = sizeof(GoodsRecord);
}  // namespace

void ExportThread::Execute() {
    FError = 0;
    if (Connect()) {
        DoConnected();
        FError = qz_vostrel_erase_goods(FDevice);
        if (FError == 0) {
            std::vector<GoodsRecord> records(std::max(FChunk, 0));
            while (!isInterruptionRequested() && TransferPass(records.data())) {
            }
        }
        Disconnect();
    }
    DoDone();
}

bool ExportThread::TransferPass(GoodsRecord* records) {
    const uint32_t used = qz_buf_getused(FBuffer);
    if (used == 0 || FChunk <= 0) return false;
    // Dividing and multiplying again drops a partial record, so the buffer is read only at record
    // boundaries.
    const uint32_t wanted = std::min<uint32_t>(used, FChunk * RecordSize) / RecordSize * RecordSize;
    if (wanted == 0) return false;
    const int n = qz_buf_get(FBuffer, reinterpret_cast<uint8_t*>(records), wanted, 1) / RecordSize;

    // The records are out of the buffer, so their texts are ours to free.
    FError = qz_vostrel_write_goods(FDevice, records, static_cast<uint16_t>(FDone), static_cast<uint16_t>(n));
    // This comes before the error test so that a failed write does not leak the texts.
    for (int i = 0; i < n; ++i) FreeGoodsStrings(records[i]);
    if (FError != 0) return false;

    FDone += n;
    DoProgress();
    return !FStop && FDone < MaxGoodsRecords;
}
