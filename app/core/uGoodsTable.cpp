/*
 * Holds the goods list as a Qt table model, together with the rules for its fields. Text typed
 * into a cell passes through setData, which cuts texts to size and sends departments and prices to
 * the entry checks. Prices are doubles, but comparing and rounding go through integer counts of
 * ten-thousandths, so that display, upload and limits agree. ValidateGoodsRow judges a finished
 * row and returns a bit mask; the model stores such a mask but does not compute it. Rows loaded or
 * appended in bulk pass through Normalise, not through the entry checks.
 */
#include "core/uGoodsTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Codepage.h"
#include "core/uNumberText.h"

const char* const SDeptInvalid = "Некорректное значение поля <Отдел>";
const char* const SPriceInvalid = "Некорректное значение поля <Цена>";

namespace {

// Both arrays are indexed by field number, so their order must follow the field constants.
const char* const kFieldNames[GoodsFieldCount] = {"INTCODE", "NAME", "BARCODE", "DEPT", "PRICE", "VALID"};
const char* const kCaptions[GoodsFieldCount] = {"Вн. код", "Наименование", "Штрихкод", "Отдел", "Цена", ""};

// A size of 0 means the field has no text limit, and the text passes unchanged.
QString CutText(const QString& text, int field) {
    const int size = GoodsFieldSize(field);
    return size > 0 && text.size() > size ? text.left(size) : text;
}

// The price as it is edited: plain digits with the locale's decimal point,
// up to four decimals, no grouping.
QString PriceEditText(double price, const QLocale& locale) {
    // 12.5 is first written as "12.5000" and cut to "12.5"; 12 becomes "12.0000", then "12." and
    // finally "12". The test for the point keeps zeros of a whole number from being cut.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(price, 'f', 4);
    const QString point = plain.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

}  // namespace

// 1.2368 is 12368 units, which gives 124 hundredths. A price that has no exact unit count gives no
// value, and the callers then fall back to the price itself.
std::optional<int64_t> ShownPriceCents(double price) {
    // The four decimals held, rounded once to the two shown, as the sums over the column round them.
    const std::optional<qint64> units = DecimalCount(price, 4);
    if (!units) return std::nullopt;
    return RoundedQuotient<qint64>(*units, 100);
}

QString PriceText(double price, const QLocale& locale) {
    const std::optional<int64_t> cents = ShownPriceCents(price);
    if (!cents) return locale.toString(price, 'f', 2);
    return CountText(*cents, 2, true, locale);
}

// Sends the amount the user sees: 12.3456 is shown as 12.35, and 12.35 is what goes out.
double UploadPrice(double price) {
    const std::optional<int64_t> cents = ShownPriceCents(price);
    // n / 100 is the double nearest to n hundredths: its error, a hundred
    // times over, stays far below the half a hundredth the writer rounds at.
    return cents ? static_cast<double>(*cents) / 100.0 : price;
}

QString GoodsFieldName(int field) {
    return field >= 0 && field < GoodsFieldCount ? QString::fromLatin1(kFieldNames[field]) : QString();
}

int GoodsFieldByName(const QString& name) {
    for (int f = 0; f < GoodsFieldCount; ++f)
        if (name.compare(QLatin1String(kFieldNames[f]), Qt::CaseInsensitive) == 0) return f;
    return -1;
}

int GoodsFieldSize(int field) {
    switch (field) {
    case FieldIntcode: return IntcodeSize;
    case FieldName: return NameSize;
    case FieldBarcode: return BarcodeSize;
    default: return 0;
    }
}

// Empty text is not a number and is refused too, so a department cannot be cleared through this
// check. On refusal value keeps its old content.
bool CheckDeptEntry(const QString& text, int& value, QString& message) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Negative numbers are refused along with 0: no department has one.
    if (!ok || v < 1 || v > MaxDept) {
        message = QString::fromUtf8(SDeptInvalid);
        return false;
    }
    value = v;
    return true;
}

bool CheckPriceEntry(const QString& text, double& value, QString& message) {
    const NumberReading typed = ReadNumberText(text);
    const bool ok = typed.state == NumberReading::Number;
    // Meaningful only when ok is true; the conditions below test ok before they use it.
    const double v = typed.value;
    // The price is a fixed-point amount with four decimals.
    const double rounded = ok && std::isfinite(v) ? static_cast<double>(PriceUnits(v)) / 10000.0 : -1.0;
    // The upper limit is compared in whole units, which avoids a floating-point error right at the
    // limit. The sign is tested after rounding, so a negative amount too small to reach one unit
    // counts as 0.
    if (!ok || !std::isfinite(v) || rounded < 0 || PriceUnits(v) > MaxPriceUnits) {
        message = QString::fromUtf8(SPriceInvalid);
        return false;
    }
    value = rounded;
    return true;
}

