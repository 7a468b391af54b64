/*
 * Turns a flat source model into a list of group heads, data rows and group footers, and works out
 * and draws column summaries. GridGroupModel sorts source row numbers by the group columns' keys
 * into FOrder, cuts that order into FNodes, and answers index, data and mapping calls from those
 * nodes. Its layout changes run between BeginChange and EndChange, which carry persistent indexes
 * over; a source reset takes the plain model reset instead. GridSummaryText shapes the cells
 * GridSummaryCells gathers, both for group footers and for GridFooter, which aligns itself with
 * the grid's header. GridGroupByBox shows the group levels and only signals what a drag asks for.
 */
#include "platform/grid/GridGrouping.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <optional>

#include "core/uNumberText.h"
#include "platform/grid/GridView.h"

namespace platform {

namespace {

// The stored type decides, not the look: the text "12" is no number here, and neither is a typed
// but null value, so sums and averages skip both.
bool IsNumberValue(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return !v.isNull();
    default: return false;
    }
}

bool IsFraction(const QVariant& v) {
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

// Negative, zero or positive as a orders before, with or after b: numbers as
// numbers, the rest as texts in the grid's alphabetical order.
int CompareCells(const QString& aText, const QVariant& a, const QString& bText, const QVariant& b) {
    // Both sides must be numbers; a number beside a text compares as two texts. Numbers equal as
    // doubles go on to the text comparison too, so they tie only if their texts do.
    if (IsNumberValue(a) && IsNumberValue(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        if (x != y) return x < y ? -1 : 1;
    }
    return CompareGridTexts(aText, bText);
}

GridText SummaryText(GridSummaryKind kind) {
    switch (kind) {
    case GridSummaryKind::Sum: return GridText::SummarySum;
    case GridSummaryKind::Min: return GridText::SummaryMin;
    case GridSummaryKind::Max: return GridText::SummaryMax;
    case GridSummaryKind::Count: return GridText::SummaryCount;
    case GridSummaryKind::Average: return GridText::SummaryAverage;
    case GridSummaryKind::None: break;
    }
    return GridText::SummaryNone;
}

// Stands before each key of a group path, so the keys "a" and "b" on two levels can't give the
// same path as "ab" on one. OpenGroupsOf and BuildNodes must join paths alike, since FCollapsed is
// looked up by the whole string.
const QChar PathSeparator(0x1F);

// Decimals a summary counts and shows at most: counts of 10^-9 still leave
// room for billions of units in 64 bits.
constexpr int MaxDecimals = 9;

bool IsUnsigned(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// A number cell as a whole count of 10^-precision; none for a value no count
// holds exactly (not finite, beyond 2^53 as a fraction, beyond 64 bits).
std::optional<qint64> SummaryCount(const QVariant& value, int precision, bool counts) {
    // With counts set, the value already is in units of 10^-precision and isn't scaled again: at
    // precision 2 a whole 5 stays 5, meaning 0.05, while without counts it becomes 500.
    const int scale = counts ? 0 : precision;
    if (!IsFraction(value)) {
        qint64 whole = 0;
        if (IsUnsigned(value)) {
            const quint64 u = value.toULongLong();
            // Above the signed maximum the cast below would come out negative and lower the sum.
            if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
            whole = qint64(u);
        } else {
            whole = value.toLongLong();
        }
        qint64 count = 0;
        // The builtin reports a product outside 64 bits instead of wrapping: at precision 9 the
        // whole value 9223372036 still fits and 9223372037 gives none.
        if (__builtin_mul_overflow(whole, Power10(scale), &count)) return std::nullopt;
        return count;
    }
    return DecimalCount(value.toDouble(), scale);
}

// A summary's text that reads as a number: one in the default locale (as
// sums are shaped) or in plain digits with a point.
bool IsNumberText(const QString& text) {
    // The second try matters where the locale's decimal sign is a comma: a cell's own text such as
    // "1.5" may be refused there but still reads as a number in the C locale.
    bool ok = false;
    QLocale().toDouble(text, &ok);
    if (!ok) QLocale::c().toDouble(text, &ok);
    return ok;
}

}  // namespace

// ---- summaries -------------------------------------------------------------------

QVector<GridSummaryKind> GridSummaryKinds() {
    // FillGridSummaryMenu adds its entries in this order, so it is also the order of the menu.
    return {GridSummaryKind::Sum,   GridSummaryKind::Min,     GridSummaryKind::Max,
            GridSummaryKind::Count, GridSummaryKind::Average, GridSummaryKind::None};
}

QString GridSummaryKindText(GridSummaryKind kind) { return GetGridText(SummaryText(kind)); }

void FillGridSummaryMenu(QMenu& menu, GridSummaryKind current, const std::function<void(GridSummaryKind)>& pick) {
    auto* group = new QActionGroup(&menu);
    for (GridSummaryKind kind : GridSummaryKinds()) {
        // pick is copied into the connection, so the caller's function object may go before the
        // menu closes. The menu owns the action and is the connection's context, so both end with
        // it.
        QAction* a = menu.addAction(GridSummaryKindText(kind), &menu, [pick, kind] { pick(kind); });
        a->setCheckable(true);
        a->setChecked(kind == current);
        group->addAction(a);
    }
}

void PopupGridMenu(QWidget* parent, const QPoint& globalPos, const std::function<void(QMenu&)>& fill) {
    auto* menu = new QMenu(parent);
    // popup returns at once, so the menu must live on the heap and delete itself when closed. The
    // entries are filled in before it is shown.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(*menu);
    menu->popup(globalPos);
}

// Count takes in empty cells too, Min and Max skip cells with an empty text, and Sum and Average
// also skip values that are not numbers. An empty result means there is nothing to show, while
// hashes mean there is no exact number to show.
QString GridSummaryText(GridSummaryKind kind, const QVector<GridSummaryCell>& cells, const GridSummaryFormat& format) {
    if (kind == GridSummaryKind::None) return QString();
    if (kind == GridSummaryKind::Count) return QString::number(cells.size());

    // These point into cells, so the vector must stay unchanged while they are used. The strict
    // comparisons below keep the first of several equal cells.
    const GridSummaryCell* low = nullptr;
    const GridSummaryCell* high = nullptr;
    bool fraction = false;
    for (const GridSummaryCell& cell : cells) {
        if (cell.text.isEmpty()) continue;
        if (!low || CompareCells(cell.text, cell.value, low->text, low->value) < 0) low = &cell;
        if (!high || CompareCells(cell.text, cell.value, high->text, high->value) > 0) high = &cell;
        fraction = fraction || (IsNumberValue(cell.value) && IsFraction(cell.value));
    }
    // The winning cell's own text is returned, so Min and Max keep the formatting of the column
    // and never pass through the rounding below.
    if (kind == GridSummaryKind::Min) return low ? low->text : QString();
    if (kind == GridSummaryKind::Max) return high ? high->text : QString();

    // The unit the values are added in. Without a set precision one fractional cell is enough to
    // add at 2 decimals, so 1 and 2.5 become 100 and 250; whole numbers alone add as they are.
    const int precision = format.precision >= 0 ? qMin(format.precision, MaxDecimals) : (fraction ? 2 : 0);
    // The total adds in 128 bits, so no order of the rows overflows on the way
    // to a total that fits; a value no count holds, or a result beyond 64
    // bits, leaves no number that is the sum.
    __int128 sum = 0;
    qint64 numbers = 0;
    for (const GridSummaryCell& cell : cells) {
        if (cell.text.isEmpty() || !IsNumberValue(cell.value)) continue;
        const std::optional<qint64> count = SummaryCount(cell.value, precision, format.counts);
        // One value that can't be counted ends the whole summary: leaving it out would show a
        // plausible but wrong total.
        if (!count || __builtin_add_overflow(sum, *count, &sum)) return GridNumberHashes();
        ++numbers;
    }
    // Decimals of the result, apart from those of the adding. Unset, a sum shows the precision it
    // was added in, and an average shows 2 even over whole numbers.
    int decimals = format.decimals >= 0 ? qMin(format.decimals, MaxDecimals) : precision;
    if (kind == GridSummaryKind::Average) {
        // Without a number there is no average, and the divisor below would be zero. A sum over no
        // numbers goes on and shows zero.
        if (numbers == 0) return QString();
        if (format.decimals < 0) decimals = 2;
    } else {
        // A sum takes the same path as an average, as a division by one.
        numbers = 1;
    }
    // sum / numbers at `precision` decimals, taken to `decimals` in one rounding.
    __int128 dividend = 0;
    __int128 divisor = 0;
    // At most one of the two powers is above one. The average of 1 and 2 has sum 3 at precision 0
    // and 2 decimals: 300 / 2 = 150, shown as 1.50 in the default locale's manner. With precision
    // 3 and 2 decimals the divisor grows tenfold instead, so nothing is rounded twice.
    if (__builtin_mul_overflow(sum, Power10(qMax(0, decimals - precision)), &dividend) ||
        __builtin_mul_overflow(__int128(numbers), Power10(qMax(0, precision - decimals)), &divisor))
        return GridNumberHashes();
    const __int128 shown = RoundedQuotient<__int128>(dividend, divisor);
    // The quotient is still 128 bits wide; this check must come before the cast to 64 bits, which
    // would drop the upper half unnoticed.
    if (shown < std::numeric_limits<qint64>::min() || shown > std::numeric_limits<qint64>::max())
        return GridNumberHashes();
    // Whole results show plain digits, as the counts do.
    return CountText(qint64(shown), decimals, format.grouping && decimals > 0);
}

bool IsGridNumber(const QVariant& value) { return IsNumberValue(value); }

bool IsGridNumberText(const QString& text) { return IsNumberText(text); }

QString GridNumberHashes() { return QStringLiteral("###"); }

// A number cut short would read as a smaller one, 12345 as 12 for instance, so it is shown whole
// or replaced by hashes. Only the hashes themselves may be elided, in a column too narrow even for
// them.
QString GridNumberShownText(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString hashes = GridNumberHashes();
    return metrics.horizontalAdvance(hashes) <= width ? hashes : metrics.elidedText(hashes, Qt::ElideRight, width);
}

QString GridSummaryShownText(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    // Min and Max of a text column give ordinary text, which can be elided and still be
    // understood. The hashes of a failed sum don't read as a number either and take this path.
    if (!IsNumberText(text)) return metrics.elidedText(text, Qt::ElideRight, width);
    return GridNumberShownText(text, metrics, width);
}

QString GridSummaryToolTip(GridSummaryKind kind, const QString& text) {
    if (kind == GridSummaryKind::None || text.isEmpty()) return QString();
    // Hashes in place of a sum say why: no number would be the sum.
    if ((kind == GridSummaryKind::Sum || kind == GridSummaryKind::Average) && text == GridNumberHashes())
        return QStringLiteral("%1: %2").arg(GridSummaryKindText(kind), GetGridText(GridText::SummaryOutOfRange));
    // Both texts go in with one arg call, so a percent sign followed by a digit inside the cell's
    // text isn't taken for a place to fill.
    return QStringLiteral("%1: %2").arg(GridSummaryKindText(kind), text);
}

// Pairs what a cell shows with what it is worth: the text decides whether the cell is empty and is
// what Min and Max return, the value under valueRole is what gets compared and added.
QVector<GridSummaryCell> GridSummaryCells(const QAbstractItemModel& model, const QVector<int>& rows, int column,
                                          int valueRole) {
    QVector<GridSummaryCell> cells;
    cells.reserve(rows.size());
    for (int r : rows) {
        const QModelIndex i = model.index(r, column);
        cells.append({i.data(Qt::DisplayRole).toString(), i.data(valueRole)});
    }
    return cells;
}

// ---- grouping -----------------------------------------------------------------------

GridGroupModel::GridGroupModel(QObject* parent) : QAbstractProxyModel(parent) {}

void GridGroupModel::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    // Must happen before the new source is taken: a former source that lives on would otherwise
    // still trigger rebuilds here.
    for (const auto& c : FSourceConnections) disconnect(c);
    FSourceConnections.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // Each "about to" signal must be met by its closing signal, as BeginChange and EndChange
        // count depth. The start has to come before the source changes, while the old rows can
        // still be mapped.
        auto begin = [this] { BeginChange(); };
        auto rebuild = [this] { EndChange([this] { Build(); }); };
        FSourceConnections = {
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin),
            connect(source, &QAbstractItemModel::layoutChanged, this, rebuild),
            connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin),
            connect(source, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex&, int first, int last) {
                        // Row changes are passed on as a layout change, not as rows inserted,
                        // because one source row can bring new group heads and footers along, or
                        // none of its own if its group is closed.
                        EndChange([this, first, last] { SourceRowsInserted(first, last); });
                    }),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin),
            connect(source, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex&, int first, int last) {
                        EndChange([this, first, last] { SourceRowsRemoved(first, last); });
                    }),
            connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, begin),
            connect(source, &QAbstractItemModel::rowsMoved, this, rebuild),
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); }),
            connect(source, &QAbstractItemModel::modelReset, this,
                    [this] {
                        // The nodes must be rebuilt before endResetModel, since views read the new
                        // rows as soon as it signals. Persistent indexes are not carried over a
                        // reset.
                        Build();
                        endResetModel();
                        emit GroupsChanged();
                    }),
            connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged),
            connect(source, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& from, const QModelIndex& to) {
                        const bool grouped = std::any_of(FColumns.begin(), FColumns.end(),
                                                         [&](int c) { return c >= from.column() && c <= to.column(); });
                        // A grouped value changed: the row may belong to another group now,
                        // unless rows hold still for the moment.
                        if (grouped && !FHold) {
                            Relayout(true);
                            return;
                        }
                        // While rows are held, the changed row stays in its old group and only the
                        // need to regroup is remembered; HoldRows(false) catches up on it.
                        FStale = FStale || grouped;
                        // Group rows count and footers sum the rows: repaint everything.
                        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                    }),
        };
    }
    Build();
    endResetModel();
    emit GroupsChanged();
}

