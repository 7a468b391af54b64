#include "platform/grid/GridView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/Dialogs.h"
#include "platform/grid/FilterBuilder.h"
#include "platform/grid/GridFilterPopup.h"

namespace platform {

QColor ReadableTextColour(const QColor& text, const QColor& background) {
    const int back = qGray(background.rgb());
    if (qAbs(qGray(text.rgb()) - back) >= 64) return text;
    return back >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

int CursorRestRow(const QVector<int>& kinds, int row, int direction) {
    const int count = int(kinds.size());
    if (count == 0) return -1;
    row = qBound(0, row, count - 1);
    auto rests = [&](int r) { return kinds[r] != GridGroupModel::GroupFooterRow; };
    for (int r = row; r >= 0 && r < count; r += direction)
        if (rests(r)) return r;
    for (int r = row - direction; r >= 0 && r < count; r -= direction)
        if (rests(r)) return r;
    return -1;
}

int EdgeCursorRow(const QVector<int>& kinds, bool last) {
    const int count = int(kinds.size());
    const int from = last ? count - 1 : 0;
    const int step = last ? -1 : +1;
    for (int r = from; r >= 0 && r < count; r += step)
        if (kinds[r] == GridGroupModel::DataRow) return r;
    return CursorRestRow(kinds, from, step);
}

GridDelegate::GridDelegate(GridView* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const Qt::Alignment align = FGrid->ColumnAlignment(index.column());
    if (align) option->displayAlignment = align | Qt::AlignVCenter;
    if (FGrid->IsErrorCell(index)) {
        option->backgroundBrush = GridView::ErrorColor();
        // Keep the red visible in a selected cell too.
        option->palette.setColor(QPalette::Highlight, GridView::ErrorColor().darker(130));
    }
    // Whatever colours the desktop gives the cell's state (selected or not,
    // its window active or not), its text stands apart from its background.
    const QPalette::ColorGroup group = !(option->state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option->state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
    const bool selected = option->state & QStyle::State_Selected;
    const QColor background = selected ? option->palette.color(group, QPalette::Highlight)
                              : option->backgroundBrush.style() != Qt::NoBrush
                                  ? option->backgroundBrush.color()
                                  : option->palette.color(group, QPalette::Base);
    const QPalette::ColorRole text = selected ? QPalette::HighlightedText : QPalette::Text;
    option->palette.setColor(group, text, ReadableTextColour(option->palette.color(group, text), background));
}

bool GridDelegate::IsNumberCell(const QModelIndex& index) const {
    const QVariant kind = index.data(GridGroupModel::RowKindRole);
    if (kind.isValid() && kind.toInt() != GridGroupModel::DataRow) return false;
    const QSortFilterProxyModel* sorter = FGrid->SortProxy();
    return (sorter && IsGridNumber(index.data(sorter->sortRole()))) || IsGridNumber(index.data(Qt::DisplayRole));
}

bool GridDelegate::FitNumber(QStyleOptionViewItem* option, const QModelIndex& index) const {
    if (option->text.isEmpty() || !IsNumberCell(index)) return false;
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // Where the style draws the text, less the margin it keeps on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    const QString shown = GridNumberShownText(option->text, option->fontMetrics, width);
    // What is left to draw fits as measured here: the style is not to cut it again.
    option->textElideMode = Qt::ElideNone;
    if (shown == option->text) return false;
    option->text = shown;
    return true;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant kind = index.data(GridGroupModel::RowKindRole);
    if (!kind.isValid() || kind.toInt() == GridGroupModel::DataRow) {
        // As the base paints a cell, with a number fitted to it; only painting
        // fits it, so a best fit still measures the whole number.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        FitNumber(&cell, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        return;
    }
    painter->save();
    const QPalette& pal = option.palette;
    const bool focused = option.state & QStyle::State_HasFocus;
    if (kind.toInt() == GridGroupModel::GroupRow) {
        // Indented by level: the open/close sign, then "caption : value (count)".
        const int indent = 6 + index.data(GridGroupModel::LevelRole).toInt() * 16;
        painter->fillRect(option.rect, focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const QRect sign(option.rect.left() + indent, option.rect.center().y() - 4, 9, 9);
        painter->setPen(pal.color(QPalette::ButtonText));
        painter->fillRect(sign, pal.color(QPalette::Base));
        painter->drawRect(sign);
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
        painter->fillRect(option.rect, pal.color(QPalette::AlternateBase));
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->setPen(pal.color(QPalette::Text));
        painter->setFont(option.font);
        // A summary too wide for its cell shows as such, never as a part of it;
        // its tooltip holds all of it.
        const QRect box = option.rect.adjusted(2, 0, -4, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                          GridSummaryShownText(text, QFontMetrics(option.font), box.width()));
    }
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A group row's text spans the row: it asks no column for room.
    const QVariant kind = index.data(GridGroupModel::RowKindRole);
    if (kind.isValid() && kind.toInt() == GridGroupModel::GroupRow)
        return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
    return QStyledItemDelegate::sizeHint(option, index);
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event && view && event->type() == QEvent::ToolTip && index.isValid()) {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString whole = cell.text;
        if (FitNumber(&cell, index)) {
            QToolTip::showText(event->globalPos(), whole, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    // A press elsewhere takes the focus and the editor stores its value: the
    // press starts a gesture first, so the row holds still under the mouse.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
        FGrid->BeginGesture();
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

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (const auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified()) return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

GridView::GridView(QWidget* parent)
    : QTableView(parent), FClickWatch(new GridClickWatch(this, [this] { FKeeper.ClickOver(); })) {
    auto* header = new GridHeader(this);
    setHorizontalHeader(header);
    // The table view selects a column on a press on its caption and more on a
    // drag across the captions; here a caption sorts and its button filters,
    // and the selection stays the user's.
    disconnect(header, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(header, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    connect(header, &GridHeader::FilterButtonClicked, this, &GridView::ShowFilterPopup);
    connect(header, &GridHeader::SectionDragged, this, &GridView::ColumnDragged);
    // A double-click on a border fits its column to the contents as the header menu's best fit does.
    disconnect(header, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, &GridView::BestFit);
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
    // The columns share the grid's width down to their minimums; a grid
    // narrower than those scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, &GridView::ShowHeaderMenu);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click sorts ascending, a second click on the same column descending.
        // The header has turned its own mark round before this: the grid's own
        // state tells what the column was sorted by.
        const bool again = column == FSortColumn && FSortOrder == Qt::AscendingOrder;
        SortBy(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

void GridView::SetColumnWeights(const QVector<int>& weights) {
    FWeights = weights;
    FNarrowed.clear();
    FitColumns();
}

void GridView::SetInternalColumn(int column) {
    if (!FInternal.contains(column)) FInternal.append(column);
    setColumnHidden(column, true);
    FitColumns();
}

void GridView::SetCodeColumn(int column) {
    if (!FCodes.contains(column)) FCodes.append(column);
    ContentsChanged();
}

void GridView::SortBy(int column, Qt::SortOrder order) {
    QHeaderView* header = horizontalHeader();
    // Rows of a plain model stay in its own order, the order its owner writes them back in.
    if (!model() || !Sorts()) {
        header->setSortIndicatorShown(false);
        return;
    }
    FSortColumn = qMax(column, -1);
    FSortOrder = order;
    if (column < 0) {
        header->setSortIndicatorShown(false);
        model()->sort(-1, Qt::AscendingOrder);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order);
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
        return GroupedMove(QTableView::moveCursor(cursorAction, modifiers), cursorAction, modifiers);

    const int first = FirstVisibleColumn();
    const int last = LastVisibleColumn();
    int row = current.row();
    int column = current.column();
    auto step = [&](int c, int dir) {
        for (c += dir; c >= 0 && c < model()->columnCount(); c += dir)
            if (!isColumnHidden(c)) return c;
        return -1;
    };
    // Group and footer rows hold no cells to edit: the cursor passes over them.
    auto dataRow = [&](int r, int dir) {
        while (r >= 0 && r < model()->rowCount() && !IsDataRow(r)) r += dir;
        return r >= 0 && r < model()->rowCount() ? r : -1;
    };
    if (!IsDataRow(row)) column = cursorAction == MoveNext ? model()->columnCount() : -1;
    if (cursorAction == MoveNext) {
        column = step(column, +1);
        if (column < 0) {
            const int next = dataRow(row + 1, +1);
            // A new row that holds nothing yet appends no other: the cursor goes round it.
            if (next < 0 && FKeeper.IsNewRow(RecordIndex(current))) return model()->index(row, first);
            if (next < 0) {
                const QModelIndex added = ViewIndex(AppendRow());
                return added.isValid() ? model()->index(added.row(), first) : current;
            }
            row = next;
            column = first;
        }
    } else {
        column = step(column, -1);
        if (column < 0) {
            const int previous = dataRow(row - 1, -1);
            if (previous < 0) return current;
            row = previous;
            column = last;
        }
    }
    return model()->index(row, column);
}

QModelIndex GridView::GroupedMove(const QModelIndex& target, CursorAction cursorAction,
                                  Qt::KeyboardModifiers modifiers) const {
    if (!IsGrouped() || FGroupModel->rowCount() == 0) return target;
    const bool edge = (cursorAction == MoveHome || cursorAction == MoveEnd) && (modifiers & Qt::ControlModifier);
    int direction = 0;
    if (cursorAction == MoveDown || cursorAction == MovePageDown) direction = +1;
    if (cursorAction == MoveUp || cursorAction == MovePageUp) direction = -1;
    if (!edge && (direction == 0 || !target.isValid())) return target;
    QVector<int> kinds(FGroupModel->rowCount());
    for (int r = 0; r < kinds.size(); ++r) kinds[r] = FGroupModel->Kind(r);
    // Ctrl+Home and Ctrl+End go to the first and the last record, not to the
    // group row over it nor to the footers under it.
    if (edge) {
        const int row = EdgeCursorRow(kinds, cursorAction == MoveEnd);
        const int column = cursorAction == MoveEnd ? LastVisibleColumn() : FirstVisibleColumn();
        return row < 0 ? target : model()->index(row, column);
    }
    const int row = CursorRestRow(kinds, target.row(), direction);
    if (row < 0 || row == target.row()) return target;
    // A group row spans the grid: its cell is the first one.
    return model()->index(row, IsDataRow(row) ? target.column() : 0);
}

QItemSelectionModel::SelectionFlags GridView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    // The table view moves the cursor on a cursor key with Ctrl and leaves the
    // selection where it was, so a command on the selection would take a
    // record the user has left. Here such a key selects as it does without Ctrl.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (key->modifiers() & Qt::ControlModifier) {
                const QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
                return QTableView::selectionCommand(index, &plain);
            }
            break;
        default: break;
        }
    }
    return QTableView::selectionCommand(index, event);
}

void GridView::keyPressEvent(QKeyEvent* event) {
    // A group row opens and closes with the keys of a tree.
    const QModelIndex current = currentIndex();
    if (current.isValid() && IsGrouped() && FGroupModel->Kind(current.row()) == GridGroupModel::GroupRow &&
        state() != EditingState) {
        const int key = event->key();
        if (key == Qt::Key_Plus || key == Qt::Key_Right || key == Qt::Key_Minus || key == Qt::Key_Left) {
            SetGroupExpanded(current.row(), key == Qt::Key_Plus || key == Qt::Key_Right);
            event->accept();
            return;
        }
    }
    // Escape on a new row that holds nothing takes it away again.
    if (event->key() == Qt::Key_Escape && state() != EditingState && FKeeper.IsNewRow(RecordIndex(current))) {
        FKeeper.DropNewRow();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid()) setCurrentIndex(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
    // Ctrl+Home shows the top of the grid, the group rows over the first
    // record too; the record stays in sight when they are more than the grid shows.
    if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier) && currentIndex().isValid()) {
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        scrollTo(currentIndex());
    }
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

void GridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) ContentsChanged();
}

QVector<int> GridView::FittedColumns() const {
    QVector<int> columns;
    if (!model()) return columns;
    for (int c = 0; c < model()->columnCount() && c < FWeights.size(); ++c)
        if (!isColumnHidden(c)) columns.append(c);
    return columns;
}

namespace {

// A value the grid never shows in part: a number, a date or a time.
bool IsWholeValue(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: return !value.isNull();
    default: return IsGridNumber(value);
    }
}

qint64 Sum(const QVector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), qint64(0)); }

}  // namespace

QVector<int> GridView::MinimumWidths(const QVector<int>& columns) const {
    const CellWidths& measured = MeasuredWidths();
    QVector<int> least, marked;
    for (int c : columns) {
        const int narrowed = FNarrowed.value(c, std::numeric_limits<int>::max());
        least.append(qMin(measured.least.value(c, 20), narrowed));
        marked.append(qMin(measured.marked.value(c, 20), narrowed));
    }
    // A grid too narrow for every caption beside a sort mark gives each the
    // same part of the mark's room, less as it narrows, so the minimums follow
    // its width smoothly; a sorted caption then gives the mark the room it lacks.
    const qint64 room = Sum(marked) - Sum(least);
    const qint64 spare = viewport()->width() - Sum(least);
    if (spare >= room) return marked;
    if (spare <= 0) return least;
    for (int i = 0; i < least.size(); ++i) least[i] += int((marked[i] - least[i]) * spare / room);
    return least;
}

int GridView::ContentWidth(int column) const {
    return qMax(MeasuredWidths(true).content.value(column), horizontalHeader()->sectionSizeHint(column));
}

const GridView::CellWidths& GridView::MeasuredWidths(bool everyCell) const {
    if (FCellWidths && (!everyCell || !FCellWidths->content.isEmpty())) return *FCellWidths;
    const int columns = model() ? model()->columnCount() : 0;
    const auto* header = static_cast<const GridHeader*>(horizontalHeader());
    CellWidths w{QVector<int>(columns), QVector<int>(columns), QVector<int>(columns, 0), QVector<bool>(columns)};
    for (int c = 0; c < columns; ++c) w.least[c] = qMax(20, header->MinimumSectionWidth(c, false));
    // What a cell keeps beside its text, measured on a wide one as the
    // delegate fits a number to its cell, the grid line included.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const int probe = 1000;
    option.rect = QRect(0, 0, probe, verticalHeader()->defaultSectionSize());
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int gridLine = showGrid() ? 1 : 0;
    const int beside =
        probe - (style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this).width() - 2 * margin) + gridLine;
    const QFontMetricsF cells(font());
    auto textWidth = [](const QFontMetricsF& metrics, const QString& text) {
        return int(std::ceil(metrics.horizontalAdvance(text)));
    };
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(itemDelegate());
    const QSortFilterProxyModel* sorter = SortProxy();
    const int valueRole = sorter ? sorter->sortRole() : Qt::DisplayRole;
    const int rows = FDataModel ? FDataModel->rowCount() : 0;
    for (int c = 0; c < columns && FDataModel && c < FDataModel->columnCount(); ++c) {
        const bool codes = IsCodeColumn(c);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = FDataModel->index(r, c);
            const QVariant shown = index.data(Qt::DisplayRole);
            const bool uncut = codes || IsWholeValue(index.data(valueRole)) || IsWholeValue(shown);
            if (!uncut && !everyCell) continue;
            const QString text = shown.isNull() || shown.metaType().id() == QMetaType::QString || !delegate
                                     ? shown.toString()
                                     : delegate->displayText(shown, locale());
            if (text.isEmpty()) continue;
            const int needs = textWidth(cells, text) + beside;
            w.content[c] = qMax(w.content[c], needs);
            if (!uncut) continue;
            w.whole[c] = true;
            w.least[c] = qMax(w.least[c], needs);
        }
    }
    // A sum under the cells shows whole as they do: the footer's and the group footers'.
    auto summary = [&](int c, const QString& text, const QFontMetricsF& metrics, int room) {
        if (text.isEmpty()) return;
        const int needs = textWidth(metrics, text) + room;
        w.content[c] = qMax(w.content[c], needs);
        if (IsGridNumberText(text)) w.least[c] = qMax(w.least[c], needs);
    };
    if (IsFooterVisible()) {
        const QFontMetricsF metrics(FFooter->font());
        for (int c = 0; c < columns; ++c) summary(c, FFooter->Text(c), metrics, 6);
    }
    if (IsGrouped() && GroupFootersVisible()) {
        for (int r = 0; r < FGroupModel->rowCount(); ++r) {
            if (FGroupModel->Kind(r) != GridGroupModel::GroupFooterRow) continue;
            for (int c = 0; c < columns; ++c)
                summary(c, FGroupModel->index(r, c).data(Qt::DisplayRole).toString(), cells, 6 + gridLine);
        }
    }
    for (int c = 0; c < columns; ++c) w.marked[c] = qMax(w.least[c], header->MinimumSectionWidth(c, Sorts()));
    if (!everyCell) w.content.clear();
    FCellWidths = w;
    return *FCellWidths;
}

