#pragma once
// Grouping and summaries of the grid layer: the summary rules, the proxy that
// lays the rows out in groups with their header and footer rows, the
// group-by box above a grid and the footer row under it.
#include <QAbstractProxyModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QWidget>

#include <functional>

class QFontMetrics;
class QMenu;
class QTableView;

namespace platform {

// ---- summaries -------------------------------------------------------------------

enum class GridSummaryKind { None, Sum, Min, Max, Count, Average };

// The kinds in the order a footer cell's menu offers them, and their texts.
QVector<GridSummaryKind> GridSummaryKinds();
QString GridSummaryKindText(GridSummaryKind kind);
// The kinds as a summary menu's checkable entries, `current` checked; picking
// one calls `pick` with it.
void FillGridSummaryMenu(QMenu& menu, GridSummaryKind current, const std::function<void(GridSummaryKind)>& pick);
// Opens a menu `fill` fills at a screen position, without waiting; it goes once closed.
void PopupGridMenu(QWidget* parent, const QPoint& globalPos, const std::function<void(QMenu&)>& fill);

// One cell a summary reads: the text the grid shows and its value for ordering
// (numbers as numbers). An empty text is an empty cell.
struct GridSummaryCell {
    QString text;
    QVariant value;
};

// How a column's sum and average count and show. They add whole counts of
// 10^-precision, so the total is exact and the same in any order of the rows:
// a fractional value counts rounded to `precision` decimals (halves to even),
// as the table holds it; a whole-number value counts as that
// many units, or as a count itself when `counts` is set (the journals' currency
// counts). The result is rounded once, to `decimals`.
struct GridSummaryFormat {
    // -1: two decimals when any value is fractional, none otherwise.
    int precision = -1;
    // -1: as precision, and two for an average.
    int decimals = -1;
    bool counts = false;
    // The locale's digit groups in the whole part of a result with decimals.
    bool grouping = true;
};

// The summary of a column over the given cells. Empty cells are left out of
// sum, minimum, maximum and average; count counts every cell's row. Minimum and
// maximum show the text of the cell that holds them; sum and average are
// numbers shaped by format, or GridNumberHashes() when a value or the result
// is more than a 64-bit count holds (or not a number at all), since any number
// shown then would not be the sum. None, and minimum, maximum or average over
// no value, give an empty text.
QString GridSummaryText(GridSummaryKind kind, const QVector<GridSummaryCell>& cells,
                        const GridSummaryFormat& format = {});

// A value that is a number: an integer or floating-point type, not null.
bool IsGridNumber(const QVariant& value);
// A text that reads as a number: in the default locale or in plain digits with a point.
bool IsGridNumberText(const QString& text);
// "###": what a number shows in place of digits that would read as another number.
QString GridNumberHashes();
// What a number's cell `width` pixels wide shows of it: all of it when it
// fits, else the hashes (themselves cut short in a cell too narrow for them).
QString GridNumberShownText(const QString& text, const QFontMetrics& metrics, int width);
// What a summary cell `width` pixels wide shows of its text: all of it when it
// fits; else a number shows "###", as spreadsheets do, since some of its digits
// would read as another number, and any other text ends in an ellipsis.
QString GridSummaryShownText(const QString& text, const QFontMetrics& metrics, int width);
// The tooltip of a summary cell: the kind and the whole text, or why a sum or
// average shows hashes (empty without a kind or a text).
QString GridSummaryToolTip(GridSummaryKind kind, const QString& text);

// The cells of a column over some rows of a model, read with the given value role.
QVector<GridSummaryCell> GridSummaryCells(const QAbstractItemModel& model, const QVector<int>& rows, int column,
                                          int valueRole);

// ---- grouping -----------------------------------------------------------------------

// Lays the rows of its source out in groups, one level per group column: a
// group row (caption, value and row count), then its rows or subgroups when it
// is expanded, then its footer row when group footers are on. Groups follow
// their values in ascending order (descending when the source is sorted
// descending by that column); inside a group the rows keep the source's
// order, so sorting applies within groups. Rows with an empty value form
// their own group. Any change of the source lays the groups out again and
// moves persistent indexes with their rows, so an edited row that changes
// group stays current.
class GridGroupModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    enum RowKind { DataRow, GroupRow, GroupFooterRow };
    // Row kind, group level and expanded state of a row; group rows also give
    // their column, shown value and row count; group footer cells their
    // summary as text and, with its kind, as tooltip.
    static constexpr int RowKindRole = Qt::UserRole + 200;
    static constexpr int LevelRole = Qt::UserRole + 201;
    static constexpr int ExpandedRole = Qt::UserRole + 202;
    static constexpr int GroupColumnRole = Qt::UserRole + 203;
    static constexpr int GroupValueRole = Qt::UserRole + 204;
    static constexpr int GroupCountRole = Qt::UserRole + 205;

    explicit GridGroupModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    // Role of the source values that order the groups (default: the source's
    // sort role when it is a sort proxy, else the display role).
    void SetValueRole(int role);

    void SetGroupColumns(const QVector<int>& columns);
    QVector<int> GroupColumns() const { return FColumns; }

    RowKind Kind(int row) const;
    int Level(int row) const;
    bool IsExpanded(int row) const;
    void SetExpanded(int row, bool expanded);
    void ExpandAll();
    void CollapseAll();
    // Opens the groups that hold these source rows; the others stay as they are.
    void ExpandRows(const QVector<int>& sourceRows);
    // A source row whose groups open whenever the groups are laid out anew, so
    // an edit that moves it into a closed group leaves it in sight (invalid: none).
    void KeepShown(const QModelIndex& sourceIndex) { FKeep = sourceIndex; }
    // While rows hold, a changed group value leaves its row where it stands;
    // the groups are laid out anew once the hold ends. The grid's hold
    // (GridRowHold) alone switches it.
    void HoldRows(bool hold);