// A negative role means the source's sort role if the source is a sort proxy, else the display
// role. The keys' values were read under the old role, so they are read and sorted again.
void GridGroupModel::SetValueRole(int role) {
    FValueRole = role;
    Relayout(true);
}

// Keeps an edited row from jumping to another group while held. Letting go regroups only if a
// grouped value changed meanwhile; row changes and sorts of the source still rebuild at once.
void GridGroupModel::HoldRows(bool hold) {
    FHold = hold;
    if (!hold && FStale) Relayout(true);
}

void GridGroupModel::SetGroupColumns(const QVector<int>& columns) {
    if (columns == FColumns) return;
    FColumns = columns;
    Relayout(true);
}

GridGroupModel::RowKind GridGroupModel::Kind(int row) const {
    // A row outside the list counts as a data row. The callers that then use FNodes[row] depend on
    // this: GroupRow and GroupFooterRow are returned only for rows that exist.
    return row >= 0 && row < FNodes.size() ? FNodes[row].kind : DataRow;
}

int GridGroupModel::Level(int row) const { return row >= 0 && row < FNodes.size() ? FNodes[row].level : 0; }

bool GridGroupModel::IsExpanded(int row) const {
    return Kind(row) == GroupRow && !FCollapsed.contains(FNodes[row].path);
}

