/*
 * Shows the drop-down list of a column's filter, with a search line that narrows it.
 * GridFilterListModel keeps all values and a list of the indices that fit the typed text;
 * GridFilterPopup feeds it that text and keeps a current row for Enter to take. The keyboard focus
 * stays in the search line, whose event filter passes the moving keys on to the list. A click or
 * Enter ends in Activate, which closes the popup and emits Chosen, while Escape closes it without
 * a signal.
 */
#include "platform/grid/GridFilterPopup.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/uNumberText.h"
#include "platform/grid/GridView.h"

namespace platform {
namespace {

// A value as a typed number finds it: its number in C notation without the
// digit groups it shows with; empty for a value that is no number.
QString NumberKey(QString shown) {
    // The separators are removed before the reading, so that the key has its digits in one run, as
    // a user types them.
    shown.remove(QLocale().groupSeparator());
    const NumberReading r = ReadNumberText(shown);
    return r.state == NumberReading::Number ? r.plain : QString();
}

}  // namespace

// The number keys are made once here, in the order of FValues, so that Narrow only compares
// strings at each keystroke. FShown starts as 0, 1, 2 and so on, which shows every value.
GridFilterListModel::GridFilterListModel(QStringList values, QObject* parent)
    : QAbstractListModel(parent), FValues(std::move(values)) {
    FShown.resize(FValues.size());
    for (int i = 0; i < FShown.size(); ++i) FShown[i] = i;
    FNumbers.reserve(FValues.size());
    for (const QString& value : FValues) FNumbers.append(NumberKey(value));
}

int GridFilterListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no children. The fixed entries count whatever the
    // typed text is.
    return parent.isValid() ? 0 : FixedCount + FShown.size();
}

QVariant GridFilterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (KindAt(index.row())) {
    case Kind::All: return GetGridText(GridText::FilterAll);
    case Kind::Custom: return GetGridText(GridText::FilterCustom);
    case Kind::Blanks: return GetGridText(GridText::FilterBlanks);
    case Kind::NonBlanks: return GetGridText(GridText::FilterNonBlanks);
    case Kind::Value: return ValueAt(index.row());
    }
    return {};
}

void GridFilterListModel::Narrow(const QString& text) {
    // A typed number also finds the values that show it with the other
    // decimal separator or with digit groups: "1000,7" finds "1 000,70".
    const NumberReading typed = ReadNumberText(text);
    // Matching is by containment. Where a space groups the digits, "125" is not in the shown "31
    // 250" but is in its key 31250, so that value is found. For text that is no number this stays
    // empty, and the keys are left out of the test.
    const QString number = typed.state == NumberReading::Number ? typed.plain : QString();
    // The reset makes the view forget its current row, so the popup sets one again after each
    // call.
    beginResetModel();
    FShown.clear();
    for (int i = 0; i < FValues.size(); ++i)
        if (text.isEmpty() || FValues[i].contains(text, Qt::CaseInsensitive) ||
            (!number.isEmpty() && FNumbers[i].contains(number)))
            FShown.append(i);
    endResetModel();
}

// Checks no range: a row past the end also comes out as Value. Callers test the row first, as
// data() and Activate do.
GridFilterListModel::Kind GridFilterListModel::KindAt(int row) const {
    switch (row) {
    case 0: return Kind::All;
    case 1: return Kind::Custom;
    case 2: return Kind::Blanks;
    case 3: return Kind::NonBlanks;
    default: return Kind::Value;
    }
}

QString GridFilterListModel::ValueAt(int row) const {
    const int shown = row - FixedCount;
    // Two steps lead to the value: with FShown holding 1, 4 and 7, row 6 is shown entry 2 and
    // gives FValues[7]. A fixed row gives a negative number and so an empty text.
    return shown >= 0 && shown < FShown.size() ? FValues[FShown[shown]] : QString();
}

// Compares the whole text with its case, unlike Narrow, and looks only at the values now shown.
int GridFilterListModel::RowOf(const QString& value) const {
    for (int i = 0; i < FShown.size(); ++i)
        if (FValues[FShown[i]] == value) return FixedCount + i;
    return -1;
}

