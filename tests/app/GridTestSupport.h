#pragma once
// The goods grid of a main window driven as a user drives it: clicks on its
// cells, header, filter drop-downs, group signs and menus, and keys typed into
// the grid and its editors; what a widget paints and the tooltip a hover
// brings up. Every window points at a loopback simulator.
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "WindowTestSupport.h"
#include "platform/grid/FilterBuilder.h"
#include "platform/grid/GridFilterPopup.h"
#include "platform/grid/GridView.h"

namespace apptest {

inline GoodsRow Goods(const char* intcode, const char* name, int dept, double price) {
    GoodsRow r;
    r.intcode = QString::fromUtf8(intcode);
    r.name = QString::fromUtf8(name);
    r.dept = dept;
    r.price = price;
    return r;
}

// More goods than the grid shows at once: record i has the code 1000 + i,
// the name "Товар i" (record 0 is "Батон") and the department 1 + i % 3.
inline QVector<GoodsRow> ManyGoods(int count = 60) {
    QVector<GoodsRow> rows;
    for (int i = 0; i < count; ++i) {
        GoodsRow r;
        r.intcode = QString::number(1000 + i);
        r.name = i == 0 ? QString::fromUtf8("Батон") : QString::fromUtf8("Товар %1").arg(i);
        r.dept = 1 + i % 3;
        r.price = 10.0 + i;
        rows.append(r);
    }
    return rows;
}

// Key presses that type a text, any letters (QTest::keyClicks takes ASCII only).
inline void KeyClicks(QWidget* target, const QString& text) {
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A paint device that keeps the texts painted on it: what a widget shows.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : FSize(size) {}
    QPaintEngine* paintEngine() const override { return &FEngine; }
    const QStringList& Texts() const { return FEngine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return FSize.width();
        case PdmHeight: return FSize.height();
        case PdmWidthMM: return FSize.width() * 254 / 960;
        case PdmHeightMM: return FSize.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    QSize FSize;
    mutable Engine FEngine;
};

// The texts a widget paints.
inline QStringList PaintedTexts(QWidget* widget) {
    TextRecorder recorder(widget->size());
    widget->render(&recorder);
    return recorder.Texts();
}

// The tooltip a hover at a point of a widget brings up.
inline QString ToolTipAt(QWidget* widget, QPoint at) {
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    // A hidden tip goes after a moment; the next hover starts from none.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    return text;
}

// One event of the left mouse button at a point of a widget, with the buttons held then.
inline void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Drags the right border of a column's header section by dx, as the user does:
// a press on the border, moves with the button held, the release.
inline void DragColumnBorder(QHeaderView* header, int column, int dx) {
    QWidget* sections = header->viewport();
    const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
    SendMouse(sections, QEvent::MouseMove, from, Qt::NoButton);
    SendMouse(sections, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        SendMouse(sections, QEvent::MouseMove, from + QPoint(dx * step / 4, 0), Qt::LeftButton);
    SendMouse(sections, QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::NoButton);
}

// The widths of a grid's shown columns, left to right.
inline QVector<int> ShownColumnWidths(const QTableView& grid) {
    QVector<int> widths;
    for (int c = 0; c < grid.horizontalHeader()->count(); ++c)
        if (!grid.isColumnHidden(c)) widths.append(grid.columnWidth(c));
    return widths;
}

// A value the grid shows only whole: a number, a date or a time.
inline bool IsWholeValue(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: return !value.isNull();
    default: return platform::IsGridNumber(value);
    }
}

// The numbers, dates, times and codes in sight in a grid's rows, and the sums
// under them (its footer, its group footers), that are not painted whole: cut
// to "###" or to some of their characters and an ellipsis. A text may be cut;
// these never are while the grid shows every column.
inline QStringList CutValues(platform::GridView* grid) {
    QApplication::processEvents();
    const QStringList painted = PaintedTexts(grid->viewport());
    const QAbstractItemModel* model = grid->model();
    const QSortFilterProxyModel* sorter = grid->SortProxy();
    const auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegate());
    QStringList cut;
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            if (grid->isColumnHidden(c) || !grid->viewport()->rect().intersects(grid->visualRect(index))) continue;
            QString text;
            if (grid->IsDataRow(r)) {
                const QVariant shown = index.data(Qt::DisplayRole);
                if (!grid->IsCodeColumn(c) &&
                    !IsWholeValue(index.data(sorter ? sorter->sortRole() : Qt::DisplayRole)) && !IsWholeValue(shown))
                    continue;
                text = shown.metaType().id() == QMetaType::QString ? shown.toString()
                                                                   : delegate->displayText(shown, grid->locale());
            } else if (index.data(platform::GridGroupModel::RowKindRole).toInt() ==
                       platform::GridGroupModel::GroupFooterRow) {
                text = index.data().toString();
            }
            if (!text.isEmpty() && !painted.contains(text)) cut << text;
        }
    }
    if (grid->IsFooterVisible()) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString text = grid->Footer()->Text(c);
            if (!grid->isColumnHidden(c) && grid->Footer()->ShownText(c) != text) cut << text;
        }
    }
    return cut;
}

