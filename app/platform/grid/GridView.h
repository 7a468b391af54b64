#pragma once
// Our thin grid layer over QTableView: the empty-grid text, a per-cell error
// style, Tab/Enter moving cell by cell across rows, column widths that follow
// the grid's width, a header menu (sorting, hiding, column chooser, alignment,
// best fit) and, over a GridFilterModel, a filter drop-down per column
// (GridFilterPopup.h), the filter bar and the filter builder (FilterBuilder.h),
// all over one filter tree (FilterTree.h).
// Its own texts are process-wide and replaceable (GridTexts.h). The other
// pieces: GridFilterModel.h (the filter proxy), GridHeader.h (the header),
// GridCustomFilter.h (the custom filter dialog), GridGrouping.h (grouping and
// footers); this unit holds the view and its cell delegate.
#include <QHash>
#include <QMap>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

#include <functional>
#include <optional>

#include "platform/grid/FilterTree.h"
#include "platform/grid/GridCustomFilter.h"
#include "platform/grid/GridFilterModel.h"
#include "platform/grid/GridGrouping.h"
#include "platform/grid/GridHeader.h"
#include "platform/grid/GridRecordKeeper.h"
#include "platform/grid/GridTexts.h"

class QLabel;
class QMenu;
class QSortFilterProxyModel;

namespace platform {

class GridView;
class GridFilterBar;
class GridFilterPopup;
struct GridFilterColumn;

// A text colour that reads on the background: the given one when it stands
// clearly apart from it, else black on a light background and white on a dark one.
QColor ReadableTextColour(const QColor& text, const QColor& background);

// Where the cursor rests among a grouped grid's rows of these kinds
// (GridGroupModel::RowKind, in view order) when a move up or down picked
// `row` going the way of `direction` (+1 down, -1 up). A group footer row shows
// no cursor and takes no typing, so the move goes on past it, or back the
// other way when nothing follows; -1: no row to rest on.
int CursorRestRow(const QVector<int>& kinds, int row, int direction);
// The row of Ctrl+Home (the first) or Ctrl+End (the last): a data row, or,
// with no data row in sight (every group collapsed), a row the cursor rests on.
int EdgeCursorRow(const QVector<int>& kinds, bool last);

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(GridView* grid);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // Enter in an editor stores the text and moves on to the next cell.
    bool eventFilter(QObject* editor, QEvent* event) override;
    // A text editor the user changed nothing in stores nothing: a cell Tab or a
    // click passes over keeps its value, and an empty price passed over is no error.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // Group rows and group footer rows have a look of their own.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A number cut to "###" has the whole of it as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // A data cell whose value (for ordering, else the shown one) is a number.
    bool IsNumberCell(const QModelIndex& index) const;
    // A number cell never shows some of its digits, which would read as
    // another number: too narrow for all of them it shows "###" instead.
    // Tells whether the option's text was cut so.
    bool FitNumber(QStyleOptionViewItem* option, const QModelIndex& index) const;

    GridView* FGrid;
};

class GridView : public QTableView, private GridRecordKeeper::Host {
    Q_OBJECT
public:
    // Tells whether a cell (view index) takes the error style.
    using CellErrorRule = std::function<bool(const QModelIndex&)>;

    explicit GridView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;

    void SetCellErrorRule(CellErrorRule rule) { FErrorRule = std::move(rule); }
    // Tab or Enter past the last cell of the last row appends a record through
    // this function, which returns its row in the records' model (the data
    // model's source when the data model is a proxy); the grid then moves to
    // its first cell.
    void SetAppendRow(std::function<int()> append) { FAppendRow = std::move(append); }
    // Appends a record through that function and returns its data index (invalid: none).
    // The new row shows with its group's caption, whatever the filter says,
    // for as long as the user stays on it, as an edited record does; once the
    // user leaves it the filter applies to it too, and a new row left with
    // nothing stored in it (Escape in its editor or on it, a move to another
    // record) goes again.
    QModelIndex AppendRow();
    // Brings records (rows of the records' model) into sight: a filter that
    // hides any of them is switched off, not dropped (the filter bar's box
    // brings it back), and the groups that hold them open; the other groups
    // stay as they are.
    void ShowRecords(const QVector<int>& records);
    // Removes records (rows of the records' model) as the user's "delete"
    // does: the cursor goes on to the record that followed them in the rows
    // the user sees, or the one before them when they were last, and selects
    // it; the view stays where it was unless that record is out of sight.
    void RemoveRecords(QVector<int> records);
    // A command reads the table (a check, a save, an upload): a click or
    // double-click under way ends first, so the rows it reads are where the
    // grid shows them from now on, and a new row left with nothing stored in
    // it goes (the command must not count it as a record).
    void SettleRows();
    // A click or double-click is under way: the rows hold still until it is
    // over (the double-click interval after the last release, or a key typed).
    bool InGesture() const { return FKeeper.InGesture(); }
    bool IsErrorCell(const QModelIndex& index) const { return FErrorRule && FErrorRule(index); }
    static QColor ErrorColor() { return QColor(255, 0, 0); }