// Returns the price in ten-thousandths: 2.5 gives 25000. NaN gives 0, so a caller that must refuse
// NaN has to test for it separately, as ValidateGoodsRow does.
int64_t PriceUnits(double price) {
    if (std::isnan(price)) return 0;
    // One rounding for every four-decimal price, held or shown.
    if (const std::optional<qint64> units = DecimalCount(price, 4)) return *units;
    // Beyond 2^53 units no count is exact; the checks need only the range's ends.
    const long double scaled = std::nearbyint(static_cast<long double>(price) * 10000.0L);
    // Converting a floating value outside the int64_t range is undefined, so both ends are clamped
    // before the cast. The comparisons include equality because the upper end may round up to 2^63
    // where long double is no wider than double.
    constexpr long double lo = static_cast<long double>(std::numeric_limits<int64_t>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<int64_t>::max());
    if (scaled <= lo) return std::numeric_limits<int64_t>::min();
    if (scaled >= hi) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(scaled);
}

double HeldPrice(double price) {
    // 2^53 units: beyond them a unit count is no longer exact.
    constexpr double exactUnits = 9007199254740992.0 / 10000.0;
    // Such prices are returned as they are: forcing them through a unit count would change them
    // without making them more exact.
    if (!std::isfinite(price) || std::fabs(price) >= exactUnits) return price;
    return static_cast<double>(PriceUnits(price)) / 10000.0;
}

// Removes characters up to code 32 at both ends, control characters included. Unlike
// QString::trimmed it leaves a no-break space in place. Text made of blanks alone becomes empty.
QString TrimControl(const QString& text) {
    int begin = 0;
    int end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32) --end;
    return text.mid(begin, end - begin);
}

// Weights 1 and 3 alternate from the right, starting at the check digit, so one loop serves all
// three lengths. For 96385074 the sum is 4+21+0+15+8+9+6+27 = 90, a multiple of 10, and the code
// passes.
bool IsValidBarcodeText(const QString& text) {
    const int n = text.size();
    if (n != 8 && n != 12 && n != 13) return false;
    int sum = 0;
    for (int k = 0; k < n; ++k) {
        const QChar c = text.at(n - 1 - k);
        // Only digits: another character could make the sum pass by chance.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        sum += (c.unicode() - '0') * (k % 2 == 0 ? 1 : 3);
    }
    return sum % 10 == 0;
}

// Each failed rule sets its own bit and the checks go on, so one call reports all faults of a row;
// 0 means none.
int ValidateGoodsRow(const GoodsRow& row) {
    int v = 0;
    // The code as an upload sends it: digits alone, once the blanks and
    // control characters around them are gone.
    const QString intcode = TrimControl(row.intcode);
    bool ok = !intcode.isEmpty() && std::all_of(intcode.begin(), intcode.end(),
                                                [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // A digit string too long for an int clears ok and fails like any other bad code. Leading
    // zeros are accepted: "00042" is 42.
    const int code = ok ? intcode.toInt(&ok) : 0;
    if (!ok || code < 1 || code > 99999) v |= ValidIntcodeBit;
    // Length limits count the bytes in the terminal's code page.
    const QString name = TrimControl(row.name);
    if (row.name.isEmpty() || name.isEmpty() || platform::ToAnsi(name).size() > NameSize) v |= ValidNameBit;
    // The barcode is optional, but one made of blanks alone is not empty and fails the length
    // test.
    if (!row.barcode.isEmpty() && !IsValidBarcodeText(TrimControl(row.barcode))) v |= ValidBarcodeBit;
    if (!row.dept || *row.dept < 1 || *row.dept > MaxDept) v |= ValidDeptBit;
    // A missing price counts as 0 and passes, whereas a missing department is a fault.
    const int64_t units = PriceUnits(row.price.value_or(0.0));
    if (units < 0 || units > MaxPriceUnits || (row.price && std::isnan(*row.price))) v |= ValidPriceBit;
    return v;
}

GoodsTableModel::GoodsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Qt asks for children of cells as well; in a flat table they have none, hence 0 for a valid
// parent.
int GoodsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows.size(); }

int GoodsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : GoodsFieldCount; }