void GridGroupModel::SetExpanded(int row, bool expanded) {
    if (Kind(row) != GroupRow || IsExpanded(row) == expanded) return;
    if (expanded)
        FCollapsed.remove(FNodes[row].path);
    else
        FCollapsed.insert(FNodes[row].path);
    // Opening or closing changes neither keys nor order, so only the nodes are built again from
    // FOrder.
    Relayout();
}

void GridGroupModel::ExpandAll() {
    if (FCollapsed.isEmpty()) return;
    FCollapsed.clear();
    Relayout();
}

void GridGroupModel::CollapseAll() {
    // Adds the group rows now laid out, nested ones in open groups included, so those stay closed
    // when their outer group is opened later.
    for (const Node& n : FNodes)
        if (n.kind == GroupRow) FCollapsed.insert(n.path);
    Relayout();
}

void GridGroupModel::ExpandRows(const QVector<int>& sourceRows) {
    bool opened = false;
    // The call stands left of the || so that it runs for each row even once a group has been
    // opened. One layout at the end serves them together.
    for (int row : sourceRows) opened = OpenGroupsOf(row) || opened;
    if (opened) Relayout();
}

// Removes the closed marks from the outermost group of the row down to the innermost, as a row
// shows only if its whole chain is open. It changes FCollapsed alone; the caller has to lay out
// the nodes afterwards.
bool GridGroupModel::OpenGroupsOf(int sourceRow) {
    if (sourceRow < 0 || sourceRow >= FKeys.size()) return false;
    bool opened = false;
    QString path;
    for (const QString& key : FKeys[sourceRow]) {
        // For the keys North and Oslo this looks up the path of North first, then that of North
        // and Oslo joined, the same strings BuildNodes stores in its nodes.
        path += PathSeparator + key;
        opened = FCollapsed.remove(path) || opened;
    }
    return opened;
}