    void SetGroupFooters(bool on);
    bool GroupFooters() const { return FFooters; }
    void SetGroupSummary(int column, GridSummaryKind kind);
    GridSummaryKind GroupSummary(int column) const { return FSummaries.value(column, GridSummaryKind::None); }

    // Every source row in the order of the groups, rows of collapsed groups included.
    QVector<int> SourceRowsInOrder() const;
    // The source rows of the group whose group or footer row this is (every row for a data row).
    QVector<int> GroupSourceRows(int row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // After every new layout of the groups.
    void GroupsChanged();

private:
    // A column's summary format comes from its grid (GridView::SetSummaryFormat), the one way in.
    friend class GridView;
    void SetSummaryFormat(int column, const GridSummaryFormat& format);

    struct Node {
        RowKind kind = DataRow;
        int level = 0;
        int begin = 0;  // data row: its place in FOrder; group and footer: their range there
        int end = 0;
        QString path;  // group and footer: the values of the group and its parents
    };
    struct Saved {
        QPersistentModelIndex source;
        RowKind kind = DataRow;
        QString path;
        int column = 0;
    };

    // Keys read and rows ordered anew, then the rows laid out.
    void Build();
    void ReadKeys(int first, int count);
    bool Less(int a, int b) const;
    void SourceRowsRemoved(int first, int last);
    void SourceRowsInserted(int first, int last);
    // The group, data and footer rows from the ordered rows.
    void BuildNodes();
    // A new layout inside a layout change that moves persistent indexes.
    void Relayout(bool readKeys = false);
    void BeginChange();
    void EndChange(const std::function<void()>& update);
    // Drops the closed state of every group on the row's path; tells whether one was closed.
    bool OpenGroupsOf(int sourceRow);
    QString GroupText(const Node& node) const;
    QString FooterText(const Node& node, int column) const;
    int FindNode(RowKind kind, const QString& path) const;

    QVector<int> FColumns;
    QSet<QString> FCollapsed;
    QPersistentModelIndex FKeep;
    bool FHold = false;
    bool FStale = false;  // a group value changed while rows held
    bool FFooters = false;
    int FValueRole = -1;
    QHash<int, GridSummaryKind> FSummaries;
    QHash<int, GridSummaryFormat> FFormats;

    QVector<int> FLevels;                // the group columns the source has
    QVector<int> FDirection;             // per level: 1 ascending, -1 descending
    QVector<int> FOrder;                 // source rows in group order
    QVector<QStringList> FKeys;          // per source row: its shown value per level
    QVector<QVector<QVariant>> FValues;  // per source row: its ordering value per level
    QVector<Node> FNodes;
    QVector<int> FRowOfOrder;  // per place in FOrder: its row, -1 inside a collapsed group
    QVector<int> FPlace;       // per source row: its place in FOrder
    QVector<Saved> FSaved;
    QModelIndexList FSavedFrom;
    int FChangeDepth = 0;
    QVector<QMetaObject::Connection> FSourceConnections;
};

// ---- group-by box -----------------------------------------------------------------

// The panel above a grid that lists its group columns, in level order, and
// shows the caption text while there are none. Its items are dragged to
// reorder the levels, or out of it to ungroup.
class GridGroupByBox : public QWidget {
    Q_OBJECT
public:
    explicit GridGroupByBox(QWidget* parent = nullptr);
    void SetColumns(const QVector<int>& columns, const QStringList& captions);
    // Where an item of the box lies, in box coordinates.
    QRect ItemRect(int level) const;
    // The level a column dropped at x (box coordinates) takes.
    int DropLevel(int x) const;
    QSize sizeHint() const override;

signals:
    void ColumnMoved(int fromLevel, int toLevel);
    void ColumnRemoved(int level);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVector<int> FColumns;
    QStringList FCaptions;
    int FPressed = -1;
    QPoint FPressPos;
    bool FDragging = false;
};

// ---- footer -----------------------------------------------------------------------

// A row of summaries under a table's columns, over the rows its data model
// shows. A right click on a cell offers the kinds of summary for that column.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(QTableView* grid, QWidget* parent);
    // The model whose rows the footer sums (the grid's filter proxy).
    void SetModel(QAbstractItemModel* model);
    void SetValueRole(int role) { FValueRole = role; }
    GridSummaryKind Summary(int column) const { return FKinds.value(column, GridSummaryKind::None); }
    // The footer text under a column; empty where there is no summary.
    QString Text(int column) const;
    // What the footer paints under a column at its present width, and the
    // cell's tooltip, which holds the whole text.
    QString ShownText(int column) const;
    QString ToolTip(int column) const;
    // The menu of a column's cell, filled but not shown.
    void FillMenu(QMenu& menu, int column);
    int ColumnAt(int x) const;

signals:
    void SummaryChanged(int column);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A column's summary and its format come from its grid (GridView::SetSummary,
    // GridView::SetSummaryFormat), the one way in, or from the user's pick in the cell's menu.
    friend class GridView;
    void SetSummary(int column, GridSummaryKind kind);
    void SetSummaryFormat(int column, const GridSummaryFormat& format);

    // A column's cell in footer coordinates.
    QRect CellRect(int column) const;
    // Where a cell's text goes inside it.
    static QRect TextRect(const QRect& cell) { return cell.adjusted(2, 0, -4, 0); }

    QTableView* FGrid;
    QPointer<QAbstractItemModel> FModel;  // may go before the footer
    int FValueRole = Qt::DisplayRole;
    QHash<int, GridSummaryKind> FKinds;
    QHash<int, GridSummaryFormat> FFormats;
    QVector<QMetaObject::Connection> FConnections;
};

}  // namespace platform
