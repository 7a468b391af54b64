#include "platform/AppFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace platform {

namespace {

// fonts-wine's Tahoma, in a folder fontconfig does not index. Only the
// regular face: its tahomabd.ttf draws thin strokes, while Qt's emboldened
// regular face looks bold.
const char* const WineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

bool HasFamily(const QString& family) { return QFontDatabase::families().contains(family, Qt::CaseInsensitive); }

}  // namespace

bool InstallApplicationFont() {
    const QString tahoma = QStringLiteral("Tahoma");
    if (!HasFamily(tahoma)) QFontDatabase::addApplicationFont(QString::fromLatin1(WineTahoma));
    if (!HasFamily(tahoma)) return false;
    QApplication::setFont(QFont(tahoma, 8));
    return true;
}

}  // namespace platform