QVariant GoodsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FRows.size()) return {};
    const GoodsRow& r = FRows[index.row()];
    const bool display = role == Qt::DisplayRole;
    const bool edit = role == Qt::EditRole;
    if (role == Qt::TextAlignmentRole)
        return index.column() == FieldDept || index.column() == FieldPrice
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    // Sorting gets the stored values, not the shown text, so that 10 comes after 9. An empty
    // department or price gives a null value of the column's own type.
    if (role == GoodsSortRole) {
        switch (index.column()) {
        case FieldIntcode: return r.intcode;
        case FieldName: return r.name;
        case FieldBarcode: return r.barcode;
        case FieldDept: return r.dept ? QVariant(*r.dept) : QVariant(QMetaType(QMetaType::Int));
        case FieldPrice: return r.price ? QVariant(*r.price) : QVariant(QMetaType(QMetaType::Double));
        default: return r.valid;
        }
    }
    if (!display && !edit) return {};
    switch (index.column()) {
    case FieldIntcode: return r.intcode.isEmpty() ? QVariant() : r.intcode;
    case FieldName: return r.name.isEmpty() ? QVariant() : r.name;
    case FieldBarcode: return r.barcode.isEmpty() ? QVariant() : r.barcode;
    case FieldDept:
        if (!r.dept) return {};
        // Editing gets the number as text: for an int Qt's default delegate would open a spin box
        // instead of a line edit.
        return edit ? QVariant(QString::number(*r.dept)) : QVariant(*r.dept);
    case FieldPrice:
        if (!r.price) return {};
        // The editor shows up to four decimals where the cell shows two, so opening and confirming
        // an edit does not round the stored price to hundredths.
        return edit ? PriceEditText(*r.price, FLocale) : PriceText(*r.price, FLocale);
    case FieldValid: return r.valid;
    default: return {};
    }
}

// An accepted edit leaves the row's valid mask as it was; the mask changes through the VALID
// column, SetValid or Normalise.
bool GoodsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= FRows.size() || role != Qt::EditRole) return false;
    GoodsRow& r = FRows[index.row()];
    const int field = index.column();
    switch (field) {
    case FieldIntcode: r.intcode = CutText(value.toString(), field); break;
    case FieldName: r.name = CutText(value.toString(), field); break;
    case FieldBarcode: r.barcode = CutText(value.toString(), field); break;
    case FieldDept:
    case FieldPrice: {
        QString message;
        bool accepted = false;
        if (field == FieldDept) {
            int v = 0;
            accepted = CheckDeptEntry(value.toString(), v, message);
            if (accepted) r.dept = v;
        } else {
            double v = 0;
            accepted = CheckPriceEntry(value.toString(), v, message);
            if (accepted) r.price = v;
        }
        // A refused entry leaves the row unchanged. The signal carries the text for the user,
        // since the false returned to the view says nothing about the reason.
        if (!accepted) {
            emit EntryRefused(message);
            return false;
        }
        break;
    }
    case FieldValid: {
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!ok) return false;
        r.valid = v;
        break;
    }
    default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant GoodsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= GoodsFieldCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kCaptions[section]);
}

Qt::ItemFlags GoodsTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Keeps users from editing the mask in a view; code can still set it through setData.
    if (index.column() != FieldValid) f |= Qt::ItemIsEditable;
    return f;
}

// A mask that arrives with a row is dropped. Its replacement, 0, is also what ValidateGoodsRow
// returns for a faultless row, so an unchecked row looks the same as a good one.
void GoodsTableModel::Normalise(GoodsRow& row) {
    row.valid = 0;
    row.intcode = CutText(row.intcode, FieldIntcode);
    row.name = CutText(row.name, FieldName);
    row.barcode = CutText(row.barcode, FieldBarcode);
}

void GoodsTableModel::SetRows(QVector<GoodsRow> rows) {
    // Done before the reset begins, so the model goes straight from the old rows to finished new
    // ones. FRows may change only between the begin and end calls, or views would hold stale
    // indexes.
    for (GoodsRow& r : rows) Normalise(r);
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

void GoodsTableModel::Clear() { SetRows({}); }

int GoodsTableModel::AppendRow(GoodsRow row) {
    Normalise(row);
    // The old size is the new row's index, which Qt must be told before the row is added.
    const int at = FRows.size();
    beginInsertRows(QModelIndex(), at, at);
    FRows.append(std::move(row));
    endInsertRows();
    return at;
}

bool GoodsTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count < 1 || row + count > FRows.size()) return false;
    // Qt expects the last row inclusive: removing 3 rows from row 2 announces 2 to 4.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    FRows.remove(row, count);
    endRemoveRows();
    return true;
}

// Emits no dataChanged, which lets a caller mark many rows and then call RefreshAll once. A row
// outside the table is ignored.
void GoodsTableModel::SetValid(int row, int mask) {
    if (row >= 0 && row < FRows.size()) FRows[row].valid = mask;
}

void GoodsTableModel::RefreshAll() {
    // An empty table has no first or last cell to name in the signal, so nothing is sent.
    if (!FRows.isEmpty()) emit dataChanged(index(0, 0), index(FRows.size() - 1, GoodsFieldCount - 1));
}
