// The goods grid grouped and sorted, as a user works it: a header dragged into
// the group-by box, edits with Tab and Enter inside groups and under sorting,
// deletion of rows selected inside groups, what uploads and saves take, and
// keys that reach only the record the user sees (typing on a group row or a
// group footer, Ctrl with the cursor keys, Ctrl+Home, Home and End).
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "GridTestSupport.h"
#include "core/Codepage.h"
#include "platform/grid/GridView.h"
#include "test_transfers_support.h"

using platform::GridGroupModel;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

GoodsRow Goods(const char* intcode, const char* name, int dept, double price) {
    GoodsRow r;
    r.intcode = U(intcode);
    r.name = U(name);
    r.dept = dept;
    r.price = price;
    return r;
}

class GoodsGroups : public apptest::AppFixture {
protected:
    std::unique_ptr<TFmMain> w;
    void SetUp() override {
        AppFixture::SetUp();
        WriteLoopbackConfig();
        w = NewMain();
        w->dsMemTable->SetRows({Goods("1", "Хлеб", 2, 30.0), Goods("2", "Молоко", 1, 75.5), Goods("3", "Соль", 2, 10.0),
                                Goods("4", "Чай", 1, 120.0), Goods("5", "Сок", 3, 95.0)});
        w->resize(760, 480);
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        w.reset();
        AppFixture::TearDown();
    }
    platform::GridView* view() const { return w->uiView; }
    // The table row (record) behind a view index.
    int Record(const QModelIndex& viewIndex) const {
        return w->dsDataSource->mapToSource(view()->DataIndex(viewIndex)).row();
    }
    // The view row that shows a record.
    int ViewRow(int record) const {
        return view()->ViewIndex(w->dsDataSource->mapFromSource(w->dsMemTable->index(record, 0))).row();
    }
    void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    // The cell editor open in the grid, if any (closed ones are hidden until deleted).
    QLineEdit* OpenEditor() const {
        for (QLineEdit* e : view()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Types a text into the current cell and ends the editor with a key.
    void Type(const char* text, Qt::Key end) {
        // Tab and Enter leave an editor open on the next cell; otherwise typing opens one.
        if (QLineEdit* open = OpenEditor()) {
            open->selectAll();
            QTest::keyClicks(open, text);
        } else {
            QTest::keyClicks(view(), text);
        }
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, end);
    }
};

TEST_F(GoodsGroups, HeaderDraggedIntoTheBoxGroupsAndOutOfItUngroups) {
    platform::GridGroupByBox* box = view()->GroupByBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(view()->IsGroupByBoxVisible());
    QHeaderView* header = view()->horizontalHeader();
    QWidget* sections = header->viewport();
    auto dragHeader = [&](int column, QPoint boxPoint) {
        const QPoint from(header->sectionViewportPosition(column) + 10, header->height() / 2);
        const QPoint to = sections->mapFromGlobal(box->mapToGlobal(boxPoint));
        Mouse(sections, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(sections, QEvent::MouseMove, from + QPoint(0, -header->height()), Qt::LeftButton);
        Mouse(sections, QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(sections, QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    dragHeader(FieldDept, QPoint(box->width() - 20, box->height() / 2));
    EXPECT_EQ(view()->GroupColumns(), QVector<int>{FieldDept});
    ASSERT_EQ(view()->model(), view()->GroupModel());
    EXPECT_EQ(view()->model()->index(0, 0).data().toString(), U("Отдел : 1 (2)"));
    EXPECT_EQ(view()->model()->headerData(FieldName, Qt::Horizontal).toString(), U("Наименование"));
    // The drop is no click: nothing was sorted.
    EXPECT_FALSE(header->isSortIndicatorShown());
    // A second level, dropped in front of the first.
    dragHeader(FieldPrice, view()->GroupByBox()->ItemRect(0).topLeft() + QPoint(2, 2));
    EXPECT_EQ(view()->GroupColumns(), (QVector<int>{FieldPrice, FieldDept}));

    // Inside the box: the first item dragged behind the second, then out of the box.
    auto dragItem = [&](int level, QPoint to) {
        const QPoint from = box->ItemRect(level).center();
        Mouse(box, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(box, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Mouse(box, QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    dragItem(0, QPoint(box->ItemRect(1).right() + 10, box->ItemRect(1).center().y()));
    EXPECT_EQ(view()->GroupColumns(), (QVector<int>{FieldDept, FieldPrice}));
    dragItem(1, QPoint(box->width() / 2, box->height() + 40));
    EXPECT_EQ(view()->GroupColumns(), QVector<int>{FieldDept});
    dragItem(0, QPoint(box->width() / 2, box->height() + 40));
    EXPECT_TRUE(view()->GroupColumns().isEmpty());
    EXPECT_EQ(view()->model(), w->dsDataSource);
    // Column widths and the hidden VALID column survive the change of model.
    EXPECT_TRUE(view()->isColumnHidden(FieldValid));
    EXPECT_GT(header->sectionSize(FieldName), header->sectionSize(FieldIntcode));
}

TEST_F(GoodsGroups, HeaderMenuGroupsAndHidesTheBox) {
    QMenu menu;
    view()->FillHeaderMenu(menu, FieldDept);
    QAction* add = nullptr;
    QAction* box = nullptr;
    QAction* footer = nullptr;
    QAction* groupFooters = nullptr;
    for (QAction* a : menu.actions()) {
        if (a->text() == U("Добавить колонку в группировку")) add = a;
        if (a->text() == U("Окно группировки")) box = a;
        if (a->text() == U("Результирующая строка")) footer = a;
        if (a->text() == U("Результирующая строка для группы")) groupFooters = a;
    }
    ASSERT_TRUE(add && box && footer && groupFooters);
    add->trigger();
    EXPECT_EQ(view()->GroupColumns(), QVector<int>{FieldDept});
    box->trigger();
    EXPECT_FALSE(view()->IsGroupByBoxVisible());
    footer->trigger();
    EXPECT_TRUE(view()->IsFooterVisible());
    groupFooters->trigger();
    EXPECT_TRUE(view()->GroupFootersVisible());
    // A grouped column is not offered again.
    QMenu again;
    view()->FillHeaderMenu(again, FieldDept);
    for (QAction* a : again.actions()) {
        if (a->text() == U("Добавить колонку в группировку")) {
            EXPECT_FALSE(a->isEnabled());
        }
    }

    // The group footer cell's menu picks the group summary.
    QMenu cell;
    view()->FillGroupFooterMenu(cell, FieldPrice);
    cell.actions().first()->trigger();
    int footerRow = -1;
    for (int r = 0; r < view()->model()->rowCount() && footerRow < 0; ++r)
        if (view()->GroupModel()->Kind(r) == GridGroupModel::GroupFooterRow) footerRow = r;
    ASSERT_GE(footerRow, 0);
    EXPECT_EQ(view()->model()->index(footerRow, FieldPrice).data().toString(),
              QLocale().toString(75.5 + 120.0, 'f', 2));
}

TEST_F(GoodsGroups, EditTabAndEnterInsideGroups) {
    view()->AddGroupColumn(FieldDept);
    // Department 1: Молоко, Чай; 2: Хлеб, Соль; 3: Сок.
    view()->setFocus();
    view()->setCurrentIndex(view()->model()->index(ViewRow(3), FieldPrice));
    // Tab from a group's last cell passes over the next group row.
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_EQ(Record(view()->currentIndex()), 0);
    EXPECT_EQ(view()->currentIndex().column(), int(FieldIntcode));
    QTest::keyClick(view(), Qt::Key_Backtab);
    EXPECT_EQ(Record(view()->currentIndex()), 3);

    // A new department moves the row to its group; it stays current and Tab goes on from it.
    view()->setCurrentIndex(view()->model()->index(ViewRow(0), FieldDept));
    Type("3", Qt::Key_Tab);
    EXPECT_EQ(w->dsMemTable->Row(0).dept, 3);
    EXPECT_EQ(Record(view()->currentIndex()), 0);
    EXPECT_EQ(view()->currentIndex().column(), int(FieldPrice));
    const QModelIndex group = view()->model()->index(view()->currentIndex().row() - 1, 0);
    EXPECT_EQ(group.data().toString(), U("Отдел : 3 (2)"));
    Type("31", Qt::Key_Return);
    EXPECT_EQ(w->dsMemTable->Row(0).price, 31.0);

    // Tab past the last row of the last group appends a row, shown in the empty value's group;
    // a code typed into it keeps it.
    view()->setCurrentIndex(view()->model()->index(view()->model()->rowCount() - 1, FieldPrice));
    QTest::keyClick(view(), Qt::Key_Tab);
    ASSERT_EQ(w->dsMemTable->rowCount(), 6);
    EXPECT_EQ(Record(view()->currentIndex()), 5);
    EXPECT_EQ(view()->model()->index(0, 0).data().toString(), U("Отдел :  (1)"));
    Type("6", Qt::Key_Return);

    // A collapsed group opens with the keys of a tree, and red cells stay red under grouping.
    view()->setCurrentIndex(view()->model()->index(0, 0));
    QTest::keyClick(view(), Qt::Key_Minus);
    EXPECT_FALSE(view()->GroupModel()->IsExpanded(0));
    QTest::keyClick(view(), Qt::Key_Plus);
    EXPECT_TRUE(view()->GroupModel()->IsExpanded(0));
    EXPECT_FALSE(w->ValidateAll());
    EXPECT_TRUE(view()->IsErrorCell(view()->model()->index(ViewRow(5), FieldName)));
    EXPECT_FALSE(view()->IsErrorCell(view()->model()->index(ViewRow(1), FieldName)));
    EXPECT_FALSE(view()->IsErrorCell(view()->model()->index(0, FieldName))) << "a group row is never red";
}

// Keys that jump through a grouped grid with group footers on land where the
// cursor shows, on a record typing then edits: Ctrl+End on the last record
// shown, Ctrl+Home on the first, never on a group footer row.
TEST_F(GoodsGroups, KeysThatJumpLandOnARecordNotOnAGroupFooter) {
    view()->AddGroupColumn(FieldDept);
    view()->SetGroupFootersVisible(true);
    // Department 1: Молоко, Чай; 2: Хлеб, Соль; 3: Сок; each group with its footer.
    auto groupRowOf = [this](int record) {
        for (int r = ViewRow(record); r >= 0; --r)
            if (view()->GroupModel()->Kind(r) == GridGroupModel::GroupRow) return r;
        return -1;
    };
    struct Case {
        const char* what;
        int collapsed;  // the group of this record is collapsed, -1: none
        int from;       // the record the cursor starts on
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int record;  // the record it lands on
        int column;  // and its column; -1: on the group row over the record
    };
    const Case cases[] = {
        {"Ctrl+End", -1, 1, Qt::Key_End, Qt::ControlModifier, 4, FieldPrice},
        {"Ctrl+Home", -1, 4, Qt::Key_Home, Qt::ControlModifier, 1, FieldIntcode},
        {"Ctrl+End, the last group collapsed", 4, 1, Qt::Key_End, Qt::ControlModifier, 2, FieldPrice},
        {"Ctrl+Home, the first group collapsed", 1, 4, Qt::Key_Home, Qt::ControlModifier, 0, FieldIntcode},
        {"Page Down to the bottom", -1, 1, Qt::Key_PageDown, Qt::NoModifier, 4, FieldName},
        {"arrow down past a group's footer", -1, 3, Qt::Key_Down, Qt::NoModifier, 0, -1},
        {"arrow up past the footer above", -1, 0, Qt::Key_Up, Qt::NoModifier, 3, FieldIntcode},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        view()->ExpandAllGroups();
        view()->setFocus();
        if (k.key == Qt::Key_Up) {
            // From the group row over the record.
            view()->setCurrentIndex(view()->model()->index(groupRowOf(k.from), 0));
        } else {
            view()->setCurrentIndex(view()->model()->index(ViewRow(k.from), FieldName));
        }
        if (k.collapsed >= 0) view()->SetGroupExpanded(groupRowOf(k.collapsed), false);
        QTest::keyClick(view(), k.key, k.modifiers);
        const QModelIndex current = view()->currentIndex();
        if (k.column < 0) {
            EXPECT_EQ(current.row(), groupRowOf(k.record));
            continue;
        }
        ASSERT_EQ(view()->GroupModel()->Kind(current.row()), GridGroupModel::DataRow)
            << "row " << current.row() << ": " << current.data().toString().toStdString();
        EXPECT_EQ(Record(current), k.record);
        EXPECT_EQ(current.column(), k.column);
        // A letter typed there edits that cell; the cursor jumps nowhere.
        QTest::keyClicks(view(), "a");
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr) << "typing opened no editor";
        EXPECT_EQ(Record(view()->currentIndex()), k.record);
        EXPECT_TRUE(view()->visualRect(view()->currentIndex()).intersects(editor->geometry()));
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(OpenEditor(), nullptr);
    }
}

// Plain Home and End (no Ctrl) in a grouped grid keep the cursor on its
// record's row, at the first or last column, wherever the row lies among the
// group rows and group footers.
TEST_F(GoodsGroups, HomeAndEndStayOnTheRecordsRow) {
    view()->AddGroupColumn(FieldDept);
    view()->SetGroupFootersVisible(true);
    // Department 1: Молоко, Чай; 2: Хлеб, Соль; 3: Сок; each group with its footer.
    const struct {
        const char* what;
        int record;
        Qt::Key key;
        int column;  // where the cursor goes in the record's row
    } cases[] = {
        {"Home on the first record", 1, Qt::Key_Home, FieldIntcode},
        {"End on the first record", 1, Qt::Key_End, FieldPrice},
        {"Home on a group's last record", 3, Qt::Key_Home, FieldIntcode},
        {"End on a group's last record", 3, Qt::Key_End, FieldPrice},
        {"Home on the middle group's first record", 0, Qt::Key_Home, FieldIntcode},
        {"End on the middle group's first record", 0, Qt::Key_End, FieldPrice},
        {"Home on the last record", 4, Qt::Key_Home, FieldIntcode},
        {"End on the last record", 4, Qt::Key_End, FieldPrice},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view()->visualRect(view()->model()->index(ViewRow(k.record), FieldName)).center());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !view()->InGesture(); }, 5000));
        ASSERT_EQ(Record(view()->currentIndex()), k.record);
        QTest::keyClick(view(), k.key);
        const QModelIndex current = view()->currentIndex();
        EXPECT_EQ(current.row(), ViewRow(k.record));
        EXPECT_EQ(Record(current), k.record);
        EXPECT_EQ(current.column(), k.column);
    }
}

TEST_F(GoodsGroups, DeleteTakesTheRowsSelectedInsideGroups) {
    view()->AddGroupColumn(FieldDept);
    auto* selection = view()->selectionModel();
    // Чай and Соль, in two groups, and a group row that holds no record.
    for (int record : {3, 2})
        selection->select(view()->model()->index(ViewRow(record), FieldName), QItemSelectionModel::Select);
    selection->select(view()->model()->index(0, 0), QItemSelectionModel::Select);
    dialogs.answer = QMessageBox::Yes;
    w->pmDeleteClick();
    ASSERT_EQ(w->dsMemTable->rowCount(), 3);
    QStringList names;
    for (const GoodsRow& r : w->dsMemTable->Rows()) names << r.name;
    EXPECT_EQ(names, (QStringList{U("Хлеб"), U("Молоко"), U("Сок")}));
    EXPECT_EQ(view()->model()->index(0, 0).data().toString(), U("Отдел : 1 (1)"));
}

TEST_F(GoodsGroups, UploadAndSaveTakeEveryRowInTheGroupsOrder) {
    view()->AddGroupColumn(FieldDept);
    view()->SortBy(FieldName, Qt::AscendingOrder);
    // Department 2 collapsed and department 3 filtered out: their rows travel all the same.
    view()->SetGroupExpanded(ViewRow(1) + 2, false);
    auto* filter = view()->FilterModel();
    filter->SetColumnFilter(FieldDept, platform::GridColumnFilter{{{platform::GridFilterOp::NotEquals, "3"}}, false});
    ASSERT_FALSE(view()->GroupModel()->IsExpanded(3));
    ASSERT_EQ(view()->model()->rowCount(), 4);
    // Groups 1 (Молоко, Чай) and 2 (Соль, Хлеб), then the filtered Сок.
    EXPECT_EQ(w->DisplayRows(), (QVector<int>{1, 3, 2, 0, 4}));

    w->PackGoods();
    const auto records = transfers_test::takeRecords(w->FGoodsBuffer);
    ASSERT_EQ(records.size(), 6u);
    const char* order[] = {"", "2", "4", "3", "1", "5"};
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].intcode, order[i]) << i;

    const QString csv = Path("grouped.csv");
    w->SaveToCsv(csv);
    const QStringList lines =
        platform::FromAnsi(apptest::ReadAll(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith(QString::fromLatin1(order[i]) + ';')) << lines[i].toStdString();
}

// With the grid sorted by a column, a new value in that column re-sorts the
// rows: the edited row stays current and Tab/Enter go on from it, never into
// the row that took its place.
TEST_F(GoodsGroups, EditsUnderASortedGridFollowTheEditedRow) {
    struct Case {
        const char* what;
        int column;
        const char* text;  // sorts the edited row elsewhere
        Qt::Key key;
        bool filtered;         // a column filter on the department
        int nextColumn;        // where the cursor goes on in the edited row, -1: the next row's first cell
        bool grouped = false;  // grouped by department: the row moves within its group
    };
    const Case cases[] = {
        {"name, Tab", FieldName, "0", Qt::Key_Tab, false, FieldBarcode},
        {"name, Enter", FieldName, "0", Qt::Key_Return, false, FieldBarcode},
        {"code, Tab", FieldIntcode, "0", Qt::Key_Tab, false, FieldName},
        {"code, Enter", FieldIntcode, "0", Qt::Key_Return, false, FieldName},
        {"price, Tab", FieldPrice, "1", Qt::Key_Tab, false, -1},
        {"price, Enter", FieldPrice, "1", Qt::Key_Return, false, -1},
        {"name under a filter, Tab", FieldName, "0", Qt::Key_Tab, true, FieldBarcode},
        {"price under a filter, Enter", FieldPrice, "1", Qt::Key_Return, true, -1},
        {"name inside groups, Tab", FieldName, "0", Qt::Key_Tab, false, FieldBarcode, true},
        {"price inside groups, Enter", FieldPrice, "1", Qt::Key_Return, false, -1, true},
    };
    auto* filter = view()->FilterModel();
    for (const Case& k : cases) {
        w->dsMemTable->SetRows({Goods("1", "Хлеб", 2, 30.0), Goods("2", "Молоко", 1, 75.5), Goods("3", "Соль", 2, 10.0),
                                Goods("4", "Чай", 2, 120.0), Goods("5", "Сок", 3, 95.0)});
        if (k.filtered)
            filter->SetColumnFilter(FieldDept,
                                    platform::GridColumnFilter{{{platform::GridFilterOp::Equals, "2"}}, false});
        else
            filter->ClearColumnFilters();
        view()->SetGroupColumns(k.grouped ? QVector<int>{FieldDept} : QVector<int>{});
        view()->SortBy(k.column, Qt::AscendingOrder);
        view()->setFocus();
        // Чай (record 3) sorts last or near it by each of the columns; the edit takes it to the front.
        view()->setCurrentIndex(view()->model()->index(ViewRow(3), k.column));
        Type(k.text, k.key);
        if (k.grouped)
            EXPECT_EQ(view()->GroupModel()->Kind(ViewRow(3) - 1), GridGroupModel::GroupRow) << k.what << ": re-sorted";
        else
            EXPECT_EQ(Record(view()->model()->index(0, 0)), 3) << k.what << ": re-sorted";
        const QModelIndex current = view()->currentIndex();
        if (k.nextColumn >= 0) {
            EXPECT_EQ(Record(current), 3) << k.what;
            EXPECT_EQ(current.column(), k.nextColumn) << k.what;
        } else {
            EXPECT_EQ(current.row(), ViewRow(3) + 1) << k.what << ": the row after the edited one";
            EXPECT_EQ(current.column(), int(FieldIntcode)) << k.what;
        }
        // The next keystrokes edit the cell the cursor moved to, and nothing else.
        if (QLineEdit* editor = OpenEditor()) QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(w->dsMemTable->Row(2).name, U("Соль")) << k.what;
    }
}

// An edit that takes the row out of a column filter leaves it shown while
// the cursor is on it: Tab and Enter open the next editor on the same record,
// grouped or not; the filter hides it once the user has clicked another record.
TEST_F(GoodsGroups, EditThatWouldHideTheRowKeepsItUntilTheUserMovesOn) {
    auto* filter = view()->FilterModel();
    filter->SetColumnFilter(FieldDept, platform::GridColumnFilter{{{platform::GridFilterOp::Equals, "2"}}, false});
    for (bool grouped : {false, true}) {
        view()->SetGroupColumns(grouped ? QVector<int>{FieldName} : QVector<int>{});
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
            SCOPED_TRACE(testing::Message() << "grouped " << grouped << " key " << int(key));
            w->dsMemTable->setData(w->dsMemTable->index(0, FieldDept), "2");
            ASSERT_EQ(w->dsDataSource->rowCount(), 2);
            view()->setFocus();
            view()->setCurrentIndex(view()->model()->index(ViewRow(0), FieldDept));
            Type("1", key);
            EXPECT_EQ(w->dsMemTable->Row(0).dept, 1);
            EXPECT_EQ(w->dsDataSource->rowCount(), 2);
            ASSERT_NE(OpenEditor(), nullptr);
            EXPECT_EQ(Record(view()->currentIndex()), 0);
            EXPECT_EQ(view()->currentIndex().column(), int(FieldPrice));
            QTest::keyClick(OpenEditor(), Qt::Key_Escape);

            QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view()->visualRect(view()->model()->index(ViewRow(2), FieldName)).center());
            EXPECT_EQ(Record(view()->currentIndex()), 2);
            EXPECT_EQ(w->dsDataSource->rowCount(), 2) << "no row moves until the click is over";
            EXPECT_TRUE(QTest::qWaitFor([this] { return !view()->InGesture(); }, 5000));
            EXPECT_EQ(Record(view()->currentIndex()), 2);
            EXPECT_EQ(w->dsDataSource->rowCount(), 1);
            EXPECT_EQ(w->dsMemTable->Row(2).dept, 2);
        }
    }
}

// ---- keys in a grouped grid reach only the record the user sees --------------------------

// The goods grid of a main window at its own size, grouped by department
// with group footers on, driven with the mouse and the keys.
class GroupedGoods : public apptest::GoodsGrid {
protected:
    void Group(int column = FieldDept) {
        view()->AddGroupColumn(column);
        view()->SetGroupFootersVisible(true);
    }
    // The group footer row under a record's group (its first level).
    int GroupFooterRowOf(int record) const {
        for (int r = Cell(record, 0).row(); r < view()->model()->rowCount(); ++r)
            if (view()->GroupModel()->Kind(r) == GridGroupModel::GroupFooterRow) return r;
        return -1;
    }
    // A click on a cell of a row that holds no record; on a group row it
    // falls beside the open/close sign.
    void ClickRow(int viewRow, int column) {
        const QModelIndex cell = view()->model()->index(viewRow, column);
        view()->scrollTo(cell);
        QRect rect = view()->visualRect(cell);
        if (view()->GroupModel()->Kind(viewRow) == GridGroupModel::GroupRow) rect.setLeft(rect.left() + 60);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + 8, rect.center().y()));
        WaitClickOver();
    }
};