// How many texts of a column's cells in sight a grid paints whole, and how
// many it cuts. A text of several scripts paints in runs, one after another.
inline std::pair<int, int> WholeAndCut(QTableView* grid, int column) {
    const QString painted = PaintedTexts(grid->viewport()).join(QString());
    int whole = 0, cut = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QModelIndex cell = grid->model()->index(r, column);
        const QString text = cell.data().toString();
        if (text.isEmpty() || !grid->viewport()->rect().intersects(grid->visualRect(cell))) continue;
        ++(painted.contains(text) ? whole : cut);
    }
    return {whole, cut};
}

// The captions of a grid's columns that lie past either edge of its rows,
// and "scroll bar" while a sideways scroll bar shows: what a user of a grid
// that fits its columns does not see whole.
inline QStringList ColumnsOutOfSight(const QTableView& grid) {
    QApplication::processEvents();
    QStringList out;
    const QHeaderView* header = grid.horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (grid.isColumnHidden(c)) continue;
        const int left = header->sectionViewportPosition(c);
        if (left < 0 || left + header->sectionSize(c) > grid.viewport()->width())
            out << grid.model()->headerData(c, Qt::Horizontal).toString();
    }
    if (grid.horizontalScrollBar()->isVisible()) out << QStringLiteral("scroll bar");
    return out;
}

