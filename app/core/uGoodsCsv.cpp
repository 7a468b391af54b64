/*
 * Converts goods rows to the bytes of a CSV file and back. Saving formats all rows in memory and
 * writes them in one step. Loading decodes the bytes, lets SplitCsv cut them into lines and cells,
 * maps the header to field numbers and then fills one row per line. Structural errors stop the
 * load with a message, while a department or price that cannot be read just leaves its field
 * empty. The caller's rows are replaced only after the whole text has been accepted.
 */
#include "core/uGoodsCsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "core/Codepage.h"
#include "core/uWholeFile.h"

namespace {

// The order of the header names. FormatGoodsCsv writes the cells of a row in this same order by
// hand, so a change here needs the same change there.
const int kCsvFields[] = {FieldIntcode, FieldName, FieldBarcode, FieldDept, FieldPrice};

// Quotes a cell only if it holds a separator, a quote or a line break: a;"b" becomes "a;""b""",
// which SplitCsv reads back as the same text.
QString QuoteCell(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Shortest general form, up to 15 significant digits, "." whatever the locale.
QString PriceCell(double price) { return QString::number(price, 'g', 15); }

// One logical line of the file: its cells and the line number it started on.
struct CsvLine {
    QStringList cells;
    // Kept with the line because a quoted cell may span several file lines, so the index in the
    // list does not give the place in the file.
    int number = 0;
    bool blank = false;  // an empty line
};

// Splits the text into lines and cells. A line ends at CR, LF or CR LF outside
// quotes; inside quotes those belong to the cell.
bool SplitCsv(const QString& text, const QString& fileName, QVector<CsvLine>& lines, QString& error) {
    const QChar quote = QLatin1Char('"');
    int lineNo = 1;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        CsvLine line;
        line.number = lineNo;
        QString cell;
        bool lineEnded = false;
        bool cellQuoted = false;
        bool sawSeparator = false;
        // Each pass handles one quoted cell or one character. A quote opens a quoted cell only as
        // the first character of the cell; later, as in 15" pipe, it is plain text.
        while (i < n && !lineEnded) {
            QChar c = text.at(i);
            if (cell.isEmpty() && !cellQuoted && c == quote) {
                // A quoted cell: up to the closing quote, "" standing for one quote.
                cellQuoted = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    c = text.at(i);
                    if (c == quote) {
                        // Looks one character ahead to tell a doubled quote from the closing one;
                        // both characters are consumed here.
                        if (i + 1 < n && text.at(i + 1) == quote) {
                            cell += quote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Counts line ends inside the cell for later messages. The CR of a CR LF pair
                    // is passed over and its LF counted, so the pair adds one.
                    if (c == QLatin1Char('\n') ||
                        (c == QLatin1Char('\r') && !(i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))))
                        ++lineNo;
                    cell += c;
                    ++i;
                }
                // The message gives the line where this record began; by now the scan has run to
                // the end of the text.
                if (!closed) {
                    error = QStringLiteral("Ошибка в строке %1 файла %2: не закрыты кавычки")
                                .arg(line.number)
                                .arg(fileName);
                    return false;
                }
                // After the closing quote only a separator, a line end or the end of the text is
                // accepted. The character is not consumed: the next pass of the loop handles it.
                if (i < n) {
                    c = text.at(i);
                    if (c != QLatin1Char(';') && c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
                        error = QStringLiteral("Ошибка в строке %1 файла %2: после закрывающей кавычки ожидается \";\"")
                                    .arg(lineNo)
                                    .arg(fileName);
                        return false;
                    }
                }
                continue;
            }
            if (c == QLatin1Char(';')) {
                line.cells.append(cell);
                cell.clear();
                cellQuoted = false;
                sawSeparator = true;
                ++i;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++i;
                // Takes CR LF as one line end; otherwise the LF would produce an extra blank line
                // and shift the numbering.
                if (c == QLatin1Char('\r') && i < n && text.at(i) == QLatin1Char('\n')) ++i;
                ++lineNo;
                lineEnded = true;
            } else {
                cell += c;
                ++i;
            }
        }
        // The last cell has no separator behind it and is added here. "a;" thus gives two cells,
        // the second one empty.
        line.cells.append(cell);
        // A line holding just "" or ";" is not blank and becomes a row with empty fields.
        line.blank = !sawSeparator && !cellQuoted && cell.isEmpty();
        lines.append(line);
    }
    return true;
}

// Checks that the cell is a whole number, not its range: 0 is kept, and ValidateGoodsRow marks it
// later.
std::optional<int> ParseDeptCell(const QString& cell) {
    bool ok = false;
    const int v = cell.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> ParsePriceCell(const QString& cell) {
    // A decimal comma is not in the accepted set, so "1,5" leaves the price empty, whereas "1.5"
    // and "1e3" are read.
    const QString t = cell.trimmed();
    // Plain decimal notation only: no hexadecimal, no "inf" or "nan".
    for (const QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
              c == QLatin1Char('e') || c == QLatin1Char('E')))
            return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // The table holds four decimals: a longer price is rounded as a typed one is.
    return ok && std::isfinite(v) ? std::optional<double>(HeldPrice(v)) : std::nullopt;
}

}  // namespace