void GridView::ContentsChanged() {
    FCellWidths.reset();
    if (FRefitPosted || FWeights.isEmpty()) return;
    FRefitPosted = true;
    QTimer::singleShot(0, this, [this] {
        FRefitPosted = false;
        FitColumns();
    });
}

void GridView::FitColumns() {
    if (!model() || FWeights.isEmpty() || FDragFrom) return;
    const QVector<int> columns = FittedColumns();
    if (columns.isEmpty()) return;
    QVector<int> weights;
    qint64 total = 0;
    for (int c : columns) {
        weights.append(FWeights[c]);
        total += FWeights[c];
    }
    if (total <= 0) return;
    ResizeColumns(columns, FitSectionWidths(viewport()->width(), weights, MinimumWidths(columns)));
    // The last column's right border is the grid's own edge.
    QHeaderView* header = horizontalHeader();
    for (int c : columns) {
        const QHeaderView::ResizeMode mode = c == columns.last() ? QHeaderView::Fixed : QHeaderView::Interactive;
        if (header->sectionResizeMode(c) != mode) header->setSectionResizeMode(c, mode);
    }
}

void GridView::ResizeColumns(const QVector<int>& columns, const QVector<int>& widths) {
    FFitting = true;
    const auto fitted = qScopeGuard([this] { FFitting = false; });
    for (int i = 0; i < columns.size() && i < widths.size(); ++i)
        if (columnWidth(columns[i]) != widths[i]) horizontalHeader()->resizeSection(columns[i], widths[i]);
}