// Picks entries of the header menu over a grid's column with the mouse: a
// right click on the section, then a click on each entry, the next one in the
// submenu the one before opened.
inline void HeaderCommand(QTableView* grid, int column, const QStringList& entries) {
    QHeaderView* header = grid->horizontalHeader();
    QWidget* sections = header->viewport();
    const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
    int picked = 0, polls = 0;
    QWidget* last = nullptr;
    QStringList seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A menu that stays open without the entry wanted is closed, and the test fails.
        if (menu && ++polls > 1000) {
            menu->close();
            return;
        }
        if (!menu || menu == last || picked == entries.size()) return;
        QAction* action = nullptr;
        seen.clear();
        for (QAction* a : menu->actions()) {
            seen << a->text();
            if (a->text() == entries[picked]) action = a;
        }
        if (!action) return;
        last = menu;
        ++picked;
        polls = 0;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    });
    poll.start();
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, sections->mapToGlobal(at));
    QApplication::sendEvent(sections, &request);
    poll.stop();
    EXPECT_EQ(picked, entries.size()) << entries.join(" > ").toStdString() << " in " << seen.join(", ").toStdString();
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// A double-click on the right border of a column's header section.
inline void DoubleClickColumnBorder(QHeaderView* header, int column) {
    const QPoint border(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                        header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, border);
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// A point in a grid's footer under a column.
inline QPoint FooterPoint(platform::GridView* grid, int column) {
    QHeaderView* header = grid->horizontalHeader();
    const QPoint inHeader(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 0);
    const QPoint at = grid->Footer()->mapFromGlobal(header->viewport()->mapToGlobal(inHeader));
    return QPoint(at.x(), grid->Footer()->height() / 2);
}

// A window resized by the user, and the resizing events run out.
inline void ResizeWindow(QWidget* window, int width) {
    window->resize(width, window->height());
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// The user sizes the columns of a grid that fits them to its width, in its
// shown window: drags the border of `column` far to the right, double-clicks
// it, picks "Ширина авто. (для всех колонок)" (the grid's text for it, which
// the main window makes Russian), narrows the window to 300 px,
// drags the border of the first column, and widens the window again. After
// each step the grid shows every column, with no sideways scroll bar, and
// every number and date whole; only the narrow window scrolls. Once wide
// again, it shows the widths it had: a narrow window forces no proportions.
// Tells whether the narrow window scrolled.
inline bool SizeColumnsAsAUser(QWidget* window, platform::GridView* grid, int column) {
    QHeaderView* header = grid->horizontalHeader();
    auto expectEverythingShown = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(ColumnsOutOfSight(*grid).join(" | ").toStdString(), "");
        EXPECT_EQ(CutValues(grid).join(" | ").toStdString(), "");
        EXPECT_EQ(header->length(), grid->viewport()->width()) << "the columns fill the grid";
    };
    expectEverythingShown("as opened");
    const int was = header->sectionSize(column);
    DragColumnBorder(header, column, grid->viewport()->width());
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    EXPECT_GT(header->sectionSize(column), was) << "the drag widened the column";
    expectEverythingShown("a border dragged far to the right");
    DoubleClickColumnBorder(header, column);
    expectEverythingShown("a double-click on the border");
    HeaderCommand(grid, column, {platform::GetGridText(platform::GridText::BestFitAll)});
    expectEverythingShown("every column fitted to its contents");

    const int wide = window->width();
    const QVector<int> fitted = ShownColumnWidths(*grid);
    ResizeWindow(window, 300);
    const bool scrolls = grid->horizontalScrollBar()->isVisible();
    {
        SCOPED_TRACE("the window narrowed");
        EXPECT_EQ(scrolls, header->length() > grid->viewport()->width());
        if (!scrolls) expectEverythingShown("the window narrowed");
        EXPECT_EQ(CutValues(grid).join(" | ").toStdString(), "") << "numbers and dates whole";
    }
    const int first = grid->FirstVisibleColumn();
    DragColumnBorder(header, first, 10);
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    const QVector<int> narrow = ShownColumnWidths(*grid);
    const int narrowRows = grid->viewport()->width();
    ResizeWindow(window, wide);
    expectEverythingShown("the window wide again");
    const QVector<int> widths = ShownColumnWidths(*grid);
    EXPECT_EQ(widths.size(), fitted.size());
    if (widths.size() != fitted.size()) return scrolls;
    for (int i = 0; i < widths.size(); ++i) {
        // A grid that scrolled held every column at its minimum, which no drag
        // there makes wider: the user's widths come back. One that did not
        // scroll took the drag, and shares the width in the proportions left.
        const double expected =
            scrolls ? fitted[i] : double(narrow[i]) * grid->viewport()->width() / qMax(1, narrowRows);
        EXPECT_NEAR(widths[i], expected, i + 1 < widths.size() ? 2.0 : double(widths.size())) << "column " << i;
    }
    return scrolls;
}

class GoodsGrid : public AppFixture {
protected:
    std::unique_ptr<TFmMain> w;

    void SetUp() override {
        AppFixture::SetUp();
        WriteLoopbackConfig();
    }
    void TearDown() override {
        w.reset();
        AppFixture::TearDown();
    }
    // A new main window at its own size, holding these goods.
    void Open(const QVector<GoodsRow>& rows) {
        w = NewMain();
        w->dsMemTable->SetRows(rows);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    platform::GridView* view() const { return w->uiView; }
    // The view index of a record's cell (invalid while the record is not shown).
    QModelIndex Cell(int record, int column) const {
        return view()->ViewIndex(w->dsDataSource->mapFromSource(w->dsMemTable->index(record, column)));
    }
    bool Shown(int record) const { return Cell(record, FieldIntcode).isValid(); }
    int CurrentRecord() const {
        const QModelIndex data = view()->DataIndex(view()->currentIndex());
        return data.isValid() ? w->dsDataSource->mapToSource(data).row() : -1;
    }
    QLineEdit* OpenEditor() const {
        for (QLineEdit* e : view()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // A click on a record's cell, and the pause after it that tells it was no double-click.
    void ClickCell(int record, int column) {
        const QModelIndex cell = Cell(record, column);
        ASSERT_TRUE(cell.isValid()) << "record " << record << " is not shown";
        view()->scrollTo(cell);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, view()->visualRect(cell).center());
        WaitClickOver();
    }
    // Where a record's cell shows in the window (scrolled into view first).
    QPoint CellInWindow(int record, int column) {
        const QModelIndex cell = Cell(record, column);
        EXPECT_TRUE(cell.isValid()) << "record " << record << " is not shown";
        view()->scrollTo(cell);
        return view()->viewport()->mapTo(w.get(), view()->visualRect(cell).center());
    }
    // A click or a double-click at a point of the window as the window system
    // delivers it: the press takes the focus first, and Qt forms the
    // double-click from the second press.
    void WindowClick(QPoint at, bool twice = false) {
        if (twice)
            QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The user pauses: a click or double-click under way is over.
    void WaitClickOver() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view()->InGesture(); }, 5000)) << "the click never ended";
    }
    // Types into the open editor (all its text replaced), or into the grid, which opens one.
    void Type(const QString& text) {
        QLineEdit* editor = OpenEditor();
        if (editor) {
            editor->selectAll();
            KeyClicks(editor, text);
            return;
        }
        KeyClicks(view(), text.left(1));
        editor = OpenEditor();
        ASSERT_NE(editor, nullptr) << "typing opened no editor";
        KeyClicks(editor, text.mid(1));
    }
    // A key to the open editor, else to the grid.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = OpenEditor();
        QTest::keyClick(target ? target : static_cast<QWidget*>(view()), key, modifiers);
    }
    // A right click as the window system delivers it: the press, the menu request, the release.
    static void RightClick(QWidget* target, QPoint at) {
        QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, at);
    }
    platform::GridHeader* Header() const { return static_cast<platform::GridHeader*>(view()->horizontalHeader()); }
    void ClickHeader(int column) {
        QTest::mouseClick(Header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(Header()->sectionViewportPosition(column) + 8, Header()->height() / 2));
    }
    // Opens a column's filter drop-down with a click on its button.
    platform::GridFilterPopup* OpenDropDown(int column) {
        QTest::mouseClick(Header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          Header()->FilterButtonRect(column).center());
        return qobject_cast<platform::GridFilterPopup*>(QApplication::activePopupWidget());
    }
    // A click on an entry of an open drop-down.
    void ClickEntry(platform::GridFilterPopup* popup, const QString& text) {
        const int row = popup->ShownEntries().indexOf(text);
        ASSERT_GE(row, 0) << text.toStdString();
        const QModelIndex entry = popup->uiList->model()->index(row, 0);
        popup->uiList->scrollTo(entry);
        QTest::mouseClick(popup->uiList->viewport(), Qt::LeftButton, Qt::NoModifier,
                          popup->uiList->visualRect(entry).center());
        QApplication::processEvents();
    }
    // Filters a column by one of its values, picked with the mouse from its drop-down.
    void PickFilterValue(int column, const QString& value) {
        platform::GridFilterPopup* popup = OpenDropDown(column);
        ASSERT_NE(popup, nullptr) << "no drop-down";
        ClickEntry(popup, value);
    }
    // Opens a column's custom filter through its drop-down's "(Настроить...)";
    // `inspect` works the dialog before it closes.
    void WithCustomFilter(int column, const std::function<void(platform::GridCustomFilterDialog&)>& inspect) {
        platform::GridFilterPopup* popup = OpenDropDown(column);
        ASSERT_NE(popup, nullptr) << "no drop-down";
        const int windows = RunWithModal([&] { ClickEntry(popup, QString::fromUtf8("(Настроить...)")); },
                                         [&](QWidget* modal) {
                                             auto* dialog = qobject_cast<platform::GridCustomFilterDialog*>(modal);
                                             ASSERT_NE(dialog, nullptr);
                                             inspect(*dialog);
                                         });
        EXPECT_EQ(windows, 1);
    }
    // The view row of the group row over a record (its first level).
    int GroupRowOf(int record) const {
        for (int r = Cell(record, 0).row(); r >= 0; --r)
            if (view()->GroupModel()->Kind(r) == platform::GridGroupModel::GroupRow) return r;
        return -1;
    }
    // The record on the grid's last data row.
    int LastShownRecord() const {
        for (int r = view()->model()->rowCount() - 1; r >= 0; --r) {
            const QModelIndex data = view()->DataIndex(view()->model()->index(r, 0));
            if (data.isValid()) return w->dsDataSource->mapToSource(data).row();
        }
        return -1;
    }
    // A click on the open/close sign of a group row.
    void ClickGroupSign(int viewRow) {
        const QRect rect = view()->visualRect(view()->model()->index(viewRow, 0));
        const int indent = 6 + view()->GroupModel()->Level(viewRow) * 16;
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + indent + 4, rect.center().y()));
    }
    // Picks a command of a popup menu with the mouse.
    void ClickMenuEntry(const QString& text) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu open";
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text) action = a;
        ASSERT_NE(action, nullptr) << text.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    }
    // A command of the grid's own menu (a right click on the rows).
    void TableCommand(const char* text) {
        const QPoint at = view()->viewport()->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &click);
        ClickMenuEntry(QString::fromUtf8(text));
    }
    // A command of the menu bar's "Номенклатура".
    void GoodsCommand(const char* text) {
        QMenuBar* bar = w->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(w->cmGoods->menuAction()).center());
        ClickMenuEntry(QString::fromUtf8(text));
    }
    // A key pressed on a record the user clicked (or a Ctrl+click on another),
    // then the row menu's "Удалить" answered "Да".
    struct KeyThenDelete {
        const char* what;
        int from;                         // the record clicked first
        Qt::Key key;                      // then pressed (Qt::Key_unknown: none)
        Qt::KeyboardModifiers modifiers;  //
        int ctrlClick;                    // then a Ctrl+click on this record (-1: none)
        int lands;                        // the record the cursor is on then (-1: one a page away)
        QVector<int> alsoRemoved;         // what "Удалить" takes besides that record
        bool leavesSight;                 // the record clicked first is out of sight then
        int column = FieldName;           // the cell clicked first
    };
    // Opens the goods (their codes all differ), arranges the grid, plays the
    // case and checks that exactly the records the user has selected go.
    void ExpectKeyThenDelete(const QVector<GoodsRow>& goods, const KeyThenDelete& k,
                             const std::function<void()>& arrange = {}) {
        SCOPED_TRACE(k.what);
        Open(goods);
        if (arrange) arrange();
        ClickCell(k.from, k.column);
        if (k.key != Qt::Key_unknown) Press(k.key, k.modifiers);
        if (k.ctrlClick >= 0) {
            const QModelIndex cell = Cell(k.ctrlClick, FieldName);
            view()->scrollTo(cell);
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view()->visualRect(cell).center());
            WaitClickOver();
        }
        const int landed = CurrentRecord();
        if (k.lands >= 0) {
            EXPECT_EQ(landed, k.lands);
        } else {
            EXPECT_GE(landed, 0) << "the cursor left the records";
            EXPECT_NE(landed, k.from) << "the cursor stayed";
        }
        if (k.leavesSight) {
            ASSERT_FALSE(view()->viewport()->rect().intersects(view()->visualRect(Cell(k.from, FieldName))))
                << "the grid is too short for the case";
        }
        dialogs.answer = QMessageBox::Yes;
        TableCommand("Удалить");
        // The codes of the records that went, and of those that should have.
        QSet<QString> left;
        for (const GoodsRow& row : w->dsMemTable->Rows()) left.insert(row.intcode);
        QStringList gone, expected;
        for (int r = 0; r < goods.size(); ++r) {
            if (!left.contains(goods[r].intcode)) gone << goods[r].intcode;
            if (r == landed || k.alsoRemoved.contains(r)) expected << goods[r].intcode;
        }
        EXPECT_EQ(gone.join(' ').toStdString(), expected.join(' ').toStdString()) << "the codes of the records removed";
        w.reset();
    }
    platform::GridFilterBar* Bar() const { return view()->FilterBar(); }
    void ExpectTable(const QVector<GoodsRow>& expected, const char* what) {
        ASSERT_EQ(w->dsMemTable->rowCount(), expected.size()) << what;
        for (int r = 0; r < expected.size(); ++r) {
            const GoodsRow& got = w->dsMemTable->Row(r);
            EXPECT_TRUE(got == expected[r])
                << what << ": record " << r << " is " << got.intcode.toStdString() << " " << got.name.toStdString()
                << " " << got.barcode.toStdString() << " " << got.dept.value_or(-1) << " " << got.price.value_or(-1);
        }
    }
};

}  // namespace apptest