QByteArray FormatGoodsCsv(const QVector<GoodsRow>& rows) {
    QString text;
    text.reserve(64 + rows.size() * 64);
    QStringList header;
    for (int f : kCsvFields) header.append(GoodsFieldName(f));
    text += header.join(QLatin1Char(';'));
    text += QLatin1String("\r\n");
    for (const GoodsRow& r : rows) {
        text += QuoteCell(r.intcode);
        text += QLatin1Char(';');
        text += QuoteCell(r.name);
        text += QLatin1Char(';');
        text += QuoteCell(r.barcode);
        text += QLatin1Char(';');
        // A missing department or price is written as an empty cell, which loading turns back into
        // a missing value.
        if (r.dept) text += QString::number(*r.dept);
        text += QLatin1Char(';');
        if (r.price) text += PriceCell(*r.price);
        text += QLatin1String("\r\n");
    }
    return platform::ToAnsi(text);
}

bool ParseGoodsCsv(const QByteArray& data, const QString& fileName, QVector<GoodsRow>& rows, QString& error) {
    // UTF-8 only when the file opens with a byte-order mark and the header
    // holds something after it.
    const int firstBreak = [&] {
        for (int k = 0; k < data.size(); ++k)
            if (data[k] == '\r' || data[k] == '\n') return k;
        return int(data.size());
    }();
    QString text;
    // The mark takes three bytes, so a first break at 4 or later means at least one header byte
    // follows it. With "NAME" after the mark the break is at 7.
    if (data.startsWith("\xEF\xBB\xBF") && firstBreak >= 4)
        text = QString::fromUtf8(data.constData() + 3, data.size() - 3);
    else
        text = platform::FromAnsi(data);

    QVector<CsvLine> lines;
    if (!SplitCsv(text, fileName, lines, error)) return false;

    // Header: names matched by name, any order and case; "NAME:$84" counts as NAME.
    QVector<int> columns;
    // An empty file is given one empty header name, so it ends in the empty-name error below
    // instead of loading as a list without rows.
    const QStringList header = lines.isEmpty() ? QStringList{QString()} : lines.first().cells;
    for (QString name : header) {
        // Cut before the blanks are trimmed, so that "NAME :$84" also becomes "NAME".
        const int colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0) name.truncate(colon);
        while (!name.isEmpty() && (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char('\t')))
            name.remove(0, 1);
        while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('\t'))) name.chop(1);
        const int field = GoodsFieldByName(name);
        // Tested before the lookup result, since an empty name is also unknown and would get the
        // less exact message.
        if (name.isEmpty()) {
            error = QStringLiteral("Пустое имя поля в заголовке файла %1").arg(fileName);
            return false;
        }
        // VALID is a known name but is refused: the mask is a result of checking a row, not part
        // of the goods data.
        if (field < 0 || field == FieldValid) {
            error = QStringLiteral("Неизвестное поле \"%1\" в заголовке файла %2").arg(name, fileName);
            return false;
        }
        // With repeats refused, no cell of a row can overwrite another.
        if (columns.contains(field)) {
            error = QStringLiteral("Поле \"%1\" повторяется в заголовке файла %2").arg(name, fileName);
            return false;
        }
        columns.append(field);
    }

    // Collected apart from rows, so an error in a later line leaves the caller's list untouched.
    QVector<GoodsRow> out;
    for (int k = 1; k < lines.size(); ++k) {
        const CsvLine& line = lines[k];
        if (line.blank) continue;
        // Fewer cells than header names are fine, and the missing fields keep their defaults. More
        // are refused, which also keeps columns[c] below within range. Under a two-name header
        // "a;b;" fails, as it has three cells.
        if (line.cells.size() > columns.size()) {
            error = QStringLiteral("Ошибка в строке %1 файла %2: полей больше, чем в заголовке")
                        .arg(line.number)
                        .arg(fileName);
            return false;
        }
        GoodsRow r;
        for (int c = 0; c < line.cells.size(); ++c) {
            const QString& cell = line.cells[c];
            const int field = columns[c];
            switch (field) {
            case FieldIntcode: r.intcode = cell.left(IntcodeSize); break;
            case FieldName: r.name = cell.left(NameSize); break;
            case FieldBarcode: r.barcode = cell.left(BarcodeSize); break;
            case FieldDept: r.dept = ParseDeptCell(cell); break;
            case FieldPrice: r.price = ParsePriceCell(cell); break;
            default: break;
            }
        }
        out.append(r);
    }
    rows = std::move(out);
    return true;
}

bool SaveGoodsCsv(const QString& fileName, const QVector<GoodsRow>& rows, QString& error) {
    const QFileInfo info(fileName);
    // Also succeeds when the folder is already there. Folders made here remain if the write then
    // fails.
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("Не удалось создать папку %1").arg(info.absolutePath());
        return false;
    }
    QString reason;
    if (!WriteWholeFile(fileName, FormatGoodsCsv(rows), &reason)) {
        error = QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, reason);
        return false;
    }
    return true;
}

bool LoadGoodsCsv(const QString& fileName, QVector<GoodsRow>& rows, QString& error) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, f.errorString());
        return false;
    }
    // Tested before reading, so that an oversized file is not loaded into memory first.
    if (f.size() > MaxGoodsCsvBytes) {
        error = QStringLiteral("Файл %1 слишком велик для списка товаров").arg(fileName);
        return false;
    }
    // readAll returns whatever it got before a failure, so the error state has to be asked for
    // separately, or a partial list could be taken for the whole file.
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        error = QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, f.errorString());
        return false;
    }
    return ParseGoodsCsv(data, fileName, rows, error);
}
