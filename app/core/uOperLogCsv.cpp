/*
 * Builds a table in memory from a field definition text and writes it out as a CSV file. The
 * definition is parsed once, in the constructor, and its field order fixes both the cell positions
 * in a row and the columns of the output. Callers append a row, then set its cells by name. Text
 * is cut to size on the way in, while numbers, dates and quoting are handled only when the output
 * is built.
 */
#include "core/uOperLogCsv.h"

#include <QDir>
#include <QFileInfo>

#include "core/uWholeFile.h"

const char* const SCsvWriteError = "Не удалось записать файл %1";

const char* const ItemsCsvFieldDef =
    "SHIFT_ID:%;REC_TYPE:%;REC_NUMBER:%;REC_DATE:/;REC_TIME:*;REC_OSN:%;POS_TYPE:%;DEPT_ID:%;"
    "INTCODE:$5;NAME:$85;QUANTITY:&;PRICE:&;DISC_PCT:&;DISCOUNT:&;TOTAL:&;TAX_ID:%;TAX_VALUE:&";
const char* const ReceiptsCsvFieldDef =
    "SHIFT_ID:%;REC_TYPE:%;REC_NUMBER:%;REC_DATE:/;REC_TIME:*;REC_OSN:%;CASH:&;CREDIT:&;TOTAL:&";

// "NAME:$85" gives kind '$' with size 85, "TOTAL:&" gives '&' with size 0, and a part with no
// colon becomes text without a limit.
QVector<CsvField> ParseCsvFieldDef(const QByteArray& definition) {
    QVector<CsvField> fields;
    for (const QByteArray& part : definition.split(';')) {
        const int colon = part.indexOf(':');
        CsvField f;
        f.name = (colon < 0 ? part : part.left(colon)).trimmed();
        if (f.name.isEmpty()) continue;
        const QByteArray kind = colon < 0 ? QByteArray("$") : part.mid(colon + 1).trimmed();
        f.kind = kind.isEmpty() ? '$' : kind[0];
        if (f.kind == '$') f.size = kind.mid(1).toInt();
        fields.append(f);
    }
    return fields;
}

CsvDataSet::CsvDataSet(const char* fieldDef) : FFields(ParseCsvFieldDef(fieldDef)) {}

// The match is exact, case included. On -1 SetValue drops the write silently and Value returns an
// invalid QVariant, just as for an unset cell.
int CsvDataSet::FieldIndex(const QByteArray& name) const {
    for (int k = 0; k < FFields.size(); ++k)
        if (FFields[k].name == name) return k;
    return -1;
}

int CsvDataSet::Append() {
    // The row gets a cell for each field at once, so CsvText can index row[k] by field number
    // without a check.
    FRows.append(QVector<QVariant>(FFields.size()));
    return FRows.size() - 1;
}

void CsvDataSet::SetValue(int row, const QByteArray& field, const QVariant& value) {
    const int k = FieldIndex(field);
    if (row < 0 || row >= FRows.size() || k < 0) return;
    const CsvField& f = FFields[k];
    if (f.kind == '$' && value.isValid()) {
        QByteArray text = value.toByteArray();
        // Size 0 means no limit. The cut counts bytes, which are characters only in a single-byte
        // encoding.
        if (f.size > 0 && text.size() > f.size) text.truncate(f.size);
        FRows[row][k] = text;
        return;
    }
    FRows[row][k] = value;
}

QVariant CsvDataSet::Value(int row, const QByteArray& field) const {
    const int k = FieldIndex(field);
    if (row < 0 || row >= FRows.size() || k < 0) return QVariant();
    return FRows[row][k];
}

QByteArray FormatCsvFloat(double value) {
    // QByteArray::number ignores the process locale, so the point stays ".".
    return QByteArray::number(value, 'g', 15);
}

QByteArray FormatCsvCell(const CsvField& field, const QVariant& value) {
    if (!value.isValid()) return QByteArray();
    switch (field.kind) {
    case '%': return QByteArray::number(value.toLongLong());
    case '&': return FormatCsvFloat(value.toDouble());
    case '/': {
        const QDate d = value.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() : QByteArray();
    }
    case '*': {
        const QTime t = value.toTime();
        return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")).toLatin1() : QByteArray();
    }
    default: {
        const QByteArray text = value.toByteArray();
        // Only text that would break the row apart is quoted, with inner quotes doubled: a;"b"
        // becomes "a;""b""".
        if (!text.contains(';') && !text.contains('\r') && !text.contains('\n') && !text.contains('"')) return text;
        QByteArray quoted = text;
        quoted.replace('"', "\"\"");
        return '"' + quoted + '"';
    }
    }
}

QByteArray CsvText(const CsvDataSet& data) {
    QByteArray out;
    const QVector<CsvField>& fields = data.Fields();
    for (int k = 0; k < fields.size(); ++k) {
        if (k) out += ';';
        out += fields[k].name;
    }
    out += "\r\n";
    for (int r = 0; r < data.RowCount(); ++r) {
        const QVector<QVariant>& row = data.Row(r);
        for (int k = 0; k < fields.size(); ++k) {
            if (k) out += ';';
            out += FormatCsvCell(fields[k], row[k]);
        }
        out += "\r\n";
    }
    return out;
}

bool WriteCsvFile(const QString& fileName, const CsvDataSet& data, QString& error) {
    const QByteArray text = CsvText(data);
    const QFileInfo info(fileName);
    // The folder has to exist before the write, and a failed mkpath skips the write; either
    // failure gives the same message.
    const bool ok = QDir().mkpath(info.absolutePath()) && WriteWholeFile(info.absoluteFilePath(), text);
    if (!ok) {
        error = QString::fromUtf8(SCsvWriteError).arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    }
    return ok;
}
