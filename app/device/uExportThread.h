#pragma once
// Erases the terminal's goods table, then writes the records of the goods
// buffer from slot 0 upwards in the order they lie in the buffer.
#include "device/uTransferThread.h"

class ExportThread : public TransferThread {
public:
    using TransferThread::TransferThread;

protected:
    void Execute() override;

private:
    bool TransferPass(GoodsRecord* records);
};
