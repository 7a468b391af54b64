#pragma once
// Shared pieces of the departments and limits window tests: where the tables
// lie in the demo terminal, how many requests an open costs, and a way to look
// at a modal window while its command runs.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "AppTestSupport.h"
#include "qz_vostrel.h"

namespace apptest {

// The standard memory map puts the settings region at block 5.
constexpr uint32_t SystemBlockNo = 5;
constexpr uint32_t DeptBlockNo = 5 + 4;
constexpr uint8_t CmdWriteBlocks = 0xC3;

inline std::vector<uint8_t> Bytes(const QByteArray& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// Requests one qz_vostrel_open makes (memory map, version); faults injected
// after this many go to the action's own calls.
inline int OpenRequestCount(termsim::Simulator& sim) {
    sim.clearRequests();
    DeviceHandle h = qz_vostrel_open("127.0.0.1", sim.port());
    qz_vostrel_close(h);
    const int n = static_cast<int>(sim.requests().size());
    sim.clearRequests();
    return n;
}

// Spoils the n-th request of the next action (0 = its first call after the
// open); a refusal answers `param` as its status.
inline void FailActionCall(termsim::Simulator& sim, int n, termsim::Fault fault = termsim::Fault::Refuse,
                           uint32_t param = 7) {
    const int skip = OpenRequestCount(sim) + n;
    // A delay of 0 ms answers normally but takes its place in the fault queue.
    if (skip > 0) sim.injectFault(termsim::Fault::Delay, skip, 0);
    sim.injectFault(fault, 1, param);
}

// Runs a command that may show a modal window; `inspect` sees the window
// (closed right after). Returns how many modal windows were shown.
inline int RunWithModal(const std::function<void()>& command, const std::function<void(QWidget*)>& inspect) {
    int shown = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        ++shown;
        if (inspect) inspect(w);
        w->close();
    });
    poll.start();
    command();
    poll.stop();
    return shown;
}

}  // namespace apptest