GridFilterPopup::GridFilterPopup(const QStringList& values, const QString& current, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    // The popup is destroyed after it closes, so its creator must not keep using the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);

    uiSearch = new QLineEdit(this);
    uiSearch->setClearButtonEnabled(true);
    layout->addWidget(uiSearch);

    FModel = new GridFilterListModel(values, this);
    uiList = new QListView(this);
    uiList->setModel(FModel);
    // Every row has the same height: the list lays out thousands of values at once.
    uiList->setUniformItemSizes(true);
    uiList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    uiList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    uiList->setTextElideMode(Qt::ElideRight);
    // A click in the list must not take the focus from the search line, or typing would no longer
    // narrow the values.
    uiList->setFocusPolicy(Qt::NoFocus);
    // Without tracking, entered would come only with a mouse button held down, and the current row
    // would not follow the pointer.
    uiList->setMouseTracking(true);
    layout->addWidget(uiList);

    const int currentRow = FModel->RowOf(current);
    // A value that is not in the list, or no filter at all, starts on row 0, the "(All)" entry.
    uiList->setCurrentIndex(FModel->index(currentRow >= 0 ? currentRow : 0));

    connect(uiSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        FModel->Narrow(text);
        // The first value that fits is the one Enter takes.
        const int row = FModel->rowCount() > GridFilterListModel::FixedCount && !text.isEmpty()
                            ? GridFilterListModel::FixedCount
                            : 0;
        uiList->setCurrentIndex(FModel->index(row));
    });
    connect(uiList, &QListView::clicked, this, [this](const QModelIndex& index) { Activate(index.row()); });
    connect(uiList, &QListView::entered, this, [this](const QModelIndex& index) { uiList->setCurrentIndex(index); });
    uiSearch->installEventFilter(this);
    setFocusProxy(uiSearch);
}

void GridFilterPopup::ShowAt(const QPoint& below, int width) {
    // The size hint is -1 when the view cannot give one; qMax keeps the height positive.
    const int rowHeight = qMax(uiList->sizeHintForRow(0), 1);
    const int rows = qMin(FModel->rowCount(), MaxVisibleRows);
    const int listHeight = rows * rowHeight + 2 * uiList->frameWidth();
    // Fixed here once, before sizeHint() is asked below. With 40 entries of 18 pixels it is 16 *
    // 18 = 288 plus the frame, and it stays so while typing shortens the list.
    uiList->setFixedHeight(listHeight);
    // As wide as the column, within bounds; longer values are elided and show whole as tool tips.
    const int w = qBound(240, width, 480);
    // Has to come before the placing, which reads height().
    resize(w, sizeHint().height());
    // Kept on the screen: above the point when there is no room below.
    QPoint at = below;
    if (const QScreen* screen = QGuiApplication::screenAt(below)) {
        const QRect area = screen->availableGeometry();
        // With the point at 1000, a height of 300 and the area ending at 1039, the bottom would be
        // at 1300, so the top moves to 1000 - 300 - 24 = 676. It does not go above the area's top.
        if (at.y() + height() > area.bottom()) at.ry() = qMax(area.top(), below.y() - height() - 24);
        // The inner qMax keeps the upper bound from falling below the lower one on a screen
        // narrower than the popup.
        at.rx() = qBound(area.left(), at.x(), qMax(area.left(), area.right() - w));
    }
    move(at);
    show();
    uiList->scrollTo(uiList->currentIndex(), QAbstractItemView::PositionAtCenter);
    uiSearch->setFocus();
}

QStringList GridFilterPopup::ShownEntries() const {
    QStringList out;
    for (int r = 0; r < FModel->rowCount(); ++r) out << FModel->index(r).data().toString();
    return out;
}

void GridFilterPopup::Activate(int row) {
    // Also catches the -1 that Enter passes when the list has no current row.
    if (row < 0 || row >= FModel->rowCount()) return;
    const auto kind = FModel->KindAt(row);
    // Read before closing, so the signal carries the row as it was picked. The deletion that
    // close() starts is deferred to the event loop, so the object still exists for the emit, and
    // receivers run with the popup already closed.
    const QString value = FModel->ValueAt(row);
    close();
    emit Chosen(kind, value);
}

// Returning true keeps a key from the search line. Keys not named here, such as Home, End and
// letters, still reach it and edit the text.
bool GridFilterPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == uiSearch && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The list moves while the typed text stays in the search line.
            QCoreApplication::sendEvent(uiList, event);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: Activate(uiList->currentIndex().row()); return true;
        case Qt::Key_Escape: close(); return true;
        default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace platform