    // Relative widths; the columns share the grid's width in these proportions,
    // none narrower than its minimum (its caption, and its numbers, dates and
    // codes whole), and a grid narrower than the minimums scrolls sideways. A column
    // the user sizes (a drag of its border, a best fit) keeps its width, the
    // columns to its right give or take the difference down to their minimums
    // and no further, and from then on the grid's width is shared in the
    // user's proportions. The last column's right border is the grid's edge:
    // it does not drag.
    void SetColumnWeights(const QVector<int>& weights);
    // A column that stays hidden and is not offered in the column chooser.
    void SetInternalColumn(int column);
    // A column of codes (goods codes, bar codes, card codes): cut short, a code
    // is of no use, so like a column of numbers it keeps room for its widest
    // code, and names give way first. The user may still drag it narrower.
    void SetCodeColumn(int column);
    bool IsCodeColumn(int column) const { return FCodes.contains(column); }
    // Source-independent sort by a column (-1: the model's own order). Only a
    // grid over a sort proxy sorts: a plain model keeps its order, and its
    // header neither sorts on a click nor offers sorting in its menu.
    void SortBy(int column, Qt::SortOrder order);
    bool Sorts() const { return SortProxy() != nullptr; }
    // The table view's own sorting switch is not the grid's: turned off it
    // makes a caption press select the whole column again.
    void setSortingEnabled(bool enable) = delete;
    // Rows of the view's selection plus the current row when nothing is selected.
    QVector<int> SelectedViewRows() const;
    int FirstVisibleColumn() const;
    int LastVisibleColumn() const;

