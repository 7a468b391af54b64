/*
 * Shows a table that can be filtered, sorted, grouped and summed up, with its own header, filter
 * bar, group-by box and footer. Records pass from the source through GridFilterModel, which
 * compiles a tree of conditions into a row predicate; the view shows that model directly or, while
 * grouped, through a group model laid over it. View rows and data rows then differ, so code that
 * crosses between them goes through DataIndex and ViewIndex. The header's drop-down and the custom
 * dialog change the same condition tree, whose change signal repaints the header and updates the
 * bar. Models must be set with GridView::setModel, which remembers the data model that grouping
 * later wraps.
 */
#include "platform/GridView.h"

#include <QActionGroup>
#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/FilterBuilder.h"
#include "platform/GridFilterPopup.h"

namespace platform {
namespace {

// The table is built at the first call and shared by all grids of the process. It is handed out by
// reference so that SetGridText can write into it; there is no lock.
QHash<GridText, QString>& Texts() {
    // The layer's built-in texts, until a localisation replaces them.
    static QHash<GridText, QString> texts = {
        {GridText::GroupByBoxCaption, QStringLiteral("Drag a column header here to group by that column")},
        {GridText::NoDataToDisplay, QStringLiteral("<No data to display>")},
        {GridText::FilterCustomizeButton, QStringLiteral("Customize...")},
        {GridText::OpEquals, QStringLiteral("equals")},
        {GridText::OpNotEquals, QStringLiteral("does not equal")},
        {GridText::OpLess, QStringLiteral("is less than")},
        {GridText::OpLessEqual, QStringLiteral("is less than or equal to")},
        {GridText::OpGreater, QStringLiteral("is greater than")},
        {GridText::OpGreaterEqual, QStringLiteral("is greater than or equal to")},
        {GridText::OpLike, QStringLiteral("like")},
        {GridText::OpNotLike, QStringLiteral("not like")},
        {GridText::OpBetween, QStringLiteral("between")},
        {GridText::OpNotBetween, QStringLiteral("not between")},
        {GridText::OpIn, QStringLiteral("in")},
        {GridText::OpNotIn, QStringLiteral("not in")},
        {GridText::OpYesterday, QStringLiteral("is yesterday")},
        {GridText::OpToday, QStringLiteral("is today")},
        {GridText::OpTomorrow, QStringLiteral("is tomorrow")},
        {GridText::OpLastWeek, QStringLiteral("is last week")},
        {GridText::OpLastMonth, QStringLiteral("is last month")},
        {GridText::OpLastYear, QStringLiteral("is last year")},
        {GridText::OpThisWeek, QStringLiteral("is this week")},
        {GridText::OpThisMonth, QStringLiteral("is this month")},
        {GridText::OpThisYear, QStringLiteral("is this year")},
        {GridText::OpNextWeek, QStringLiteral("is next week")},
        {GridText::OpNextMonth, QStringLiteral("is next month")},
        {GridText::OpNextYear, QStringLiteral("is next year")},
        {GridText::FilterAnd, QStringLiteral("and")},
        {GridText::FilterOr, QStringLiteral("or")},
        {GridText::FilterNot, QStringLiteral("not")},
        {GridText::FilterBlank, QStringLiteral("blank")},
        {GridText::OpBlank, QStringLiteral("is blank")},
        {GridText::OpNotBlank, QStringLiteral("is not blank")},
        {GridText::OpBeginsWith, QStringLiteral("begins with")},
        {GridText::OpNotBeginsWith, QStringLiteral("does not begin with")},
        {GridText::OpEndsWith, QStringLiteral("ends with")},
        {GridText::OpNotEndsWith, QStringLiteral("does not end with")},
        {GridText::OpContains, QStringLiteral("contains")},
        {GridText::OpNotContains, QStringLiteral("does not contain")},
        {GridText::FilterAll, QStringLiteral("(All)")},
        {GridText::FilterCustom, QStringLiteral("(Custom...)")},
        {GridText::FilterBlanks, QStringLiteral("(Blanks)")},
        {GridText::FilterNonBlanks, QStringLiteral("(NonBlanks)")},
        {GridText::BuilderAnd, QStringLiteral("AND")},
        {GridText::BuilderOr, QStringLiteral("OR")},
        {GridText::BuilderNotAnd, QStringLiteral("NOT AND")},
        {GridText::BuilderNotOr, QStringLiteral("NOT OR")},
        {GridText::BuilderRoot, QStringLiteral("Filter")},
        {GridText::BuilderAddCondition, QStringLiteral("&Add Condition")},
        {GridText::BuilderAddGroup, QStringLiteral("Add &Group")},
        {GridText::BuilderRemoveRow, QStringLiteral("&Remove Row")},
        {GridText::BuilderClearAll, QStringLiteral("Clear &All")},
        {GridText::BuilderHint, QStringLiteral("press the button to add a new condition")},
        {GridText::BuilderGroupHint, QStringLiteral("applies to the following conditions")},
        {GridText::BuilderRootCaption, QStringLiteral("<root>")},
        {GridText::BuilderEmptyValue, QStringLiteral("<empty>")},
        {GridText::BuilderCannotCreate, QStringLiteral("Unable to create filter control")},
        {GridText::CustomFilterCaption, QStringLiteral("Custom Filter")},
        {GridText::CustomFilterInvalidValue, QStringLiteral("Invalid value")},
        {GridText::CustomFilterUse, QStringLiteral("Use")},
        {GridText::CustomFilterSingleChar, QStringLiteral("to represent any single character")},
        {GridText::CustomFilterAnyChars, QStringLiteral("to represent any series of characters")},
        {GridText::CustomFilterAnd, QStringLiteral("&And")},
        {GridText::CustomFilterOr, QStringLiteral("&Or")},
        {GridText::CustomFilterShowRows, QStringLiteral("Show rows where:")},
        {GridText::BuilderCaption, QStringLiteral("Filter builder")},
        {GridText::BuilderDefaultFileName, QStringLiteral("untitled.flt")},
        {GridText::BuilderOpenHint, QStringLiteral("Open an existing filter")},
        {GridText::BuilderSaveHint, QStringLiteral("Save the active filter to file")},
        {GridText::BuilderSaveAs, QStringLiteral("&Save As...")},
        {GridText::BuilderOpen, QStringLiteral("&Open...")},
        {GridText::BuilderApply, QStringLiteral("&Apply")},
        {GridText::ButtonOk, QStringLiteral("OK")},
        {GridText::ButtonCancel, QStringLiteral("Cancel")},
        {GridText::BuilderFileFilter, QStringLiteral("Filters (*.flt)|*.flt")},
        {GridText::AlignCenter, QStringLiteral("Center")},
        {GridText::AlignLeft, QStringLiteral("Left")},
        {GridText::Alignment, QStringLiteral("Alignment")},
        {GridText::AlignRight, QStringLiteral("Right")},
        {GridText::SummaryAverage, QStringLiteral("Average")},
        {GridText::BestFit, QStringLiteral("Best Fit")},
        {GridText::BestFitAll, QStringLiteral("Best Fit (all columns)")},
        {GridText::SummaryCount, QStringLiteral("Count")},
        {GridText::FieldChooser, QStringLiteral("Field Chooser")},
        {GridText::GroupByBox, QStringLiteral("Group By Box")},
        {GridText::GroupByThisField, QStringLiteral("Group By This Field")},
        {GridText::SummaryMax, QStringLiteral("Max")},
        {GridText::SummaryMin, QStringLiteral("Min")},
        {GridText::SummaryNone, QStringLiteral("None")},
        {GridText::HideColumn, QStringLiteral("Remove This Column")},
        {GridText::Footer, QStringLiteral("Footer")},
        {GridText::GroupFooters, QStringLiteral("Group Footers")},
        {GridText::SortAscending, QStringLiteral("Sort Ascending")},
        {GridText::SortDescending, QStringLiteral("Sort Descending")},
        {GridText::SummarySum, QStringLiteral("Sum")},
        {GridText::ClearSorting, QStringLiteral("Clear Sorting")},
        {GridText::FilterFileNotAFilter, QStringLiteral("The file is not a filter file.")},
        {GridText::FilterFileNewer, QStringLiteral("The filter file comes from a newer version of the program.")},
        {GridText::FilterFileDamaged, QStringLiteral("The filter file is damaged (line %1).")},
        {GridText::FilterFileUnknownColumn, QStringLiteral("The filter file names a column the table does not have: %1.")},
        {GridText::FilterFileIo, QStringLiteral("The filter file cannot be read or written: %1.")},
    };
    return texts;
}

}  // namespace

// Overwrites the text or adds it when the id has none. Widgets that have already copied a caption
// keep the old one, so texts should be replaced before the windows are built.
void SetGridText(GridText id, const QString& text) {
    Texts()[id] = text;
}

// An id without a text gives an empty string; value() adds no entry to the table.
QString GetGridText(GridText id) {
    return Texts().value(id);
}


// ---- column filters ---------------------------------------------------------

namespace {

// Ties an operator to its caption id. The switch has no default, so a compiler can warn when an
// operator is added without a case here.
GridText OpText(GridFilterOp op) {
    switch (op) {
    case GridFilterOp::Equals: return GridText::OpEquals;
    case GridFilterOp::NotEquals: return GridText::OpNotEquals;
    case GridFilterOp::Less: return GridText::OpLess;
    case GridFilterOp::LessEqual: return GridText::OpLessEqual;
    case GridFilterOp::Greater: return GridText::OpGreater;
    case GridFilterOp::GreaterEqual: return GridText::OpGreaterEqual;
    case GridFilterOp::Like: return GridText::OpLike;
    case GridFilterOp::NotLike: return GridText::OpNotLike;
    case GridFilterOp::Blank: return GridText::OpBlank;
    case GridFilterOp::NotBlank: return GridText::OpNotBlank;
    case GridFilterOp::BeginsWith: return GridText::OpBeginsWith;
    case GridFilterOp::NotBeginsWith: return GridText::OpNotBeginsWith;
    case GridFilterOp::EndsWith: return GridText::OpEndsWith;
    case GridFilterOp::NotEndsWith: return GridText::OpNotEndsWith;
    case GridFilterOp::Contains: return GridText::OpContains;
    case GridFilterOp::NotContains: return GridText::OpNotContains;
    case GridFilterOp::Between: return GridText::OpBetween;
    case GridFilterOp::NotBetween: return GridText::OpNotBetween;
    case GridFilterOp::In: return GridText::OpIn;
    case GridFilterOp::NotIn: return GridText::OpNotIn;
    case GridFilterOp::Yesterday: return GridText::OpYesterday;
    case GridFilterOp::Today: return GridText::OpToday;
    case GridFilterOp::Tomorrow: return GridText::OpTomorrow;
    case GridFilterOp::LastWeek: return GridText::OpLastWeek;
    case GridFilterOp::LastMonth: return GridText::OpLastMonth;
    case GridFilterOp::LastYear: return GridText::OpLastYear;
    case GridFilterOp::ThisWeek: return GridText::OpThisWeek;
    case GridFilterOp::ThisMonth: return GridText::OpThisMonth;
    case GridFilterOp::ThisYear: return GridText::OpThisYear;
    case GridFilterOp::NextWeek: return GridText::OpNextWeek;
    case GridFilterOp::NextMonth: return GridText::OpNextMonth;
    case GridFilterOp::NextYear: return GridText::OpNextYear;
    }
    // Reached only by a value that is none of the operators listed above.
    return GridText::OpEquals;
}

}  // namespace

// The operators the custom filter dialog offers, in the order of its drop-down. Each of them needs
// at most one value, which fits the dialog's single value field per condition; Between, In and the
// date periods have captions but are not in this list.
QVector<GridFilterOp> GridFilterOps() {
    return {GridFilterOp::Equals,     GridFilterOp::NotEquals,     GridFilterOp::Less,
            GridFilterOp::LessEqual,  GridFilterOp::Greater,       GridFilterOp::GreaterEqual,
            GridFilterOp::Like,       GridFilterOp::NotLike,       GridFilterOp::Blank,
            GridFilterOp::NotBlank,   GridFilterOp::BeginsWith,    GridFilterOp::NotBeginsWith,
            GridFilterOp::EndsWith,   GridFilterOp::NotEndsWith,   GridFilterOp::Contains,
            GridFilterOp::NotContains};
}

QString GridFilterOpText(GridFilterOp op) {
    return GetGridText(OpText(op));
}

namespace {

// One source row as the filter reads it.
class SourceRow : public GridFilterRow {
public:
    // Made on the stack for one predicate call in filterAcceptsRow. It holds the model as a plain
    // pointer and the row as a number, so it must not be kept beyond that call.
    SourceRow(const QAbstractItemModel* model, int row, const QModelIndex& parent, int sortRole)
        : FModel(model), FRow(row), FParent(parent), FSortRole(sortRole) {}
    // The text as the user sees it in the cell.
    QString Text(int column) const override {
        return FModel->index(FRow, column, FParent).data(Qt::DisplayRole).toString();
    }
    // The raw value in the sort role. ColumnType examines the same role when no type was set, so
    // the type a filter is compiled for agrees with the values it reads here.
    QVariant Value(int column) const override { return FModel->index(FRow, column, FParent).data(FSortRole); }

private:
    const QAbstractItemModel* FModel;
    int FRow;
    QModelIndex FParent;
    int FSortRole;
};

}  // namespace

GridFilterModel::GridFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent), FTree(GridFilterNode::Group(GridFilterGroup::And)) {}

