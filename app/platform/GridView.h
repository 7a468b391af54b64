#pragma once
// Our thin grid layer over QTableView: the empty-grid text, a per-cell error
// style, Tab/Enter moving cell by cell across rows, column widths that follow
// the grid's width, a header menu (sorting, hiding, column chooser, alignment,
// best fit) and, over a GridFilterModel, a filter drop-down per column
// (GridFilterPopup.h), the filter bar and the filter builder (FilterBuilder.h),
// all over one filter tree (FilterTree.h).
// Its own texts are process-wide and replaceable (see SetGridText).
#include <QDialog>
#include <QHeaderView>
#include <QHash>
#include <QMap>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

#include <functional>

#include "platform/GridGrouping.h"
#include "platform/FilterTree.h"

class QComboBox;
class QLabel;
class QMenu;
class QRadioButton;

namespace platform {

// Every text of the grid layer: its own user interface and the texts a
// localisation may replace, group-by box, filter, custom filter, filter
// builder, header and footer menus. Not all of them are shown by this layer.
enum class GridText {
    GroupByBoxCaption,
    NoDataToDisplay,
    FilterCustomizeButton,
    OpEquals,
    OpNotEquals,
    OpLess,
    OpLessEqual,
    OpGreater,
    OpGreaterEqual,
    OpLike,
    OpNotLike,
    OpBetween,
    OpNotBetween,
    OpIn,
    OpNotIn,
    OpYesterday,
    OpToday,
    OpTomorrow,
    OpLastWeek,
    OpLastMonth,
    OpLastYear,
    OpThisWeek,
    OpThisMonth,
    OpThisYear,
    OpNextWeek,
    OpNextMonth,
    OpNextYear,
    FilterAnd,
    FilterOr,
    FilterNot,
    FilterBlank,
    OpBlank,
    OpNotBlank,
    OpBeginsWith,
    OpNotBeginsWith,
    OpEndsWith,
    OpNotEndsWith,
    OpContains,
    OpNotContains,
    FilterAll,
    FilterCustom,
    FilterBlanks,
    FilterNonBlanks,
    BuilderAnd,
    BuilderOr,
    BuilderNotAnd,
    BuilderNotOr,
    BuilderRoot,
    BuilderAddCondition,
    BuilderAddGroup,
    BuilderRemoveRow,
    BuilderClearAll,
    BuilderHint,
    BuilderGroupHint,
    BuilderRootCaption,
    BuilderEmptyValue,
    BuilderCannotCreate,
    CustomFilterCaption,
    CustomFilterInvalidValue,
    CustomFilterUse,
    CustomFilterSingleChar,
    CustomFilterAnyChars,
    CustomFilterAnd,
    CustomFilterOr,
    CustomFilterShowRows,
    BuilderCaption,
    BuilderDefaultFileName,
    BuilderOpenHint,
    BuilderSaveHint,
    BuilderSaveAs,
    BuilderOpen,
    BuilderApply,
    ButtonOk,
    ButtonCancel,
    BuilderFileFilter,
    AlignCenter,
    AlignLeft,
    Alignment,
    AlignRight,
    SummaryAverage,
    BestFit,
    BestFitAll,
    SummaryCount,
    FieldChooser,
    GroupByBox,
    GroupByThisField,
    SummaryMax,
    SummaryMin,
    SummaryNone,
    HideColumn,
    Footer,
    GroupFooters,
    SortAscending,
    SortDescending,
    SummarySum,
    // Our own entry: the header menu offers a way back to the table's order.
    ClearSorting,
    // Our own messages about filter files ("%1": the line, the column or the reason).
    FilterFileNotAFilter,
    FilterFileNewer,
    FilterFileDamaged,
    FilterFileUnknownColumn,
    FilterFileIo,
};

// From then on every grid shows the new text.
void SetGridText(GridText id, const QString& text);
QString GetGridText(GridText id);

// ---- column filters ---------------------------------------------------------

// The operators a column filter offers, in the order the custom filter lists them.
QVector<GridFilterOp> GridFilterOps();
QString GridFilterOpText(GridFilterOp op);

// The sort/filter proxy of a grid with one filter tree: the column filters of
// the drop-downs and the custom filter are conditions of its root AND group,
// the filter builder edits the whole tree. A row is shown when it passes the
// tree. Rows it hides still belong to the table.
class GridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridFilterModel(QObject* parent = nullptr);

