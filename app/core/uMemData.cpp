/*
 * Keeps rows of QVariants behind a Qt table model and converts amounts to and from 1/10000 counts.
 * A view's request goes through data to DisplayText or Value, and Value either returns the stored
 * cell or runs the field's calc function. Rows are filled by Append and then SetValue with the row
 * number it returned. FDisabled decides whether each change is signalled at once or covered by one
 * model reset.
 */
#include "core/uMemData.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>

#include "core/Codepage.h"

// An amount of 12345 with scale 0.01 is 123.45 units and gives the count 1234500.
int64_t CurrencyFromAmount(uint64_t amount, double scale) {
    const double v = std::nearbyint(static_cast<double>(amount) * scale * static_cast<double>(CurrencyScale));
    // 2^63 as a double; amounts near 2^64 would not fit a count.
    constexpr double limit = 9223372036854775808.0;
    // The negated comparison also catches NaN, which would otherwise reach the integer cast, where
    // its result is undefined. The lower test is strict because -2^63 itself fits.
    if (!(v < limit)) return std::numeric_limits<int64_t>::max();
    if (v < -limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int64_t CurrencyFromWhole(int64_t value) {
    // The product is a double, so a count beyond 2^53 may lose its lowest digits; 5 gives exactly
    // 50000.
    const double v = std::nearbyint(static_cast<double>(value) * static_cast<double>(CurrencyScale));
    constexpr double limit = 9223372036854775808.0;
    if (!(v < limit)) return std::numeric_limits<int64_t>::max();
    if (v < -limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

double CurrencyToDouble(int64_t count) { return static_cast<double>(count) / static_cast<double>(CurrencyScale); }

std::optional<QDateTime> PackedDateTime(int years, int month, int day, int hour, int minute) {
    const QDate date(years + 2000, month, day);
    const QTime time(hour, minute, 0, 0);
    // Year 24, month 2, day 30 gives no value rather than a date moved into March.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // UTC: a wall-clock time inside a daylight-saving gap stays as stored.
    return QDateTime(date, time, Qt::UTC);
}

QString FormatCurrency(int64_t count, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(CurrencyToDouble(count), 'f', decimals);
}

// ---- dataset --------------------------------------------------------------------

MemDataSet::MemDataSet(QVector<MemField> fields, QObject* parent)
    : QAbstractTableModel(parent), FFields(std::move(fields)) {}

int MemDataSet::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows.size(); }

int MemDataSet::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FFields.size(); }

int MemDataSet::FieldIndex(const QString& name) const {
    for (int k = 0; k < FFields.size(); ++k)
        if (FFields[k].name == name) return k;
    return -1;
}

QString MemDataSet::Caption(int field) const {
    if (field < 0 || field >= FFields.size()) return QString();
    return FFields[field].caption.isEmpty() ? FFields[field].name : FFields[field].caption;
}

QVariant MemDataSet::Value(int row, int field) const {
    if (row < 0 || row >= FRows.size() || field < 0 || field >= FFields.size()) return QVariant();
    // Calculated fields never read their stored cell; the function runs on each request, so its
    // result follows the row's current values.
    if (FFields[field].calc) return FFields[field].calc(*this, row);
    return FRows[row][field];
}

QVariant MemDataSet::Value(int row, const QString& field) const { return Value(row, FieldIndex(field)); }

QString MemDataSet::DisplayText(int row, int field) const {
    const QVariant v = Value(row, field);
    // Value also returns an invalid variant for a row or field out of range, so this return
    // protects the FFields[field] accesses below as well as handling nulls.
    if (!v.isValid()) return QString();
    if (FFields[field].display) return FFields[field].display(v);
    switch (FFields[field].kind) {
    case MemFieldKind::Integer: return QString::number(v.toLongLong());
    case MemFieldKind::Currency: return FormatCurrency(v.toLongLong(), FFields[field].decimals);
    case MemFieldKind::DateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case MemFieldKind::String:
        return v.userType() == QMetaType::QByteArray ? platform::FromAnsi(v.toByteArray()) : v.toString();
    }
    return QString();
}

QVariant MemDataSet::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FRows.size() || index.column() >= FFields.size()) return QVariant();
    switch (role) {
    case Qt::DisplayRole: return DisplayText(index.row(), index.column());
    case RawRole: return Value(index.row(), index.column());
    case SortRole:
        // Text may be stored as ANSI bytes, so it sorts by its decoded form; numbers and dates
        // sort by value, which their display text would put in the wrong order.
        if (FFields[index.column()].kind == MemFieldKind::String) return DisplayText(index.row(), index.column());
        return Value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (FFields[index.column()].kind == MemFieldKind::Integer ||
            FFields[index.column()].kind == MemFieldKind::Currency)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return QVariant();
    }
}

QVariant MemDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return Caption(section);
}

Qt::ItemFlags MemDataSet::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int MemDataSet::Append() {
    const int row = FRows.size();
    // While disabled, a model reset is already open, and an insert announced inside it would break
    // the model's signal protocol.
    if (FDisabled == 0) beginInsertRows(QModelIndex(), row, row);
    FRows.append(QVector<QVariant>(FFields.size()));
    if (FDisabled == 0) endInsertRows();
    return row;
}

void MemDataSet::SetValue(int row, const QString& field, const QVariant& value) {
    const int k = FieldIndex(field);
    // A write to an unknown field, a calculated field or a missing row is dropped without notice.
    if (row < 0 || row >= FRows.size() || k < 0 || FFields[k].calc) return;
    FRows[row][k] = value;
    // The whole row is announced, not just the one cell, because calculated fields may depend on
    // the changed value.
    if (FDisabled == 0) emit dataChanged(index(row, 0), index(row, FFields.size() - 1));
}

void MemDataSet::Clear() {
    beginResetModel();
    FRows.clear();
    endResetModel();
}

void MemDataSet::DisableControls() {
    // Calls nest: only the first opens the reset and only the matching last EnableControls closes
    // it. Every call therefore needs its pair, or the views stay inside an unfinished reset.
    if (FDisabled++ == 0) {
        // Views learn of the whole batch in one reset.
        beginResetModel();
    }
}

void MemDataSet::EnableControls() {
    // A surplus call is ignored, so the counter cannot go negative and no reset is ended that was
    // not begun.
    if (FDisabled == 0) return;
    if (--FDisabled == 0) endResetModel();
}