void GridGroupModel::SetGroupFooters(bool on) {
    if (FFooters == on) return;
    FFooters = on;
    Relayout();
}

void GridGroupModel::SetGroupSummary(int column, GridSummaryKind kind) {
    FSummaries[column] = kind;
    // A summary changes what footer cells say but not which rows exist, so a repaint of the whole
    // range is enough and no layout is needed.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridGroupModel::SetSummaryFormat(int column, const GridSummaryFormat& format) {
    FFormats[column] = format;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVector<int> GridGroupModel::SourceRowsInOrder() const { return FOrder; }

QVector<int> GridGroupModel::GroupSourceRows(int row) const {
    // A data row, or a row outside the list, gives the whole order and not just itself. Group
    // heads and footers give the source rows of their group, closed or not.
    if (Kind(row) == DataRow) return FOrder;
    const Node& n = FNodes[row];
    return FOrder.mid(n.begin, n.end - n.begin);
}

// Reads keys and sorts from scratch, so it costs a pass over the whole source. It must run inside
// a model reset or as the update of EndChange, since it replaces the rows views have indexes for.
// It also settles a regrouping put off by HoldRows.
void GridGroupModel::Build() {
    FStale = false;
    FOrder.clear();
    FKeys.clear();
    FValues.clear();
    FLevels.clear();
    FDirection.clear();
    const QAbstractItemModel* source = sourceModel();
    if (source) {
        const int columns = source->columnCount();
        const auto* sorter = qobject_cast<const QSortFilterProxyModel*>(source);
        for (int c : FColumns) {
            // A column the source lacks is dropped, so that FLevels, FDirection and the keys of a
            // row share one numbering of levels.
            if (c < 0 || c >= columns) continue;
            FLevels.append(c);
            // Each level's groups ascend, or descend when the rows are sorted that way by that column.
            FDirection.append(sorter && sorter->sortColumn() == c && sorter->sortOrder() == Qt::DescendingOrder ? -1
                                                                                                                : 1);
        }
        // FColumns may name columns the source lacks.
        FColumns = FLevels;
        const int rows = source->rowCount();
        FOrder.resize(rows);
        for (int r = 0; r < rows; ++r) FOrder[r] = r;
        // The sort below compares through FKeys and FValues, so both must be filled first, and
        // they need FLevels to be complete.
        ReadKeys(0, rows);
        if (!FLevels.isEmpty())
            std::stable_sort(FOrder.begin(), FOrder.end(), [this](int a, int b) { return Less(a, b); });
        // A kept row may have landed in a closed group after regrouping; its groups are opened
        // before the nodes are laid out, so that it stays in view.
        if (FKeep.isValid() && FKeep.model() == source) OpenGroupsOf(FKeep.row());
    }
    BuildNodes();
}

// FKeys and FValues are indexed by source row, with one entry per level. Empty entries are
// inserted at first, which moves those of later rows up, and are then filled from the source, so
// the source must already hold the new rows.
void GridGroupModel::ReadKeys(int first, int count) {
    const QAbstractItemModel* source = sourceModel();
    int role = FValueRole;
    if (role < 0) {
        const auto* sorter = qobject_cast<const QSortFilterProxyModel*>(source);
        role = sorter ? sorter->sortRole() : int(Qt::DisplayRole);
    }
    FKeys.insert(first, count, QStringList());
    FValues.insert(first, count, QVector<QVariant>());
    for (int r = first; r < first + count; ++r) {
        for (int c : FLevels) {
            const QModelIndex i = source->index(r, c);
            FKeys[r].append(i.data(Qt::DisplayRole).toString());
            FValues[r].append(i.data(role));
        }
    }
}

// A strict order over source rows: level by level from the outermost, then by row number, so two
// different rows never tie. The sort and the search for an inserted row's place must both use it.
bool GridGroupModel::Less(int a, int b) const {
    for (int level = 0; level < FLevels.size(); ++level) {
        const QString& x = FKeys[a][level];
        const QString& y = FKeys[b][level];
        int c = 0;
        // The empty value's group comes first (last when the groups descend).
        if (x.isEmpty() || y.isEmpty())
            c = x.isEmpty() == y.isEmpty() ? 0 : (x.isEmpty() ? -1 : 1);
        else
            c = CompareCells(x, FValues[a][level], y, FValues[b][level]);
        // In a descending level the sign flips: if x comes after y, c is 1 and -1 * 1 < 0 puts a
        // first.
        if (c != 0) return FDirection[level] * c < 0;
    }
    // Inside a group, the source's order.
    return a < b;
}

void GridGroupModel::SourceRowsRemoved(int first, int last) {
    // The rest keep their order: no key is read and nothing sorted again.
    const int count = last - first + 1;
    // The keys close up by the same count as the row numbers in FOrder below; if only one moved,
    // later rows would be grouped by another row's keys.
    FKeys.remove(first, count);
    FValues.remove(first, count);
    QVector<int> order;
    order.reserve(FOrder.size() - count);
    // With rows 2 to 3 removed, the order 4, 0, 3, 1, 2 becomes 2, 0, 1: the removed ones drop out
    // and row 4 is now row 2.
    for (int r : FOrder) {
        if (r < first)
            order.append(r);
        else if (r > last)
            order.append(r - count);
    }
    FOrder = order;
    BuildNodes();
}

void GridGroupModel::SourceRowsInserted(int first, int last) {
    const int count = last - first + 1;
    // Rows from first on have moved up in the source. The renumbering and the keys must both be in
    // place before the search below, which compares old and new rows by their new numbers.
    for (int& r : FOrder)
        if (r >= first) r += count;
    ReadKeys(first, count);
    // Each new row goes to its sorted place by binary search, so the keys of the old rows aren't
    // read again. Without group columns Less compares row numbers alone and the row lands in
    // source order.
    for (int r = first; r <= last; ++r)
        FOrder.insert(std::lower_bound(FOrder.begin(), FOrder.end(), r, [this](int a, int b) { return Less(a, b); }),
                      r);
    BuildNodes();
}

// Lays the sorted rows out as the visible list. With keys A, A, B, group B closed and footers on,
// the nodes are head A, two data rows, footer A and head B, and FRowOfOrder becomes 1, 2, -1.
void GridGroupModel::BuildNodes() {
    FNodes.clear();
    const int rows = FOrder.size();
    FPlace.resize(rows);
    // The inverse of FOrder: from a source row to its place in the sorted order.
    for (int i = 0; i < rows; ++i) FPlace[FOrder[i]] = i;
    // Places inside closed groups keep -1, which mapFromSource turns into an invalid index.
    FRowOfOrder.fill(-1, rows);
    // Held in a std::function so that it can call itself for the next level.
    std::function<void(int, int, int, const QString&)> emitLevel = [&](int level, int begin, int end,
                                                                       const QString& prefix) {
        // Below the last level come the rows themselves. Without group columns this holds at level
        // 0 already, and the list is simply the source's rows.
        if (level == FLevels.size()) {
            for (int i = begin; i < end; ++i) {
                FRowOfOrder[i] = FNodes.size();
                FNodes.append({DataRow, level, i, i + 1, QString()});
            }
            return;
        }
        // Takes one run of equal keys at a time, as i up to but not including j. This relies on
        // the sort having brought equal keys together; otherwise a group would appear twice under
        // one path.
        for (int i = begin; i < end;) {
            int j = i + 1;
            while (j < end && FKeys[FOrder[j]][level] == FKeys[FOrder[i]][level]) ++j;
            const QString path = prefix + PathSeparator + FKeys[FOrder[i]][level];
            FNodes.append({GroupRow, level, i, j, path});
            // A closed group keeps its head, but neither its content nor its footer gets a node.
            if (!FCollapsed.contains(path)) {
                emitLevel(level + 1, i, j, path);
                if (FFooters) FNodes.append({GroupFooterRow, level, i, j, path});
            }
            i = j;
        }
    };
    emitLevel(0, 0, rows, QString());
}

// A group's head and footer share the same path, so the kind has to match as well.
int GridGroupModel::FindNode(RowKind kind, const QString& path) const {
    for (int r = 0; r < FNodes.size(); ++r)
        if (FNodes[r].kind == kind && FNodes[r].path == path) return r;
    return -1;
}

void GridGroupModel::BeginChange() {
    // Only the outermost of nested changes saves and signals, so views see one change from the old
    // rows to the final ones.
    if (FChangeDepth++ > 0) return;
    // Signalled before the list is taken, because selection models and views make persistent
    // indexes in answer to it, and those have to be carried over too.
    emit layoutAboutToBeChanged();
    FSavedFrom = persistentIndexList();
    FSaved.clear();
    FSaved.reserve(FSavedFrom.size());
    for (const QModelIndex& i : FSavedFrom) {
        Saved s;
        s.column = i.column();
        if (i.row() < FNodes.size()) {
            const Node& n = FNodes[i.row()];
            s.kind = n.kind;
            s.path = n.path;
            // A data row is followed by a persistent index of the source, which the source itself
            // keeps right while it moves rows. Heads and footers have no source row and are found
            // again by path.
            if (n.kind == DataRow) s.source = QPersistentModelIndex(mapToSource(i));
        }
        FSaved.append(s);
    }
}

void GridGroupModel::EndChange(const std::function<void()>& update) {
    // The update runs at each depth, but before the mapping below, which needs the new FNodes,
    // FPlace and FRowOfOrder.
    if (update) update();
    if (--FChangeDepth > 0) return;
    QModelIndexList to;
    to.reserve(FSaved.size());
    for (const Saved& s : FSaved) {
        int row = -1;
        if (s.kind == DataRow) {
            const QModelIndex mapped = s.source.isValid() ? mapFromSource(s.source) : QModelIndex();
            row = mapped.isValid() ? mapped.row() : -1;
        } else {
            row = FindNode(s.kind, s.path);
        }
        // A row that was removed or now sits in a closed group gets an invalid index. Something
        // must be added in each case, as both lists are matched by position.
        to.append(row >= 0 ? index(row, s.column) : QModelIndex());
    }
    changePersistentIndexList(FSavedFrom, to);
    FSaved.clear();
    FSavedFrom.clear();
    emit layoutChanged();
    emit GroupsChanged();
}

// With readKeys the source is read and sorted again; without it the known order is only laid out
// anew, which is enough when open groups or footers change.
void GridGroupModel::Relayout(bool readKeys) {
    BeginChange();
    EndChange([this, readKeys] { readKeys ? Build() : BuildNodes(); });
}

QString GridGroupModel::GroupText(const Node& node) const {
    const int column = FColumns.value(node.level, -1);
    const QString caption = sourceModel() ? sourceModel()->headerData(column, Qt::Horizontal).toString() : QString();
    const QString value = FKeys.value(FOrder.value(node.begin)).value(node.level);
    return QStringLiteral("%1 : %2 (%3)").arg(caption, value).arg(node.end - node.begin);
}

QString GridGroupModel::FooterText(const Node& node, int column) const {
    const GridSummaryKind kind = GroupSummary(column);
    if (kind == GridSummaryKind::None || !sourceModel()) return QString();
    int role = FValueRole;
    if (role < 0) {
        const auto* sorter = qobject_cast<const QSortFilterProxyModel*>(sourceModel());
        role = sorter ? sorter->sortRole() : int(Qt::DisplayRole);
    }
    // The range of an outer group spans its inner groups, so its footer sums their rows directly,
    // also those in closed inner groups.
    const QVector<int> rows = FOrder.mid(node.begin, node.end - node.begin);
    return GridSummaryText(kind, GridSummaryCells(*sourceModel(), rows, column, role), FFormats.value(column));
}

QModelIndex GridGroupModel::index(int row, int column, const QModelIndex& parent) const {
    // The list is flat: groups are rows with a level and not parents, so a valid parent has no
    // children.
    if (parent.isValid() || row < 0 || row >= FNodes.size() || column < 0 || column >= columnCount()) return {};
    return createIndex(row, column);
}

QModelIndex GridGroupModel::parent(const QModelIndex&) const { return {}; }

int GridGroupModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FNodes.size(); }

int GridGroupModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex GridGroupModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !sourceModel()) return {};
    const int row = proxyIndex.row();
    // Heads and footers stand for no single source row and map to an invalid index.
    if (row >= FNodes.size() || FNodes[row].kind != DataRow) return {};
    return sourceModel()->index(FOrder[FNodes[row].begin], proxyIndex.column());
}

QModelIndex GridGroupModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel()) return {};
    // Two steps, from source row to sorted place and from there to list row. Either may be
    // missing, for an unknown row or one in a closed group.
    const int place = FPlace.value(sourceIndex.row(), -1);
    const int row = FRowOfOrder.value(place, -1);
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant GridGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FNodes.size()) return {};
    const Node& n = FNodes[index.row()];
    switch (role) {
    // These three roles are answered for each kind of row, before data rows are handed on to the
    // source.
    case RowKindRole: return int(n.kind);
    case LevelRole: return n.level;
    case ExpandedRole: return n.kind == GroupRow && !FCollapsed.contains(n.path);
    default: break;
    }
    if (n.kind == DataRow) return QAbstractProxyModel::data(index, role);
    if (n.kind == GroupRow) {
        switch (role) {
        // The same caption is given for each column, whatever column the index names.
        case Qt::DisplayRole: return GroupText(n);
        case GroupColumnRole: return FColumns.value(n.level, -1);
        case GroupValueRole: return FKeys.value(FOrder.value(n.begin)).value(n.level);
        case GroupCountRole: return n.end - n.begin;
        default: return {};
        }
    }
    if (role == Qt::DisplayRole) return FooterText(n, index.column());
    // The whole summary one hover away, for a cell too narrow to show it.
    if (role == Qt::ToolTipRole) return GridSummaryToolTip(GroupSummary(index.column()), FooterText(n, index.column()));
    return {};
}