// Typing where no record is (a group row, a group footer row) changes no
// record: the first letter would otherwise find a record of another group by
// its value, out of sight, and the rest would edit it. Typing on a record
// still edits it.
TEST_F(GroupedGoods, TypingOnAGroupRowOrAGroupFooterChangesNoRecord) {
    // Department 1: Молоко, Чай; 2: Хлеб, Соль; 3: Сок.
    const QVector<GoodsRow> five = {Goods("1", "Хлеб", 2, 30.0), Goods("2", "Молоко", 1, 75.5),
                                    Goods("3", "Соль", 2, 10.0), Goods("4", "Чай", 1, 120.0),
                                    Goods("5", "Сок", 3, 95.0)};
    const struct {
        const char* what;
        bool footer;       // the first group's footer row, else its group row
        int column;        // the cell clicked
        const char* text;  // typed, then Enter; its first letter starts Соль's value in that column
    } cases[] = {
        {"a group row", false, FieldName, "301"},
        {"a group footer's price", true, FieldPrice, "12"},
        {"a group footer's name", true, FieldName, "Сыр"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Open(five);
        Group();
        const int row = k.footer ? GroupFooterRowOf(1) : GroupRowOf(1);
        ASSERT_GE(row, 0);
        ClickRow(row, k.column);
        ASSERT_EQ(view()->currentIndex().row(), row);
        apptest::KeyClicks(view(), U(k.text));
        Press(Qt::Key_Return);
        ExpectTable(five, k.what);
        if (QLineEdit* editor = OpenEditor()) QTest::keyClick(editor, Qt::Key_Escape);

        ClickCell(3, FieldName);
        Type(U("Кофе"));
        Press(Qt::Key_Return);
        QVector<GoodsRow> edited = five;
        edited[3].name = U("Кофе");
        ExpectTable(edited, "typed on a record");
        w.reset();
    }
}

// A key that moves the cursor selects the record it lands on, Ctrl held or
// not, so "Удалить" takes that record and never the one the user left, out of
// sight by then; Shift extends the selection and Ctrl+click adds to it.
TEST_F(GroupedGoods, KeyThatMovesTheCursorSelectsTheRecordDeleteThenTakes) {
    // Department 1: records 0, 3, ..., 117; 2: 1, 4, ..., 118; 3: 2, 5, ..., 119.
    // A page inside a group lands on one of its records.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    const KeyThenDelete cases[] = {
        {"Ctrl+End", 0, Qt::Key_End, ctrl, -1, 119, {}, true},
        {"Ctrl+Home", 119, Qt::Key_Home, ctrl, -1, 0, {}, true},
        {"Ctrl+arrow down", 3, Qt::Key_Down, ctrl, -1, 6, {}, false},
        {"Ctrl+arrow up", 6, Qt::Key_Up, ctrl, -1, 3, {}, false},
        {"Ctrl+Page Down", 0, Qt::Key_PageDown, ctrl, -1, -1, {}, false},
        {"Ctrl+Page Up", 117, Qt::Key_PageUp, ctrl, -1, -1, {}, false},
        {"Shift+Ctrl+End extends", 113, Qt::Key_End, shiftCtrl, -1, 119, {113, 116}, false},
        {"Shift+Ctrl+Home extends", 6, Qt::Key_Home, shiftCtrl, -1, 0, {3, 6}, false},
        {"Shift+arrow down extends", 3, Qt::Key_Down, Qt::ShiftModifier, -1, 6, {3}, false},
        {"Ctrl+click adds", 5, Qt::Key_unknown, Qt::NoModifier, 7, 7, {5}, false},
        {"Ctrl+Tab past a group's end", 117, Qt::Key_Tab, ctrl, -1, 1, {}, false, FieldPrice},
        {"Ctrl+Shift+Tab back over a group's start", 1, Qt::Key_Backtab, shiftCtrl, -1, 117, {}, false, FieldIntcode},
    };
    for (const KeyThenDelete& k : cases) ExpectKeyThenDelete(apptest::ManyGoods(120), k, [this] { Group(); });
}

