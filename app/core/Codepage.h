#pragma once
// Windows-1251 text at every library and file boundary. The libraries and the
// files keep 8-bit bytes; the GUI works in QString.
#include <QByteArray>
#include <QString>

namespace platform {

// Characters without a Windows-1251 byte become '?'.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);
// A NUL-terminated byte string; null gives an empty text.
QString FromAnsi(const char* text);

}  // namespace platform
