/*
 * Holds what the transfer workers share: the launch, the connection, the events and the counted
 * goods texts. Launch stores its arguments before starting the thread, so Execute finds them set.
 * The events run in the GUI thread while the worker is blocked, which is how a handler's stop
 * answer gets into FStop before the worker reads it.
 */
#include "device/uTransferThread.h"

#include <QMetaObject>

#include "core/Codepage.h"

#include <atomic>
#include <cstdlib>

namespace {
// Atomic because texts can be allocated in a worker and freed or counted in another thread.
std::atomic<long> liveStrings{0};
}

char* AllocGoodsString(std::size_t size) {
    char* p = static_cast<char*>(std::calloc(size, 1));
    if (p) ++liveStrings;
    return p;
}

void FreeGoodsString(char* text) {
    if (!text) return;
    --liveStrings;
    std::free(text);
}

void FreeGoodsStrings(GoodsRecord& record) {
    FreeGoodsString(record.intcode);
    FreeGoodsString(record.name);
    FreeGoodsString(record.barcode);
    // Cleared pointers make a second call on the same record do nothing.
    record.intcode = record.name = record.barcode = nullptr;
}

long LiveGoodsStrings() { return liveStrings.load(); }

TransferThread::TransferThread(QObject* parent) : QThread(parent) {}

TransferThread::~TransferThread() { wait(); }

void TransferThread::Launch(const QString& address, uint16_t port, BufferHandle buffer, int chunk) {
    FAddress = address;
    FPort = port;
    FBuffer = buffer;
    FChunk = chunk;
    start();
}

bool TransferThread::Connect() {
    const QByteArray host = platform::ToAnsi(FAddress);
    FDevice = qz_vostrel_open(host.constData(), FPort);
    FError = qz_vostrel_getlasterror(FDevice);
    if (FError != 0) {
        qz_vostrel_close(FDevice);
        FDevice = nullptr;
        return false;
    }
    return true;
}

void TransferThread::Disconnect() {
    qz_vostrel_close(FDevice);
    FDevice = nullptr;
    msleep(100);
}

void TransferThread::Synchronize(const std::function<void()>& fn) {
    // The thread object lives in the GUI thread, so the call runs there.
    QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void TransferThread::DoConnected() {
    Synchronize([this] {
        if (OnConnected) OnConnected();
    });
}

void TransferThread::DoProgress() {
    Synchronize([this] {
        // Starts as false for each event, so without a handler the transfer goes on.
        bool stop = false;
        if (OnProgress) OnProgress(FDone, stop);
        FStop = stop;
    });
}

void TransferThread::DoDone() {
    Synchronize([this] {
        if (OnDone) OnDone(FError);
    });
}