// The one place where a filter takes effect. The tree is compiled first and the members change
// only when that succeeds, so a refused filter leaves the former one working, with its rows and
// its enabled state. The clearing methods pass no fault, so it may be null.
bool GridFilterModel::Apply(const GridFilterNode& root, GridFilterFault* fault) {
    GridRowPredicate predicate;
    // The date is read once for each Apply. FToday, when set, replaces the system clock, so
    // conditions such as "is today" can be worked out for a chosen day.
    const QDate today = FToday ? FToday() : QDate::currentDate();
    if (!CompileGridFilter(root, [this](int c) { return ColumnType(c); }, today, predicate, fault)) return false;
    // The stored root stays a group. A lone condition is wrapped in an And group with that one
    // child, because ClearColumnFilters looks at the root's children and the column edits start
    // from this tree.
    FTree = root.isGroup ? root : GridFilterNode::Group(GridFilterGroup::And, {root});
    // A tree without conditions stores a null predicate, which filterAcceptsRow takes as "let the
    // row pass" without building a SourceRow.
    FPredicate = root.IsEmpty() ? GridRowPredicate() : std::move(predicate);
    // A filter just chosen is meant to show.
    FEnabled = true;
    // This runs filterAcceptsRow over the rows again, so the predicate and the enabled flag must
    // be in place before it. The signal comes last, when listeners can already see the new set of
    // rows.
    invalidateFilter();
    emit ColumnFiltersChanged();
    return true;
}

bool GridFilterModel::SetFilter(const GridFilterNode& root, GridFilterFault* fault) {
    return Apply(root, fault);
}

// Works on a copy of the tree: conditions on other columns are carried along, and a filter that
// does not compile leaves FTree untouched.
bool GridFilterModel::SetColumnFilter(int column, const GridColumnFilter& filter, GridFilterFault* fault) {
    GridFilterNode tree = FTree;
    SetTreeColumnFilter(tree, column, filter);
    return Apply(tree, fault);
}

void GridFilterModel::ClearColumnFilter(int column) {
    // Without this return, clearing a column that has no filter would go through Apply and switch
    // on a filter the user had turned off.
    if (!HasColumnFilter(column)) return;
    GridFilterNode tree = FTree;
    ClearTreeColumnFilter(tree, column);
    Apply(tree, nullptr);
}

void GridFilterModel::ClearColumnFilters() {
    // With nothing to clear, the rows are not filtered again and no signal goes out.
    if (FTree.children.isEmpty()) return;
    Apply(GridFilterNode::Group(GridFilterGroup::And), nullptr);
}

// Switches the filter off without forgetting it: tree and predicate stay, and filterAcceptsRow
// just passes over them until it is switched on again.
void GridFilterModel::SetFilterEnabled(bool enabled) {
    if (FEnabled == enabled) return;
    FEnabled = enabled;
    invalidateFilter();
    emit ColumnFiltersChanged();
}

// Describes the tree in words, with the captions taken from the model's own headers and the values
// written according to each column's type.
QString GridFilterModel::FilterText() const {
    return GridFilterText(
        FTree, [this](int c) { return headerData(c, Qt::Horizontal).toString(); },
        [this](int c) { return ColumnType(c); });
}

// A type given by SetColumnType wins. Otherwise the first source row that holds a value decides: a
// column with empty, empty, 12 is a Number column. Source rows are examined, not the filtered
// ones, so hiding rows does not change the type. A column without values, or one outside the
// model, counts as Text.
GridColumnType GridFilterModel::ColumnType(int column) const {
    const auto set = FTypes.constFind(column);
    if (set != FTypes.constEnd()) return *set;
    const QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount()) return GridColumnType::Text;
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
        case QMetaType::UnknownType: continue;   // no value: look further
        default: return GridColumnType::Text;
        }
    }
    return GridColumnType::Text;
}

// Counts from the next filter compiled or list of values built. A predicate already in force is
// not compiled again, so types belong before filters.
void GridFilterModel::SetColumnType(int column, GridColumnType type) {
    FTypes[column] = type;
}