// Ctrl+Home shows the top of a grouped grid: the group rows over the first
// record too, not that record on the top line with its group's caption out of
// sight; when the rows above it are more than the grid shows, it stays in sight.
TEST_F(GroupedGoods, CtrlHomeShowsTheGroupRowsOverTheFirstRecord) {
    const struct {
        const char* what;
        int column;       // grouped by it
        int closed;       // the groups of records 0, 1, ... closed
        int first;        // the record Ctrl+Home lands on
        bool topInSight;  // the grid shows its top then
    } cases[] = {
        {"grouped by department", FieldDept, 0, 0, true},
        {"the first department closed", FieldDept, 1, 1, true},
        {"grouped by code, the first forty groups closed", FieldIntcode, 40, 40, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Open(apptest::ManyGoods());
        Group(k.column);
        for (int record = 0; record < k.closed; ++record) view()->SetGroupExpanded(GroupRowOf(record), false);
        ClickCell(59, FieldName);
        ASSERT_GT(view()->verticalScrollBar()->value(), 0) << "the grid is too short for the case";
        Press(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(CurrentRecord(), k.first);
        const QRect rows = view()->viewport()->rect();
        const QModelIndex current = view()->currentIndex();
        EXPECT_TRUE(rows.intersects(view()->visualRect(current))) << "the record left the grid's sight";
        if (k.topInSight) {
            EXPECT_EQ(view()->verticalScrollBar()->value(), 0);
            for (int r = 0; r < current.row(); ++r)
                EXPECT_TRUE(rows.intersects(view()->visualRect(view()->model()->index(r, 0)))) << "row " << r;
        }
        w.reset();
    }
}

// Home and End without Ctrl move along the record's row only: the grid stays
// where the user scrolled it, the top of the grid out of sight.
TEST_F(GroupedGoods, PlainHomeAndEndKeepTheScrollPosition) {
    Open(apptest::ManyGoods());
    Group();
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End}) {
        // A record in the middle of the grid's sight, the first records far above.
        view()->scrollTo(Cell(30, FieldName), QAbstractItemView::PositionAtCenter);
        ClickCell(30, FieldName);
        const int scrolled = view()->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0) << "the grid is too short for the case";
        Press(key);
        EXPECT_EQ(CurrentRecord(), 30);
        EXPECT_EQ(view()->currentIndex().column(), key == Qt::Key_Home ? FieldIntcode : FieldPrice);
        EXPECT_EQ(view()->verticalScrollBar()->value(), scrolled) << "key " << key;
    }
}