GridView::ColumnSizes GridView::CurrentSizes() const {
    ColumnSizes sizes{FWeights, {}};
    const int count = model() ? model()->columnCount() : 0;
    for (int c = 0; c < count; ++c) sizes.widths.append(columnWidth(c));
    return sizes;
}

void GridView::SizeColumn(int column, int width, const ColumnSizes& from) {
    const QVector<int> columns = FittedColumns();
    const int at = columns.indexOf(column);
    if (at < 0) return;
    // The user may make a column narrower than its minimum: that is its minimum from then on.
    width = qMax(width, horizontalHeader()->minimumSectionSize());
    FNarrowed.remove(column);
    QVector<int> minimums = MinimumWidths(columns);
    if (width < minimums.value(at)) {
        FNarrowed[column] = width;
        // Its narrower minimum leaves the others more of the sort marks' room.
        minimums = MinimumWidths(columns);
    }
    QVector<int> widths;
    for (int c : columns) widths.append(from.widths.value(c, columnWidth(c)));
    const int grid = viewport()->width();
    if (Sum(minimums) <= grid) {
        widths = GiveSectionWidth(grid, widths, minimums, at, width);
        ResizeColumns(columns, widths);
        TakeWidthsAsWeights(columns, widths, from.weights);
        return;
    }
    // A grid too narrow for the minimums holds every column at its minimum:
    // the others have nothing to give, and the widths it forced are no
    // proportions of the user's. A column made narrower takes a share
    // narrower by as much of the user's proportions.
    FWeights = from.weights;
    const int was = widths[at];
    if (width < was && column < FWeights.size())
        FWeights[column] = qMax(1, int(qint64(FWeights[column]) * width / was));
    QVector<int> weights;
    for (int c : columns) weights.append(FWeights.value(c));
    ResizeColumns(columns, FitSectionWidths(grid, weights, minimums));
}

