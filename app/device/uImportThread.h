#pragma once
// Reads the terminal's goods slots from index 0 upwards into the goods buffer.
#include "device/uTransferThread.h"

class ImportThread : public TransferThread {
public:
    using TransferThread::TransferThread;

protected:
    void Execute() override;

private:
    // One chunk; false when the loop should end.
    bool TransferPass(GoodsRecord* records);
};