// ---- "Удалить" keeps the user's place ----------------------------------------------------

// "Удалить" answered "Да": the cursor goes on to the record that followed the
// deleted ones in the rows the user sees (below the lowest of them on screen,
// whatever order the records have in the table), or the one before them when
// they were last, in the column it was in; that record is selected, and the
// view stays where it was unless that record is out of sight.
TEST_F(GroupedGoods, DeleteLeavesTheCursorOnTheNextRecordAndTheViewWhereItWas) {
    // Grouped by department 1: records 0, 3, ..., 57; 2: 1, 4, ..., 58; 3: 2, 5, ..., 59.
    // Sorted by price from the highest, the records show from 59 down to 0.
    const struct {
        const char* what;
        bool grouped;
        bool sorted;
        int clicked;
        int column;       // of the click
        int shiftDowns;   // then Shift+arrow down, extending the selection
        int ctrlClicked;  // then a Ctrl+click on this record (-1: none)
        bool scrollAway;  // then the view scrolled to its end, the deleted records out of sight
        int lands;
    } cases[] = {
        {"a record in the middle", false, false, 30, FieldName, 0, -1, false, 31},
        {"a record's price", false, false, 30, FieldPrice, 0, -1, false, 31},
        {"three records in a row", false, false, 30, FieldName, 2, -1, false, 33},
        {"the last record", false, false, 59, FieldBarcode, 0, -1, false, 58},
        {"scrolled away from the record", false, false, 5, FieldDept, 0, -1, true, 6},
        {"sorted, two records apart, the lower one on screen clicked first", false, true, 24, FieldName, 0, 28, false,
         23},
        {"sorted, two records apart, the upper one on screen clicked first", false, true, 28, FieldPrice, 0, 24, false,
         23},
        {"grouped, a record in the middle of its group", true, false, 30, FieldName, 0, -1, false, 33},
        {"grouped, the last record of a group", true, false, 57, FieldIntcode, 0, -1, false, 1},
        {"grouped, the last two records of the last group", true, false, 56, FieldName, 1, -1, false, 53},
        {"grouped, scrolled away from the record", true, false, 3, FieldName, 0, -1, true, 6},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const QVector<GoodsRow> goods = apptest::ManyGoods(60);
        Open(goods);
        if (k.grouped) Group();
        if (k.sorted)
            apptest::HeaderCommand(view(), FieldPrice, {platform::GetGridText(platform::GridText::SortDescending)});
        // The record in the middle of the grid's sight.
        view()->scrollTo(Cell(k.clicked, k.column), QAbstractItemView::PositionAtCenter);
        ClickCell(k.clicked, k.column);
        for (int i = 0; i < k.shiftDowns; ++i) Press(Qt::Key_Down, Qt::ShiftModifier);
        if (k.ctrlClicked >= 0) {
            const QModelIndex cell = Cell(k.ctrlClicked, k.column);
            ASSERT_TRUE(view()->viewport()->rect().contains(view()->visualRect(cell))) << "the record is out of sight";
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view()->visualRect(cell).center());
            WaitClickOver();
        }
        if (k.scrollAway) view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
        const int scrolled = view()->verticalScrollBar()->value();
        const QString landsCode = goods[k.lands].intcode;

        // The menu of a right click on a record in sight (a click on a group
        // footer would open its summary menu); it leaves the selection as it is.
        QPoint at = view()->visualRect(view()->currentIndex()).center();
        for (int r = view()->rowAt(0);
             !view()->viewport()->rect().contains(at) && r >= 0 && r < view()->model()->rowCount(); ++r)
            if (view()->IsDataRow(r)) at = view()->visualRect(view()->model()->index(r, FieldName)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &click);
        dialogs.answer = QMessageBox::Yes;
        ClickMenuEntry(U("Удалить"));
        ASSERT_EQ(w->dsMemTable->rowCount(), goods.size() - 1 - k.shiftDowns - (k.ctrlClicked >= 0 ? 1 : 0));
        ASSERT_GE(CurrentRecord(), 0) << "the cursor left the records";
        EXPECT_EQ(w->dsMemTable->Row(CurrentRecord()).intcode.toStdString(), landsCode.toStdString()) << "the cursor";
        EXPECT_EQ(view()->currentIndex().column(), k.column) << "the cursor's column";
        QStringList selected;
        for (const QModelIndex& index : view()->selectionModel()->selectedIndexes()) {
            const QModelIndex data = view()->DataIndex(index);
            selected << (data.isValid() ? w->dsMemTable->Row(w->dsDataSource->mapToSource(data).row()).intcode
                                        : QStringLiteral("a group row"));
        }
        EXPECT_EQ(selected.join(' ').toStdString(), landsCode.toStdString()) << "selected";
        const QRect landed = view()->visualRect(view()->currentIndex());
        EXPECT_TRUE(view()->viewport()->rect().contains(landed)) << "the record is in sight";
        // Rows gone at the end of the grid let it scroll no further than what is left.
        if (!k.scrollAway) {
            EXPECT_EQ(view()->verticalScrollBar()->value(), qMin(scrolled, view()->verticalScrollBar()->maximum()))
                << "the view stays";
        }
        w.reset();
    }
}