void GridView::TakeWidthsAsWeights(const QVector<int>& columns, const QVector<int>& widths, const QVector<int>& from) {
    qint64 before = 0, after = 0;
    for (int i = 0; i < columns.size(); ++i) {
        before += from.value(columns[i]);
        after += widths.value(i);
    }
    FWeights = from;
    // A hidden column, shown again, takes the share of the width it had.
    if (before > 0)
        for (int c = 0; c < FWeights.size(); ++c)
            if (!columns.contains(c)) FWeights[c] = int(FWeights[c] * after / before);
    for (int i = 0; i < columns.size(); ++i) FWeights[columns[i]] = widths.value(i);
}

void GridView::ColumnDragged(int column, int oldWidth, int newWidth) {
    if (FFitting || FWeights.isEmpty()) return;
    if (!FDragFrom) {
        // The first move of the drag: the sizes it starts from.
        FDragFrom = CurrentSizes();
        if (column < FDragFrom->widths.size()) FDragFrom->widths[column] = oldWidth;
    }
    SizeColumn(column, newWidth, *FDragFrom);
}

void GridView::setModel(QAbstractItemModel* model) {
    // A new model starts ungrouped, and the old one holds no rows nor a record for the grid any more.
    FKeeper.Reset();
    // Before the view's own connections, so the count is up when the current index moves.
    WatchDataModel(model);
    FDataModel = model;
    if (FGroupModel) {
        FGroupModel->setSourceModel(nullptr);
        FGroupModel->SetGroupColumns({});
    }
    if (FGroupBox) FGroupBox->SetColumns({}, {});
    QSortFilterProxyModel* sorter = SortProxy();
    if (FFooter) {
        FFooter->SetModel(model);
        if (sorter) FFooter->SetValueRole(sorter->sortRole());
    }
    clearSpans();
    QTableView::setModel(model);
    ContentsChanged();
    // The grid's sort state is the new model's own.
    FSortColumn = sorter ? sorter->sortColumn() : -1;
    FSortOrder = sorter ? sorter->sortOrder() : Qt::AscendingOrder;
    horizontalHeader()->setSortIndicatorShown(FSortColumn >= 0);
    if (FSortColumn >= 0) horizontalHeader()->setSortIndicator(FSortColumn, FSortOrder);
    // The header marks filtered columns.
    if (GridFilterModel* filter = FilterModel()) {
        connect(filter, &GridFilterModel::ColumnFiltersChanged, horizontalHeader()->viewport(),
                qOverload<>(&QWidget::update), Qt::UniqueConnection);
        if (!FFilterBar) {
            FFilterBar = new GridFilterBar(this);
            FFilterBar->hide();
            connect(FFilterBar, &GridFilterBar::CustomizeClicked, this, &GridView::ShowFilterBuilder);
            connect(FFilterBar, &GridFilterBar::EnabledToggled, this, [this](bool on) {
                if (GridFilterModel* model = FilterModel()) model->SetFilterEnabled(on);
            });
        }
        connect(filter, &GridFilterModel::ColumnFiltersChanged, this, &GridView::UpdateFilterBar, Qt::UniqueConnection);
    }
    UpdateFilterBar();
}

GridFilterModel* GridView::FilterModel() const { return qobject_cast<GridFilterModel*>(FDataModel); }

QSortFilterProxyModel* GridView::SortProxy() const { return qobject_cast<QSortFilterProxyModel*>(FDataModel); }

void GridView::SetColumnAlignment(int column, Qt::Alignment alignment) {
    FAlignment[column] = alignment;
    viewport()->update();
}

void GridView::BestFit(int column) {
    if (FWeights.isEmpty()) {
        if (column >= 0)
            resizeColumnToContents(column);
        else
            resizeColumnsToContents();
        return;
    }
    const QVector<int> columns = FittedColumns();
    if (column >= 0) {
        FNarrowed.remove(column);
        const int least = MinimumWidths(columns).value(columns.indexOf(column));
        SizeColumn(column, qMax(ContentWidth(column), least), CurrentSizes());
        return;
    }
    FNarrowed.clear();
    const QVector<int> minimums = MinimumWidths(columns);
    QVector<int> contents;
    QVector<bool> cut;
    for (int c : columns) {
        contents.append(ContentWidth(c));
        cut.append(!MeasuredWidths().whole.value(c));
    }
    // A grid too narrow for the minimums shows them all at their minimums;
    // the contents give the proportions for when it is wider, as a best fit
    // there gives them: beside the minimums a wide grid has, a sort mark's room in them.
    const int grid = viewport()->width();
    QVector<int> widths = FitContentWidths(grid, contents, minimums, cut);
    if (Sum(minimums) > grid)
        for (int i = 0; i < widths.size(); ++i)
            widths[i] = qMax(contents[i], MeasuredWidths().marked.value(columns[i], minimums[i]));
    TakeWidthsAsWeights(columns, widths, FWeights);
    FitColumns();
}

void GridView::FillHeaderMenu(QMenu& menu, int column) {
    if (!model()) return;
    if (Sorts()) {
        if (column >= 0) {
            menu.addAction(GetGridText(GridText::SortAscending), this,
                           [this, column] { SortBy(column, Qt::AscendingOrder); });
            menu.addAction(GetGridText(GridText::SortDescending), this,
                           [this, column] { SortBy(column, Qt::DescendingOrder); });
        }
        menu.addAction(GetGridText(GridText::ClearSorting), this, [this] { SortBy(-1, Qt::AscendingOrder); });
        menu.addSeparator();
    }
    if (FFeatures & Grouping) {
        if (column >= 0) {
            QAction* add = menu.addAction(GetGridText(GridText::GroupByThisField), this,
                                          [this, column] { AddGroupColumn(column); });
            add->setEnabled(!GroupColumns().contains(column));
        }
        QAction* box = menu.addAction(GetGridText(GridText::GroupByBox));
        box->setCheckable(true);
        box->setChecked(IsGroupByBoxVisible());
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
        if (FFeatures & Grouping) {
            QAction* groups = menu.addAction(GetGridText(GridText::GroupFooters));
            groups->setCheckable(true);
            groups->setChecked(GroupFootersVisible());
            connect(groups, &QAction::toggled, this, &GridView::SetGroupFootersVisible);
        }
    }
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
    if (column >= 0) {
        menu.addSeparator();
        QMenu* align = menu.addMenu(GetGridText(GridText::Alignment));
        const std::pair<GridText, Qt::Alignment> choices[] = {{GridText::AlignLeft, Qt::AlignLeft},
                                                              {GridText::AlignRight, Qt::AlignRight},
                                                              {GridText::AlignCenter, Qt::AlignHCenter}};
        for (const auto& choice : choices) {
            const Qt::Alignment a = choice.second;
            align->addAction(GetGridText(choice.first), this, [this, column, a] { SetColumnAlignment(column, a); });
        }
        menu.addAction(GetGridText(GridText::BestFit), this, [this, column] { BestFit(column); });
    }
    menu.addAction(GetGridText(GridText::BestFitAll), this, [this] { BestFit(-1); });
}