Qt::ItemFlags GridGroupModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= FNodes.size()) return Qt::NoItemFlags;
    // Heads and footers can't be selected or edited.
    if (FNodes[index.row()].kind != DataRow) return Qt::ItemIsEnabled;
    return QAbstractProxyModel::flags(index);
}

QVariant GridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Columns are the source's own; rows have no captions.
    if (orientation == Qt::Horizontal && sourceModel()) return sourceModel()->headerData(section, orientation, role);
    return {};
}

void GridGroupModel::sort(int column, Qt::SortOrder order) {
    // Nothing is sorted here: the source's layout signals bring about the rebuild, and Build then
    // reads the new sort column and direction.
    if (sourceModel()) sourceModel()->sort(column, order);
}

// ---- group-by box -----------------------------------------------------------------

GridGroupByBox::GridGroupByBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
}

void GridGroupByBox::SetColumns(const QVector<int>& columns, const QStringList& captions) {
    FColumns = columns;
    FCaptions = captions;
    update();
}

QSize GridGroupByBox::sizeHint() const {
    const int item = fontMetrics().height() + 8;
    // Matches the steps of ItemRect. With items 24 high, three levels need 24 + 16 + 2 * 12 = 64:
    // the last item ends at 8 + 24 + 24 = 56, and a margin of 8 follows.
    return QSize(200, item + 16 + qMax(0, int(FColumns.size()) - 1) * (item / 2));
}

