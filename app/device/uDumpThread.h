#pragma once
// Reads the terminal's 256-byte memory blocks from block 0 upwards into the
// dump buffer.
#include "device/uTransferThread.h"

class DumpThread : public TransferThread {
public:
    using TransferThread::TransferThread;

protected:
    void Execute() override;

private:
    bool TransferPass(uint8_t* blocks);
};