void GridView::ShowHeaderMenu(const QPoint& pos) {
    if (!model()) return;
    QMenu menu(this);
    FillHeaderMenu(menu, horizontalHeader()->logicalIndexAt(pos));
    menu.exec(horizontalHeader()->mapToGlobal(pos));
}

GridFilterPopup* GridView::ShowFilterPopup(int column) {
    GridFilterModel* filter = FilterModel();
    if (!filter || column < 0 || column >= filter->columnCount()) return nullptr;
    const GridColumnFilter current = filter->ColumnFilter(column);
    const bool single = current.conditions.size() == 1 && current.conditions[0].op == GridFilterOp::Equals;
    auto* popup =
        new GridFilterPopup(filter->DistinctValues(column), single ? current.conditions[0].value : QString(), this);
    connect(popup, &GridFilterPopup::Chosen, this,
            [this, column](GridFilterListModel::Kind kind, const QString& value) {
                GridFilterModel* model = FilterModel();
                if (!model) return;
                auto set = [this, model, column](GridFilterOp op, const QString& v) {
                    GridFilterFault fault;
                    if (!model->SetColumnFilter(column, GridColumnFilter{{GridCondition{op, v}}, false}, &fault))
                        Dialogs().ShowMessage(this, GetGridText(GridText::BuilderCannotCreate));
                };
                switch (kind) {
                case GridFilterListModel::Kind::All: model->ClearColumnFilter(column); break;
                // The custom filter waits for the user: after the drop-down has gone.
                case GridFilterListModel::Kind::Custom:
                    QMetaObject::invokeMethod(
                        this, [this, column] { ShowCustomFilter(column); }, Qt::QueuedConnection);
                    break;
                case GridFilterListModel::Kind::Blanks: set(GridFilterOp::Blank, QString()); break;
                case GridFilterListModel::Kind::NonBlanks: set(GridFilterOp::NotBlank, QString()); break;
                case GridFilterListModel::Kind::Value: set(GridFilterOp::Equals, value); break;
                }
            });
    auto* header = static_cast<GridHeader*>(horizontalHeader());
    const QRect button = header->FilterButtonRect(column);
    popup->ShowAt(header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(column), button.bottom() + 3)),
                  header->sectionSize(column));
    return popup;
}

void GridView::ShowCustomFilter(int column) {
    GridFilterModel* filter = FilterModel();
    if (!filter) return;
    GridCustomFilterDialog dialog(model()->headerData(column, Qt::Horizontal).toString(), filter->ColumnType(column),
                                  filter->DistinctValues(column), filter->ColumnFilter(column), this);
    if (dialog.exec() != QDialog::Accepted) return;
    GridFilterFault fault;
    if (!filter->SetColumnFilter(column, dialog.Filter(), &fault))
        Dialogs().ShowMessage(this, GetGridText(GridText::BuilderCannotCreate) + QLatin1Char('\n') +
                                        GetGridText(GridText::CustomFilterInvalidValue) + QStringLiteral(": ") +
                                        fault.value);
}

QVector<GridFilterColumn> GridView::FilterBuilderColumns() const {
    QVector<GridFilterColumn> columns;
    GridFilterModel* filter = FilterModel();
    if (!filter) return columns;
    for (int c = 0; c < filter->columnCount(); ++c) {
        if (FInternal.contains(c)) continue;
        columns.append(
            {c, filter->headerData(c, Qt::Horizontal).toString(), filter->ColumnType(c), filter->DistinctValues(c)});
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
    if (shown) FFilterBar->ShowFilter(filter->FilterText(), filter->FilterEnabled());
    if (FFilterBar->isVisibleTo(this) != shown) {
        FFilterBar->setVisible(shown);
        updateGeometries();
    }
}

int GridView::FilterBarHeight() const {
    return FFilterBar && FFilterBar->isVisibleTo(this) ? FFilterBar->sizeHint().height() : 0;
}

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
    FFeatures = features;
    if ((features & Grouping) && !FGroupBox) {
        FGroupModel = new GridGroupModel(this);
        for (auto it = FSummaryFormats.cbegin(); it != FSummaryFormats.cend(); ++it)
            FGroupModel->SetSummaryFormat(it.key(), it.value());
        connect(FGroupModel, &GridGroupModel::GroupsChanged, this, &GridView::UpdateGroupRows);
        connect(FGroupModel, &GridGroupModel::GroupsChanged, this, &GridView::ContentsChanged);
        FGroupBox = new GridGroupByBox(this);
        connect(FGroupBox, &GridGroupByBox::ColumnMoved, this, [this](int from, int to) {
            QVector<int> columns = GroupColumns();
            columns.move(from, to);
            SetGroupColumns(columns);
        });
        connect(FGroupBox, &GridGroupByBox::ColumnRemoved, this,
                [this](int level) { RemoveGroupColumn(GroupColumns().value(level, -1)); });
        FGroupBox->show();
    }
    if (!(features & Grouping) && FGroupBox) {
        SetGroupColumns({});
        FGroupBox->hide();
    }
    if ((features & Footers) && !FFooter) {
        FFooter = new GridFooter(this, this);
        FFooter->hide();
        FFooter->SetModel(FDataModel);
        connect(FFooter, &GridFooter::SummaryChanged, this, &GridView::ContentsChanged);
        if (QSortFilterProxyModel* sorter = SortProxy()) FFooter->SetValueRole(sorter->sortRole());
        for (auto it = FSummaryFormats.cbegin(); it != FSummaryFormats.cend(); ++it)
            FFooter->SetSummaryFormat(it.key(), it.value());
        for (auto it = FSummaryKinds.cbegin(); it != FSummaryKinds.cend(); ++it)
            FFooter->SetSummary(it.key(), it.value());
    }
    updateGeometries();
}

