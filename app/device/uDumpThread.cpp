/*
 * Copies terminal memory into the ring buffer in runs of whole blocks. Execute connects, repeats
 * TransferPass until it returns false or an interruption is requested, then disconnects. The done
 * event follows in either case, also when the connection failed.
 */
#include "device/uDumpThread.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int DumpBlockCount = 4096;
constexpr uint32_t DumpBlockSize = 256;
}  // namespace

void DumpThread::Execute() {
    FError = 0;
    if (Connect()) {
        DoConnected();
        if (FError == 0) {
            std::vector<uint8_t> blocks(static_cast<size_t>(std::max(FChunk, 0)) * DumpBlockSize);
            while (!isInterruptionRequested() && TransferPass(blocks.data())) {
            }
        }
        Disconnect();
    }
    DoDone();
}

bool DumpThread::TransferPass(uint8_t* blocks) {
    if (FChunk <= 0) return false;
    const uint32_t freeBytes = qz_buf_getfree(FBuffer);
    if (freeBytes < DumpBlockSize) return false;
    // Rounds down to blocks that fit: 1000 free bytes and a chunk of 8 give 3.
    const int n = std::min<uint32_t>(FChunk, freeBytes / DumpBlockSize);

    FError = qz_vostrel_sys_2(FDevice, blocks, static_cast<uint16_t>(FDone), static_cast<uint16_t>(n));
    if (FError != 0) return false;
    qz_buf_add(FBuffer, blocks, n * DumpBlockSize);

    FDone += n;
    DoProgress();
    return !FStop && FDone < DumpBlockCount;
}