QRect GridGroupByBox::ItemRect(int level) const {
    const int h = fontMetrics().height() + 8;
    // Starts at the margin of 8 and adds, for each earlier level, its caption with 24 of padding
    // and a gap of 8. Painting, hit tests and drops use this one calculation, so they agree.
    int x = 8;
    for (int l = 0; l < level; ++l) x += fontMetrics().horizontalAdvance(FCaptions.value(l)) + 24 + 8;
    // Each level a step lower, as the levels nest.
    return QRect(x, 8 + level * (h / 2), fontMetrics().horizontalAdvance(FCaptions.value(level)) + 24, h);
}

// Gives the gap to drop into, from 0 to the number of levels: left of an item's middle means
// before that item, right of the last middle means at the end.
int GridGroupByBox::DropLevel(int x) const {
    for (int l = 0; l < FColumns.size(); ++l)
        if (x < ItemRect(l).center().x()) return l;
    return FColumns.size();
}

void GridGroupByBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (FColumns.isEmpty()) {
        p.setPen(palette().color(QPalette::BrightText));
        p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   GetGridText(GridText::GroupByBoxCaption));
        return;
    }
    for (int l = 0; l < FColumns.size(); ++l) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = ItemRect(l);
        button.text = FCaptions.value(l);
        button.state |= QStyle::State_Raised;
        if (l == FPressed && FDragging) button.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButton, &button, &p, this);
        if (l > 0) {
            // A connector from the previous level.
            const QRect prev = ItemRect(l - 1);
            const QRect cur = button.rect;
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(prev.right() - 6, prev.bottom(), prev.right() - 6, cur.center().y());
            p.drawLine(prev.right() - 6, cur.center().y(), cur.left(), cur.center().y());
        }
    }
}

void GridGroupByBox::mousePressEvent(QMouseEvent* event) {
    // Reset before the button is checked, so pressing another button gives up a drag under way.
    FPressed = -1;
    FDragging = false;
    if (event->button() != Qt::LeftButton) return;
    for (int l = 0; l < FColumns.size(); ++l)
        if (ItemRect(l).contains(event->position().toPoint())) FPressed = l;
    FPressPos = event->position().toPoint();
}

