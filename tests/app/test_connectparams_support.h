#pragma once
// Helpers of the connection settings, about box and key-macro tests.
#include <QApplication>
#include <QWidget>

#include "WindowTestSupport.h"

namespace apptest {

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
