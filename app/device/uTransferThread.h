#pragma once
// Common frame of the three transfer workers (goods import and export, memory
// dump). A worker opens its own connection, moves items between the terminal
// and a ring buffer owned by the main window, and reports to the GUI thread
// through three events that run there while the worker waits.
#include <QString>
#include <QThread>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "device/uVostrelWrappers.h"
#include "qz_vostrel.h"
#include "qzutils.h"

using TTransferProgressEvent = std::function<void(int done, bool& stop)>;
using TTransferDoneEvent = std::function<void(int error)>;
using TTransferConnectedEvent = std::function<void()>;

// Text buffers hung into goods records. Whoever takes a record out of the goods
// buffer frees its texts with FreeGoodsStrings; the live count lets tests see
// that nothing leaks and nothing is freed twice.
char* AllocGoodsString(std::size_t size);
void FreeGoodsString(char* text);
void FreeGoodsStrings(GoodsRecord& record);
long LiveGoodsStrings();

// Zero-filled buffer size for every text a goods read may fill: RecordStringBufferSize.

class TransferThread : public QThread {
public:
    explicit TransferThread(QObject* parent = nullptr);
    // Waits for the thread: the object may go only after its body has ended.
    ~TransferThread() override;

    // Keeps the connection data and the buffer, then starts the thread.
    void Launch(const QString& address, uint16_t port, BufferHandle buffer, int chunk);

    TTransferProgressEvent OnProgress;
    TTransferDoneEvent OnDone;
    TTransferConnectedEvent OnConnected;

protected:
    void run() final { Execute(); }
    virtual void Execute() = 0;

    // Opens FDevice and sets FError; on failure the handle is closed again.
    bool Connect();
    // Closes FDevice and gives the terminal a moment before the done event.
    void Disconnect();

    // These run in the GUI thread; the worker waits until each has run.
    void DoConnected();
    void DoProgress();
    void DoDone();

    DeviceHandle FDevice = nullptr;
    BufferHandle FBuffer = nullptr;
    int FChunk = 0;
    int FDone = 0;
    int FError = 0;
    QString FAddress;
    uint16_t FPort = 0;
    bool FStop = false;

private:
    void Synchronize(const std::function<void()>& fn);
};