// Lists the texts of a column once each, sorted for the drop-down. It reads the source rows, so
// values hidden by the current filter can still be chosen. Empty texts are left out; the drop-down
// has a separate choice for blanks.
QStringList GridFilterModel::DistinctValues(int column) const {
    QStringList values;
    const QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount()) return values;
    QSet<QString> seen;
    QVector<int> firstRows;
    for (int r = 0; r < source->rowCount(); ++r) {
        const QString text = source->index(r, column).data(Qt::DisplayRole).toString();
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            values.append(text);
            // Remembers where the text first occurred, so that the sort below can fetch the raw
            // date behind it.
            firstRows.append(r);
        }
    }
    // Numbers in number order, dates in time order, texts in the locale's order.
    const bool dates = ColumnType(column) == GridColumnType::Date;
    // The sort data of one text, worked out once before sorting. Dates and numbers both land in
    // number; collation orders the texts and settles ties.
    struct Key {
        QString text;
        bool isNumber = false;
        double number = 0;
        QCollatorSortKey collation;
    };
    QCollator collator;
    QVector<Key> keys;
    keys.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        Key k{values[i], false, 0, collator.sortKey(values[i])};
        // For a date column the raw value is used, because the displayed text need not sort by
        // time: "31.12.2023" would come after "01.02.2024" as text. An invalid date falls through
        // to the number attempt below.
        const QDateTime when = dates ? source->index(firstRows[i], column).data(sortRole()).toDateTime() : QDateTime();
        if (when.isValid()) {
            // Wall-clock time, whatever the zone it was given in.
            k.isNumber = true;
            // Milliseconds counted from Julian day 0: noon is the day number times 86400000 plus
            // 43200000. Present-day dates give about 2.1e14, far below 2^53, so a double holds
            // them to the millisecond.
            k.number = double(when.date().toJulianDay()) * 86400000.0 + when.time().msecsSinceStartOfDay();
        } else {
            // Turns "2" and "10" into numbers, so that 2 comes before 10 and not after it as in
            // text order.
            k.isNumber = ParseGridNumber(values[i], k.number);
        }
        keys.append(std::move(k));
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        // Two numbers of equal value but different text go on to the collation, which gives them a
        // fixed order.
        if (a.isNumber && b.isNumber && a.number != b.number) return a.number < b.number;
        return a.collation.compare(b.collation) < 0;
    });
    values.clear();
    for (const Key& k : std::as_const(keys)) values.append(k.text);
    return values;
}