QModelIndex GridView::DataIndex(const QModelIndex& index) const {
    if (index.isValid() && FGroupModel && index.model() == FGroupModel) return FGroupModel->mapToSource(index);
    return index;
}

QModelIndex GridView::ViewIndex(const QModelIndex& dataIndex) const {
    if (dataIndex.isValid() && IsGrouped() && dataIndex.model() == FDataModel)
        return FGroupModel->mapFromSource(dataIndex);
    return dataIndex;
}

bool GridView::IsDataRow(int viewRow) const {
    return !IsGrouped() || FGroupModel->Kind(viewRow) == GridGroupModel::DataRow;
}

QVector<int> GridView::SelectedDataRows() const {
    QVector<int> rows;
    for (int viewRow : SelectedViewRows()) {
        const QModelIndex data = DataIndex(model()->index(viewRow, 0));
        if (data.isValid()) rows.append(data.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVector<int> GridView::DisplayDataRows() const {
    if (IsGrouped()) return FGroupModel->SourceRowsInOrder();
    QVector<int> rows;
    const int count = FDataModel ? FDataModel->rowCount() : 0;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) rows.append(r);
    return rows;
}

QVector<int> GridView::GroupColumns() const { return FGroupModel ? FGroupModel->GroupColumns() : QVector<int>(); }

void GridView::SetGroupColumns(const QVector<int>& columns) {
    if (!FGroupModel || !FDataModel) return;
    const bool grouped = IsGrouped();
    if (columns.isEmpty()) {
        FGroupModel->SetGroupColumns({});
        if (grouped) ShowModel(FDataModel);
        FGroupModel->setSourceModel(nullptr);
    } else {
        if (!grouped) FGroupModel->setSourceModel(FDataModel);
        FGroupModel->SetGroupColumns(columns);
        if (!grouped) ShowModel(FGroupModel);
    }
    UpdateGroupRows();
}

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
    if (columns.removeAll(column) > 0) SetGroupColumns(columns);
}

void GridView::SetGroupExpanded(int viewRow, bool expanded) {
    if (IsGrouped()) FGroupModel->SetExpanded(viewRow, expanded);
}

void GridView::ExpandAllGroups() {
    if (FGroupModel) FGroupModel->ExpandAll();
}

void GridView::SetGroupByBoxVisible(bool visible) {
    if (!FGroupBox) return;
    FGroupBox->setVisible(visible);
    updateGeometries();
}

bool GridView::IsGroupByBoxVisible() const { return FGroupBox && !FGroupBox->isHidden(); }

bool GridView::DropColumnAt(int column, const QPoint& globalPos) {
    if (!IsGroupByBoxVisible() || column < 0) return false;
    const QPoint at = FGroupBox->mapFromGlobal(globalPos);
    if (!FGroupBox->rect().contains(at)) return false;
    int level = FGroupBox->DropLevel(at.x());
    const int old = GroupColumns().indexOf(column);
    if (old >= 0 && old < level) --level;  // it leaves its own place first
    AddGroupColumn(column, level);
    return true;
}

void GridView::SetFooterVisible(bool visible) {
    if (!FFooter) return;
    FFooter->setVisible(visible);
    ContentsChanged();
    updateGeometries();
}

bool GridView::IsFooterVisible() const { return FFooter && !FFooter->isHidden(); }

void GridView::SetGroupFootersVisible(bool visible) {
    if (FGroupModel) FGroupModel->SetGroupFooters(visible);
}

bool GridView::GroupFootersVisible() const { return FGroupModel && FGroupModel->GroupFooters(); }

void GridView::FillGroupFooterMenu(QMenu& menu, int column) {
    if (!FGroupModel || column < 0) return;
    FillGridSummaryMenu(menu, FGroupModel->GroupSummary(column),
                        [this, column](GridSummaryKind kind) { FGroupModel->SetGroupSummary(column, kind); });
}

void GridView::SetSummaryFormat(int column, const GridSummaryFormat& format) {
    FSummaryFormats[column] = format;
    if (FFooter) FFooter->SetSummaryFormat(column, format);
    if (FGroupModel) FGroupModel->SetSummaryFormat(column, format);
}

void GridView::SetSummary(int column, GridSummaryKind kind) {
    FSummaryKinds[column] = kind;
    if (FFooter) FFooter->SetSummary(column, kind);
}

void GridView::ShowModel(QAbstractItemModel* model) {
    // The view changes models when grouping starts or ends: the columns keep
    // their widths, order, hidden state and sort mark, and the current record stays current.
    // Grouping on or off is no move of the user's.
    const QPersistentModelIndex current = DataIndex(currentIndex());
    const QByteArray header = horizontalHeader()->saveState();
    QItemSelectionModel* old = selectionModel();
    ++FRearranging;
    clearSpans();
    QTableView::setModel(model);
    if (old) old->deleteLater();
    horizontalHeader()->restoreState(header);
    if (current.isValid()) selectionModel()->setCurrentIndex(ViewIndex(current), QItemSelectionModel::NoUpdate);
    --FRearranging;
    FKeeper.Regrouped();
}

void GridView::UpdateGroupRows() {
    clearSpans();
    if (IsGrouped()) {
        const int columns = FGroupModel->columnCount();
        for (int r = 0; r < FGroupModel->rowCount(); ++r)
            if (FGroupModel->Kind(r) == GridGroupModel::GroupRow) setSpan(r, 0, 1, columns);
    }
    if (FGroupBox) {
        QStringList captions;
        const QVector<int> columns = GroupColumns();
        for (int c : columns)
            captions << (FDataModel ? FDataModel->headerData(c, Qt::Horizontal).toString() : QString());
        FGroupBox->SetColumns(columns, captions);
        updateGeometries();
    }
    viewport()->update();
}

void GridView::updateGeometries() {
    // Our own margins below resize the viewport, which asks for the geometries
    // again: the table's pass in there would put its margins back (the header's
    // height alone) after ours, so the placing under way answers for it.
    if (FPlacing) return;
    QTableView::updateGeometries();
    FPlacing = true;
    const auto placed = qScopeGuard([this] { FPlacing = false; });
    // A scroll bar that comes or goes with the new row range narrows or widens
    // the viewport once more.
    for (int pass = 0; pass < 3; ++pass) {
        const QRect rows = PlaceParts();
        if (rows.isNull() || rows == viewport()->geometry()) return;
    }
}

QRect GridView::PlaceParts() {
    const int top = IsGroupByBoxVisible() ? FGroupBox->sizeHint().height() : 0;
    const int footer = IsFooterVisible() ? FFooter->height() : 0;
    const int bottom = footer + FilterBarHeight();
    if (top == 0 && bottom == 0) return QRect();
    // The box goes above the header, the footer under the rows and the filter
    // bar under the footer, all in the view's own margins.
    QHeaderView* header = horizontalHeader();
    const int headerHeight = header->isHidden() ? 0 : qMax(header->minimumHeight(), header->sizeHint().height());
    const QMargins m = viewportMargins();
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
        const int height = vg.height();
        int shown = 0;
        for (int r = model()->rowCount() - 1, used = 0; r >= 0; --r) {
            if (isRowHidden(r)) continue;
            used += rowHeight(r);
            if (used > height) break;
            ++shown;
        }
        verticalScrollBar()->setPageStep(qMax(1, shown));
        verticalScrollBar()->setRange(0, qMax(0, model()->rowCount() - shown));
    } else if (model()) {
        verticalScrollBar()->setPageStep(vg.height());
        verticalScrollBar()->setRange(0, qMax(0, verticalHeader()->length() - vg.height()));
    }
    return vg;
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened) FEditing = index;
    return opened;
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // A stored value can move its row (sorting, grouping) or hide it (a
    // filter). The row moved: the current index went with it, and Tab/Enter
    // go on from there. The row is gone: the next editor would open on
    // whatever row took its place, so none opens.
    const bool gone = !FEditing.isValid();
    // Escape in an editor of a new row that holds nothing, with nothing typed
    // into the editor, takes the row away; typing is undone first.
    const bool dropRow = !gone && hint == QAbstractItemDelegate::RevertModelCache && editor &&
                         !editor->property("modified").toBool() && FKeeper.IsNewRow(RecordIndex(FEditing));
    FEditing = QPersistentModelIndex();
    // The view let the editor go with its row already; the grid leaves the editing state all the same.
    if (gone && editor && editor->isHidden()) {
        setState(NoState);
        setFocus();
        return;
    }
    if (gone && (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem))
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
    if (dropRow) FKeeper.DropNewRow();
}