    // The grid's filter proxy when its model is one, else null (no filter drop-downs then).
    GridFilterModel* FilterModel() const;
    // The grid's sort proxy (its filter proxy too) when its model is one, else null.
    QSortFilterProxyModel* SortProxy() const;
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
    // A column (-1: every column) as wide as its contents. In a grid whose
    // columns fit its width the column takes that width as far as a drag
    // would give it; every column takes its content width and shares what is
    // left over in proportion, or, where the contents do not fit, the widest
    // text columns give way first (FitContentWidths).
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
    // The view shows the rows in groups (the grouping proxy over the data model).
    bool IsGrouped() const { return FGroupModel && model() == FGroupModel; }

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
    // How the footer and the group footers count a column's sum and average
    // and show them (a column whose values hold more decimals than its cells
    // show); kept for footers made later.
    void SetSummaryFormat(int column, const GridSummaryFormat& format);
    // The summary the footer shows under a column until the user picks
    // another in its menu; kept for footers made later.
    void SetSummary(int column, GridSummaryKind kind);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    // A key that moves the cursor (Tab and Backtab too) selects the cell it lands on, Ctrl held or not.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    // No search by typing: a letter typed where no record is (a group row, a
    // group footer) would move the cursor to a record out of sight, and the
    // next letters would edit it.
    void keyboardSearch(const QString&) override {}
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void updateGeometries() override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GridDelegate;  // an editor losing the focus to a press starts the gesture
    void ShowHeaderMenu(const QPoint& pos);
    void UpdateFilterBar();
    int FilterBarHeight() const;
    // Places the filter bar under the rows and the `below` pixels that follow them.
    void PlaceFilterBar(int below);
    // Places the group-by box, the header, the footer and the filter bar around
    // the rows; returns the rows' place it took (null: the grid has none of them).
    QRect PlaceParts();
    // The columns the weights share the grid's width among: the shown ones the weights reach.
    QVector<int> FittedColumns() const;
    // The narrowest the columns go, in their order: each shows its caption
    // whole beside its filter button, and its numbers, dates, codes and sums whole;
    // where the grid's width holds it, its caption beside a sort mark too,
    // sorted or not, so that sorting moves no width (a narrower grid gives the
    // marks less room). A column the user dragged narrower goes as narrow as that.
    QVector<int> MinimumWidths(const QVector<int>& columns) const;
    // The width a column's contents and caption ask for.
    int ContentWidth(int column) const;
    // What the columns ask for, over every row the data model shows (collapsed
    // groups too) and the summaries under them. A drag or a resize reads it on
    // every move: it is taken once, and again when the rows, their contents or
    // the fonts change.
    struct CellWidths {
        QVector<int> least;    // the caption beside the filter button, the numbers, dates, codes and sums whole
        QVector<int> marked;   // the same with the caption beside a sort mark
        QVector<int> content;  // every cell whole (taken for a best fit only: empty until then)
        QVector<bool> whole;   // the column holds a number, a date or codes
    };
    const CellWidths& MeasuredWidths(bool everyCell = false) const;
    // The rows or their contents changed: the widths they ask for are taken
    // anew, and the columns fit them once the changes are over.
    void ContentsChanged();
    void FitColumns();
    // Gives the fitted columns these widths, as the grid and not the user.
    void ResizeColumns(const QVector<int>& columns, const QVector<int>& widths);
    // The weights and the widths of every column at one moment.
    struct ColumnSizes {
        QVector<int> weights;
        QVector<int> widths;
    };
    ColumnSizes CurrentSizes() const;
    // The user gives a column a width: the columns to its right give or take
    // the difference from their widths in `from`, down to their minimums and
    // no further, and the new widths become the weights. In a grid too narrow
    // for the minimums the column only narrows, and its weight with it.
    void SizeColumn(int column, int width, const ColumnSizes& from);
    // The fitted columns' widths become their weights; hidden columns keep
    // their share of the weights in `from`.
    void TakeWidthsAsWeights(const QVector<int>& columns, const QVector<int>& widths, const QVector<int>& from);
    // A drag of a border in the header sizes the columns until it ends.
    void ColumnDragged(int column, int oldWidth, int newWidth);
    // The table's own move (`target`) made to land where a grouped grid shows the cursor.
    QModelIndex GroupedMove(const QModelIndex& target, CursorAction cursorAction,
                            Qt::KeyboardModifiers modifiers) const;
    void ShowModel(QAbstractItemModel* model);
    void UpdateGroupRows();
    bool HeaderDragEvent(QEvent* event);
    // A mouse press starts a gesture; the record keeper hears when its click or double-click is over.
    void BeginGesture();
    // What the record keeper asks of the grid.
    void KeepRecord(const QModelIndex& record) override;
    void HoldRows(bool hold) override;
    void DropRow(const QModelIndex& record) override;
    // Follows the rows the data model removes, during which the current index
    // moves by itself, and the data model's resets.
    void WatchDataModel(QAbstractItemModel* model);
    // The model of the records: the data model's source when it is a proxy, else the data model.
    QAbstractItemModel* RecordModel() const;
    // The data model when it is a proxy, else null.
    QAbstractProxyModel* DataProxy() const;
    // A data model index as an index of the records' model.
    QModelIndex ToRecord(const QModelIndex& dataIndex) const;
    QModelIndex RecordIndex(const QModelIndex& viewIndex) const;
    // A records' model index as an index of the data model.
    QModelIndex FromRecord(const QModelIndex& record) const;

    CellErrorRule FErrorRule;
    std::function<int()> FAppendRow;
    QVector<int> FWeights;
    QHash<int, int> FNarrowed;                      // columns the user made narrower than their minimums
    mutable std::optional<CellWidths> FCellWidths;  // until the contents change
    bool FRefitPosted = false;                      // the columns fit the changed contents soon
    bool FFitting = false;                          // the grid itself sizes the columns
    std::optional<ColumnSizes> FDragFrom;           // a border dragged: the sizes before the drag
    QVector<int> FInternal;
    QVector<int> FCodes;  // columns of codes
    QHash<int, Qt::Alignment> FAlignment;

    int FFeatures = 0;
    QAbstractItemModel* FDataModel = nullptr;
    GridGroupModel* FGroupModel = nullptr;
    GridGroupByBox* FGroupBox = nullptr;
    GridFooter* FFooter = nullptr;
    QHash<int, GridSummaryFormat> FSummaryFormats;
    QHash<int, GridSummaryKind> FSummaryKinds;
    QPersistentModelIndex FEditing;  // the cell whose editor is open
    GridRecordKeeper FKeeper{*this};
    GridClickWatch* FClickWatch = nullptr;
    int FRearranging = 0;  // rows changing around the user: removals, grouping on or off
    QVector<QMetaObject::Connection> FDataWatch;
    int FSortColumn = -1;  // what the grid is sorted by (-1: the model's own order)
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    int FDragColumn = -1;  // header section pressed, maybe dragged to the box
    QPoint FDragStart;
    QLabel* FDragLabel = nullptr;
    bool FPlacing = false;  // placing the box and the footer
    GridFilterBar* FFilterBar = nullptr;
    // Last, so it goes first: a grid that goes during a hold gives the models
    // their settings back while it is still whole, for the sort proxy re-sorts
    // the rows the grid shows at once.
    GridRowHold FHold;
};

}  // namespace platform