void GridGroupByBox::mouseMoveEvent(QMouseEvent* event) {
    if (FPressed < 0 || FDragging) return;
    // A press becomes a drag only after the platform's drag distance, so a click with a slight
    // shake moves nothing.
    if ((event->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        FDragging = true;
        setCursor(Qt::DragMoveCursor);
        update();
    }
}

void GridGroupByBox::mouseReleaseEvent(QMouseEvent* event) {
    // The drag state is copied and cleared before a signal goes out, so a slot that sets new
    // columns finds the box at rest.
    const int from = FPressed;
    const bool dragged = FDragging;
    FPressed = -1;
    FDragging = false;
    unsetCursor();
    update();
    if (from < 0 || !dragged) return;
    const QPoint at = event->position().toPoint();
    if (!rect().contains(at)) {
        emit ColumnRemoved(from);  // dragged out of the box
        return;
    }
    // With three items, dropping item 0 just before item 2 gives 2, then 1 once item 0 is gone. A
    // drop on the right half of the item itself gives from + 1, which falls back to from and
    // signals nothing.
    int to = DropLevel(at.x());
    if (to > from) --to;  // the item leaves its own place first
    if (to != from) emit ColumnMoved(from, to);
}

// ---- footer -----------------------------------------------------------------------

GridFooter::GridFooter(QTableView* grid, QWidget* parent) : QWidget(parent), FGrid(grid) {
    setFixedHeight(fontMetrics().height() + 8);
    QHeaderView* header = grid->horizontalHeader();
    // The cells are placed by the header's sections and scroll position at paint time, so a change
    // of either needs only a repaint.
    connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

void GridFooter::SetModel(QAbstractItemModel* model) {
    for (const auto& c : FConnections) disconnect(c);
    FConnections.clear();
    FModel = model;
    if (model) {
        auto repaint = [this] { update(); };
        // No summary is stored: each repaint reads the model afresh, so repainting on these
        // signals is enough to keep the numbers current.
        FConnections = {connect(model, &QAbstractItemModel::modelReset, this, repaint),
                        connect(model, &QAbstractItemModel::layoutChanged, this, repaint),
                        connect(model, &QAbstractItemModel::rowsInserted, this, repaint),
                        connect(model, &QAbstractItemModel::rowsRemoved, this, repaint),
                        connect(model, &QAbstractItemModel::dataChanged, this, repaint)};
    }
    update();
}

void GridFooter::SetSummary(int column, GridSummaryKind kind) {
    // None is kept as a missing entry, so painting goes only over columns that have a summary.
    if (kind == GridSummaryKind::None)
        FKinds.remove(column);
    else
        FKinds[column] = kind;
    update();
    emit SummaryChanged(column);
}

void GridFooter::SetSummaryFormat(int column, const GridSummaryFormat& format) {
    FFormats[column] = format;
    update();
}

QString GridFooter::Text(int column) const {
    if (!FModel || !FKinds.contains(column)) return QString();
    // Each row of FModel goes into the summary, and it is worked out again on each call.
    QVector<int> rows(FModel->rowCount());
    for (int r = 0; r < rows.size(); ++r) rows[r] = r;
    return GridSummaryText(FKinds.value(column), GridSummaryCells(*FModel, rows, column, FValueRole),
                           FFormats.value(column));
}

QString GridFooter::ShownText(int column) const {
    if (FGrid->isColumnHidden(column)) return QString();
    return GridSummaryShownText(Text(column), fontMetrics(), TextRect(CellRect(column)).width());
}

QString GridFooter::ToolTip(int column) const { return GridSummaryToolTip(Summary(column), Text(column)); }

void GridFooter::FillMenu(QMenu& menu, int column) {
    if (column < 0) return;
    FillGridSummaryMenu(menu, Summary(column), [this, column](GridSummaryKind kind) { SetSummary(column, kind); });
}

int GridFooter::ColumnAt(int x) const {
    // Footer and header are separate widgets that may start at different places, so the position
    // goes through global coordinates. The result is the logical column, or negative beyond the
    // last section.
    const QWidget* sections = FGrid->horizontalHeader()->viewport();
    return FGrid->horizontalHeader()->logicalIndexAt(sections->mapFromGlobal(mapToGlobal(QPoint(x, 0))).x());
}

QRect GridFooter::CellRect(int column) const {
    const QHeaderView* header = FGrid->horizontalHeader();
    // The way back from ColumnAt: the header viewport's left edge in the footer's own coordinates,
    // to which the section's scrolled position is added.
    const int x0 = mapFromGlobal(header->viewport()->mapToGlobal(QPoint(0, 0))).x();
    return QRect(x0 + header->sectionViewportPosition(column), 1, header->sectionSize(column), height() - 2);
}

bool GridFooter::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int column = ColumnAt(help->pos().x());
        const QString tip = column >= 0 ? ToolTip(column) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, CellRect(column));
        return true;
    }
    return QWidget::event(event);
}

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    for (auto it = FKinds.cbegin(); it != FKinds.cend(); ++it) {
        const int column = it.key();
        // A hidden column keeps its summary setting but has no width to draw in.
        if (FGrid->isColumnHidden(column)) continue;
        const QRect cell = CellRect(column);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(1, 1, -2, -2));
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(TextRect(cell), Qt::AlignRight | Qt::AlignVCenter, ShownText(column));
    }
}

void GridFooter::contextMenuEvent(QContextMenuEvent* event) {
    const int column = ColumnAt(event->pos().x());
    if (column >= 0) PopupGridMenu(this, event->globalPos(), [this, column](QMenu& menu) { FillMenu(menu, column); });
}

}  // namespace platform
