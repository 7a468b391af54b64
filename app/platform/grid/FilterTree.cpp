// Filter files (.flt)
// ------------------
// A filter file is UTF-8 text, one item per line, lines ending in LF or CR LF.
// The first line names the format and its version:
//
//     VostrelUtility2 filter 1
//
// Then comes the root group, written as a block:
//
//     group and
//       condition "Наименование" beginswith "Хл"
//       group notor
//         condition "Отдел" equals "1"
//         condition "Цена" between "10" "20"
//       end
//     end
//
// - "group KIND" opens a group and "end" closes it; KIND is and, or, notand or notor.
// - "condition COLUMN OPERATOR VALUE..." is a condition. COLUMN is the column's
//   caption; OPERATOR one of equals, notequals, less, lessequal, greater,
//   greaterequal, like, notlike, blank, notblank, beginswith, notbeginswith,
//   endswith, notendswith, contains, notcontains, between, notbetween, in, notin,
//   yesterday, today, tomorrow, lastweek, lastmonth, lastyear, thisweek,
//   thismonth, thisyear, nextweek, nextmonth, nextyear; then as many values as the
//   operator takes (none, one, two for between, one or more for in).
// - The caption and the values are in double quotes; inside them \" stands for a
//   quote, \\ for a backslash and \n for a line break.
// - Indentation and blank lines mean nothing. Nothing but blank lines may follow
//   the root group's "end".
// A reader refuses a first line it does not know, a higher version, any other
// broken line, and a caption the grid does not have; it then changes nothing.
#include "platform/grid/FilterTree.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <optional>

#include "core/uWholeFile.h"
#include "platform/grid/GridTexts.h"

