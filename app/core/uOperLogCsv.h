#pragma once
// The journal's CSV datasets: fields declared by a definition text
// ("NAME:kind;..." with % integer, & floating point, / date, * time, $n text
// of at most n characters), rows in the order they were added, and the
// writer of the exact file format: header line, ";" between cells, CR LF
// after every line, Windows-1251 text without a byte-order mark.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>

#include <cstdint>

extern const char* const SCsvWriteError;  // "Не удалось записать файл %1"

extern const char* const ItemsCsvFieldDef;
extern const char* const ReceiptsCsvFieldDef;

struct CsvField {
    QByteArray name;
    char kind = '$';  // '%', '&', '/', '*' or '$'
    int size = 0;     // '$': at most this many characters
};

// The fields of a definition text, in its order; parts without a name are skipped.
QVector<CsvField> ParseCsvFieldDef(const QByteArray& definition);

// A cell's value by field kind: '%' qint64, '&' double, '/' QDate, '*' QTime,
// '$' QByteArray of ANSI text; an invalid QVariant is a cell never set.
class CsvDataSet {
public:
    explicit CsvDataSet(const char* fieldDef);

    const QVector<CsvField>& Fields() const { return FFields; }
    int FieldIndex(const QByteArray& name) const;
    int RowCount() const { return FRows.size(); }
    // Appends a row of unset cells and returns its number.
    int Append();
    // Texts are cut to the field's size.
    void SetValue(int row, const QByteArray& field, const QVariant& value);
    QVariant Value(int row, const QByteArray& field) const;
    const QVector<QVariant>& Row(int row) const { return FRows.at(row); }
    void Clear() { FRows.clear(); }

private:
    QVector<CsvField> FFields;
    QVector<QVector<QVariant>> FRows;
};

// One cell as the file holds it.
QByteArray FormatCsvCell(const CsvField& field, const QVariant& value);
// The shortest general form with at most 15 significant digits and "." as
// decimal point (12.5, -3, 0.0001).
QByteArray FormatCsvFloat(double value);
// Header line and every row, each line ending in CR LF.
QByteArray CsvText(const CsvDataSet& data);
// Writes the file, creating missing folders and replacing an existing file;
// false with the message to show when it could not be written.
bool WriteCsvFile(const QString& fileName, const CsvDataSet& data, QString& error);
