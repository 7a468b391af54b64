#include "GridView.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSet>

#include <algorithm>

namespace platform {
namespace {

QHash<GridText, QString>& Texts() {
    static QHash<GridText, QString> texts = {
        {GridText::NoDataToDisplay, QStringLiteral("<No data to display>")},
        {GridText::SortAscending, QStringLiteral("Sort Ascending")},
        {GridText::SortDescending, QStringLiteral("Sort Descending")},
        {GridText::ClearSorting, QStringLiteral("Clear Sorting")},
        {GridText::HideColumn, QStringLiteral("Remove This Column")},
        {GridText::FieldChooser, QStringLiteral("Field Chooser")},
    };
    return texts;
}

}  // namespace

void SetGridText(GridText id, const QString& text) {
    Texts()[id] = text;
}

QString GetGridText(GridText id) {
    return Texts().value(id);
}

GridDelegate::GridDelegate(GridView* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (FGrid->IsErrorCell(index)) {
        option->backgroundBrush = GridView::ErrorColor();
        // Keep the red visible in a selected cell too.
        option->palette.setColor(QPalette::Highlight, GridView::ErrorColor().darker(130));
    }
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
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
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalHeader()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, &GridView::ShowHeaderMenu);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click sorts ascending, a second click on the same column descending.
        const bool again = horizontalHeader()->isSortIndicatorShown() &&
                           horizontalHeader()->sortIndicatorSection() == column &&
                           horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
        SortBy(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

void GridView::SetColumnWeights(const QVector<int>& weights) {
    FWeights = weights;
    FitColumns();
}

void GridView::SetInternalColumn(int column) {
    if (!FInternal.contains(column)) FInternal.append(column);
    setColumnHidden(column, true);
    FitColumns();
}

void GridView::SortBy(int column, Qt::SortOrder order) {
    if (!model()) return;
    if (column < 0) {
        horizontalHeader()->setSortIndicatorShown(false);
        model()->sort(-1, Qt::AscendingOrder);
        return;
    }
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    model()->sort(column, order);
}

QVector<int> GridView::SelectedViewRows() const {
    QSet<int> rows;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.insert(index.row());
    if (rows.isEmpty() && currentIndex().isValid()) rows.insert(currentIndex().row());
    QVector<int> out(rows.begin(), rows.end());
    std::sort(out.begin(), out.end());
    return out;
}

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
    if (!model() || !current.isValid() || (cursorAction != MoveNext && cursorAction != MovePrevious))
        return QTableView::moveCursor(cursorAction, modifiers);

    const int first = FirstVisibleColumn();
    const int last = LastVisibleColumn();
    int row = current.row();
    int column = current.column();
    auto step = [&](int c, int dir) {
        for (c += dir; c >= 0 && c < model()->columnCount(); c += dir)
            if (!isColumnHidden(c)) return c;
        return -1;
    };
    if (cursorAction == MoveNext) {
        column = step(column, +1);
        if (column < 0) {
            if (row + 1 >= model()->rowCount()) {
                const QModelIndex added = FAppendRow ? FAppendRow() : QModelIndex();
                return added.isValid() ? model()->index(added.row(), first) : current;
            }
            ++row;
            column = first;
        }
    } else {
        column = step(column, -1);
        if (column < 0) {
            if (row == 0) return current;
            --row;
            column = last;
        }
    }
    return model()->index(row, column);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid()) setCurrentIndex(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(4, 8, -4, 0), Qt::AlignHCenter | Qt::AlignTop,
                   GetGridText(GridText::NoDataToDisplay));
    }
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    FitColumns();
}

void GridView::FitColumns() {
    if (!model() || FWeights.isEmpty()) return;
    int total = 0;
    for (int c = 0; c < model()->columnCount() && c < FWeights.size(); ++c)
        if (!isColumnHidden(c)) total += FWeights[c];
    if (total <= 0) return;
    const int width = viewport()->width();
    int used = 0;
    const int last = LastVisibleColumn();
    for (int c = 0; c < model()->columnCount() && c < FWeights.size(); ++c) {
        if (isColumnHidden(c)) continue;
        const int w = c == last ? width - used : width * FWeights[c] / total;
        horizontalHeader()->resizeSection(c, qMax(w, 20));
        used += w;
    }
}

void GridView::ShowHeaderMenu(const QPoint& pos) {
    if (!model()) return;
    const int column = horizontalHeader()->logicalIndexAt(pos);
    QMenu menu(this);
    if (column >= 0) {
        menu.addAction(GetGridText(GridText::SortAscending), this,
                       [this, column] { SortBy(column, Qt::AscendingOrder); });
        menu.addAction(GetGridText(GridText::SortDescending), this,
                       [this, column] { SortBy(column, Qt::DescendingOrder); });
    }
    menu.addAction(GetGridText(GridText::ClearSorting), this, [this] { SortBy(-1, Qt::AscendingOrder); });
    menu.addSeparator();
    if (column >= 0 && FirstVisibleColumn() != LastVisibleColumn()) {
        menu.addAction(GetGridText(GridText::HideColumn), this, [this, column] {
            setColumnHidden(column, true);
            FitColumns();
        });
    }
    QMenu* chooser = menu.addMenu(GetGridText(GridText::FieldChooser));
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (FInternal.contains(c)) continue;
        QAction* a = chooser->addAction(model()->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!isColumnHidden(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) {
            // The last visible column stays.
            if (!on && FirstVisibleColumn() == LastVisibleColumn()) return;
            setColumnHidden(c, !on);
            FitColumns();
        });
    }
    menu.exec(horizontalHeader()->mapToGlobal(pos));
}

}  // namespace platform