// The source rows the proxy does not show, as ascending source row numbers. A row is hidden when
// its first cell maps to no valid proxy index.
QVector<int> GridFilterModel::HiddenSourceRows() const {
    QVector<int> rows;
    const QAbstractItemModel* source = sourceModel();
    if (!source) return rows;
    for (int r = 0; r < source->rowCount(); ++r)
        if (!mapFromSource(source->index(r, 0)).isValid()) rows.append(r);
    return rows;
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // The sort role is passed on so that the predicate reads raw values. A row refused here is
    // settled; one that passes still has to satisfy the base class.
    if (FEnabled && FPredicate && !FPredicate(SourceRow(sourceModel(), sourceRow, sourceParent, sortRole())))
        return false;
    // The filter built into QSortFilterProxyModel still applies, so a row needs the consent of
    // both.
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

// ---- custom filter ------------------------------------------------------------

GridCustomFilterDialog::GridCustomFilterDialog(const QString& columnName, const QStringList& values,
                                               const GridColumnFilter& current, QWidget* parent)
    : QDialog(parent) {
    // The captions are read while the dialog is built, so a localisation has to be installed
    // before that.
    setWindowTitle(GetGridText(GridText::CustomFilterCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(GetGridText(GridText::CustomFilterShowRows), this));
    auto* name = new QLabel(columnName, this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);

    auto* grid = new QGridLayout;
    auto makeOps = [this] {
        auto* box = new QComboBox(this);
        // The value -1 marks the blank entry. Filter() skips negative values, so choosing this
        // entry drops the condition.
        box->addItem(QString(), -1);   // no condition
        for (GridFilterOp op : GridFilterOps()) box->addItem(GridFilterOpText(op), int(op));
        return box;
    };
    auto makeValue = [this, &values] {
        auto* box = new QComboBox(this);
        // The user can pick one of the column's values or type another, for instance a pattern
        // with _ or %.
        box->setEditable(true);
        box->addItems(values);
        // Adding items to an empty combo box selects the first of them; this clears it, so no
        // value looks chosen before the user picks one.
        box->setCurrentIndex(-1);
        box->setMinimumWidth(180);
        return box;
    };
    uiOperator1 = makeOps();
    uiValue1 = makeValue();
    uiOperator2 = makeOps();
    uiValue2 = makeValue();
    // Both radio buttons have the dialog as parent, and Qt makes radio buttons with the same
    // parent exclusive, so no button group is needed.
    uiAnd = new QRadioButton(GetGridText(GridText::CustomFilterAnd), this);
    uiOr = new QRadioButton(GetGridText(GridText::CustomFilterOr), this);
    auto* join = new QHBoxLayout;
    join->addWidget(uiAnd);
    join->addWidget(uiOr);
    join->addStretch();
    grid->addWidget(uiOperator1, 0, 0);
    grid->addWidget(uiValue1, 0, 1);
    // The And/Or choice spans both columns, between the two conditions it joins.
    grid->addLayout(join, 1, 0, 1, 2);
    grid->addWidget(uiOperator2, 2, 0);
    grid->addWidget(uiValue2, 2, 1);
    layout->addLayout(grid);

    const QString use = GetGridText(GridText::CustomFilterUse);
    layout->addWidget(new QLabel(use + QStringLiteral(" _ ") + GetGridText(GridText::CustomFilterSingleChar), this));
    layout->addWidget(new QLabel(use + QStringLiteral(" % ") + GetGridText(GridText::CustomFilterAnyChars), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Standard buttons bring Qt's own captions; these replace them with the grid's texts.
    buttons->button(QDialogButtonBox::Ok)->setText(GetGridText(GridText::ButtonOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(GetGridText(GridText::ButtonCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Start from the column's current filter.
    auto show = [](QComboBox* ops, QComboBox* value, const GridCondition& c) {
        // findData gives -1 for an operator the list does not offer, such as Between; qMax turns
        // that into 0, the blank entry.
        ops->setCurrentIndex(qMax(0, ops->findData(int(c.op))));
        value->setCurrentText(c.value);
    };
    // A column without a filter starts with "equals" and no value, while the second condition
    // stays blank.
    if (!current.conditions.isEmpty()) show(uiOperator1, uiValue1, current.conditions[0]);
    else uiOperator1->setCurrentIndex(uiOperator1->findData(int(GridFilterOp::Equals)));
    if (current.conditions.size() > 1) show(uiOperator2, uiValue2, current.conditions[1]);
    (current.orJoin ? uiOr : uiAnd)->setChecked(true);
}

// Builds the filter from what the fields hold at the time of the call. "is greater than" 5 with a
// blank second operator gives one condition, and the And/Or choice then has nothing to join. Two
// blank operators give a filter without conditions.
GridColumnFilter GridCustomFilterDialog::Filter() const {
    GridColumnFilter filter;
    filter.orJoin = uiOr->isChecked();
    auto take = [&filter](const QComboBox* ops, const QComboBox* value) {
        // The stored number is the operator itself, or -1 for the blank entry, so the test must
        // come before the conversion to GridFilterOp.
        const int op = ops->currentData().toInt();
        if (op >= 0) filter.conditions.append({GridFilterOp(op), value->currentText()});
    };
    take(uiOperator1, uiValue1);
    take(uiOperator2, uiValue2);
    return filter;
}

// ---- header -------------------------------------------------------------------

GridHeader::GridHeader(GridView* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {}

// A square at the right end of the section, 2 pixels from its edge and centred in height. With a
// side of 14, a section from 100 to 180 and a header 20 high, it starts at x = 164, y = 3.
// Painting, clicks, the drop-down's position and the drag test share this rectangle, so they stay
// in step.
QRect GridHeader::FilterButtonRect(int logicalIndex) const {
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    const int side = qMin(FilterButtonWidth - 2, height() - 4);
    return QRect(x + w - side - 2, (height() - side) / 2, side, side);
}

// Sections narrower than 40 pixels get no button. The same limit stands in paintEvent and
// mousePressEvent; if it changes in one place, a button could be drawn that takes no click, or the
// other way round.
void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The caption and the sort mark keep clear of the filter button.
    const bool button = FGrid->FilterModel() && rect.width() >= 40;
    // The base class draws in the narrowed rectangle, which leaves a strip on the right for
    // paintEvent to fill.
    QHeaderView::paintSection(painter, button ? rect.adjusted(0, 0, -FilterButtonWidth, 0) : rect, logicalIndex);
}

void GridHeader::paintEvent(QPaintEvent* event) {
    // The sections come first; the buttons are then drawn over them. Without a filter model the
    // header looks like a plain one.
    QHeaderView::paintEvent(event);
    GridFilterModel* filter = FGrid->FilterModel();
    if (!filter) return;
    QPainter painter(viewport());
    for (int column = 0; column < count(); ++column) {
        if (isSectionHidden(column) || sectionSize(column) < 40) continue;
        const QRect button = FilterButtonRect(column);
        // Buttons outside the area to be repainted are skipped.
        if (!button.intersects(event->rect())) continue;
        // The strip that paintSection left free is drawn as a piece of header, so the section's
        // background runs on under the button.
        QStyleOptionHeader strip;
        initStyleOption(&strip);
        strip.rect = QRect(sectionViewportPosition(column) + sectionSize(column) - FilterButtonWidth, 0,
                           FilterButtonWidth, height());
        strip.section = column;
        strip.position = QStyleOptionHeader::End;
        style()->drawControl(QStyle::CE_HeaderSection, &strip, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow keeps a margin inside the button: 3 pixels at the sides, 4 above and below.
        arrow.rect = button.adjusted(3, 4, -3, -4);
        // A filtered column shows its button in the highlight colour.
        if (filter->FilterEnabled() && filter->HasColumnFilter(column)) {
            painter.fillRect(button, palette().color(QPalette::Highlight));
            // Styles differ in the palette colour they draw the arrow with, so both text colours
            // are set to stay readable on the highlight.
            arrow.palette.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
            arrow.palette.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
        }
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    }
}

// A press on a filter button ends here. The base class never sees it, so it does not start a
// click, a sort or a resize of the section.
void GridHeader::mousePressEvent(QMouseEvent* event) {
    const int column = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && column >= 0 && FGrid->FilterModel() &&
        sectionSize(column) >= 40 && FilterButtonRect(column).contains(event->position().toPoint())) {
        event->accept();
        emit FilterButtonClicked(column);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

// Best Fit asks for this size; without the extra width the caption would be cut off by the strip
// reserved in paintSection.
QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (FGrid->FilterModel()) size.rwidth() += FilterButtonWidth;   // room for the filter button
    return size;
}

// ---- grid ------------------------------------------------------------------------

GridDelegate::GridDelegate(GridView* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Zero means that no alignment was set for the column, and the one from the model stays.
    // Otherwise only the horizontal part was chosen, so vertical centring is added.
    const Qt::Alignment align = FGrid->ColumnAlignment(index.column());
    if (align) option->displayAlignment = align | Qt::AlignVCenter;
    if (FGrid->IsErrorCell(index)) {
        option->backgroundBrush = GridView::ErrorColor();
        // Keep the red visible in a selected cell too.
        option->palette.setColor(QPalette::Highlight, GridView::ErrorColor().darker(130));
    }
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant kind = index.data(GridGroupModel::RowKindRole);
    // A model without grouping has no row kind and returns an invalid value, so its rows are
    // painted as normal cells, like the data rows of a grouped one.
    if (!kind.isValid() || kind.toInt() == GridGroupModel::DataRow) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Pen and font are changed below for group and footer rows; the restore at the end keeps those
    // changes out of the cells painted next.
    painter->save();
    const QPalette& pal = option.palette;
    const bool focused = option.state & QStyle::State_HasFocus;
    if (kind.toInt() == GridGroupModel::GroupRow) {
        // Indented by level: the open/close sign, then "caption : value (count)".
        const int indent = 6 + index.data(GridGroupModel::LevelRole).toInt() * 16;
        painter->fillRect(option.rect, focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        // The sign starts at the level's indent: 6 for level 0, 22 for level 1. mousePressEvent
        // works out the same indent for its click test, so the two must change together. The sign
        // is 9 pixels wide and the text starts 16 pixels after the indent, clear of it.
        const QRect sign(option.rect.left() + indent, option.rect.center().y() - 4, 9, 9);
        painter->setPen(pal.color(QPalette::ButtonText));
        painter->fillRect(sign, pal.color(QPalette::Base));
        painter->drawRect(sign);
        // The horizontal stroke alone makes a minus for an open group. A closed one gets the
        // vertical stroke below as well and so shows a plus.
        painter->drawLine(sign.left() + 2, sign.center().y(), sign.right() - 2, sign.center().y());
        if (!index.data(GridGroupModel::ExpandedRole).toBool())
            painter->drawLine(sign.center().x(), sign.top() + 2, sign.center().x(), sign.bottom() - 2);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
        painter->drawText(option.rect.adjusted(indent + 16, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
    } else {
        // A footer row: a shaded cell with a line above it and its text on the right.
        painter->fillRect(option.rect, pal.color(QPalette::AlternateBase));
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->setPen(pal.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A group row's text spans the row: it asks no column for room.
    const QVariant kind = index.data(GridGroupModel::RowKindRole);
    // The row spans all columns, so its long text must not widen the first column when Best Fit
    // measures it. Only the height is taken from the normal hint.
    if (kind.isValid() && kind.toInt() == GridGroupModel::GroupRow)
        return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
    return QStyledItemDelegate::sizeHint(option, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter in an editor stores the value and opens the editor of the next cell. The commit
        // must come before the close, which gives up the editor and its text. Returning true keeps
        // the key from the editor and from the default handling.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* editor = qobject_cast<QWidget*>(object)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

GridView::GridView(QWidget* parent) : QTableView(parent) {
    // The header is installed first, since the calls to horizontalHeader() below configure this
    // object. ShowFilterPopup and HeaderDragEvent cast the header to GridHeader, so it must not be
    // replaced by another type.
    auto* header = new GridHeader(this);
    setHorizontalHeader(header);
    connect(header, &GridHeader::FilterButtonClicked, this, &GridView::ShowFilterPopup);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tab and Shift+Tab then arrive in moveCursor as MoveNext and MovePrevious, where hidden
    // columns and group rows are passed over.
    setTabKeyNavigation(true);
    setAlternatingRowColors(false);
    // Row height follows the font: the text height and 6 pixels more.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalHeader()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, &GridView::ShowHeaderMenu);
    // Mouse events of a header go to its viewport, so the filter has to watch that and not the
    // header itself. It serves the drag to the group-by box.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click sorts ascending, a second click on the same column descending.
        const bool again = horizontalHeader()->isSortIndicatorShown() &&
                           horizontalHeader()->sortIndicatorSection() == column &&
                           horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
        SortBy(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

// Widths are shared out in proportion to these weights, indexed by column. An empty list switches
// this off, and the columns keep the widths they have.
void GridView::SetColumnWeights(const QVector<int>& weights) {
    FWeights = weights;
    FitColumns();
}

// Hides a column for good as far as the user is concerned: the field chooser and the filter
// builder leave out the columns listed here.
void GridView::SetInternalColumn(int column) {
    if (!FInternal.contains(column)) FInternal.append(column);
    setColumnHidden(column, true);
    FitColumns();
}

void GridView::SortBy(int column, Qt::SortOrder order) {
    if (!model()) return;
    // A negative column means no sorting: the mark goes, and a sort proxy given -1 returns to the
    // order of its source.
    if (column < 0) {
        horizontalHeader()->setSortIndicatorShown(false);
        model()->sort(-1, Qt::AscendingOrder);
        return;
    }
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    // The sort goes to the model on display, so while the rows are grouped it is the group model
    // that receives it.
    model()->sort(column, order);
}

// Rows with at least one selected cell, each counted once, in ascending order. Cells (4,0), (4,2)
// and (1,1) give 1, 4. Without a selection the row of the current cell stands in. The numbers are
// view rows and may belong to group rows; SelectedDataRows sorts those out.
QVector<int> GridView::SelectedViewRows() const {
    QSet<int> rows;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.insert(index.row());
    if (rows.isEmpty() && currentIndex().isValid()) rows.insert(currentIndex().row());
    QVector<int> out(rows.begin(), rows.end());
    std::sort(out.begin(), out.end());
    return out;
}

// First in the model's column order, which can differ from the order on screen. Gives -1 without a
// model or when every column is hidden.
int GridView::FirstVisibleColumn() const {
    if (!model()) return -1;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c)) return c;
    return -1;
}

int GridView::LastVisibleColumn() const {
    if (!model()) return -1;
    for (int c = model()->columnCount() - 1; c >= 0; --c)
        if (!isColumnHidden(c)) return c;
    return -1;
}

QModelIndex GridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    // Only the Tab order is changed here. Arrow keys, paging and the rest keep the behaviour of
    // the table view.
    if (!model() || !current.isValid() || (cursorAction != MoveNext && cursorAction != MovePrevious))
        return QTableView::moveCursor(cursorAction, modifiers);

    const int first = FirstVisibleColumn();
    const int last = LastVisibleColumn();
    int row = current.row();
    int column = current.column();
    // The next visible column in the given direction, or -1 when the row has none left. The start
    // itself is not examined, so it may lie just outside the columns.
    auto step = [&](int c, int dir) {
        for (c += dir; c >= 0 && c < model()->columnCount(); c += dir)
            if (!isColumnHidden(c)) return c;
        return -1;
    };
    // Group and footer rows hold no cells to edit: the cursor passes over them.
    auto dataRow = [&](int r, int dir) {
        while (r >= 0 && r < model()->rowCount() && !IsDataRow(r)) r += dir;
        // -1 tells the caller that no data row is left in that direction.
        return r >= 0 && r < model()->rowCount() ? r : -1;
    };
    // From a group or footer row the column is put past the end it is moving towards, so the step
    // below finds nothing and the cursor goes on to the neighbouring data row.
    if (!IsDataRow(row)) column = cursorAction == MoveNext ? model()->columnCount() : -1;
    if (cursorAction == MoveNext) {
        column = step(column, +1);
        if (column < 0) {
            const int next = dataRow(row + 1, +1);
            // The row is used up: go on in the first visible column of the next data row.
            if (next < 0) {
                // Behind the last cell FAppendRow, when set, may add a record. It returns an index
                // of the data model, which is turned into a view row since grouping can place the
                // record elsewhere. Without a new row the cursor stays where it is.
                const QModelIndex added = ViewIndex(FAppendRow ? FAppendRow() : QModelIndex());
                return added.isValid() ? model()->index(added.row(), first) : current;
            }
            row = next;
            column = first;
        }
    } else {
        column = step(column, -1);
        if (column < 0) {
            const int previous = dataRow(row - 1, -1);
            // Before the first cell there is nowhere to go, and no row is added.
            if (previous < 0) return current;
            row = previous;
            column = last;
        }
    }
    return model()->index(row, column);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    // A group row opens and closes with the keys of a tree.
    const QModelIndex current = currentIndex();
    if (current.isValid() && FGroupModel && model() == FGroupModel &&
        FGroupModel->Kind(current.row()) == GridGroupModel::GroupRow && state() != EditingState) {
        const int key = event->key();
        // Plus and Right open the group, Minus and Left close it, whether or not it is in that
        // state already. Other keys go on to the handling below.
        if (key == Qt::Key_Plus || key == Qt::Key_Right || key == Qt::Key_Minus || key == Qt::Key_Left) {
            SetGroupExpanded(current.row(), key == Qt::Key_Plus || key == Qt::Key_Right);
            event->accept();
            return;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        // Outside an editor Enter moves like Tab and can likewise add a row after the last cell.
        // Inside an editor the delegate handles the key instead.
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid()) setCurrentIndex(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The hint appears whenever no row is on display, which includes a filter that hides them all.
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(4, 8, -4, 0), Qt::AlignHCenter | Qt::AlignTop,
                   GetGridText(GridText::NoDataToDisplay));
    }
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Weighted columns follow the new width; without weights this does nothing.
    FitColumns();
}

// Shares the viewport's width among the visible columns by weight. Weights 1, 2, 3 in 200 pixels
// give 33, 66 and, for the last column, the remaining 101, so rounding leaves no gap at the right
// edge. Columns beyond the list of weights are not touched.
void GridView::FitColumns() {
    if (!model() || FWeights.isEmpty()) return;
    int total = 0;
    for (int c = 0; c < model()->columnCount() && c < FWeights.size(); ++c)
        if (!isColumnHidden(c)) total += FWeights[c];
    // Guards the division below when the visible columns have no weight.
    if (total <= 0) return;
    const int width = viewport()->width();
    int used = 0;
    const int last = LastVisibleColumn();
    for (int c = 0; c < model()->columnCount() && c < FWeights.size(); ++c) {
        if (isColumnHidden(c)) continue;
        const int w = c == last ? width - used : width * FWeights[c] / total;
        // No column shrinks below 20 pixels, so it can still be seen and grabbed in a very narrow
        // view.
        horizontalHeader()->resizeSection(c, qMax(w, 20));
        used += w;
    }
}

void GridView::setModel(QAbstractItemModel* model) {
    // A new model starts ungrouped.
    FDataModel = model;
    if (FGroupModel) {
        // The group model lets go of the old data before its columns are cleared; it is connected
        // again when SetGroupColumns is next given a column.
        FGroupModel->setSourceModel(nullptr);
        FGroupModel->SetGroupColumns({});
    }
    if (FGroupBox) FGroupBox->SetColumns({}, {});
    if (FFooter) {
        FFooter->SetModel(model);
        // The footer adds up raw values, so it reads the role the model sorts by. A model that is
        // no sort proxy leaves the footer's role as it was.
        if (auto* sorter = qobject_cast<QSortFilterProxyModel*>(model)) FFooter->SetValueRole(sorter->sortRole());
    }
    // Spans belong to row numbers and would join cells of unrelated rows in the new model.
    clearSpans();
    QTableView::setModel(model);
    // The header marks filtered columns.
    if (GridFilterModel* filter = FilterModel()) {
        // Changing a filter repaints the header, which highlights the buttons of filtered columns.
        // The unique connection keeps a model that is set again from being connected twice.
        connect(filter, &GridFilterModel::ColumnFiltersChanged, horizontalHeader()->viewport(),
                qOverload<>(&QWidget::update), Qt::UniqueConnection);
        // The bar is made once, with the first filter model, and reused. Its handler asks for the
        // filter model at the moment of the click, so it also works for models set later.
        if (!FFilterBar) {
            FFilterBar = new GridFilterBar(this);
            FFilterBar->hide();
            connect(FFilterBar, &GridFilterBar::CustomizeClicked, this, &GridView::ShowFilterBuilder);
            connect(FFilterBar, &GridFilterBar::EnabledToggled, this, [this](bool on) {
                if (GridFilterModel* model = FilterModel()) model->SetFilterEnabled(on);
            });
        }
        connect(filter, &GridFilterModel::ColumnFiltersChanged, this, &GridView::UpdateFilterBar,
                Qt::UniqueConnection);
    }
    // Also needed for a model without a filter: a bar still showing the former model's filter is
    // hidden.
    UpdateFilterBar();
}

// Looks at the data model, not at model(), which is the group model while the rows are grouped.
// Null means that the grid cannot filter, and the header then draws no buttons.
GridFilterModel* GridView::FilterModel() const {
    return qobject_cast<GridFilterModel*>(FDataModel);
}

void GridView::SetColumnAlignment(int column, Qt::Alignment alignment) {
    FAlignment[column] = alignment;
    viewport()->update();
}

void GridView::BestFit(int column) {
    // The weights are dropped first; otherwise the next resize would run FitColumns and undo the
    // fitted widths.
    FWeights.clear();
    if (column >= 0)
        resizeColumnToContents(column);
    else
        resizeColumnsToContents();
}

// Builds the menu anew for each opening, so check marks and enabled entries show the present
// state. A negative column, from a click beside the sections, leaves out the entries that concern
// one column.
void GridView::FillHeaderMenu(QMenu& menu, int column) {
    if (!model()) return;
    if (column >= 0) {
        menu.addAction(GetGridText(GridText::SortAscending), this,
                       [this, column] { SortBy(column, Qt::AscendingOrder); });
        menu.addAction(GetGridText(GridText::SortDescending), this,
                       [this, column] { SortBy(column, Qt::DescendingOrder); });
    }
    menu.addAction(GetGridText(GridText::ClearSorting), this, [this] { SortBy(-1, Qt::AscendingOrder); });
    menu.addSeparator();
    if (FFeatures & Grouping) {
        if (column >= 0) {
            QAction* add = menu.addAction(GetGridText(GridText::GroupByThisField), this,
                                          [this, column] { AddGroupColumn(column); });
            // A column that already groups the rows cannot be added a second time.
            add->setEnabled(!GroupColumns().contains(column));
        }
        QAction* box = menu.addAction(GetGridText(GridText::GroupByBox));
        box->setCheckable(true);
        box->setChecked(IsGroupByBoxVisible());
        // Connected after setChecked, so that putting the entry into its present state does not
        // count as a choice by the user. The other checkable entries keep the same order.
        connect(box, &QAction::toggled, this, &GridView::SetGroupByBoxVisible);
    } else {
        // This grid does not group rows; the entry shows where grouping would be.
        menu.addAction(GetGridText(GridText::GroupByBox))->setEnabled(false);
    }
    if (FFeatures & Footers) {
        menu.addSeparator();
        QAction* footer = menu.addAction(GetGridText(GridText::Footer));
        footer->setCheckable(true);
        footer->setChecked(IsFooterVisible());
        connect(footer, &QAction::toggled, this, &GridView::SetFooterVisible);
        // Group footers need groups, so the entry appears only when the grid has both features.
        if (FFeatures & Grouping) {
            QAction* groups = menu.addAction(GetGridText(GridText::GroupFooters));
            groups->setCheckable(true);
            groups->setChecked(GroupFootersVisible());
            connect(groups, &QAction::toggled, this, &GridView::SetGroupFootersVisible);
        }
    }
    menu.addSeparator();
    // Offered only while more than one column is visible, so the table cannot lose its last one
    // this way.
    if (column >= 0 && FirstVisibleColumn() != LastVisibleColumn()) {
        menu.addAction(GetGridText(GridText::HideColumn), this, [this, column] {
            setColumnHidden(column, true);
            FitColumns();
        });
    }
    QMenu* chooser = menu.addMenu(GetGridText(GridText::FieldChooser));
    for (int c = 0; c < model()->columnCount(); ++c) {
        // Columns hidden by SetInternalColumn are not offered, or the user could bring them back.
        if (FInternal.contains(c)) continue;
        QAction* a = chooser->addAction(model()->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!isColumnHidden(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) {
            // The last visible column stays.
            if (!on && FirstVisibleColumn() == LastVisibleColumn()) return;
            setColumnHidden(c, !on);
            // A column shown or hidden changes the shares of all the others.
            FitColumns();
        });
    }
    if (column >= 0) {
        menu.addSeparator();
        QMenu* align = menu.addMenu(GetGridText(GridText::Alignment));
        const std::pair<GridText, Qt::Alignment> choices[] = {{GridText::AlignLeft, Qt::AlignLeft},
                                                              {GridText::AlignRight, Qt::AlignRight},
                                                              {GridText::AlignCenter, Qt::AlignHCenter}};
        for (const auto& choice : choices) {
            const Qt::Alignment a = choice.second;
            // The value is captured as a copy, because the loop variable is gone by the time the
            // user picks an entry.
            align->addAction(GetGridText(choice.first), this, [this, column, a] { SetColumnAlignment(column, a); });
        }
        menu.addAction(GetGridText(GridText::BestFit), this, [this, column] { BestFit(column); });
    }
    menu.addAction(GetGridText(GridText::BestFitAll), this, [this] { BestFit(-1); });
}

void GridView::ShowHeaderMenu(const QPoint& pos) {
    if (!model()) return;
    QMenu menu(this);
    // logicalIndexAt gives -1 right of the last section, and the menu then holds just the entries
    // for the whole grid.
    FillHeaderMenu(menu, horizontalHeader()->logicalIndexAt(pos));
    menu.exec(horizontalHeader()->mapToGlobal(pos));
}

// Opens the drop-down under a column's filter button and returns without waiting for a choice; the
// answer arrives through the Chosen signal. Gives null when the grid has no filter model or the
// column does not exist.
GridFilterPopup* GridView::ShowFilterPopup(int column) {
    GridFilterModel* filter = FilterModel();
    if (!filter || column < 0 || column >= filter->columnCount()) return nullptr;
    const GridColumnFilter current = filter->ColumnFilter(column);
    // Just a lone "equals" condition corresponds to an entry of the list, so only then is a value
    // marked as current.
    const bool single = current.conditions.size() == 1 && current.conditions[0].op == GridFilterOp::Equals;
    auto* popup = new GridFilterPopup(filter->DistinctValues(column), single ? current.conditions[0].value : QString(),
                                      this);
    connect(popup, &GridFilterPopup::Chosen, this,
            [this, column](GridFilterListModel::Kind kind, const QString& value) {
                // Looked up again because the model may have been replaced while the drop-down was
                // open.
                GridFilterModel* model = FilterModel();
                if (!model) return;
                auto set = [this, model, column](GridFilterOp op, const QString& v) {
                    GridFilterFault fault;
                    // A refused filter is reported and the former one stays in force, since Apply
                    // changes nothing when it fails.
                    if (!model->SetColumnFilter(column, GridColumnFilter{{GridCondition{op, v}}, false}, &fault))
                        Dialogs().ShowMessage(this, GetGridText(GridText::BuilderCannotCreate));
                };
                switch (kind) {
                case GridFilterListModel::Kind::All: model->ClearColumnFilter(column); break;
                // The custom filter waits for the user: after the drop-down has gone.
                case GridFilterListModel::Kind::Custom:
                    QMetaObject::invokeMethod(this, [this, column] { ShowCustomFilter(column); }, Qt::QueuedConnection);
                    break;
                case GridFilterListModel::Kind::Blanks: set(GridFilterOp::Blank, QString()); break;
                case GridFilterListModel::Kind::NonBlanks: set(GridFilterOp::NotBlank, QString()); break;
                case GridFilterListModel::Kind::Value: set(GridFilterOp::Equals, value); break;
                }
            });
    auto* header = static_cast<GridHeader*>(horizontalHeader());
    const QRect button = header->FilterButtonRect(column);
    // The drop-down lines up with the left edge of the section, 3 pixels below the button, and is
    // given the section's width.
    popup->ShowAt(header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(column), button.bottom() + 3)),
                  header->sectionSize(column));
    return popup;
}

// Runs the dialog for two joined conditions, starting from the column's current filter. Cancel
// changes nothing.
void GridView::ShowCustomFilter(int column) {
    GridFilterModel* filter = FilterModel();
    if (!filter) return;
    GridCustomFilterDialog dialog(model()->headerData(column, Qt::Horizontal).toString(),
                                  filter->DistinctValues(column), filter->ColumnFilter(column), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Filled in by the compilation when it fails; its value is the text that was refused, shown to
    // the user in the message.
    GridFilterFault fault;
    if (!filter->SetColumnFilter(column, dialog.Filter(), &fault))
        Dialogs().ShowMessage(this, GetGridText(GridText::BuilderCannotCreate) + QLatin1Char('\n') +
                                        GetGridText(GridText::CustomFilterInvalidValue) + QStringLiteral(": ") +
                                        fault.value);
}

// What the filter builder may offer: caption, type and known values of each column that is not
// internal. The column numbers are those of the filter model, so gaps left by internal columns are
// kept.
QVector<GridFilterColumn> GridView::FilterBuilderColumns() const {
    QVector<GridFilterColumn> columns;
    GridFilterModel* filter = FilterModel();
    if (!filter) return columns;
    for (int c = 0; c < filter->columnCount(); ++c) {
        if (FInternal.contains(c)) continue;
        columns.append({c, filter->headerData(c, Qt::Horizontal).toString(), filter->ColumnType(c),
                        filter->DistinctValues(c)});
    }
    return columns;
}

void GridView::ShowFilterBuilder() {
    GridFilterModel* filter = FilterModel();
    if (!filter) return;
    GridFilterBuilder builder(filter, FilterBuilderColumns(), this);
    builder.exec();
}

void GridView::UpdateFilterBar() {
    GridFilterModel* filter = FilterModel();
    if (!FFilterBar) return;
    const bool shown = filter && filter->HasFilter();
    // The text is refreshed before the bar is shown, and also when the bar is already visible and
    // the filter has merely changed.
    if (shown) FFilterBar->ShowFilter(filter->FilterText(), filter->FilterEnabled());
    // isVisibleTo answers for the bar's own state even while the window is not yet shown;
    // isVisible would be false then. The layout is redone only when the bar appears or goes.
    if (FFilterBar->isVisibleTo(this) != shown) {
        FFilterBar->setVisible(shown);
        updateGeometries();
    }
}

// The height updateGeometries must reserve for the bar, 0 while it is hidden or was never made.
int GridView::FilterBarHeight() const {
    return FFilterBar && FFilterBar->isVisibleTo(this) ? FFilterBar->sizeHint().height() : 0;
}

// Puts the bar under the rows, with the footer's height in between. With the viewport's last line
// at 299 and a footer of 20, the bar starts at 300 + 20 = 320.
void GridView::PlaceFilterBar(int below) {
    const int bar = FilterBarHeight();
    if (bar == 0) return;
    const QRect rows = viewport()->geometry();
    const QRect frame = contentsRect();
    FFilterBar->setGeometry(frame.left(), rows.bottom() + 1 + below, rows.right() - frame.left() + 1, bar);
    FFilterBar->raise();
}

// ---- grouping and footers ---------------------------------------------------------------

void GridView::SetFeatures(int features) {
    // The group-by box, group model and footer are made the first time their feature is asked for
    // and then kept. Features can be set before or after the model.
    FFeatures = features;
    if ((features & Grouping) && !FGroupBox) {
        FGroupModel = new GridGroupModel(this);
        connect(FGroupModel, &GridGroupModel::GroupsChanged, this, &GridView::UpdateGroupRows);
        FGroupBox = new GridGroupByBox(this);
        connect(FGroupBox, &GridGroupByBox::ColumnMoved, this, [this](int from, int to) {
            QVector<int> columns = GroupColumns();
            // The box reports positions in the list of grouping columns, not column numbers.
            // Moving one changes the nesting, so the groups are built again.
            columns.move(from, to);
            SetGroupColumns(columns);
        });
        connect(FGroupBox, &GridGroupByBox::ColumnRemoved, this,
                [this](int level) { RemoveGroupColumn(GroupColumns().value(level, -1)); });
        FGroupBox->show();
    }
    if (!(features & Grouping) && FGroupBox) {
        // The grouping is taken away first, so the view is back on the data model before the box
        // disappears.
        SetGroupColumns({});
        FGroupBox->hide();
    }
    if ((features & Footers) && !FFooter) {
        FFooter = new GridFooter(this, this);
        FFooter->hide();
        // setModel informs only a footer that exists, so a new one has to be given the present
        // model here.
        FFooter->SetModel(FDataModel);
        if (auto* sorter = qobject_cast<QSortFilterProxyModel*>(FDataModel)) FFooter->SetValueRole(sorter->sortRole());
    }
    updateGeometries();
}

QModelIndex GridView::DataIndex(const QModelIndex& index) const {
    // While grouped, an index of the view belongs to the group model and is mapped to the record
    // behind it. An index of the data model is returned as it is, so callers need not know whether
    // grouping is on.
    if (index.isValid() && FGroupModel && index.model() == FGroupModel) return FGroupModel->mapToSource(index);
    return index;
}

// The way back from DataIndex. An index is mapped only when the group model is on display and the
// index really belongs to the data model; others come back unchanged.
QModelIndex GridView::ViewIndex(const QModelIndex& dataIndex) const {
    if (dataIndex.isValid() && FGroupModel && model() == FGroupModel && dataIndex.model() == FDataModel)
        return FGroupModel->mapFromSource(dataIndex);
    return dataIndex;
}

bool GridView::IsDataRow(int viewRow) const {
    // Without grouping on display all rows are data rows; otherwise the group model tells records
    // from group and footer rows.
    return !FGroupModel || model() != FGroupModel || FGroupModel->Kind(viewRow) == GridGroupModel::DataRow;
}

// Rows of the data model behind the selection. Group rows without a record of their own map to an
// invalid index and drop out. The result is sorted again, because grouping can show records in
// another order.
QVector<int> GridView::SelectedDataRows() const {
    QVector<int> rows;
    for (int viewRow : SelectedViewRows()) {
        const QModelIndex data = DataIndex(model()->index(viewRow, 0));
        if (data.isValid()) rows.append(data.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Data rows in the order they appear on screen. Ungrouped, that is simply 0, 1, 2 and so on, as
// the view then shows the data model itself; grouped, the group model knows the order.
QVector<int> GridView::DisplayDataRows() const {
    if (FGroupModel && model() == FGroupModel) return FGroupModel->SourceRowsInOrder();
    QVector<int> rows;
    const int count = FDataModel ? FDataModel->rowCount() : 0;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) rows.append(r);
    return rows;
}

QVector<int> GridView::GroupColumns() const {
    return FGroupModel ? FGroupModel->GroupColumns() : QVector<int>();
}

// Starts, changes or ends the grouping, the columns being listed from the outermost level inwards.
// The view changes models only when grouping starts or ends; a change among groups stays within
// the group model. Without the Grouping feature or a data model nothing happens.
void GridView::SetGroupColumns(const QVector<int>& columns) {
    if (!FGroupModel || !FDataModel) return;
    const bool grouped = model() == FGroupModel;
    if (columns.isEmpty()) {
        FGroupModel->SetGroupColumns({});
        // The view must leave the group model before that loses its source on the next line, so
        // that ShowModel can still map the current cell to its record.
        if (grouped) ShowModel(FDataModel);
        FGroupModel->setSourceModel(nullptr);
    } else {
        // Source and columns are set before the view switches, so the view meets a group model
        // that is already filled.
        if (!grouped) FGroupModel->setSourceModel(FDataModel);
        FGroupModel->SetGroupColumns(columns);
        if (!grouped) ShowModel(FGroupModel);
    }
    UpdateGroupRows();
}

// Adds a column at a level or moves one already there. It is taken out first, so it cannot appear
// twice: with columns 2, 5, adding 5 at level 0 gives 5, 2. A level outside the list means the
// innermost.
void GridView::AddGroupColumn(int column, int level) {
    if (column < 0) return;
    QVector<int> columns = GroupColumns();
    columns.removeAll(column);
    if (level < 0 || level > columns.size()) level = columns.size();
    columns.insert(level, column);
    SetGroupColumns(columns);
}

void GridView::RemoveGroupColumn(int column) {
    QVector<int> columns = GroupColumns();
    // Nothing is grouped anew when the column was not among them.
    if (columns.removeAll(column) > 0) SetGroupColumns(columns);
}

void GridView::SetGroupExpanded(int viewRow, bool expanded) {
    if (FGroupModel && model() == FGroupModel) FGroupModel->SetExpanded(viewRow, expanded);
}

void GridView::ExpandAllGroups() {
    if (FGroupModel) FGroupModel->ExpandAll();
}

void GridView::SetGroupByBoxVisible(bool visible) {
    if (!FGroupBox) return;
    FGroupBox->setVisible(visible);
    updateGeometries();
}

bool GridView::IsGroupByBoxVisible() const {
    // isHidden tells whether the box itself was hidden. isVisible would also be false while the
    // grid's window is not shown, and the layout would then leave no room for the box.
    return FGroupBox && !FGroupBox->isHidden();
}

// Ends a header drag: true when the position lies on the group-by box and the column was put
// there. The position is global, since the drag started in another widget.
bool GridView::DropColumnAt(int column, const QPoint& globalPos) {
    if (!IsGroupByBoxVisible() || column < 0) return false;
    const QPoint at = FGroupBox->mapFromGlobal(globalPos);
    if (!FGroupBox->rect().contains(at)) return false;
    int level = FGroupBox->DropLevel(at.x());
    const int old = GroupColumns().indexOf(column);
    // With grouping columns A, B, C, dropping A between B and C gives level 2. Once A is taken
    // out, that place is 1 in the list B, C, and the result is B, A, C.
    if (old >= 0 && old < level) --level;   // it leaves its own place first
    AddGroupColumn(column, level);
    return true;
}

void GridView::SetFooterVisible(bool visible) {
    if (!FFooter) return;
    // The reserved margin depends on the footer, so the layout has to follow.
    FFooter->setVisible(visible);
    updateGeometries();
}

bool GridView::IsFooterVisible() const {
    return FFooter && !FFooter->isHidden();
}

void GridView::SetGroupFootersVisible(bool visible) {
    if (FGroupModel) FGroupModel->SetGroupFooters(visible);
}

bool GridView::GroupFootersVisible() const {
    return FGroupModel && FGroupModel->GroupFooters();
}

// Offers the kinds of summary for one column of the group footers and marks the one in use. A
// choice goes straight to the group model.
void GridView::FillGroupFooterMenu(QMenu& menu, int column) {
    if (!FGroupModel || column < 0) return;
    const GridSummaryKind current = FGroupModel->GroupSummary(column);
    // Makes the entries exclude one another; owned by the menu, it goes away with it.
    auto* group = new QActionGroup(&menu);
    for (GridSummaryKind kind : GridSummaryKinds()) {
        QAction* a = menu.addAction(GridSummaryKindText(kind), this,
                                    [this, column, kind] { FGroupModel->SetGroupSummary(column, kind); });
        a->setCheckable(true);
        a->setChecked(kind == current);
        group->addAction(a);
    }
}

void GridView::ShowModel(QAbstractItemModel* model) {
    // The view changes models when grouping starts or ends: the columns keep
    // their widths, order, hidden state and sort mark, and the current record stays current.
    const QPersistentModelIndex current = DataIndex(currentIndex());
    // Setting another model resets the header's sections, so their state is saved before and
    // restored after the change.
    const QByteArray header = horizontalHeader()->saveState();
    // Qt gives the view a new selection model with each model and leaves the old one to the
    // caller, who has to dispose of it.
    QItemSelectionModel* old = selectionModel();
    clearSpans();
    // The base class is called on purpose: GridView's own setModel would take the group model for
    // new data and end the grouping.
    QTableView::setModel(model);
    if (old) old->deleteLater();
    horizontalHeader()->restoreState(header);
    // ViewIndex looks at the model on display, so it can map the record only after the switch.
    // NoUpdate makes the cell current without selecting it.
    if (current.isValid()) selectionModel()->setCurrentIndex(ViewIndex(current), QItemSelectionModel::NoUpdate);
}

// Runs after each change of the groups. Spans are tied to row numbers, which shift when a group
// opens or closes, so all are cleared and set again. The captions in the group-by box are renewed
// as well.
void GridView::UpdateGroupRows() {
    clearSpans();
    if (FGroupModel && model() == FGroupModel) {
        const int columns = FGroupModel->columnCount();
        // Joins the cells of a group row, so that its text can run across the whole width.
        for (int r = 0; r < FGroupModel->rowCount(); ++r)
            if (FGroupModel->Kind(r) == GridGroupModel::GroupRow) setSpan(r, 0, 1, columns);
    }
    if (FGroupBox) {
        QStringList captions;
        const QVector<int> columns = GroupColumns();
        for (int c : columns) captions << (FDataModel ? FDataModel->headerData(c, Qt::Horizontal).toString() : QString());
        FGroupBox->SetColumns(columns, captions);
        updateGeometries();
    }
    viewport()->update();
}

// Lays out the parts around the rows. The base class comes first and reserves room for its headers
// alone; the margins are then widened by the group-by box above and by the footer and filter bar
// below. Whatever shows or hides one of these parts must call this again.
void GridView::updateGeometries() {
    QTableView::updateGeometries();
    const int top = IsGroupByBoxVisible() ? FGroupBox->sizeHint().height() : 0;
    const int footer = IsFooterVisible() ? FFooter->height() : 0;
    const int bottom = footer + FilterBarHeight();
    if (top == 0 && bottom == 0) return;
    // The box goes above the header, the footer under the rows and the filter
    // bar under the footer, all in the view's own margins.
    if (FPlacing) return;
    // Changing the margins resizes the viewport, which can lead back into this method. The flag
    // stops that second pass from starting another one.
    FPlacing = true;
    QHeaderView* header = horizontalHeader();
    const int headerHeight = header->isHidden() ? 0 : qMax(header->minimumHeight(), header->sizeHint().height());
    const QMargins m = viewportMargins();
    // The upper margin holds the box and the header. With a box of 30 and a header of 20 it is 50,
    // and the header is placed 20 above the rows, leaving the first 30 to the box.
    setViewportMargins(m.left(), headerHeight + top, m.right(), bottom);
    const QRect vg = viewport()->geometry();
    if (!header->isHidden()) header->setGeometry(vg.left(), vg.top() - headerHeight, vg.width(), headerHeight);
    if (top > 0) FGroupBox->setGeometry(frameWidth(), frameWidth(), width() - 2 * frameWidth(), top);
    if (footer > 0) {
        FFooter->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), footer);
        FFooter->raise();
    }
    PlaceFilterBar(footer);
    // The row scroll range counted the rows against the taller viewport.
    if (model() && verticalScrollMode() == ScrollPerItem) {
        // Counts from the last row upwards how many rows fit completely. With a height of 110 and
        // rows of 20 that is 5; of 50 rows, the scroll bar then ends at 45 and the last row can be
        // seen in full.
        const int height = vg.height();
        int shown = 0;
        for (int r = model()->rowCount() - 1, used = 0; r >= 0; --r) {
            if (isRowHidden(r)) continue;
            used += rowHeight(r);
            if (used > height) break;
            ++shown;
        }
        // At least 1, so that paging still moves when not even one row fits.
        verticalScrollBar()->setPageStep(qMax(1, shown));
        verticalScrollBar()->setRange(0, qMax(0, model()->rowCount() - shown));
    } else if (model()) {
        // Scrolling by pixels needs no count of rows: the range is the length of all rows less the
        // visible height.
        verticalScrollBar()->setPageStep(vg.height());
        verticalScrollBar()->setRange(0, qMax(0, verticalHeader()->length() - vg.height()));
    }
    FPlacing = false;
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTableView::edit(index, trigger, event);
    // A persistent index follows the row when it moves and becomes invalid when it goes;
    // closeEditor tells the two cases apart by it. It is set only when an editor has really
    // opened.
    if (opened) FEditing = index;
    return opened;
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // A stored value can move its row (sorting, grouping) or hide it (a
    // filter). The row moved: the current index went with it, and Tab/Enter
    // go on from there. The row is gone: the next editor would open on
    // whatever row took its place, so none opens.
    const bool gone = !FEditing.isValid();
    // Cleared after it was read into gone; no editor is open from here on.
    FEditing = QPersistentModelIndex();
    // The view let the editor go with its row already; the grid leaves the editing state all the same.
    if (gone && editor && editor->isHidden()) {
        // Left in the editing state, the grid would refuse to open further editors, and Enter
        // would no longer move the cursor in keyPressEvent.
        setState(NoState);
        setFocus();
        return;
    }
    // Tab and Enter ask for the next editor. Without the hint the editor just closes, and the user
    // does not end up typing into another record.
    if (gone && (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem))
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
}

void GridView::commitData(QWidget* editor) {
    // An editor whose row went away (it is hidden then) has nothing left to store.
    if (editor && editor->isHidden()) return;
    QTableView::commitData(editor);
}

void GridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && FGroupModel && model() == FGroupModel && event->button() == Qt::LeftButton) {
        const int row = index.row();
        if (FGroupModel->Kind(row) == GridGroupModel::GroupRow) {
            // A click on the sign opens or closes the group.
            const int indent = 6 + FGroupModel->Level(row) * 16;
            const QRect rect = visualRect(index);
            // The press is not passed to the base class, so the row has to be made current here;
            // keyPressEvent needs that to open and close it.
            setCurrentIndex(index);
            // The area reaches from the row's left edge to 14 pixels past the indent, a little
            // beyond the 9-pixel sign. At level 1 that is up to 22 + 14 = 36. A click further
            // right only makes the row current.
            if (event->position().x() < rect.left() + indent + 14) SetGroupExpanded(row, !FGroupModel->IsExpanded(row));
            event->accept();
            return;
        }
        if (FGroupModel->Kind(row) == GridGroupModel::GroupFooterRow) {
            // A click on a group footer opens the choice of summary for the column that was hit.
            QMenu menu(this);
            FillGroupFooterMenu(menu, index.column());
            menu.exec(event->globalPosition().toPoint());
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && FGroupModel && model() == FGroupModel &&
        FGroupModel->Kind(index.row()) != GridGroupModel::DataRow) {
        // A double-click anywhere on a group row switches it. One on a footer row is swallowed, so
        // no editor is asked for there.
        if (FGroupModel->Kind(index.row()) == GridGroupModel::GroupRow)
            SetGroupExpanded(index.row(), !FGroupModel->IsExpanded(index.row()));
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    // The test for the viewport comes first, since the view's own base class receives events of
    // other objects through this filter too. Events taken by a drag do not reach the header.
    if (watched == horizontalHeader()->viewport() && HeaderDragEvent(event)) return true;
    return QTableView::eventFilter(watched, event);
}

// A header section dragged away from the header and dropped on the group-by box.
bool GridView::HeaderDragEvent(QEvent* event) {
    // Returns true for events the drag keeps to itself. Before a drag has begun everything returns
    // false, so clicks, sorting and resizing work as usual.
    if (!(FFeatures & Grouping) || !IsGroupByBoxVisible()) return false;
    auto* header = static_cast<GridHeader*>(horizontalHeader());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const int column = header->logicalIndexAt(at);
        // Forgets a press whose release never arrived here; the new press must qualify by itself.
        FDragColumn = -1;
        // Not on a filter button, nor on a section's edge (resizing).
        if (mouse->button() == Qt::LeftButton && column >= 0 &&
            !(FilterModel() && header->FilterButtonRect(column).contains(at)) &&
            header->viewport()->cursor().shape() != Qt::SplitHCursor) {
            FDragColumn = column;
            FDragStart = at;
        }
        // The header still gets the press, because it may turn out to be an ordinary click.
        return false;
    }
    case QEvent::MouseMove: {
        if (FDragColumn < 0) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (!FDragLabel) {
            // The drag starts once the mouse leaves the header's height.
            if (at.y() >= 0 && at.y() < header->height()) return false;
            // A small slip of the mouse over the edge is not yet a drag; the system's drag
            // distance must be covered as well.
            if ((at - FDragStart).manhattanLength() < QApplication::startDragDistance()) return false;
            // The caption travels with the mouse as a frameless window of its own, so it is not
            // clipped by the grid. Its existence marks the drag as running.
            FDragLabel = new QLabel(model()->headerData(FDragColumn, Qt::Horizontal).toString(), this,
                                    Qt::ToolTip | Qt::FramelessWindowHint);
            FDragLabel->setFrameShape(QFrame::Panel);
            FDragLabel->setFrameShadow(QFrame::Raised);
            FDragLabel->setMargin(4);
            FDragLabel->setAutoFillBackground(true);
            FDragLabel->show();
        }
        // The offset keeps the label from lying under the pointer.
        FDragLabel->move(mouse->globalPosition().toPoint() + QPoint(8, 8));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const int column = FDragColumn;
        FDragColumn = -1;
        // No label means that no drag began: the release belongs to the header, which may treat it
        // as a click.
        if (!FDragLabel) return false;
        delete FDragLabel;
        FDragLabel = nullptr;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The column was copied above before the member was reset. A drop outside the box returns
        // false and changes nothing.
        DropColumnAt(column, mouse->globalPosition().toPoint());
        // The header ends its press without taking it as a click.
        QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-10000, -10000), mouse->globalPosition(),
                         mouse->button(), mouse->buttons(), mouse->modifiers());
        // The header saw the press but not the real release, so it would go on waiting for one.
        // This event passes through the filter again; with the column and the label already
        // cleared, it is let through to the header, and its far-off position hits no section.
        QApplication::sendEvent(header->viewport(), &away);
        return true;
    }
    default: return false;
    }
}

}  // namespace platform
