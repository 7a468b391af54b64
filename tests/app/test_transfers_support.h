#pragma once
// Helpers of the transfer tests: goods slots written straight into the
// simulator's memory, records taken out of a goods buffer, and a bounded run
// of the modal progress window.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/uDumpThread.h"
#include "device/uExportThread.h"
#include "device/uImportThread.h"
#include "dialogs/fProgress.h"
#include "qz_vostrel.h"
#include "qzutils.h"
#include "termsim/Simulator.h"

namespace transfers_test {

constexpr uint32_t kGoodsFirstBlock = 2961;  // goods region of the standard map
constexpr uint32_t kGoodsSlotSize = 128;

inline uint32_t slotOffset(uint32_t slot) { return kGoodsFirstBlock * 256 + slot * kGoodsSlotSize; }

// One goods slot as the terminal keeps it; no bar code. price in 1/10000 units.
inline void writeSlot(termsim::Simulator& sim, uint32_t slot, uint16_t number, const std::string& intcode,
                      const std::string& name, uint8_t dept, uint64_t price) {
    uint8_t rec[kGoodsSlotSize] = {};
    rec[0] = uint8_t(number);
    rec[1] = uint8_t(number >> 8);
    rec[2] = dept;
    std::memcpy(rec + 3, intcode.data(), std::min<size_t>(intcode.size(), 5));
    std::memset(rec + 9, 0xFF, 7);
    std::memcpy(rec + 16, name.data(), std::min<size_t>(name.size(), 84));
    for (int i = 0; i < 8; ++i) rec[101 + i] = uint8_t(price >> (8 * i));
    uint8_t x = 0;
    for (int i = 0; i < 127; ++i) x ^= rec[i];
    rec[127] = x;
    sim.write(slotOffset(slot), rec, kGoodsSlotSize);
}

inline void emptySlot(termsim::Simulator& sim, uint32_t slot) { sim.fill(slotOffset(slot), kGoodsSlotSize, 0xFF); }

inline uint16_t slotNumber(const termsim::Simulator& sim, uint32_t slot) {
    const auto b = sim.read(slotOffset(slot), 2);
    return uint16_t(b[0] | b[1] << 8);
}

inline std::string slotName(const termsim::Simulator& sim, uint32_t slot) {
    const auto b = sim.read(slotOffset(slot) + 16, 85);
    return std::string(reinterpret_cast<const char*>(b.data()), strnlen(reinterpret_cast<const char*>(b.data()), 85));
}

struct TakenRecord {
    int number;
    std::string intcode, name, barcode;
    int dept;
    double price;
};

// Takes every record out of the buffer, copies it and frees its texts.
inline std::vector<TakenRecord> takeRecords(BufferHandle buffer) {
    std::vector<TakenRecord> out;
    GoodsRecord r;
    while (qz_buf_get(buffer, reinterpret_cast<uint8_t*>(&r), sizeof r, 1) == sizeof r) {
        auto text = [](const char* p) { return p ? std::string(p) : std::string(); };
        out.push_back({r.number, text(r.intcode), text(r.name), text(r.barcode), r.dept, r.price});
        FreeGoodsStrings(r);
    }
    return out;
}

// Adds a record whose texts the buffer then owns.
inline void addRecord(BufferHandle buffer, int16_t number, const char* intcode, const char* name, uint8_t dept,
                      double price) {
    GoodsRecord r;
    std::memset(&r, 0, sizeof r);
    auto dup = [](const char* s) {
        char* p = AllocGoodsString(std::strlen(s) + 1);
        std::memcpy(p, s, std::strlen(s) + 1);
        return p;
    };
    r.number = number;
    r.intcode = dup(intcode);
    r.name = dup(name);
    r.dept = dept;
    r.price = price;
    ASSERT_EQ(qz_buf_add(buffer, reinterpret_cast<const uint8_t*>(&r), sizeof r), sizeof r);
}

// Shows the window modally; a worker still running after the time limit is
// asked to end, so a broken transfer fails the test instead of hanging it.
inline void runModal(TFmProgress& p, int limitMs = 60000) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&p] {
        ADD_FAILURE() << "transfer did not finish in time";
        for (QThread* t : {static_cast<QThread*>(p.FImportThread), static_cast<QThread*>(p.FExportThread),
                           static_cast<QThread*>(p.FDumpThread)})
            if (t) t->requestInterruption();
    });
    watchdog.start(limitMs);
    p.exec();
}

// A loopback port on which nothing listens.
inline uint16_t closedPort() {
    termsim::Simulator s;
    const uint16_t port = s.start();
    s.stop();
    return port;
}

}  // namespace transfers_test

namespace transfers_test {

// While a command runs its modal progress window, asks a worker that is still
// running after the time limit to end, so a broken transfer fails the test
// instead of hanging it.
class TransferWatchdog {
public:
    explicit TransferWatchdog(int limitMs = 60000) {
        QObject::connect(&FTimer, &QTimer::timeout, [] {
            auto* p = qobject_cast<TFmProgress*>(QApplication::activeModalWidget());
            if (!p) return;
            ADD_FAILURE() << "transfer did not finish in time";
            for (QThread* t : {static_cast<QThread*>(p->FImportThread), static_cast<QThread*>(p->FExportThread),
                               static_cast<QThread*>(p->FDumpThread)})
                if (t) t->requestInterruption();
        });
        FTimer.setSingleShot(true);
        FTimer.start(limitMs);
    }

private:
    QTimer FTimer;
};

}  // namespace transfers_test
