#pragma once
// Shared pieces of the window tests: a fault on one call of the next device
// action, and a look at the modal window a command shows.
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "qz_vostrel.h"
#include "termsim/Simulator.h"

namespace apptest {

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

// Spoils the n-th request of the next action (0 = its first request after the
// open) `times` times with `fault`; a refusal answers `param` as its status.
inline void SpoilActionCall(termsim::Simulator& sim, int n, termsim::Fault fault, int times = 1, uint32_t param = 0) {
    const int skip = OpenRequestCount(sim) + n;
    // A delay of 0 ms answers normally but takes its place in the fault queue.
    if (skip > 0) sim.injectFault(termsim::Fault::Delay, skip, 0);
    sim.injectFault(fault, times, param);
}

// Runs a command that may show a modal window; `inspect` sees each window
// once, which is then closed. Returns how many modal windows were shown.
inline int RunWithModal(const std::function<void()>& command, const std::function<void(QWidget*)>& inspect) {
    int shown = 0;
    QPointer<QWidget> seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == seen) return;
        seen = w;
        ++shown;
        if (inspect) inspect(w);
        w->close();
    });
    poll.start();
    command();
    poll.stop();
    return shown;
}

// Runs a gesture that may open a popup menu, shown at once or run in its own
// loop; returns the menu's entries (none when no menu opened) and closes it.
inline QStringList MenuOpenedBy(const std::function<void()>& gesture) {
    QStringList entries;
    bool opened = false;
    auto take = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        if (!opened)
            for (const QAction* a : menu->actions())
                if (!a->isSeparator()) entries << a->text();
        opened = true;
        menu->close();
    };
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, take);
    poll.start();
    gesture();
    QApplication::processEvents();
    take();
    poll.stop();
    return entries;
}

// Runs a command that must show exactly one window, of type Form, over
// `owner` and titled `title` (UTF-8); `inspect` sees it before it is closed.
template <typename Form>
void ExpectOneWindow(const std::function<void()>& command, const QWidget* owner, const char* title,
                     const std::function<void(Form&)>& inspect) {
    SCOPED_TRACE(title);
    const int windows = RunWithModal(command, [&](QWidget* modal) {
        auto* form = qobject_cast<Form*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(title));
        EXPECT_EQ(form->parentWidget(), owner);
        if (inspect) inspect(*form);
    });
    EXPECT_EQ(windows, 1);
}

// Exactly one message was shown: `prefix` (UTF-8) and a failure code other than 0.
inline ::testing::AssertionResult OneFailureMessage(const QStringList& messages, const char* prefix) {
    if (messages.size() != 1)
        return ::testing::AssertionFailure() << messages.size() << " messages: " << messages.join(" | ").toStdString();
    const QString& m = messages[0];
    const QString start = QString::fromUtf8(prefix);
    if (!m.startsWith(start))
        return ::testing::AssertionFailure() << m.toStdString() << " (expected " << prefix << "<code>)";
    if (m == start + QLatin1Char('0'))
        return ::testing::AssertionFailure() << m.toStdString() << " carries no failure code";
    return ::testing::AssertionSuccess();
}

}  // namespace apptest