void GridView::commitData(QWidget* editor) {
    // An editor whose row went away (it is hidden then) has nothing left to store.
    if (editor && editor->isHidden()) return;
    // The edited record stays in sight while the user is on it; during a
    // gesture its row holds still, else the sort applies at once.
    const QPersistentModelIndex cell = RecordIndex(FEditing);
    FKeeper.Edit(cell);
    const QVariant before = cell.data(Qt::EditRole);
    QTableView::commitData(editor);
    if (cell.data(Qt::EditRole) != before) FKeeper.Filled(cell);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Rows that change around the user move the current index by themselves: no move of the user's.
    if (FRearranging == 0) FKeeper.MoveTo(RecordIndex(current));
}

QModelIndex GridView::AppendRow() {
    QAbstractItemModel* records = RecordModel();
    if (!FAppendRow || !records) return QModelIndex();
    // An empty new row gives way to the next one.
    FKeeper.DropNewRow();
    const QModelIndex record = records->index(FAppendRow(), 0);
    if (!record.isValid()) return QModelIndex();
    FKeeper.Appended(record);
    const QModelIndex added = FromRecord(record);
    // Its group's caption comes into sight first; the move to the row keeps it there when both fit.
    if (IsGrouped()) {
        int caption = ViewIndex(added).row();
        while (caption > 0 &&
               (FGroupModel->Kind(caption) != GridGroupModel::GroupRow || FGroupModel->Level(caption) > 0))
            --caption;
        if (caption >= 0) scrollTo(FGroupModel->index(caption, 0));
    }
    return added;
}

void GridView::ShowRecords(const QVector<int>& records) {
    QAbstractItemModel* source = RecordModel();
    if (!source) return;
    auto dataRow = [&](int record) { return FromRecord(source->index(record, 0)).row(); };
    GridFilterModel* filter = FilterModel();
    if (filter && filter->FilterEnabled() &&
        std::any_of(records.begin(), records.end(), [&](int record) { return dataRow(record) < 0; }))
        filter->SetFilterEnabled(false);
    if (!IsGrouped()) return;
    QVector<int> rows;
    for (int record : records) {
        const int row = dataRow(record);
        if (row >= 0) rows.append(row);
    }
    FGroupModel->ExpandRows(rows);
}

void GridView::RemoveRecords(QVector<int> records) {
    QAbstractItemModel* source = RecordModel();
    if (!source || !model() || records.isEmpty()) return;
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    int last = -1;  // the view row of the last record that goes
    for (int record : records) last = qMax(last, ViewIndex(FromRecord(source->index(record, 0))).row());
    auto staying = [&](int viewRow) {
        const QModelIndex record = IsDataRow(viewRow) ? RecordIndex(model()->index(viewRow, 0)) : QModelIndex();
        return record.isValid() && !std::binary_search(records.begin(), records.end(), record.row())
                   ? QPersistentModelIndex(record)
                   : QPersistentModelIndex();
    };
    QPersistentModelIndex next;
    for (int r = last + 1; r < model()->rowCount() && !next.isValid(); ++r) next = staying(r);
    for (int r = last - 1; r >= 0 && !next.isValid(); --r) next = staying(r);
    const int column = currentIndex().isValid() ? currentIndex().column() : FirstVisibleColumn();
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());

    for (auto it = records.crbegin(); it != records.crend(); ++it) source->removeRow(*it);
    // The rows closed up under the view; it stays where the user had it.
    executeDelayedItemsLayout();
    horizontalScrollBar()->setValue(scrolled.x());
    verticalScrollBar()->setValue(scrolled.y());
    const QModelIndex shown = next.isValid() ? ViewIndex(FromRecord(next.sibling(next.row(), column))) : QModelIndex();
    if (!shown.isValid() || !selectionModel()) return;
    selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
    scrollTo(shown);
}

QAbstractProxyModel* GridView::DataProxy() const { return qobject_cast<QAbstractProxyModel*>(FDataModel); }

QAbstractItemModel* GridView::RecordModel() const {
    QAbstractProxyModel* proxy = DataProxy();
    return proxy ? proxy->sourceModel() : FDataModel;
}

QModelIndex GridView::ToRecord(const QModelIndex& dataIndex) const {
    QAbstractProxyModel* proxy = DataProxy();
    return proxy && dataIndex.model() == proxy ? proxy->mapToSource(dataIndex) : dataIndex;
}

QModelIndex GridView::FromRecord(const QModelIndex& record) const {
    QAbstractProxyModel* proxy = DataProxy();
    return proxy && record.model() == proxy->sourceModel() ? proxy->mapFromSource(record) : record;
}

QModelIndex GridView::RecordIndex(const QModelIndex& viewIndex) const { return ToRecord(DataIndex(viewIndex)); }

