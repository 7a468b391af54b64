/*
 * Filters and sorts the source rows under a grid by one tree of conditions. The setters and
 * clearing methods work on a tree and hand it to Apply, which compiles it into FPredicate, stores
 * both and has the rows filtered again. Qt then asks filterAcceptsRow about the source rows: a
 * pinned row is let through at once, any other is judged by Passes. FTree is what callers read and
 * edit, FPredicate is what the rows are tested with, so the two have to change together.
 */
#include "platform/grid/GridFilterModel.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace platform {

namespace {

// One source row as the filter reads it.
class SourceRow : public GridFilterRow {
public:
    // Made on the stack for one predicate call. It keeps a plain QModelIndex for the parent, so it
    // must not outlive a change of the model.
    SourceRow(const QAbstractItemModel* model, int row, const QModelIndex& parent, int sortRole)
        : FModel(model), FRow(row), FParent(parent), FSortRole(sortRole) {}
    QString Text(int column) const override {
        return FModel->index(FRow, column, FParent).data(Qt::DisplayRole).toString();
    }
    QVariant Value(int column) const override { return FModel->index(FRow, column, FParent).data(FSortRole); }

private:
    const QAbstractItemModel* FModel;
    int FRow;
    QModelIndex FParent;
    int FSortRole;
};

}  // namespace

// The tree starts as an empty AND group, so the column filters have a root group to be added to
// from the beginning.
GridFilterModel::GridFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent), FTree(GridFilterNode::Group(GridFilterGroup::And)) {}

// Compiles into a local predicate first: when that fails, the tree, the predicate, the switch and
// the pin are all as before.
bool GridFilterModel::Apply(const GridFilterNode& root, GridFilterFault* fault) {
    GridRowPredicate predicate;
    const QDate today = FToday ? FToday() : QDate::currentDate();
    if (!CompileGridFilter(
            root, [this](int c) { return ColumnType(c); }, today, predicate, fault))
        return false;
    // Keeps the root a group. A lone condition such as "column 2 equals 5" becomes an AND group
    // with that one child, so that a later column filter can join it.
    FTree = root.isGroup ? root : GridFilterNode::Group(GridFilterGroup::And, {root});
    // An empty tree leaves a null predicate, which Passes skips without building a SourceRow.
    FPredicate = root.IsEmpty() ? GridRowPredicate() : std::move(predicate);
    // A filter just chosen is meant to show, over every row.
    FEnabled = true;
    // Dropped before the rows are filtered, or the row pinned earlier would still get past the new
    // filter.
    FPinned = QPersistentModelIndex();
    invalidateFilter();
    emit ColumnFiltersChanged();
    return true;
}

bool GridFilterModel::SetFilter(const GridFilterNode& root, GridFilterFault* fault) { return Apply(root, fault); }

bool GridFilterModel::SetColumnFilter(int column, const GridColumnFilter& filter, GridFilterFault* fault) {
    // Edits a copy, so a value that does not compile leaves FTree untouched.
    GridFilterNode tree = FTree;
    SetTreeColumnFilter(tree, column, filter);
    return Apply(tree, fault);
}

void GridFilterModel::ClearColumnFilter(int column) {
    // Without a condition on the column nothing is compiled and no signal goes out. Otherwise the
    // reduced tree passes through Apply, which also turns the filter on and drops the pin.
    if (!HasColumnFilter(column)) return;
    GridFilterNode tree = FTree;
    ClearTreeColumnFilter(tree, column);
    Apply(tree, nullptr);
}

void GridFilterModel::ClearColumnFilters() {
    if (FTree.children.isEmpty()) return;
    Apply(GridFilterNode::Group(GridFilterGroup::And), nullptr);
}

void GridFilterModel::SetFilterEnabled(bool enabled) {
    if (FEnabled == enabled) return;
    // Tree and predicate stay as they are, so switching on again needs no compiling.
    FEnabled = enabled;
    FPinned = QPersistentModelIndex();
    invalidateFilter();
    emit ColumnFiltersChanged();
}

void GridFilterModel::PinRow(const QModelIndex& sourceIndex) {
    // The pin is stored at column 0, so rows are compared, not indexes: moving to another cell of
    // the pinned row changes nothing and filters nothing.
    if (sourceIndex.isValid() && FPinned.isValid() && sourceIndex.row() == FPinned.row() &&
        sourceIndex.parent() == FPinned.parent())
        return;
    // The old pin goes first, so that its row is judged by the filter again before the new one is
    // held.
    UnpinRow();
    FPinned = sourceIndex.isValid() ? sourceIndex.siblingAtColumn(0) : QModelIndex();
    // A row the filter hides (a new one) comes into sight.
    if (FPinned.isValid() && FPinned.model() == sourceModel() && !Passes(FPinned.row(), FPinned.parent()))
        invalidateFilter();
}

