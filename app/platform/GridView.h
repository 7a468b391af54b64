#pragma once
// Our thin grid layer over QTableView: the empty-grid text, a per-cell error
// style, Tab/Enter moving cell by cell across rows, column widths that follow
// the grid's width, and a header menu (sorting, hiding, column chooser).
// Its own texts are process-wide and replaceable (see SetGridText).
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

#include <functional>

namespace platform {

enum class GridText {
    NoDataToDisplay,
    SortAscending,
    SortDescending,
    ClearSorting,
    HideColumn,
    FieldChooser,
};

// From then on every grid shows the new text.
void SetGridText(GridText id, const QString& text);
QString GetGridText(GridText id);

class GridView;

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(GridView* grid);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    // Enter in an editor stores the text and moves on to the next cell.
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    GridView* FGrid;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    // Tells whether a cell (view index) takes the error style.
    using CellErrorRule = std::function<bool(const QModelIndex&)>;

    explicit GridView(QWidget* parent = nullptr);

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

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowHeaderMenu(const QPoint& pos);
    void FitColumns();

    CellErrorRule FErrorRule;
    std::function<QModelIndex()> FAppendRow;
    QVector<int> FWeights;
    QVector<int> FInternal;
};

}  // namespace platform
