#include "core/uWholeFile.h"

#include <QSaveFile>

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* reason) {
    QSaveFile file(path);
    // Only a temporary file refused for the folder's permissions (EACCES)
    // gives way to the write in place; a file the user may not write, a full
    // disk or a name too long still refuse the save.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        if (reason) *reason = file.errorString();
        return false;
    }
    // A write the system stops part-way (a file-size limit, a full disk) may
    // show only when the buffer goes out, so flush() runs before commit(),
    // which would otherwise put the short file in place.
    if (file.write(bytes) == bytes.size() && file.flush()) {
        if (file.commit()) return true;
        if (reason) *reason = file.errorString();
        return false;
    }
    if (reason) *reason = file.errorString();
    // The temporary file goes. A file written in place keeps what reached it:
    // left uncommitted, it would be removed as a temporary file is.
    file.cancelWriting();
    file.commit();
    return false;
}
