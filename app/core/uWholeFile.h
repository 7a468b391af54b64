#pragma once
// Files the program writes are written whole or not at all, wherever the
// folder lets a temporary file be made beside them.
#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` through a temporary file beside it that replaces
// the old file only once the new one is complete, so a full disk or a write
// stopped part-way leaves the old file as it was. Where the folder lets no
// file be made (a program folder an administrator set up) but the file
// itself may be written, it is written in place, as a settings file always
// was there. False when it could not be written, with the system's reason
// in `reason`.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
