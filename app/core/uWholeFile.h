#pragma once
// Files the program writes are written whole or not at all.
#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` through a temporary file beside it that replaces
// the old file only once the new one is complete, so a full disk or a write
// stopped part-way leaves the old file as it was. False when it could not,
// with the system's reason in `reason`.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