void GridView::KeepRecord(const QModelIndex& record) {
    if (GridFilterModel* filter = FilterModel()) {
        if (record.isValid())
            filter->PinRow(record);
        else
            filter->UnpinRow();
    }
    // Shown now, whatever the filter says: its groups open, now and whenever they are laid out anew.
    const QModelIndex shown = FromRecord(record);
    if (FGroupModel) FGroupModel->KeepShown(shown);
    if (IsGrouped() && shown.isValid()) FGroupModel->ExpandRows({shown.row()});
}

void GridView::HoldRows(bool hold) {
    if (hold) {
        FHold.Hold(SortProxy(), FGroupModel);
        return;
    }
    // The current record may have moved far: it stays in sight.
    if (FHold.Release() && currentIndex().isValid()) scrollTo(currentIndex());
}

void GridView::DropRow(const QModelIndex& record) {
    if (record.model() != RecordModel()) return;
    const bool current = GridRecordKeeper::SameRecord(RecordIndex(currentIndex()), record);
    RecordModel()->removeRow(record.row(), record.parent());
    // The cursor left on a neighbour is where the user goes on, selected as after a move.
    if (current && selectionModel() && currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void GridView::WatchDataModel(QAbstractItemModel* model) {
    for (const auto& c : std::as_const(FDataWatch)) disconnect(c);
    FDataWatch.clear();
    FRearranging = 0;
    if (!model) return;
    // The group model lays its rows out anew instead of removing them: the current index never moves there.
    FDataWatch = {
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++FRearranging; }),
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { FRearranging = qMax(0, FRearranging - 1); }),
        connect(model, &QAbstractItemModel::modelReset, this, [this] { FKeeper.Reset(); }),
    };
    // The widths the cells ask for follow what the rows hold.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        FDataWatch.append(connect(model, signal, this, &GridView::ContentsChanged));
    FDataWatch.append(connect(model, &QAbstractItemModel::modelReset, this, &GridView::ContentsChanged));
    FDataWatch.append(connect(model, &QAbstractItemModel::dataChanged, this, &GridView::ContentsChanged));
    FDataWatch.append(connect(model, &QAbstractItemModel::headerDataChanged, this, &GridView::ContentsChanged));
    FDataWatch.append(connect(model, &QAbstractItemModel::layoutChanged, this, &GridView::ContentsChanged));
    if (auto* filter = qobject_cast<GridFilterModel*>(model))
        FDataWatch.append(
            connect(filter, &GridFilterModel::ColumnFiltersChanged, this, [this] { FKeeper.FilterChanged(); }));
}

void GridView::SettleRows() {
    FClickWatch->Finish();
    FKeeper.DropNewRow();
}

void GridView::BeginGesture() {
    FKeeper.Press();
    FClickWatch->Start();
}

void GridView::mousePressEvent(QMouseEvent* event) {
    // Nothing moves under the mouse until the click or double-click is over:
    // each of its presses lands on the record the user sees there.
    BeginGesture();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && IsGrouped() && event->button() == Qt::LeftButton) {
        const int row = index.row();
        if (FGroupModel->Kind(row) == GridGroupModel::GroupRow) {
            // A click on the sign opens or closes the group.
            const int indent = 6 + FGroupModel->Level(row) * 16;
            const QRect rect = visualRect(index);
            setCurrentIndex(index);
            if (event->position().x() < rect.left() + indent + 14) SetGroupExpanded(row, !FGroupModel->IsExpanded(row));
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

bool GridView::viewportEvent(QEvent* event) {
    // A right click on a group footer cell opens that column's summary menu
    // instead of the grid's own menu, as a right click on the footer does.
    if (event->type() == QEvent::ContextMenu) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = indexAt(request->pos());
        if (request->reason() == QContextMenuEvent::Mouse && index.isValid() && IsGrouped() &&
            FGroupModel->Kind(index.row()) == GridGroupModel::GroupFooterRow) {
            const int column = index.column();
            PopupGridMenu(this, request->globalPos(),
                          [this, column](QMenu& menu) { FillGroupFooterMenu(menu, column); });
            event->accept();
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && IsGrouped() && FGroupModel->Kind(index.row()) != GridGroupModel::DataRow) {
        if (FGroupModel->Kind(index.row()) == GridGroupModel::GroupRow)
            SetGroupExpanded(index.row(), !FGroupModel->IsExpanded(index.row()));
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport()) {
        // A drag of a border ends with its release: the widths fill the grid
        // as it is now, a scroll bar come or gone during the drag included.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            const bool dragged = FDragFrom.has_value();
            FDragFrom.reset();
            if (dragged) FitColumns();
        }
        if (HeaderDragEvent(event)) return true;
    }
    return QTableView::eventFilter(watched, event);
}

// A header section dragged away from the header and dropped on the group-by box.
bool GridView::HeaderDragEvent(QEvent* event) {
    if (!(FFeatures & Grouping) || !IsGroupByBoxVisible()) return false;
    auto* header = static_cast<GridHeader*>(horizontalHeader());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const int column = header->logicalIndexAt(at);
        FDragColumn = -1;
        // Not on a filter button, nor on a section's edge (resizing).
        if (mouse->button() == Qt::LeftButton && column >= 0 && header->FilterButtonAt(at) < 0 &&
            header->viewport()->cursor().shape() != Qt::SplitHCursor) {
            FDragColumn = column;
            FDragStart = at;
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (FDragColumn < 0) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (!FDragLabel) {
            // The drag starts once the mouse leaves the header's height.
            if (at.y() >= 0 && at.y() < header->height()) return false;
            if ((at - FDragStart).manhattanLength() < QApplication::startDragDistance()) return false;
            FDragLabel = new QLabel(model()->headerData(FDragColumn, Qt::Horizontal).toString(), this,
                                    Qt::ToolTip | Qt::FramelessWindowHint);
            FDragLabel->setFrameShape(QFrame::Panel);
            FDragLabel->setFrameShadow(QFrame::Raised);
            FDragLabel->setMargin(4);
            FDragLabel->setAutoFillBackground(true);
            FDragLabel->show();
        }
        FDragLabel->move(mouse->globalPosition().toPoint() + QPoint(8, 8));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const int column = FDragColumn;
        FDragColumn = -1;
        if (!FDragLabel) return false;
        delete FDragLabel;
        FDragLabel = nullptr;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        DropColumnAt(column, mouse->globalPosition().toPoint());
        // The header ends its press without taking it as a click.
        QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-10000, -10000), mouse->globalPosition(), mouse->button(),
                         mouse->buttons(), mouse->modifiers());
        QApplication::sendEvent(header->viewport(), &away);
        return true;
    }
    default: return false;
    }
}

}  // namespace platform
