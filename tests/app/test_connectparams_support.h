#pragma once
// Helpers of the connection settings, about box and key-macro tests.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace apptest {

// Runs a command that shows modal windows; `inspect` sees each one before it
// is closed. Returns how many were shown.
inline int RunClosingModals(const std::function<void()>& command, const std::function<void(QWidget*)>& inspect) {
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

// Saves a window's picture for a look by eye: $VOSTREL_SHOTS/<name>.png.
inline void SaveShot(QWidget& w, const char* name) {
    const QByteArray dir = qgetenv("VOSTREL_SHOTS");
    if (dir.isEmpty()) return;
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    w.hide();
}

}  // namespace apptest