    // False, and nothing changes, when a value does not convert to its column's type.
    bool SetColumnFilter(int column, const GridColumnFilter& filter, GridFilterFault* fault = nullptr);
    void ClearColumnFilter(int column);
    // Drops the whole filter, builder conditions too, so every row shows.
    void ClearColumnFilters();
    // Whether any condition is on the column.
    bool HasColumnFilter(int column) const { return TreeMentionsColumn(FTree, column); }
    GridColumnFilter ColumnFilter(int column) const { return TreeColumnFilter(FTree, column); }

    // The whole filter; SetFilter fails like SetColumnFilter.
    const GridFilterNode& Filter() const { return FTree; }
    bool SetFilter(const GridFilterNode& root, GridFilterFault* fault = nullptr);
    bool HasFilter() const { return !FTree.IsEmpty(); }
    // A filter switched off is kept but hides nothing; a new filter switches it on.
    bool FilterEnabled() const { return FEnabled; }
    void SetFilterEnabled(bool enabled);
    // The filter as one line of text, with the columns' captions.
    QString FilterText() const;

    // A column's type: set, or else taken from the first value the source gives
    // for ordering (numbers, dates), else text.
    GridColumnType ColumnType(int column) const;
    void SetColumnType(int column, GridColumnType type);
    // The day the date operators count from (default: the clock's).
    void SetTodayFunction(std::function<QDate()> today) { FToday = std::move(today); }

    // The column's distinct non-empty shown texts over every row of the source, sorted.
    QStringList DistinctValues(int column) const;
    // Source rows the filters hide, in source order.
    QVector<int> HiddenSourceRows() const;

signals:
    // Any change of the filter, its conditions or its switch.
    void ColumnFiltersChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool Apply(const GridFilterNode& root, GridFilterFault* fault);

    GridFilterNode FTree;
    GridRowPredicate FPredicate;
    bool FEnabled = true;
    QHash<int, GridColumnType> FTypes;
    std::function<QDate()> FToday;
};

// The custom filter of one column: two conditions joined by "and"/"or".
class GridCustomFilterDialog : public QDialog {
    Q_OBJECT
public:
    GridCustomFilterDialog(const QString& columnName, const QStringList& values,
                           const GridColumnFilter& current, QWidget* parent = nullptr);
    // The filter the controls describe; conditions without a chosen operator are left out.
    GridColumnFilter Filter() const;

    QComboBox* uiOperator1 = nullptr;
    QComboBox* uiValue1 = nullptr;
    QRadioButton* uiAnd = nullptr;
    QRadioButton* uiOr = nullptr;
    QComboBox* uiOperator2 = nullptr;
    QComboBox* uiValue2 = nullptr;
};

class GridView;
class GridFilterBar;
class GridFilterPopup;
struct GridFilterColumn;

// Header sections with a filter button at their right edge.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int FilterButtonWidth = 18;
    explicit GridHeader(GridView* grid);
    QRect FilterButtonRect(int logicalIndex) const;