// ---- rows that move into groups the user closed, or under a new caption ----------------

// Grouped by department, the user closes the group of the goods without a
// department, which a new row falls into, then picks "Добавить": the group
// opens, and the new row is shown and current (a closed group would make
// "Добавить" seem to do nothing).
TEST_F(GroupedGoods, AddOpensTheClosedGroupTheNewRowFallsInto) {
    QVector<GoodsRow> goods = apptest::ManyGoods(12);
    goods[4].dept.reset();  // no department
    Open(goods);
    Group();
    const int noDept = GroupRowOf(4);
    ASSERT_GE(noDept, 0);
    ClickGroupSign(noDept);
    ASSERT_FALSE(Shown(4)) << "the group did not close";
    ClickCell(7, FieldName);

    TableCommand("Добавить");
    const int added = goods.size();
    ASSERT_EQ(w->dsMemTable->rowCount(), added + 1);
    EXPECT_TRUE(Shown(added));
    EXPECT_TRUE(Shown(4)) << "the group of goods without a department opened";
    EXPECT_EQ(CurrentRecord(), added);
    EXPECT_TRUE(view()->viewport()->rect().intersects(view()->visualRect(Cell(added, FieldIntcode))))
        << "the new row is in sight";
}

// Grouped, with the grid not sorted: an edit ended by a click on another
// record holds the rows still only until the click is over; a department
// typed into a record afterwards and stored with Enter moves the record under
// its new group's caption.
TEST_F(GroupedGoods, DepartmentTypedAfterAClickEndedAnEditMovesTheRecordUnderItsNewGroup) {
    Open(apptest::ManyGoods(12));  // department 1: 0, 3, 6, 9; 2: 1, 4, 7, 10; 3: 2, 5, 8, 11
    Group(FieldDept);
    ClickCell(3, FieldName);
    Type(U("Батон"));
    ClickCell(5, FieldName);  // ends the edit
    EXPECT_EQ(w->dsMemTable->Row(3).name, U("Батон"));

    ClickCell(6, FieldDept);
    Type(U("3"));
    Press(Qt::Key_Return);
    ASSERT_EQ(w->dsMemTable->Row(6).dept, 3);
    // The record's row lies under the caption of department 3, before the next group.
    const int row = Cell(6, FieldName).row();
    const int caption = GroupRowOf(6);
    ASSERT_GE(caption, 0);
    EXPECT_EQ(view()->GroupModel()->index(caption, 0).data(GridGroupModel::GroupValueRole).toString().toStdString(),
              "3");
    EXPECT_EQ(caption, GroupRowOf(2)) << "record 6 is not in the group of record 2";
    EXPECT_LT(caption, row);
}

}  // namespace
