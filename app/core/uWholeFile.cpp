#include "core/uWholeFile.h"

#include <QSaveFile>

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* reason) {
    QSaveFile file(path);
    // A write the system stops part-way (a file-size limit, a full disk) may
    // show only when the buffer goes out, so flush() runs before commit(),
    // which would otherwise put the short file in place. A file that is not
    // committed is removed.
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit();
    if (!ok && reason) *reason = file.errorString();
    return ok;
}
