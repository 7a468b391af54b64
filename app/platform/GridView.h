#pragma once
// Our thin grid layer over QTableView: the empty-grid text, a per-cell error
// style, Tab/Enter moving cell by cell across rows, column widths that follow
// the grid's width, a header menu (sorting, hiding, column chooser, alignment,
// best fit) and, over a GridFilterModel, a filter drop-down per column.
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

#include "GridGrouping.h"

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
};

// From then on every grid shows the new text.
void SetGridText(GridText id, const QString& text);
QString GetGridText(GridText id);

// ---- column filters ---------------------------------------------------------

enum class GridFilterOp {
    Equals,
    NotEquals,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Like,
    NotLike,
    Blank,
    NotBlank,
    BeginsWith,
    NotBeginsWith,
    EndsWith,
    NotEndsWith,
    Contains,
    NotContains,
};

// The operators a column filter offers, in the order the custom filter lists them.
QVector<GridFilterOp> GridFilterOps();
QString GridFilterOpText(GridFilterOp op);

struct GridCondition {
    GridFilterOp op = GridFilterOp::Equals;
    QString value;
};

// One or two conditions on a column, joined by "and" or "or".
struct GridColumnFilter {
    QVector<GridCondition> conditions;
    bool orJoin = false;
};

// Tells whether a cell passes a condition. cell is the cell's shown text;
// sortValue its value for ordering (numbers compare as numbers).
bool GridConditionMatches(const GridCondition& condition, const QString& cell, const QVariant& sortValue);
bool GridFilterMatches(const GridColumnFilter& filter, const QString& cell, const QVariant& sortValue);

// The sort/filter proxy of a grid with per-column filters; a row is shown
// when it passes every column's filter. Rows it hides still belong to the table.
class GridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetColumnFilter(int column, const GridColumnFilter& filter);
    void ClearColumnFilter(int column);
    void ClearColumnFilters();
    bool HasColumnFilter(int column) const { return FFilters.contains(column); }
    GridColumnFilter ColumnFilter(int column) const { return FFilters.value(column); }
    // The column's distinct non-empty shown texts over every row of the source, sorted.
    QStringList DistinctValues(int column) const;
    // Source rows the filters hide, in source order.
    QVector<int> HiddenSourceRows() const;

signals:
    void ColumnFiltersChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QMap<int, GridColumnFilter> FFilters;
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
    // The header menu of a column (-1: outside any column) and the filter
    // drop-down of a column, filled but not shown.
    void FillHeaderMenu(QMenu& menu, int column);
    void FillFilterMenu(QMenu& menu, int column);
    void ShowFilterMenu(int column);
    // Opens the custom filter of a column and applies what it returns.
    void ShowCustomFilter(int column);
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
};

}  // namespace platform