void GridFilterModel::UnpinRow() {
    // The pin is cleared before invalidateFilter, because filterAcceptsRow would otherwise still
    // let the row through. The copy remains to ask Passes, which ignores pins, whether the row now
    // has to go.
    const QPersistentModelIndex pinned = FPinned;
    FPinned = QPersistentModelIndex();
    // Only a row the filter would hide needs the filter run again.
    if (pinned.isValid() && pinned.model() == sourceModel() && !Passes(pinned.row(), pinned.parent()))
        invalidateFilter();
}

QString GridFilterModel::FilterText() const {
    return GridFilterText(
        FTree, [this](int c) { return headerData(c, Qt::Horizontal).toString(); },
        [this](int c) { return ColumnType(c); });
}

GridColumnType GridFilterModel::ColumnType(int column) const {
    const auto set = FTypes.constFind(column);
    if (set != FTypes.constEnd()) return *set;
    const QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount()) return GridColumnType::Text;
    // The first row with a value decides. Two empty rows and then 12 give Number; a string in the
    // first row gives Text, even with numbers below it.
    for (int r = 0; r < source->rowCount(); ++r) {
        const QVariant v = source->index(r, column).data(sortRole());
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float: return GridColumnType::Number;
        case QMetaType::QDate:
        case QMetaType::QDateTime: return GridColumnType::Date;
        case QMetaType::UnknownType: continue;  // no value: look further
        default: return GridColumnType::Text;
        }
    }
    return GridColumnType::Text;
}

// Only records the type. Neither the predicate nor the shown rows change here; the next Apply
// reads it.
void GridFilterModel::SetColumnType(int column, GridColumnType type) { FTypes[column] = type; }

QStringList GridFilterModel::DistinctValues(int column) const {
    QStringList values;
    const QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount()) return values;
    QSet<QString> seen;
    // Runs parallel to values: the source row where each text first appeared, from which the date
    // behind the text is read later.
    QVector<int> firstRows;
    for (int r = 0; r < source->rowCount(); ++r) {
        const QString text = source->index(r, column).data(Qt::DisplayRole).toString();
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            values.append(text);
            firstRows.append(r);
        }
    }
    // Numbers in number order, dates in time order, texts in the grid's alphabetical order.
    const bool dates = ColumnType(column) == GridColumnType::Date;
    // Holds what the sort needs, worked out once per value, so that comparisons neither parse
    // numbers nor build collation keys again.
    struct Key {
        QString text;
        bool isNumber = false;
        double number = 0;
        QCollatorSortKey collation;
    };
    const QCollator& collator = GridTextCollator();
    QVector<Key> keys;
    keys.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        Key k{values[i], false, 0, collator.sortKey(values[i])};
        const QDateTime when = dates ? source->index(firstRows[i], column).data(sortRole()).toDateTime() : QDateTime();
        if (when.isValid()) {
            // Wall-clock time, whatever the zone it was given in.
            k.isNumber = true;
            // Milliseconds counted from Julian day 0: the same time on two neighbouring days
            // differs by 86400000, and noon adds 43200000 to its day. Such sums for present dates
            // are near 2.1e14, which a double holds exactly.
            k.number = double(when.date().toJulianDay()) * 86400000.0 + when.time().msecsSinceStartOfDay();
        } else {
            k.isNumber = ParseGridNumber(values[i], k.number);
        }
        keys.append(std::move(k));
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        // Texts with equal numbers fall through to the collation, and those the collation holds
        // equal to a plain comparison, so different texts get a fixed order.
        if (a.isNumber && b.isNumber && a.number != b.number) return a.number < b.number;
        const int c = a.collation.compare(b.collation);
        return c != 0 ? c < 0 : a.text.compare(b.text) < 0;
    });
    values.clear();
    for (const Key& k : std::as_const(keys)) values.append(k.text);
    return values;
}

QVector<int> GridFilterModel::HiddenSourceRows() const {
    QVector<int> rows;
    const QAbstractItemModel* source = sourceModel();
    if (!source) return rows;
    for (int r = 0; r < source->rowCount(); ++r)
        if (!mapFromSource(source->index(r, 0)).isValid()) rows.append(r);
    return rows;
}

bool GridFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // Both sides must be strings for the grid's text order; a string against a number goes to Qt's
    // own comparison.
    if (a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString)
        return CompareGridTexts(a.toString(), b.toString()) < 0;
    return QSortFilterProxyModel::lessThan(left, right);
}

// The verdict without the pin, which PinRow and UnpinRow need to tell whether a row depends on it.
// The base class's own filter applies as well, even while the tree is switched off.
bool GridFilterModel::Passes(int sourceRow, const QModelIndex& sourceParent) const {
    if (FEnabled && FPredicate && !FPredicate(SourceRow(sourceModel(), sourceRow, sourceParent, sortRole())))
        return false;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // The persistent index follows its row: with a row inserted above, a pin on row 5 becomes row
    // 6. The model check makes a pin into an earlier source count for nothing.
    if (FPinned.isValid() && FPinned.model() == sourceModel() && FPinned.row() == sourceRow &&
        FPinned.parent() == sourceParent)
        return true;
    return Passes(sourceRow, sourceParent);
}

}  // namespace platform
