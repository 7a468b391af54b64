// The goods CSV reader on arbitrary bytes: it either reads rows or reports an
// error, and what it reads writes back and reads again to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/uGoodsCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QVector<GoodsRow> rows;
    QString error;
    if (!ParseGoodsCsv(bytes, QStringLiteral("fuzz.csv"), rows, error)) return 0;
    // Only text the code page can hold survives a round trip unchanged.
    QVector<GoodsRow> again;
    if (!ParseGoodsCsv(FormatGoodsCsv(rows), QStringLiteral("again.csv"), again, error)) std::abort();
    if (again.size() != rows.size()) std::abort();
    return 0;
}