namespace platform {
namespace {

// Written into the first line of each file. A reader with a lower number reports such a file as
// newer instead of damaged, so the number has to grow with a change of format.
constexpr int FilterFileVersion = 1;
const char* const FilterFileMagic = "VostrelUtility2 filter";
// A filter is a few lines; anything bigger is some other file.
constexpr qint64 MaxFilterFileSize = 1 << 20;
// Deeper nesting than anyone builds by hand: a broken or hostile file.
constexpr int MaxFilterDepth = 64;

// The arity is the number of values: 0, 1 or 2, or -1 for a list of at least one. Callers test for
// a list with arity < 0.
struct OpInfo {
    GridFilterOp op;
    const char* keyword;
    int arity;
};

// Used in both directions: by operator in Info and by keyword in OpByKeyword. The keywords are
// stored in files, so renaming one makes existing files unreadable. The first entry doubles as the
// fallback of Info.
const OpInfo Ops[] = {
    {GridFilterOp::Equals, "equals", 1},
    {GridFilterOp::NotEquals, "notequals", 1},
    {GridFilterOp::Less, "less", 1},
    {GridFilterOp::LessEqual, "lessequal", 1},
    {GridFilterOp::Greater, "greater", 1},
    {GridFilterOp::GreaterEqual, "greaterequal", 1},
    {GridFilterOp::Like, "like", 1},
    {GridFilterOp::NotLike, "notlike", 1},
    {GridFilterOp::Blank, "blank", 0},
    {GridFilterOp::NotBlank, "notblank", 0},
    {GridFilterOp::BeginsWith, "beginswith", 1},
    {GridFilterOp::NotBeginsWith, "notbeginswith", 1},
    {GridFilterOp::EndsWith, "endswith", 1},
    {GridFilterOp::NotEndsWith, "notendswith", 1},
    {GridFilterOp::Contains, "contains", 1},
    {GridFilterOp::NotContains, "notcontains", 1},
    {GridFilterOp::Between, "between", 2},
    {GridFilterOp::NotBetween, "notbetween", 2},
    {GridFilterOp::In, "in", -1},
    {GridFilterOp::NotIn, "notin", -1},
    {GridFilterOp::Yesterday, "yesterday", 0},
    {GridFilterOp::Today, "today", 0},
    {GridFilterOp::Tomorrow, "tomorrow", 0},
    {GridFilterOp::LastWeek, "lastweek", 0},
    {GridFilterOp::LastMonth, "lastmonth", 0},
    {GridFilterOp::LastYear, "lastyear", 0},
    {GridFilterOp::ThisWeek, "thisweek", 0},
    {GridFilterOp::ThisMonth, "thismonth", 0},
    {GridFilterOp::ThisYear, "thisyear", 0},
    {GridFilterOp::NextWeek, "nextweek", 0},
    {GridFilterOp::NextMonth, "nextmonth", 0},
    {GridFilterOp::NextYear, "nextyear", 0},
};

// An operator that is not in the table is treated as equals, with arity 1. The reference points
// into the static table and stays valid.
const OpInfo& Info(GridFilterOp op) {
    for (const OpInfo& info : Ops)
        if (info.op == op) return info;
    return Ops[0];
}

// GroupByKeyword searches through this function as well, so writing and reading share one
// spelling.
const char* GroupKeyword(GridFilterGroup g) {
    switch (g) {
    case GridFilterGroup::And: return "and";
    case GridFilterGroup::Or: return "or";
    case GridFilterGroup::NotAnd: return "notand";
    case GridFilterGroup::NotOr: return "notor";
    }
    return "and";
}

// Relies on the enum listing the date operators in one run from Yesterday to NextYear; another
// operator placed among them would be taken for a date operator.
bool IsDateOp(GridFilterOp op) { return op >= GridFilterOp::Yesterday && op <= GridFilterOp::NextYear; }

// Looks at the stored type, so a string of digits is not a number here, and neither is a null
// value of a number type.
bool IsNumber(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return !v.isNull();
    default: return false;
    }
}

// Negative, zero or positive as the cell orders before, with or after the value.
int Compare(const QString& cell, const QVariant& sortValue, const QString& value) {
    double number = 0;
    // Numbers decide only when both sides are numbers. A cell value 9 against "10" gives -1, while
    // as texts "9" would come after "10".
    if (IsNumber(sortValue) && ParseGridNumber(value, number)) {
        const double c = sortValue.toDouble();
        return c < number ? -1 : (c > number ? 1 : 0);
    }
    // Texts in the order the grid sorts them, whatever the system's locale.
    return CompareGridTexts(cell, value);
}

// "%" any series of characters, "_" any single character; the rest literal; any case.
QRegularExpression LikePattern(const QString& pattern) {
    // Everything but the two wildcards is escaped, so "5.0%" becomes "5\.0.*" and its dot matches
    // nothing but a dot.
    QString rx;
    for (const QChar ch : pattern) {
        if (ch == QLatin1Char('%'))
            rx += QLatin1String(".*");
        else if (ch == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(ch));
    }
    // Anchored to the whole cell: a pattern without "%" has to cover all of it. The dot also
    // matches line breaks, so the wildcards work in cells of several lines.
    return QRegularExpression(
        QRegularExpression::anchoredPattern(rx),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// A condition on a cell's text; `like` is the compiled pattern of a like
// condition when there is one.
bool MatchText(GridFilterOp op, const QString& value, const QRegularExpression* like, const QString& cell,
               const QVariant& sortValue) {
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    // The direct comparison comes first, so an empty value equals an empty cell, and an empty cell
    // equals nothing else. Compare then adds numeric equality, such as a cell "10.0" with a
    // numeric value against "10". Texts that differ in case stay unequal, as CompareGridTexts
    // returns 0 for identical texts alone.
    auto equals = [&] { return cell == value || (!cell.isEmpty() && Compare(cell, sortValue, value) == 0); };
    // A compiled filter brings one pattern for all rows; a single check without one builds its
    // pattern on the spot.
    auto likes = [&] { return like ? like->match(cell).hasMatch() : LikePattern(value).match(cell).hasMatch(); };
    switch (op) {
    case GridFilterOp::Equals: return equals();
    case GridFilterOp::NotEquals: return !equals();
    // An empty cell has no order against a value.
    case GridFilterOp::Less: return !cell.isEmpty() && Compare(cell, sortValue, value) < 0;
    case GridFilterOp::LessEqual: return !cell.isEmpty() && Compare(cell, sortValue, value) <= 0;
    case GridFilterOp::Greater: return !cell.isEmpty() && Compare(cell, sortValue, value) > 0;
    case GridFilterOp::GreaterEqual: return !cell.isEmpty() && Compare(cell, sortValue, value) >= 0;
    case GridFilterOp::Like: return likes();
    case GridFilterOp::NotLike: return !likes();
    case GridFilterOp::Blank: return cell.isEmpty();
    case GridFilterOp::NotBlank: return !cell.isEmpty();
    case GridFilterOp::BeginsWith: return cell.startsWith(value, ci);
    case GridFilterOp::NotBeginsWith: return !cell.startsWith(value, ci);
    case GridFilterOp::EndsWith: return cell.endsWith(value, ci);
    case GridFilterOp::NotEndsWith: return !cell.endsWith(value, ci);
    case GridFilterOp::Contains: return cell.contains(value, ci);
    case GridFilterOp::NotContains: return !cell.contains(value, ci);
    // Between, in, their negations and the date operators end here and accept the cell.
    // CompileCondition handles these itself and does not pass them on.
    default: return true;
    }
}

// ---- dates ----

// A point in time as wall-clock milliseconds, whatever the time zone it was given in.
qint64 Stamp(const QDate& d, const QTime& t = QTime(0, 0)) {
    // Each day counts 86400000 ms, with no zone or daylight saving shift, so 01:00 lies 3600000
    // above the midnight of its day.
    return d.toJulianDay() * 86400000LL + t.msecsSinceStartOfDay();
}

// dateOnly records that no time of day was given. On a condition's value it makes CompareDate look
// at whole days; on a cell it has no effect.
struct DateValue {
    QDate date;
    QTime time;
    bool dateOnly = true;
};

std::optional<DateValue> ParseDate(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // The fixed formats come before the locale's, so a text such as "05.03.2024" reads the same on
    // every system.
    static const char* const dateTimeFormats[] = {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "d.M.yyyy h:mm",
                                                  "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-ddThh:mm:ss"};
    static const char* const dateFormats[] = {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"};
    // A format must fit the whole text, so a text with a time fails all of these and goes on to
    // the next list. "5.3.2024 9:30" is thus read by "d.M.yyyy h:mm" and keeps its time.
    for (const char* f : dateFormats) {
        const QDate d = QDate::fromString(text, QLatin1String(f));
        if (d.isValid()) return DateValue{d, QTime(0, 0), true};
    }
    for (const char* f : dateTimeFormats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid()) return DateValue{dt.date(), dt.time(), false};
    }
    // The last resort is the default locale's short format, so texts that get this far can read
    // differently from system to system.
    const QLocale locale;
    const QDate d = locale.toDate(text, QLocale::ShortFormat);
    if (d.isValid()) return DateValue{d, QTime(0, 0), true};
    const QDateTime dt = locale.toDateTime(text, QLocale::ShortFormat);
    if (dt.isValid()) return DateValue{dt.date(), dt.time(), false};
    return std::nullopt;
}

// The cell's date and time: its value when that is one, else its text read as a date.
std::optional<DateValue> CellDate(const GridFilterRow& row, int column) {
    const QVariant v = row.Value(column);
    // Date and time are taken as the value states them, without conversion to another zone.
    if (v.metaType().id() == QMetaType::QDateTime && v.toDateTime().isValid())
        return DateValue{v.toDateTime().date(), v.toDateTime().time(), false};
    if (v.metaType().id() == QMetaType::QDate && v.toDate().isValid()) return DateValue{v.toDate(), QTime(0, 0), true};
    // Covers cells that hold their date as text, and values of other types whose displayed text
    // reads as a date.
    return ParseDate(row.Text(column));
}

// Negative, zero or positive as the cell lies before, at or after the value;
// a value without a time of day compares with the cell's day.
int CompareDate(const DateValue& cell, const DateValue& value) {
    // A cell of 05.03.2024 14:30 equals the value "05.03.2024" but lies after "05.03.2024 14:00".
    // A range that ends on a plain date therefore includes the whole of that day.
    const qint64 c = value.dateOnly ? Stamp(cell.date) : Stamp(cell.date, cell.time);
    const qint64 v = Stamp(value.date, value.time);
    return c < v ? -1 : (c > v ? 1 : 0);
}

// Qt numbers the days from Monday as 1 to Sunday as 7. A Wednesday moves by 1 - 3 = -2 and a
// Sunday by -6, both to the Monday of their week.
QDate WeekStart(const QDate& d) { return d.addDays(1 - d.dayOfWeek()); }

bool DateOpMatches(GridFilterOp op, const QDate& day, const QDate& today) {
    // The year is compared too, so that March of one year does not pass for March of another.
    auto sameMonth = [&day](const QDate& d) { return day.year() == d.year() && day.month() == d.month(); };
    switch (op) {
    case GridFilterOp::Yesterday: return day == today.addDays(-1);
    case GridFilterOp::Today: return day == today;
    case GridFilterOp::Tomorrow: return day == today.addDays(1);
    // Comparing the Mondays also works for weeks that span two months or two years, where week
    // numbers would start again.
    case GridFilterOp::LastWeek: return WeekStart(day) == WeekStart(today).addDays(-7);
    case GridFilterOp::ThisWeek: return WeekStart(day) == WeekStart(today);
    case GridFilterOp::NextWeek: return WeekStart(day) == WeekStart(today).addDays(7);
    // addMonths shortens the day where the month is shorter, so 31 March gives the last day of
    // February and still lands in the right month. From January it goes to December of the year
    // before.
    case GridFilterOp::LastMonth: return sameMonth(today.addMonths(-1));
    case GridFilterOp::ThisMonth: return sameMonth(today);
    case GridFilterOp::NextMonth: return sameMonth(today.addMonths(1));
    case GridFilterOp::LastYear: return day.year() == today.year() - 1;
    case GridFilterOp::ThisYear: return day.year() == today.year();
    case GridFilterOp::NextYear: return day.year() == today.year() + 1;
    default: return false;
    }
}

// ---- compilation ----

// The operator a "not" operator negates, or the operator itself.
GridFilterOp Positive(GridFilterOp op, bool& negated) {
    // Set in advance for all the "not" cases; the default case takes it back.
    negated = true;
    switch (op) {
    case GridFilterOp::NotEquals: return GridFilterOp::Equals;
    case GridFilterOp::NotLike: return GridFilterOp::Like;
    case GridFilterOp::NotBlank: return GridFilterOp::Blank;
    case GridFilterOp::NotBeginsWith: return GridFilterOp::BeginsWith;
    case GridFilterOp::NotEndsWith: return GridFilterOp::EndsWith;
    case GridFilterOp::NotContains: return GridFilterOp::Contains;
    case GridFilterOp::NotBetween: return GridFilterOp::Between;
    case GridFilterOp::NotIn: return GridFilterOp::In;
    default: negated = false; return op;
    }
}

// Asked after Positive, so the "not" forms are not listed. Equals and in belong here because their
// values need converting to the column's type: in a number column "1,0" has to equal "1".
bool UsesOrder(GridFilterOp op) {
    switch (op) {
    case GridFilterOp::Equals:
    case GridFilterOp::Less:
    case GridFilterOp::LessEqual:
    case GridFilterOp::Greater:
    case GridFilterOp::GreaterEqual:
    case GridFilterOp::Between:
    case GridFilterOp::In: return true;
    default: return false;
    }
}

bool OrderMatches(GridFilterOp op, int cmp) {
    switch (op) {
    case GridFilterOp::Less: return cmp < 0;
    case GridFilterOp::LessEqual: return cmp <= 0;
    case GridFilterOp::Greater: return cmp > 0;
    case GridFilterOp::GreaterEqual: return cmp >= 0;
    // Stands for equals; between and in are decided by the callers before they get here.
    default: return cmp == 0;
    }
}

// Checks and converts the values once and leaves a predicate for the rows, which captures copies
// and so can outlive the node. The order of the branches matters: date operators and "equals
// nothing" come before the typed branches, where the missing or empty value would fail conversion.
bool CompileCondition(const GridFilterNode& node, GridColumnType type, const QDate& today, GridRowPredicate& out,
                      GridFilterFault* fault) {
    const int arity = GridFilterOpArity(node.op);
    // The later branches index the values directly and rely on this check. A wrong count reports
    // all the values, joined by commas, as the fault.
    if ((arity >= 0 && node.values.size() != arity) || (arity < 0 && node.values.isEmpty())) {
        if (fault) *fault = {node.column, node.values.join(QLatin1String(", "))};
        return false;
    }
    const int column = node.column;
    bool negated = false;
    const GridFilterOp op = Positive(node.op, negated);
    GridRowPredicate positive;

    if (IsDateOp(op)) {
        // The day is captured at compile time, so a filter kept past midnight goes on using the
        // old day until it is compiled again. A cell without a date does not match.
        positive = [column, op, today](const GridFilterRow& row) {
            const auto cell = CellDate(row, column);
            return cell && DateOpMatches(op, cell->date, today);
        };
    } else if (op == GridFilterOp::Equals && node.values.first().isEmpty()) {
        // Equal to nothing: the cell has no value, whatever the column's type.
        positive = [column](const GridFilterRow& row) { return row.Text(column).isEmpty(); };
    } else if (type == GridColumnType::Number && UsesOrder(op)) {
        // The values are converted once for all rows. The first that is not a number fails the
        // condition and is named in the fault; an empty text counts as such, so "less than
        // nothing" or an empty entry in a list is refused.
        QVector<double> numbers;
        for (const QString& v : node.values) {
            double n = 0;
            if (!ParseGridNumber(v, n)) {
                if (fault) *fault = {column, v};
                return false;
            }
            numbers.append(n);
        }
        positive = [column, op, numbers](const GridFilterRow& row) {
            const QString text = row.Text(column);
            if (text.isEmpty()) return false;
            double cell = 0;
            // The displayed text is tried first. Where it does not read as a number, for example
            // because a unit is shown with it, the stored value is used if it is numeric.
            if (!ParseGridNumber(text, cell)) {
                const QVariant v = row.Value(column);
                if (!IsNumber(v)) return false;
                cell = v.toDouble();
            }
            // Both bounds are included and the lower one must come first: between 10 and 20
            // accepts 10, while between 20 and 10 accepts nothing.
            if (op == GridFilterOp::Between) return cell >= numbers[0] && cell <= numbers[1];
            // Doubles are compared exactly, so a listed number matches a cell that converts to the
            // very same double.
            if (op == GridFilterOp::In) return numbers.contains(cell);
            const int cmp = cell < numbers[0] ? -1 : (cell > numbers[0] ? 1 : 0);
            return OrderMatches(op, cmp);
        };
    } else if (type == GridColumnType::Date && UsesOrder(op)) {
        QVector<DateValue> dates;
        for (const QString& v : node.values) {
            // ParseDate refuses an empty text, so an empty bound or list entry is a fault in a
            // date column as well.
            const auto d = ParseDate(v);
            if (!d) {
                if (fault) *fault = {column, v};
                return false;
            }
            dates.append(*d);
        }
        positive = [column, op, dates](const GridFilterRow& row) {
            const auto cell = CellDate(row, column);
            // A cell that is empty or holds no readable date has no place in time, so it fails
            // here and passes the "not" form.
            if (!cell) return false;
            if (op == GridFilterOp::Between)
                return CompareDate(*cell, dates[0]) >= 0 && CompareDate(*cell, dates[1]) <= 0;
            if (op == GridFilterOp::In)
                return std::any_of(dates.begin(), dates.end(),
                                   [&cell](const DateValue& d) { return CompareDate(*cell, d) == 0; });
            return OrderMatches(op, CompareDate(*cell, dates[0]));
        };
    } else if (op == GridFilterOp::Between) {
        // Reached by columns that are neither numbers nor dates. Each bound is compared
        // separately, by number when the cell's value and the bound are both numeric, otherwise by
        // text.
        const QString low = node.values[0], high = node.values[1];
        positive = [column, low, high](const GridFilterRow& row) {
            const QString text = row.Text(column);
            if (text.isEmpty()) return false;
            const QVariant v = row.Value(column);
            return Compare(text, v, low) >= 0 && Compare(text, v, high) <= 0;
        };
    } else if (op == GridFilterOp::In) {
        const QStringList values = node.values;
        positive = [column, values](const GridFilterRow& row) {
            const QString text = row.Text(column);
            const QVariant v = row.Value(column);
            // Each entry is tested as an equals, so here an empty entry matches an empty cell,
            // unlike in the number and date branches, which refuse it.
            return std::any_of(values.begin(), values.end(), [&](const QString& value) {
                return MatchText(GridFilterOp::Equals, value, nullptr, text, v);
            });
        };
    } else {
        // Blank has no values, and value(0) then gives an empty text, which MatchText does not
        // look at for that operator.
        const QString value = node.values.value(0);
        // Copies of the predicate share one compiled pattern, and the shared pointer held in the
        // capture keeps it alive for like.get().
        std::shared_ptr<const QRegularExpression> like;
        if (op == GridFilterOp::Like) like = std::make_shared<const QRegularExpression>(LikePattern(value));
        const bool needsValue = UsesOrder(op);  // numbers in a text column still order as numbers
        positive = [column, op, value, like, needsValue](const GridFilterRow& row) {
            const QString text = row.Text(column);
            // The stored value is fetched only where Compare may need it, which spares the call
            // for operators that look at the text alone.
            return MatchText(op, value, like.get(), text,
                             needsValue && !text.isEmpty() ? row.Value(column) : QVariant());
        };
    }
    // The finished predicate is negated as a whole, so a row that fails for lack of a value passes
    // the "not" form: an empty cell is not between 10 and 20 and is therefore kept by notbetween.
    if (negated)
        out = [positive](const GridFilterRow& row) { return !positive(row); };
    else
        out = std::move(positive);
    return true;
}

// A null predicate: the node imposes nothing.
bool CompileNode(const GridFilterNode& node, const std::function<GridColumnType(int)>& typeOf, const QDate& today,
                 GridRowPredicate& out, GridFilterFault* fault, int depth) {
    // The root has depth 0, so depth 64 still passes and 65 fails. In that case fault is left as
    // it was, since no single value is to blame.
    if (depth > MaxFilterDepth) return false;
    if (!node.isGroup) {
        // Without a type lookup each column counts as text, so no value can fail conversion to a
        // number or a date.
        const GridColumnType type = typeOf ? typeOf(node.column) : GridColumnType::Text;
        return CompileCondition(node, type, today, out, fault);
    }
    QVector<GridRowPredicate> parts;
    for (const GridFilterNode& child : node.children) {
        GridRowPredicate p;
        // The first bad condition in tree order ends the work, and it is the one that fault
        // describes.
        if (!CompileNode(child, typeOf, today, p, fault, depth + 1)) return false;
        // Empty groups are dropped, not counted as true; in an or group a part that is always true
        // would let every row through.
        if (p) parts.append(std::move(p));
    }
    // This holds for the negated kinds too: an empty "not and" imposes nothing, although negating
    // "all of nothing" would reject every row.
    if (parts.isEmpty()) {
        out = nullptr;
        return true;
    }
    const bool any = node.group == GridFilterGroup::Or || node.group == GridFilterGroup::NotOr;
    const bool negate = node.group == GridFilterGroup::NotAnd || node.group == GridFilterGroup::NotOr;
    // A lone part is its own result under both and and or, which saves a wrapper call per row. A
    // negated group still needs the wrapper.
    if (parts.size() == 1 && !negate) {
        out = parts.first();
        return true;
    }
    out = [parts, any, negate](const GridFilterRow& row) {
        // And starts from true and stops at the first false part; or starts from false and stops
        // at the first true one. For "not or" with parts false and true, result becomes true at
        // the second part, and true != true returns false.
        bool result = !any;
        for (const GridRowPredicate& p : parts) {
            if (p(row) == any) {
                result = any;
                break;
            }
        }
        return result != negate;
    };
    return true;
}

// ---- text ----

QString GroupWord(GridFilterGroup g) {
    // The negated kinds use the same joining word; NodeText puts the "not" in front of the
    // bracket.
    return GetGridText(g == GridFilterGroup::And || g == GridFilterGroup::NotAnd ? GridText::FilterAnd
                                                                                 : GridText::FilterOr);
}

// For display only: quotes inside a value are not escaped, so the text is not meant to be parsed
// back. Numbers and dates go without quotes, and an empty value shows as the word for blank.
QString ValueText(const QString& value, GridColumnType type) {
    if (value.isEmpty()) return GetGridText(GridText::FilterBlank);
    if (type != GridColumnType::Text) return value;
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// The parameter top marks the outermost node, which needs no brackets. columnName is called for
// each condition and must be set, while typeOf may be empty.
QString NodeText(const GridFilterNode& node, const std::function<QString(int)>& columnName,
                 const std::function<GridColumnType(int)>& typeOf, bool top) {
    if (!node.isGroup) {
        const GridColumnType type = typeOf ? typeOf(node.column) : GridColumnType::Text;
        QString text = columnName(node.column) + QLatin1Char(' ') + GridFilterOpText(node.op);
        const int arity = GridFilterOpArity(node.op);
        if (arity == 1) {
            text += QLatin1Char(' ') + ValueText(node.values.value(0), type);
        } else if (arity == 2) {
            text += QLatin1Char(' ') + ValueText(node.values.value(0), type) + QLatin1Char(' ') +
                    GetGridText(GridText::FilterAnd) + QLatin1Char(' ') + ValueText(node.values.value(1), type);
        } else if (arity < 0) {
            QStringList values;
            for (const QString& v : node.values) values << ValueText(v, type);
            text += QLatin1String(" (") + values.join(QLatin1String(", ")) + QLatin1Char(')');
        }
        return text;
    }
    QStringList parts;
    // Groups without conditions are left out, just as CompileNode ignores them; otherwise the
    // joining word would stand beside nothing.
    for (const GridFilterNode& child : node.children)
        if (!child.IsEmpty()) parts << NodeText(child, columnName, typeOf, false);
    if (parts.isEmpty()) return QString();
    const bool negate = node.group == GridFilterGroup::NotAnd || node.group == GridFilterGroup::NotOr;
    QString text = parts.join(QLatin1Char(' ') + GroupWord(node.group) + QLatin1Char(' '));
    // Brackets appear where they are needed: an or group of B and C inside an and root gives "A
    // and (B or C)", a group with one part gives the part alone, and a negated group has brackets
    // even at the top.
    if (negate) return GetGridText(GridText::FilterNot) + QLatin1String(" (") + text + QLatin1Char(')');
    if (!top && parts.size() > 1) return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

// ---- column entries ----

bool IsColumnEntry(const GridFilterNode& node, int column) {
    // Recognises the shape SetTreeColumnFilter writes: one condition, or one flat and/or group
    // with this column alone. Groups that are negated, nested or mixed with other columns do not
    // count, so setting a column's filter leaves them in place.
    if (!node.isGroup) return node.column == column;
    if (node.group != GridFilterGroup::And && node.group != GridFilterGroup::Or) return false;
    // all_of is true for no children, so without this line an empty group would count as the entry
    // of every column.
    if (node.children.isEmpty()) return false;
    return std::all_of(node.children.begin(), node.children.end(),
                       [column](const GridFilterNode& c) { return !c.isGroup && c.column == column; });
}

GridFilterNode ConditionOf(int column, const GridCondition& c) {
    const int arity = GridFilterOpArity(c.op);
    // An operator such as blank takes no value; passing the unused text along would fail the count
    // check in CompileCondition.
    return GridFilterNode::Condition(column, c.op, arity == 0 ? QStringList() : QStringList{c.value});
}

// Removes every condition on the column below the node and the groups that leaves empty.
void RemoveColumn(GridFilterNode& node, int column) {
    QVector<GridFilterNode> kept;
    for (GridFilterNode& child : node.children) {
        if (!child.isGroup) {
            if (child.column != column) kept.append(child);
            continue;
        }
        // Read before the recursion, because afterwards a group emptied here looks the same as one
        // that was empty all along. The latter is kept.
        const bool hadConditions = !child.IsEmpty();
        RemoveColumn(child, column);
        if (!hadConditions || !child.IsEmpty()) kept.append(child);
    }
    node.children = kept;
}

// ---- file text ----

QString Quote(const QString& s) {
    // Line breaks must be escaped because the file holds one item per line; a raw one would cut
    // the condition in two. A carriage return is written as \r, and Tokenize turns all of these
    // back.
    QString out = QStringLiteral("\"");
    for (const QChar ch : s) {
        if (ch == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (ch == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (ch == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (ch == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += ch;
    }
    return out + QLatin1Char('"');
}

// Appends to out, two spaces deeper per level. Columns are written by caption, so a file also fits
// a grid that numbers its columns differently.
void WriteNode(const GridFilterNode& node, const std::function<QString(int)>& columnName, int depth, QString& out) {
    const QString indent(depth * 2, QLatin1Char(' '));
    if (!node.isGroup) {
        out += indent + QLatin1String("condition ") + Quote(columnName(node.column)) + QLatin1Char(' ') +
               GridFilterOpKeyword(node.op);
        // The number of values is not written; the reader checks it against the operator's arity.
        for (const QString& v : node.values) out += QLatin1Char(' ') + Quote(v);
        out += QLatin1Char('\n');
        return;
    }
    out += indent + QLatin1String("group ") + QLatin1String(GroupKeyword(node.group)) + QLatin1Char('\n');
    for (const GridFilterNode& child : node.children) WriteNode(child, columnName, depth + 1, out);
    out += indent + QLatin1String("end\n");
}

// The flag keeps a value "end" in quotes apart from the keyword end, and lets the reader insist on
// quotes for captions and values.
struct Token {
    QString text;
    bool quoted = false;
};

// Words and quoted strings of one line; false when a quote is left open or an escape is unknown.
bool Tokenize(const QString& line, QVector<Token>& tokens) {
    int i = 0;
    const int n = line.size();
    while (i < n) {
        const QChar ch = line[i];
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        Token t;
        if (ch == QLatin1Char('"')) {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                // The index moves on at once, so when the string closes, i already stands on the
                // character behind the quote, where the check below looks.
                const QChar c = line[i++];
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (c != QLatin1Char('\\')) {
                    t.text += c;
                    continue;
                }
                // The line ends in a backslash, so there is nothing for it to escape.
                if (i >= n) return false;
                const QChar e = line[i++];
                if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                    t.text += e;
                else if (e == QLatin1Char('n'))
                    t.text += QLatin1Char('\n');
                else if (e == QLatin1Char('r'))
                    t.text += QLatin1Char('\r');
                else
                    return false;
            }
            if (!closed) return false;
            // A quoted string ends a token.
            if (i < n && line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t')) return false;
        } else {
            while (i < n && line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t')) {
                // A quote inside a bare word, as in ab"c, makes the line broken instead of
                // starting a new token.
                if (line[i] == QLatin1Char('"')) return false;
                t.text += line[i++];
            }
        }
        // An empty quoted string is added too, so an empty value keeps its place in the count.
        tokens.append(t);
    }
    return true;
}

std::optional<GridFilterGroup> GroupByKeyword(const QString& word) {
    // Keywords are matched exactly, so "AND" in capitals is refused.
    for (GridFilterGroup g :
         {GridFilterGroup::And, GridFilterGroup::Or, GridFilterGroup::NotAnd, GridFilterGroup::NotOr})
        if (word == QLatin1String(GroupKeyword(g))) return g;
    return std::nullopt;
}

std::optional<GridFilterOp> OpByKeyword(const QString& word) {
    for (const OpInfo& info : Ops)
        if (word == QLatin1String(info.keyword)) return info.op;
    return std::nullopt;
}

}  // namespace

// The first reading that works wins: the default locale, then the C locale, then the C locale with
// commas taken as points. "1,500" is therefore 1500 where the comma groups digits and 1.5 where it
// is the decimal mark. out is overwritten even on failure, so the result has to be checked.
bool ParseGridNumber(const QString& text, double& out) {
    bool ok = false;
    const QString t = text.trimmed();
    out = QLocale().toDouble(t, &ok);
    if (!ok) out = QLocale::c().toDouble(t, &ok);
    if (!ok) out = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok;
}

const QCollator& GridTextCollator() {
    // Built on first use and then shared by all comparisons, which spares setting up a collator
    // for each one. The lambda lets it be configured and still be const.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

int CompareGridTexts(const QString& a, const QString& b) {
    const int c = GridTextCollator().compare(a, b);
    // The collator ignores case, so "Хлеб" and "хлеб" tie there; the plain comparison then gives
    // them a fixed order. The result is 0 only for identical texts.
    return c != 0 ? c : a.compare(b);
}

bool GridConditionMatches(const GridCondition& c, const QString& cell, const QVariant& sortValue) {
    return MatchText(c.op, c.value, nullptr, cell, sortValue);
}

bool GridFilterMatches(const GridColumnFilter& filter, const QString& cell, const QVariant& sortValue) {
    // A column without conditions lets every cell pass.
    if (filter.conditions.isEmpty()) return true;
    // Starting from the first condition's result avoids a start value that would have to differ
    // between and and or.
    bool result = GridConditionMatches(filter.conditions.first(), cell, sortValue);
    for (int i = 1; i < filter.conditions.size(); ++i) {
        const bool next = GridConditionMatches(filter.conditions[i], cell, sortValue);
        result = filter.orJoin ? (result || next) : (result && next);
    }
    return result;
}

int GridFilterOpArity(GridFilterOp op) { return Info(op).arity; }

QString GridFilterOpKeyword(GridFilterOp op) { return QLatin1String(Info(op).keyword); }

QVector<GridFilterOp> GridBuilderOps(GridColumnType type) {
    using O = GridFilterOp;
    // The order is the one shown in the operator box, and equals comes first because ColumnChanged
    // falls back to index 0.
    QVector<GridFilterOp> ops = {O::Equals, O::NotEquals, O::Less, O::LessEqual, O::Greater, O::GreaterEqual};
    if (type == GridColumnType::Text) ops << O::Like << O::NotLike;
    ops << O::Between << O::NotBetween << O::In << O::NotIn;
    if (type == GridColumnType::Date)
        ops << O::Yesterday << O::Today << O::Tomorrow << O::LastWeek << O::LastMonth << O::LastYear << O::ThisWeek
            << O::ThisMonth << O::ThisYear << O::NextWeek << O::NextMonth << O::NextYear;
    ops << O::Blank << O::NotBlank;
    if (type == GridColumnType::Text)
        ops << O::BeginsWith << O::NotBeginsWith << O::EndsWith << O::NotEndsWith << O::Contains << O::NotContains;
    return ops;
}

GridFilterNode GridFilterNode::Group(GridFilterGroup kind, QVector<GridFilterNode> children) {
    GridFilterNode n;
    n.isGroup = true;
    n.group = kind;
    n.children = std::move(children);
    return n;
}

// Relies on a new node not being a group; the children stay empty.
GridFilterNode GridFilterNode::Condition(int column, GridFilterOp op, QStringList values) {
    GridFilterNode n;
    n.column = column;
    n.op = op;
    n.values = std::move(values);
    return n;
}

// A condition counts as content even when its value is empty. A group is empty when everything
// below it is, so a group holding nothing but empty groups is empty too.
bool GridFilterNode::IsEmpty() const {
    if (!isGroup) return false;
    return std::all_of(children.begin(), children.end(), [](const GridFilterNode& c) { return c.IsEmpty(); });
}

bool GridFilterNode::operator==(const GridFilterNode& o) const {
    if (isGroup != o.isGroup) return false;
    // Only the fields that matter for the kind of node are compared. The order of children counts,
    // so "A and B" differs from "B and A".
    if (isGroup) return group == o.group && children == o.children;
    return column == o.column && op == o.op && values == o.values;
}

bool CompileGridFilter(const GridFilterNode& root, const std::function<GridColumnType(int)>& typeOf, const QDate& today,
                       GridRowPredicate& out, GridFilterFault* fault) {
    GridRowPredicate p;
    // On failure out is not touched, so the caller can go on with the predicate it had.
    if (!CompileNode(root, typeOf, today, p, fault, 0)) return false;
    // A filter without conditions gives a predicate that accepts every row, so callers need no
    // check for null.
    out = p ? std::move(p) : GridRowPredicate([](const GridFilterRow&) { return true; });
    return true;
}

QString GridFilterText(const GridFilterNode& root, const std::function<QString(int)>& columnName,
                       const std::function<GridColumnType(int)>& typeOf) {
    return NodeText(root, columnName, typeOf, true);
}

// Reads the line of an "in" condition: a, "b, c", "" gives three values: a, then b, c as one, then
// an empty one. Bare values are trimmed, quoted ones keep their spaces.
QStringList SplitGridValueList(const QString& text) {
    QStringList values;
    QString current;
    bool quoted = false;     // inside quotes
    bool wasQuoted = false;  // the current value was written in quotes
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one; the second is skipped so that it
                // does not close the value.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    current += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += ch;
            }
        } else if (ch == QLatin1Char('"') && current.trimmed().isEmpty()) {
            // A quote opens a value only at its start, and spaces before it are thrown away. In
            // the middle of a bare value, as in 5" pipe, it is an ordinary character.
            quoted = wasQuoted = true;
            current.clear();
        } else if (ch == QLatin1Char(',')) {
            values << (wasQuoted ? current : current.trimmed());
            current.clear();
            wasQuoted = false;
        } else if (!wasQuoted) {
            // Reached for bare values only. What follows a closing quote up to the comma is
            // skipped, so a space there does not become part of the value.
            current += ch;
        }
    }
    // A blank line gives no values at all, while a comma at the end, as in "a,", gives a and an
    // empty value.
    if (wasQuoted || !current.trimmed().isEmpty() || !values.isEmpty())
        values << (wasQuoted ? current : current.trimmed());
    return values;
}

QString JoinGridValueList(const QStringList& values) {
    QStringList parts;
    for (const QString& v : values) {
        // Quotes go round each value that SplitGridValueList would otherwise change: a comma would
        // split it, outer spaces would be trimmed, and a lone empty value would vanish. Quotes
        // inside are doubled, so splitting the joined text gives the same list back.
        if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v != v.trimmed() || v.isEmpty())
            parts << QLatin1Char('"') + QString(v).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                         QLatin1Char('"');
        else
            parts << v;
    }
    return parts.join(QLatin1String(", "));
}

void SetTreeColumnFilter(GridFilterNode& root, int column, const GridColumnFilter& filter) {
    if (filter.conditions.isEmpty()) {
        // No conditions means the column is to be free, so it is removed from nested groups as
        // well, not just from the root.
        ClearTreeColumnFilter(root, column);
        return;
    }
    // The entry must restrict the rest of the filter, which needs an and at the root. A root "A or
    // B" becomes "(A or B) and entry"; an empty root of another kind is simply replaced.
    if (!root.isGroup || root.group != GridFilterGroup::And)
        root = root.IsEmpty() ? GridFilterNode::Group(GridFilterGroup::And)
                              : GridFilterNode::Group(GridFilterGroup::And, {root});
    GridFilterNode entry;
    if (filter.conditions.size() == 1) {
        entry = ConditionOf(column, filter.conditions.first());
    } else {
        // Several conditions go into a group of their own, so an or between them does not reach
        // the other columns.
        entry = GridFilterNode::Group(filter.orJoin ? GridFilterGroup::Or : GridFilterGroup::And);
        for (const GridCondition& c : filter.conditions) entry.children.append(ConditionOf(column, c));
    }
    // The column's entry keeps its place; the first one added goes last.
    for (int i = 0; i < root.children.size(); ++i) {
        if (IsColumnEntry(root.children[i], column)) {
            root.children[i] = entry;
            // Further entries of the column would restrict it beside the new one, so they are
            // removed. Going backwards keeps the positions still to be visited unchanged.
            for (int j = root.children.size() - 1; j > i; --j)
                if (IsColumnEntry(root.children[j], column)) root.children.removeAt(j);
            return;
        }
    }
    root.children.append(entry);
}

void ClearTreeColumnFilter(GridFilterNode& root, int column) {
    if (!root.isGroup) {
        // A root that is itself the condition cannot be taken out of a parent, so an empty and
        // group takes its place.
        if (root.column == column) root = GridFilterNode::Group(GridFilterGroup::And);
        return;
    }
    // Works below the root, which stays with its kind even when nothing is left in it.
    RemoveColumn(root, column);
}

// Reads back what SetTreeColumnFilter wrote. The result is empty when the root is not an and group
// or the column occurs only inside larger groups; TreeMentionsColumn tells whether it occurs at
// all.
GridColumnFilter TreeColumnFilter(const GridFilterNode& root, int column) {
    GridColumnFilter filter;
    if (!root.isGroup || root.group != GridFilterGroup::And) return filter;
    for (const GridFilterNode& child : root.children) {
        if (!IsColumnEntry(child, column)) continue;
        if (!child.isGroup) {
            // A GridCondition has a single value, so the node's first one is taken, or an empty
            // text when there is none.
            filter.conditions.append({child.op, child.values.value(0)});
        } else {
            filter.orJoin = child.group == GridFilterGroup::Or;
            for (const GridFilterNode& c : child.children) filter.conditions.append({c.op, c.values.value(0)});
        }
        // The first entry decides; conditions of further entries are not merged, as their joins
        // could differ.
        break;
    }
    return filter;
}

// Searches at every depth and in negated groups too, so it finds conditions that TreeColumnFilter
// does not report.
bool TreeMentionsColumn(const GridFilterNode& root, int column) {
    if (!root.isGroup) return root.column == column;
    return std::any_of(root.children.begin(), root.children.end(),
                       [column](const GridFilterNode& c) { return TreeMentionsColumn(c, column); });
}

QByteArray WriteGridFilter(const GridFilterNode& root, const std::function<QString(int)>& columnName) {
    QString out =
        QLatin1String(FilterFileMagic) + QLatin1Char(' ') + QString::number(FilterFileVersion) + QLatin1Char('\n');
    // The reader accepts conditions only inside a group, so a lone condition is wrapped in an and
    // group that matches the same rows.
    if (root.isGroup)
        WriteNode(root, columnName, 0, out);
    else
        WriteNode(GridFilterNode::Group(GridFilterGroup::And, {root}), columnName, 0, out);
    return out.toUtf8();
}

GridFilterFileResult ReadGridFilter(const QByteArray& bytes, const std::function<int(const QString&)>& columnOf,
                                    GridFilterNode& out) {
    auto fail = [](GridFilterFileError e, int line, const QString& detail = QString()) {
        return GridFilterFileResult{e, line, detail};
    };
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || bytes.contains('\0')) return fail(GridFilterFileError::NotAFilter, 0);
    // split returns at least one part, so lines[0] exists even for an empty file, which then fails
    // the check of the first line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);

    // The first line names the format and its version.
    const QString magic = QLatin1String(FilterFileMagic);
    // A byte order mark left by decoding would keep the first line from starting with the format's
    // name.
    if (lines[0].startsWith(QChar(0xFEFF))) lines[0].remove(0, 1);
    // The space belongs to the check, so a longer word that merely begins the same way is refused.
    if (!lines[0].startsWith(magic + QLatin1Char(' '))) return fail(GridFilterFileError::NotAFilter, 1);
    bool versionOk = false;
    const int version = lines[0].mid(magic.size() + 1).trimmed().toInt(&versionOk);
    // "filter x" and "filter 0" are damaged, while "filter 2" goes on to the next check and is
    // reported as newer.
    if (!versionOk || version < 1) return fail(GridFilterFileError::Damaged, 1);
    if (version > FilterFileVersion) return fail(GridFilterFileError::NewerVersion, 1, QString::number(version));

    // Holds the groups still open, innermost last. "group" pushes, a condition joins the last
    // group, and "end" pops a group into its parent or, when none is left, makes it the root.
    QVector<GridFilterNode> stack;
    GridFilterNode root;
    bool done = false;
    for (int i = 1; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QVector<Token> tokens;
        if (!Tokenize(lines[i], tokens)) return fail(GridFilterFileError::Damaged, lineNo);
        if (tokens.isEmpty()) continue;
        // Blank lines were passed over above, so once the root is closed anything that gets here
        // is surplus. A keyword in quotes is refused as well.
        if (done || tokens[0].quoted) return fail(GridFilterFileError::Damaged, lineNo);
        const QString& word = tokens[0].text;
        if (word == QLatin1String("group")) {
            const auto kind = tokens.size() == 2 && !tokens[1].quoted ? GroupByKeyword(tokens[1].text) : std::nullopt;
            // With at most 64 groups open, a condition lies at depth 64 or less, which CompileNode
            // still accepts.
            if (!kind || stack.size() >= MaxFilterDepth) return fail(GridFilterFileError::Damaged, lineNo);
            stack.append(GridFilterNode::Group(*kind));
        } else if (word == QLatin1String("end")) {
            if (tokens.size() != 1 || stack.isEmpty()) return fail(GridFilterFileError::Damaged, lineNo);
            // The group is attached only now that it is complete, as appending to the parent
            // earlier would have stored a copy without its children.
            GridFilterNode group = stack.takeLast();
            if (stack.isEmpty()) {
                root = std::move(group);
                done = true;
            } else {
                stack.last().children.append(std::move(group));
            }
        } else if (word == QLatin1String("condition")) {
            // A condition needs an open group and at least three tokens: the word itself, the
            // caption in quotes and the operator without them.
            if (stack.isEmpty() || tokens.size() < 3 || !tokens[1].quoted || tokens[2].quoted)
                return fail(GridFilterFileError::Damaged, lineNo);
            const auto op = OpByKeyword(tokens[2].text);
            if (!op) return fail(GridFilterFileError::Damaged, lineNo);
            QStringList values;
            for (int k = 3; k < tokens.size(); ++k) {
                if (!tokens[k].quoted) return fail(GridFilterFileError::Damaged, lineNo);
                values << tokens[k].text;
            }
            const int arity = GridFilterOpArity(*op);
            // The same count rule as in CompileCondition. Whether a value fits the column's type
            // is not checked here but when the filter is compiled.
            if ((arity >= 0 && values.size() != arity) || (arity < 0 && values.isEmpty()))
                return fail(GridFilterFileError::Damaged, lineNo);
            // A negative number means the grid has no such caption; the caption goes into the
            // detail so that the message can name it.
            const int column = columnOf(tokens[1].text);
            if (column < 0) return fail(GridFilterFileError::UnknownColumn, lineNo, tokens[1].text);
            stack.last().children.append(GridFilterNode::Condition(column, *op, values));
        } else {
            return fail(GridFilterFileError::Damaged, lineNo);
        }
    }
    // The text ended with the root missing or still open, so the last line is reported.
    if (!done) return fail(GridFilterFileError::Damaged, int(lines.size()));
    // The single place where out is written, so a caller's tree survives every failure above.
    out = std::move(root);
    return {};
}

GridFilterFileResult SaveGridFilterFile(const QString& path, const QByteArray& text) {
    QString reason;
    // The failure concerns the file as a whole, so the line is 0 and the detail carries the reason
    // filled in by the writer.
    if (!WriteWholeFile(path, text, &reason)) return {GridFilterFileError::Io, 0, reason};
    return {};
}

GridFilterFileResult LoadGridFilterFile(const QString& path, QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {GridFilterFileError::Io, 0, file.errorString()};
    // Refuses a large file before any of it is read into memory.
    if (file.size() > MaxFilterFileSize) return {GridFilterFileError::NotAFilter, 0, QString()};
    // Reads one byte more than allowed, because the reported size can be wrong, as with a device
    // or a file that is still growing; the extra byte shows that the limit was passed. text is
    // overwritten even when the file is then refused.
    text = file.read(MaxFilterFileSize + 1);
    if (text.size() > MaxFilterFileSize) return {GridFilterFileError::NotAFilter, 0, QString()};
    return {};
}

}  // namespace platform