signals:
    void FilterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    GridView* FGrid;
};

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(GridView* grid);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // Enter in an editor stores the text and moves on to the next cell.
    bool eventFilter(QObject* editor, QEvent* event) override;
    // Group rows and group footer rows have a look of their own.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    GridView* FGrid;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    // Tells whether a cell (view index) takes the error style.
    using CellErrorRule = std::function<bool(const QModelIndex&)>;

    explicit GridView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;

    void SetCellErrorRule(CellErrorRule rule) { FErrorRule = std::move(rule); }
    // Tab or Enter past the last cell of the last row appends a row through
    // this function, which returns the new row's view index; the grid then
    // moves to its first cell.
    void SetAppendRow(std::function<QModelIndex()> append) { FAppendRow = std::move(append); }
    bool IsErrorCell(const QModelIndex& index) const { return FErrorRule && FErrorRule(index); }
    static QColor ErrorColor() { return QColor(255, 0, 0); }

    // Relative widths; the columns share the grid's width in these proportions.
    void SetColumnWeights(const QVector<int>& weights);
    // A column that stays hidden and is not offered in the column chooser.
    void SetInternalColumn(int column);
    // Source-independent sort by a column (-1: the model's own order).
    void SortBy(int column, Qt::SortOrder order);
    // Rows of the view's selection plus the current row when nothing is selected.
    QVector<int> SelectedViewRows() const;
    int FirstVisibleColumn() const;
    int LastVisibleColumn() const;

    // The grid's filter proxy when its model is one, else null (no filter drop-downs then).
    GridFilterModel* FilterModel() const;
    // The header menu of a column (-1: outside any column), filled but not shown.
    void FillHeaderMenu(QMenu& menu, int column);
    // Opens the filter drop-down of a column under its filter button; it closes itself.
    GridFilterPopup* ShowFilterPopup(int column);
    // Opens the custom filter of a column and applies what it returns.
    void ShowCustomFilter(int column);
    // Opens the filter builder over the grid's whole filter, offering these columns.
    void ShowFilterBuilder();
    QVector<GridFilterColumn> FilterBuilderColumns() const;
    // The bar under the grid while it has a filter (null without a filter model).
    GridFilterBar* FilterBar() const { return FFilterBar; }
    Qt::Alignment ColumnAlignment(int column) const { return FAlignment.value(column); }
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    // Widths fitted to the contents; the widths stop following the grid's width.
    void BestFit(int column);

    // ---- grouping and footers ----
    // What a grid offers beyond sorting and filtering: grouping (the group-by
    // box, group rows, group footers) and the footer row. None by default.
    enum Feature { Grouping = 1, Footers = 2 };
    void SetFeatures(int features);
    int Features() const { return FFeatures; }

    // The model the grid was given; while rows are grouped the view shows a
    // grouping proxy over it instead.
    QAbstractItemModel* DataModel() const { return FDataModel; }
    // A view index as an index of the data model (invalid for group and
    // footer rows), and back; indexes of the other model pass unchanged.
    QModelIndex DataIndex(const QModelIndex& index) const;
    QModelIndex ViewIndex(const QModelIndex& dataIndex) const;
    // Data model rows of the selection plus the current row when nothing is selected.
    QVector<int> SelectedDataRows() const;
    // Every data model row in display order, rows of collapsed groups included.
    QVector<int> DisplayDataRows() const;
    bool IsDataRow(int viewRow) const;

    QVector<int> GroupColumns() const;
    void SetGroupColumns(const QVector<int>& columns);
    // Groups by a column at a level (-1: as the last level); a grouped column moves there.
    void AddGroupColumn(int column, int level = -1);
    void RemoveGroupColumn(int column);
    GridGroupModel* GroupModel() const { return FGroupModel; }
    void SetGroupExpanded(int viewRow, bool expanded);
    void ExpandAllGroups();
    GridGroupByBox* GroupByBox() const { return FGroupBox; }
    void SetGroupByBoxVisible(bool visible);
    bool IsGroupByBoxVisible() const;
    // Drops a header's column at a screen position: over the group-by box it
    // groups by that column there. Tells whether the box took it.
    bool DropColumnAt(int column, const QPoint& globalPos);

    GridFooter* Footer() const { return FFooter; }
    void SetFooterVisible(bool visible);
    bool IsFooterVisible() const;
    void SetGroupFootersVisible(bool visible);
    bool GroupFootersVisible() const;
    // The summary menu of a group footer cell, filled but not shown.
    void FillGroupFooterMenu(QMenu& menu, int column);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowHeaderMenu(const QPoint& pos);
    void UpdateFilterBar();
    int FilterBarHeight() const;
    // Places the filter bar under the rows and the `below` pixels that follow them.
    void PlaceFilterBar(int below);
    void FitColumns();
    void ShowModel(QAbstractItemModel* model);
    void UpdateGroupRows();
    bool HeaderDragEvent(QEvent* event);

    CellErrorRule FErrorRule;
    std::function<QModelIndex()> FAppendRow;
    QVector<int> FWeights;
    QVector<int> FInternal;
    QHash<int, Qt::Alignment> FAlignment;

    int FFeatures = 0;
    QAbstractItemModel* FDataModel = nullptr;
    GridGroupModel* FGroupModel = nullptr;
    GridGroupByBox* FGroupBox = nullptr;
    GridFooter* FFooter = nullptr;
    QPersistentModelIndex FEditing;   // the cell whose editor is open
    int FDragColumn = -1;             // header section pressed, maybe dragged to the box
    QPoint FDragStart;
    QLabel* FDragLabel = nullptr;
    bool FPlacing = false;            // placing the box and the footer
    GridFilterBar* FFilterBar = nullptr;
};

}  // namespace platform
