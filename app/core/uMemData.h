#pragma once
// An in-memory dataset for the journal windows: typed fields with null
// values, rows in the order they were appended, calculated fields, and the
// table model the grids and the card view show.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>

// Currency: a signed 64-bit count of 1/10000 of the unit.
constexpr int64_t CurrencyScale = 10000;

// value × scale as a currency count, rounded to the nearest count (halves to
// even) through a double, as the terminal's amounts are read; held within the
// 64-bit range.
int64_t CurrencyFromAmount(uint64_t amount, double scale);
int64_t CurrencyFromWhole(int64_t value);
double CurrencyToDouble(int64_t count);

// years since 2000, month, day, hour, minute as a date-time with 0 seconds;
// none when that is no valid date and time.
std::optional<QDateTime> PackedDateTime(int years, int month, int day, int hour, int minute);

enum class MemFieldKind { Integer, Currency, DateTime, String };

class MemDataSet;

struct MemField {
    QString name;
    MemFieldKind kind = MemFieldKind::Integer;
    QString caption;   // empty: the header shows the field name
    int decimals = 4;  // currency display
    // Display text of a non-null value in place of the kind's own.
    std::function<QString(const QVariant&)> display;
    // A calculated field: its value comes from the row.
    std::function<QVariant(const MemDataSet&, int row)> calc;
};

class MemDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    // The stored value (qint64, QDateTime or QByteArray of ANSI text;
    // invalid when null) for sorting and filtering.
    static constexpr int RawRole = Qt::UserRole + 1;
    // What the grids sort by: the decoded text of a text field, else the raw value.
    static constexpr int SortRole = Qt::UserRole + 2;

    explicit MemDataSet(QVector<MemField> fields, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QVector<MemField>& Fields() const { return FFields; }
    int FieldIndex(const QString& name) const;
    QString Caption(int field) const;

    // Appends a row of nulls and returns its number.
    int Append();
    void SetValue(int row, const QString& field, const QVariant& value);
    // The stored value, or the calculated one; invalid when null.
    QVariant Value(int row, const QString& field) const;
    QVariant Value(int row, int field) const;
    // The value as the grids show it; empty when null.
    QString DisplayText(int row, int field) const;
    void Clear();

    // While disabled, changes reach the views only once, when enabled again.
    void DisableControls();
    void EnableControls();

private:
    QVector<MemField> FFields;
    QVector<QVector<QVariant>> FRows;
    int FDisabled = 0;
};

// A currency count as text with the locale's decimal point and no grouping.
QString FormatCurrency(int64_t count, int decimals);
