// The goods grid as a user edits it, with the mouse and the keys, under a
// filter, a sort and groups: the edited record stays in sight until the user
// moves to another one and no keystroke reaches a record the user did not move
// to; a row appended and left empty goes again, also when the next one is
// appended; what must be shown (a new row, faulty rows) switches the filter
// off instead of dropping it and opens every closed group holding it; a key
// that moves the cursor selects the record "Удалить" then takes.
#include <QFile>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "core/uGoodsCsv.h"

using platform::GridGroupModel;

namespace {

using apptest::Goods;
using apptest::ManyGoods;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Eight goods of departments 5 and 6.
QVector<GoodsRow> Catalogue() {
    return {Goods("5001", "Хлеб", 5, 30.0),   Goods("5002", "Молоко", 6, 75.5), Goods("5003", "Соль", 5, 10.0),
            Goods("5004", "Чай", 6, 120.0),   Goods("5005", "Сок", 5, 95.0),    Goods("5006", "Сыр", 5, 300.0),
            Goods("5007", "Масло", 5, 150.0), Goods("5008", "Кефир", 6, 60.0)};
}

// A typed text as the table stores it in a field.
void Store(GoodsRow& row, int column, const QString& text) {
    switch (column) {
    case FieldIntcode: row.intcode = text; break;
    case FieldName: row.name = text; break;
    case FieldBarcode: row.barcode = text; break;
    case FieldDept: row.dept = text.toInt(); break;
    case FieldPrice: row.price = text.toDouble(); break;
    default: break;
    }
}

class GridEdits : public apptest::GoodsGrid {};

// ---- an edit that takes the record out of the filter or moves it --------------------------

// The user edits record 5006 (record 5) and goes on with the keys or the
// mouse: the record stays shown while the cursor is on it, and whatever the
// user types next lands in the cell the cursor moved to.
TEST_F(GridEdits, EditedRecordStaysUntilTheUserMovesToAnother) {
    constexpr int Edited = 5;
    struct Case {
        const char* what;
        int filterColumn;  // picked from the drop-down, -1: none
        const char* filterValue;
        int sortColumn;       // a header click sorts by it (-1: none)
        int groupColumn;      // -1: none
        bool collapseTarget;  // the group of department 6 collapsed first
        int column;           // the cell of record 5 the user edits
        const char* text;
        QVector<Qt::Key> keys;  // then these keys
        int clickRecord;        // then a click on a cell (-1: none)
        int clickColumn;        //
        int atRecord;           // the cursor is on this cell then
        int atColumn;           //
        const char* next;       // typed there and ended with Enter
        int endRecord;          // the cursor is on this cell then
        int endColumn;          //
        bool hiddenOnceLeft;    // the filter hides record 5 once the user has left it
    };
    using K = QVector<Qt::Key>;
    const Case cases[] = {
        {"department filter, Tab", FieldDept, "5", -1, -1, false, FieldDept, "6", K{Qt::Key_Tab}, -1, 0, Edited,
         FieldPrice, "55", 6, FieldIntcode, true},
        {"department filter, Enter", FieldDept, "5", -1, -1, false, FieldDept, "6", K{Qt::Key_Return}, -1, 0, Edited,
         FieldPrice, "55", 6, FieldIntcode, true},
        {"department filter, Shift+Tab", FieldDept, "5", -1, -1, false, FieldDept, "6", K{Qt::Key_Backtab}, -1, 0,
         Edited, FieldBarcode, "4600", Edited, FieldDept, true},
        {"department filter, Shift+Tab past the first cell", FieldDept, "5", -1, -1, false, FieldDept, "6",
         K{Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab}, -1, 0, 4, FieldPrice, "55", 6,
         FieldIntcode, true},
        {"department filter, arrow down", FieldDept, "5", -1, -1, false, FieldDept, "6", K{Qt::Key_Down}, -1, 0, 6,
         FieldDept, "7", 6, FieldPrice, true},
        {"department filter, arrow up", FieldDept, "5", -1, -1, false, FieldDept, "6", K{Qt::Key_Up}, -1, 0, 4,
         FieldDept, "7", 4, FieldPrice, true},
        {"department filter, a click elsewhere", FieldDept, "5", -1, -1, false, FieldDept, "6", K{}, 0, FieldName, 0,
         FieldName, "Батон", 0, FieldBarcode, true},
        {"department filter, Enter, then a click elsewhere", FieldDept, "5", -1, -1, false, FieldDept, "6",
         K{Qt::Key_Return}, 2, FieldPrice, 2, FieldPrice, "55", 4, FieldIntcode, true},
        {"department filter, a click on a row below", FieldDept, "5", -1, -1, false, FieldDept, "6", K{}, 6, FieldName,
         6, FieldName, "Батон", 6, FieldBarcode, true},
        {"filter on another column, Tab", FieldDept, "5", -1, -1, false, FieldName, "Бри", K{Qt::Key_Tab}, -1, 0,
         Edited, FieldBarcode, "4600", Edited, FieldDept, false},
        {"sorted by name, department filter, Tab", FieldDept, "5", FieldName, -1, false, FieldDept, "6", K{Qt::Key_Tab},
         -1, 0, Edited, FieldPrice, "55", 0, FieldIntcode, true},
        {"sorted by the edited name, Tab", FieldDept, "5", FieldName, -1, false, FieldName, "Арбуз", K{Qt::Key_Tab}, -1,
         0, Edited, FieldBarcode, "4600", Edited, FieldDept, false},
        {"sorted by the edited department under its filter, Tab", FieldDept, "5", FieldDept, -1, false, FieldDept, "4",
         K{Qt::Key_Tab}, -1, 0, Edited, FieldPrice, "55", 0, FieldIntcode, true},
        {"grouped by department, Tab", -1, "", -1, FieldDept, false, FieldDept, "6", K{Qt::Key_Tab}, -1, 0, Edited,
         FieldPrice, "55", 7, FieldIntcode, false},
        {"grouped by department, the new group collapsed, Enter", -1, "", -1, FieldDept, true, FieldDept, "6",
         K{Qt::Key_Return}, -1, 0, Edited, FieldPrice, "55", 7, FieldIntcode, false},
        {"grouped by name, department filter, Tab", FieldDept, "5", -1, FieldName, false, FieldDept, "6",
         K{Qt::Key_Tab}, -1, 0, Edited, FieldPrice, "55", 0, FieldIntcode, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(Catalogue());
        if (k.filterColumn >= 0) PickFilterValue(k.filterColumn, U(k.filterValue));
        if (k.sortColumn >= 0) ClickHeader(k.sortColumn);
        if (k.groupColumn >= 0) view()->AddGroupColumn(k.groupColumn);
        if (k.collapseTarget) {
            ClickGroupSign(GroupRowOf(1));
            ASSERT_FALSE(Shown(1));
        }
        QVector<GoodsRow> expected = w->dsMemTable->Rows();

        ClickCell(Edited, k.column);
        Type(U(k.text));
        for (Qt::Key key : k.keys) Press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        if (k.clickRecord >= 0) ClickCell(k.clickRecord, k.clickColumn);
        Store(expected[Edited], k.column, U(k.text));
        EXPECT_EQ(CurrentRecord(), k.atRecord);
        EXPECT_EQ(view()->currentIndex().column(), k.atColumn);
        EXPECT_EQ(view()->selectionModel()->selectedIndexes(), QModelIndexList{view()->currentIndex()});
        EXPECT_EQ(Shown(Edited), k.atRecord == Edited || !k.hiddenOnceLeft) << "after the edit";

        Type(U(k.next));
        Press(Qt::Key_Return);
        Store(expected[k.atRecord], k.atColumn, U(k.next));
        EXPECT_EQ(CurrentRecord(), k.endRecord);
        EXPECT_EQ(view()->currentIndex().column(), k.endColumn);
        EXPECT_EQ(Shown(Edited), k.endRecord == Edited || !k.hiddenOnceLeft) << "at the end";
        ExpectTable(expected, k.what);
        if (QLineEdit* editor = OpenEditor()) QTest::keyClick(editor, Qt::Key_Escape);
        w.reset();
    }
}

// The user edits record 5006 (department 5), picks a filter it still passes
// (Отдел = 5) and, still on it, gives it department 6: the record stays shown
// while the user is on it, as after the first edit, and goes once the user
// clicks another record.
TEST_F(GridEdits, EditedRecordStaysShownThroughAFilterChangeAndAnEditThatFailsIt) {
    constexpr int Edited = 5;
    Open(Catalogue());
    ClickCell(Edited, FieldName);
    Type(U("Бри"));
    Press(Qt::Key_Return);
    Press(Qt::Key_Escape);
    ASSERT_EQ(CurrentRecord(), Edited);
    ASSERT_EQ(view()->currentIndex().column(), int(FieldBarcode));

    PickFilterValue(FieldDept, U("5"));
    ASSERT_TRUE(Shown(Edited));
    ASSERT_EQ(CurrentRecord(), Edited);
    Press(Qt::Key_Tab);
    Type(U("6"));
    Press(Qt::Key_Return);
    EXPECT_EQ(w->dsMemTable->Row(Edited).dept, 6);
    EXPECT_TRUE(Shown(Edited)) << "the user is still on it";
    EXPECT_EQ(CurrentRecord(), Edited);
    EXPECT_EQ(view()->currentIndex().column(), int(FieldPrice));
    Press(Qt::Key_Escape);

    ClickCell(0, FieldName);
    EXPECT_FALSE(Shown(Edited)) << "the filter hides the record the user left";
}

// ---- a click or double-click right after an edit that moves or hides its row -------------

// The user edits a record so that it moves (a sort), leaves the filter or
// changes group, or has an empty new row above, and at once clicks or
// double-clicks another record where it shows: that record gets what the user
// types next, whatever the edited record and the new row do meanwhile.
TEST_F(GridEdits, PressesRightAfterAnEditLandOnTheRecordUnderTheMouse) {
    enum class End { EditorOpen, Enter };
    struct Case {
        const char* what;
        int sortColumn;          // a header click sorts by it (-1: none)
        const char* deptFilter;  // department picked in the drop-down ("": none)
        bool grouped;            // by department
        bool newRowAbove;        // "Добавить" first: its empty row heads the grid
        int editRecord;          // double-clicked and given `editText` (-1: no edit)
        int editColumn;          //
        const char* editText;    //
        End end;                 //
        bool twice;              // then a double-click (else a click)
        int record;              // on this record's cell, where it shows before the press
        int column;              //
        const char* typed;       // then typed there, with Enter
    };
    // Terminal order: Хлеб 1, Молоко 2, Соль 1, Чай 2, Сахар 1, Кофе 2.
    const QVector<GoodsRow> start = {Goods("1", "Хлеб", 1, 30.0),  Goods("2", "Молоко", 2, 75.5),
                                     Goods("3", "Соль", 1, 10.0),  Goods("4", "Чай", 2, 120.0),
                                     Goods("5", "Сахар", 1, 95.0), Goods("6", "Кофе", 2, 300.0)};
    const Case cases[] = {
        {"sorted by department, editor open, a click on the fourth row's price", FieldDept, "", false, false, 0,
         FieldDept, "3", End::EditorOpen, false, 1, FieldPrice, "77"},
        {"sorted by department, editor open, a double-click on the fourth row's name", FieldDept, "", false, false, 0,
         FieldDept, "3", End::EditorOpen, true, 1, FieldName, "Кефир"},
        {"sorted by department, Enter, a double-click on the fourth row's name", FieldDept, "", false, false, 0,
         FieldDept, "3", End::Enter, true, 1, FieldName, "Кефир"},
        {"department filter, Enter, a double-click on the row below", -1, "1", false, false, 0, FieldDept, "2",
         End::Enter, true, 2, FieldName, "Мёд"},
        {"department filter, editor open, a click on the row below", -1, "1", false, false, 0, FieldDept, "2",
         End::EditorOpen, false, 2, FieldPrice, "77"},
        {"department filter, editor open, a double-click on the row below", -1, "1", false, false, 0, FieldDept, "2",
         End::EditorOpen, true, 2, FieldName, "Мёд"},
        {"grouped, editor open, a click below the record's new group", -1, "", true, false, 0, FieldDept, "2",
         End::EditorOpen, false, 4, FieldPrice, "77"},
        {"grouped, Enter, a double-click below", -1, "", true, false, 0, FieldDept, "2", End::Enter, true, 2, FieldName,
         "Мёд"},
        {"grouped, an empty new row above, a double-click", -1, "", true, true, -1, 0, "", End::Enter, true, 2,
         FieldName, "Мёд"},
        {"grouped, an empty new row above, a click", -1, "", true, true, -1, 0, "", End::Enter, false, 4, FieldPrice,
         "77"},
        {"sorted by name, an empty new row above, a click", FieldName, "", false, true, -1, 0, "", End::Enter, false, 2,
         FieldPrice, "77"},
        {"sorted by name, an empty new row above, a double-click", FieldName, "", false, true, -1, 0, "", End::Enter,
         true, 3, FieldName, "Мёд"},
        {"sorted by name, an empty new row above, an edit, a double-click", FieldName, "", false, true, 5, FieldName,
         "Яблоко", End::EditorOpen, true, 3, FieldName, "Мёд"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(start);
        if (k.sortColumn >= 0) ClickHeader(k.sortColumn);
        if (*k.deptFilter) PickFilterValue(FieldDept, U(k.deptFilter));
        if (k.grouped) view()->AddGroupColumn(FieldDept);
        QVector<GoodsRow> expected = start;
        if (k.newRowAbove) {
            ClickCell(0, FieldName);
            TableCommand("Добавить");
            ASSERT_EQ(CurrentRecord(), 6);
            ASSERT_EQ(view()->currentIndex().row(), k.grouped ? 1 : 0) << "the new row heads the grid";
        }
        if (k.editRecord >= 0) {
            WindowClick(CellInWindow(k.editRecord, k.editColumn), true);
            Type(U(k.editText));
            if (k.end == End::Enter) Press(Qt::Key_Return);
            WaitClickOver();
            Store(expected[k.editRecord], k.editColumn, U(k.editText));
        }

        WindowClick(CellInWindow(k.record, k.column), k.twice);
        EXPECT_EQ(CurrentRecord(), k.record) << "the press landed elsewhere";
        EXPECT_EQ(view()->currentIndex().column(), k.column);
        Type(U(k.typed));
        Press(Qt::Key_Return);
        WaitClickOver();
        Store(expected[k.record], k.column, U(k.typed));
        ExpectTable(expected, k.what);
        // The record left has taken its place; the cursor is in sight.
        EXPECT_TRUE(view()->viewport()->rect().intersects(view()->visualRect(view()->currentIndex())));
        if (*k.deptFilter && k.editRecord >= 0) {
            EXPECT_FALSE(Shown(k.editRecord)) << "the filter hides the record the user left";
        }
        if (QLineEdit* editor = OpenEditor()) QTest::keyClick(editor, Qt::Key_Escape);
        w.reset();
    }
}

// ---- a row appended and left empty --------------------------------------------------------

// A row appended by Tab past the last cell or by "Добавить" goes again when
// the user leaves it without storing anything in it: Escape in its editor or
// on it, or a move to another record. A row that took a value stays.
TEST_F(GridEdits, AppendedRowLeftEmptyGoesAgain) {
    enum class Append { Tab, TabFromAnEditor, Menu };
    struct Case {
        const char* what;
        Append append;
        bool sorted;        // by name: the new row comes first
        const char* typed;  // stored in the new row's first cell with Enter (empty: nothing)
        QVector<Qt::Key> keys;
        int clickRecord;  // then a click on this record's name (-1: none)
        bool stays;
        int atRecord;  // the cursor is on this record then
    };
    using K = QVector<Qt::Key>;
    const Case cases[] = {
        {"Tab, Escape on the row", Append::Tab, false, "", K{Qt::Key_Escape}, -1, false, 2},
        {"Tab from an editor, Escape in the new row's editor", Append::TabFromAnEditor, false, "", K{Qt::Key_Escape},
         -1, false, 2},
        {"Tab, a click on another row", Append::Tab, false, "", K{}, 0, false, 0},
        {"Tab, Shift+Tab back", Append::Tab, false, "", K{Qt::Key_Backtab}, -1, false, 2},
        {"Добавить, Escape", Append::Menu, false, "", K{Qt::Key_Escape}, -1, false, 2},
        {"Добавить, arrow up", Append::Menu, false, "", K{Qt::Key_Up}, -1, false, 2},
        {"Tab, a code stored, Escape", Append::Tab, false, "9001", K{Qt::Key_Escape}, -1, true, 3},
        {"Tab, a code stored, a click on another row", Append::Tab, false, "9001", K{}, 1, true, 1},
        {"sorted, Добавить, a click on a row further down", Append::Menu, true, "", K{}, 2, false, 2},
        {"Добавить, a code stored, arrow up", Append::Menu, false, "9001", K{Qt::Key_Up}, -1, true, 2},
    };
    const QVector<GoodsRow> start = {Goods("1", "Хлеб", 2, 30.0), Goods("2", "Молоко", 1, 75.5),
                                     Goods("3", "Соль", 2, 10.0)};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(start);
        if (k.sorted) ClickHeader(FieldName);
        switch (k.append) {
        case Append::Tab:
            ClickCell(2, FieldPrice);
            Press(Qt::Key_Tab);
            break;
        case Append::TabFromAnEditor:
            ClickCell(2, FieldPrice);
            Type(U("12"));
            Press(Qt::Key_Tab);
            break;
        case Append::Menu:
            ClickCell(1, FieldName);
            TableCommand("Добавить");
            break;
        }
        ASSERT_EQ(w->dsMemTable->rowCount(), 4);
        ASSERT_EQ(CurrentRecord(), 3);
        EXPECT_EQ(view()->currentIndex().column(), int(FieldIntcode));
        QVector<GoodsRow> expected = start;
        if (k.append == Append::TabFromAnEditor) expected[2].price = 12.0;
        if (*k.typed) {
            Type(U(k.typed));
            Press(Qt::Key_Return);
        }
        for (Qt::Key key : k.keys) Press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        if (k.clickRecord >= 0) ClickCell(k.clickRecord, FieldName);
        if (k.stays) {
            GoodsRow added;
            added.intcode = U(k.typed);
            expected.append(added);
        }
        ExpectTable(expected, k.what);
        EXPECT_EQ(CurrentRecord(), k.atRecord);
        EXPECT_EQ(view()->selectionModel()->selectedIndexes(), QModelIndexList{view()->currentIndex()});
        EXPECT_EQ(OpenEditor(), nullptr);
    }
    // A text typed into the new row and undone by Escape leaves it empty: the
    // row stays for the user to go on, one more Escape takes it away, and the check passes.
    Open(start);
    ClickCell(2, FieldPrice);
    Press(Qt::Key_Tab);
    Type(QStringLiteral("7"));
    Press(Qt::Key_Escape);
    EXPECT_EQ(w->dsMemTable->rowCount(), 4) << "the first Escape undoes the typing";
    Press(Qt::Key_Escape);
    EXPECT_EQ(w->dsMemTable->rowCount(), 3);
    TableCommand("Проверить");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

// An editor the user types nothing into stores nothing when it is left: a
// new row filled by Tab from cell to cell keeps no price, and its empty price
// passed over is no error.
TEST_F(GridEdits, PriceEditorPassedOverStoresNothing) {
    const QVector<GoodsRow> start = {Goods("1", "Хлеб", 2, 30.0), Goods("2", "Молоко", 1, 75.5)};
    const struct {
        const char* what;
        bool click;  // else Shift+Tab back to the department
    } cases[] = {{"a click on another row", true}, {"Shift+Tab back", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        Open(start);
        ClickCell(1, FieldPrice);
        Press(Qt::Key_Tab);
        for (const char* typed : {"9001", "Соль", "", "3"}) {
            if (*typed) Type(U(typed));
            Press(Qt::Key_Tab);
        }
        QLineEdit* price = OpenEditor();
        ASSERT_NE(price, nullptr) << "Tab opened no editor on the price";
        EXPECT_EQ(price->text().toStdString(), "");
        if (c.click)
            ClickCell(0, FieldName);
        else
            Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), "");
        QVector<GoodsRow> expected = start;
        expected.append(Goods("9001", "Соль", 3, 0));
        expected.last().price.reset();
        ExpectTable(expected, c.what);
    }
}

// "Добавить" while the row appended last is still empty puts the new row in
// its place: the user sees one empty row at the end, not two. A first new
// row that took a value stays.
TEST_F(GridEdits, AppendWhileTheNewRowIsEmptyReplacesIt) {
    enum class Append { Tab, Menu };
    struct Case {
        const char* what;
        Append first;
        const char* typed;  // stored in the first new row's code with Enter (empty: nothing)
        int rows;           // rows the grid shows after the second "Добавить"
    };
    const Case cases[] = {
        {"Добавить twice", Append::Menu, "", 3},
        {"Tab past the last cell, then Добавить", Append::Tab, "", 3},
        {"Добавить, a code stored, Добавить", Append::Menu, "9001", 4},
    };
    const QVector<GoodsRow> start = {Goods("1", "Хлеб", 2, 30.0), Goods("2", "Молоко", 1, 75.5)};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(start);
        if (k.first == Append::Menu) {
            ClickCell(1, FieldName);
            TableCommand("Добавить");
        } else {
            ClickCell(1, FieldPrice);
            Press(Qt::Key_Tab);
        }
        ASSERT_EQ(view()->model()->rowCount(), 3);
        QVector<GoodsRow> expected = start;
        if (*k.typed) {
            Type(U(k.typed));
            Press(Qt::Key_Return);
            GoodsRow added;
            added.intcode = U(k.typed);
            expected.append(added);
        }
        TableCommand("Добавить");
        EXPECT_EQ(view()->model()->rowCount(), k.rows);
        expected.append(GoodsRow());
        ExpectTable(expected, k.what);
        EXPECT_EQ(CurrentRecord(), k.rows - 1);
        EXPECT_EQ(view()->currentIndex().row(), k.rows - 1) << "the cursor on the last row shown";
        EXPECT_EQ(view()->currentIndex().column(), int(FieldIntcode));
    }
}

// ---- rows the user must see, behind a filter and inside closed groups ---------------------------

// A row added under a filter leaves the user's filter on: the new row shows,
// current and with its group's caption, while the user is on it, whatever the
// filter says; once the user moves on the filter takes it like any record.
TEST_F(GridEdits, RowAddedUnderAFilterLeavesTheFilterOnAndShowsTheRowWhileTheUserIsOnIt) {
    enum class Append { Tab, Menu };
    const struct {
        const char* what;
        Append append;
        bool grouped;  // by department
    } cases[] = {
        {"Tab past the last cell", Append::Tab, false},
        {"Добавить", Append::Menu, false},
        {"grouped, Tab past the last cell", Append::Tab, true},
        {"grouped, Добавить", Append::Menu, true},
    };
    // Goods in departments 1, 2 and 3: the filter keeps thirty, more than the grid shows.
    constexpr int Added = 90;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Open(apptest::ManyGoods(Added));
        if (k.grouped) view()->AddGroupColumn(FieldDept);
        PickFilterValue(FieldDept, U("1"));
        platform::GridFilterModel* filter = view()->FilterModel();
        const platform::GridFilterNode built = filter->Filter();
        // The user works at the bottom of the grid, its top out of sight.
        const int last = LastShownRecord();
        ClickCell(last, k.append == Append::Tab ? FieldPrice : FieldName);
        ASSERT_GT(view()->verticalScrollBar()->value(), 0) << "the grid is too short for the case";
        if (k.append == Append::Tab)
            Press(Qt::Key_Tab);
        else
            TableCommand("Добавить");

        ASSERT_EQ(w->dsMemTable->rowCount(), Added + 1);
        EXPECT_EQ(CurrentRecord(), Added);
        EXPECT_EQ(view()->currentIndex().column(), FieldIntcode);
        EXPECT_TRUE(filter->FilterEnabled());
        EXPECT_TRUE(Bar()->uiEnabled->isChecked());
        EXPECT_TRUE(filter->Filter() == built) << filter->FilterText().toStdString();
        const QRect rows = view()->viewport()->rect();
        ASSERT_TRUE(Shown(Added));
        EXPECT_TRUE(rows.contains(view()->visualRect(Cell(Added, FieldName)))) << "the new row is out of sight";
        if (k.grouped) {
            const QRect caption = view()->visualRect(view()->model()->index(GroupRowOf(Added), 0));
            EXPECT_TRUE(rows.intersects(caption) && caption.top() >= rows.top())
                << "its group's caption is out of sight";
        }

        // A code typed into it, and a department the filter hides: the row stays while the user is on it.
        Type(U("9001"));
        Press(Qt::Key_Tab);
        Press(Qt::Key_Tab);
        Press(Qt::Key_Tab);
        Type(U("2"));
        Press(Qt::Key_Tab);
        Press(Qt::Key_Escape);
        EXPECT_EQ(w->dsMemTable->Row(Added).intcode, U("9001"));
        EXPECT_EQ(w->dsMemTable->Row(Added).dept, 2);
        EXPECT_TRUE(Shown(Added)) << "the row left the grid while the user is on it";
        EXPECT_EQ(CurrentRecord(), Added);

        // The user moves on: the filter takes it as any record of department 2.
        ClickCell(0, FieldName);
        EXPECT_FALSE(Shown(Added));
        EXPECT_EQ(w->dsMemTable->rowCount(), Added + 1);
        EXPECT_TRUE(filter->FilterEnabled());
        EXPECT_TRUE(Bar()->uiEnabled->isChecked());
        w.reset();
    }
}

// The rows a failed check finds are shown by switching the filter off (the
// bar's box unchecked, one click brings it back), only when it hides them;
// the groups stay as the user left them but the ones holding those rows.
TEST_F(GridEdits, FaultyRowsSwitchTheFilterOffAndOpenTheirGroups) {
    enum class Action { Check, Upload };
    struct Case {
        const char* what;
        Action action;
        bool grouped;  // by department, departments 6 and 7 closed
        bool hides;    // the filter (Отдел = 5) hides the faulty row; else Штрихкод (Пустые)
        const char* message;
    };
    const Case cases[] = {
        {"Проверить", Action::Check, false, true, "Есть ошибки"},
        {"Выгрузить в ККМ", Action::Upload, false, true, "Есть ошибки!"},
        {"grouped, Проверить", Action::Check, true, true, "Есть ошибки"},
        {"grouped, Выгрузить в ККМ", Action::Upload, true, true, "Есть ошибки!"},
        {"a filter that shows the faulty row stays on", Action::Check, true, false, "Есть ошибки"},
    };
    // Record 4 has no name.
    constexpr int Faulty = 4;
    const QVector<GoodsRow> start = {Goods("5001", "Хлеб", 5, 30.0), Goods("5002", "Молоко", 6, 75.5),
                                     Goods("5003", "Соль", 5, 10.0), Goods("5004", "Чай", 6, 120.0),
                                     Goods("5005", "", 6, 95.0),     Goods("5006", "Сыр", 7, 300.0)};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(start);
        platform::GridFilterModel* filter = view()->FilterModel();
        if (k.grouped) {
            view()->AddGroupColumn(FieldDept);
            ClickGroupSign(GroupRowOf(5));
            ClickGroupSign(GroupRowOf(1));
            ASSERT_FALSE(Shown(1) || Shown(5));
        }
        if (k.hides)
            PickFilterValue(FieldDept, U("5"));
        else
            PickFilterValue(FieldBarcode, U("(Пустые)"));
        const platform::GridFilterNode built = filter->Filter();
        ASSERT_TRUE(filter->HasFilter());
        ASSERT_TRUE(Bar()->isVisible());
        const int shownBefore = w->dsDataSource->rowCount();

        switch (k.action) {
        case Action::Check: TableCommand("Проверить"); break;
        case Action::Upload: GoodsCommand("Выгрузить в ККМ"); break;
        }
        EXPECT_EQ(dialogs.messages.join(" | "), U(k.message));
        EXPECT_TRUE(Shown(Faulty));
        EXPECT_TRUE(filter->Filter() == built) << "the filter is kept: " << filter->FilterText().toStdString();
        EXPECT_TRUE(Bar()->isVisible());
        EXPECT_EQ(filter->FilterEnabled(), !k.hides);
        EXPECT_EQ(Bar()->uiEnabled->isChecked(), !k.hides);
        if (k.grouped) {
            EXPECT_FALSE(Shown(5)) << "department 7 stays closed";
            EXPECT_TRUE(Shown(1)) << "department 6 opens for its faulty row";
        }
        if (k.hides) {
            QTest::mouseClick(Bar()->uiEnabled, Qt::LeftButton, Qt::NoModifier, Bar()->uiEnabled->rect().center());
            EXPECT_TRUE(filter->FilterEnabled());
            EXPECT_TRUE(Bar()->uiEnabled->isChecked());
            EXPECT_TRUE(filter->Filter() == built);
            QApplication::processEvents();
            EXPECT_EQ(w->dsDataSource->rowCount(), shownBefore);
        }
        dialogs.messages.clear();
    }
}

// A check that finds faulty rows in several closed groups opens each group
// holding one, at every level of grouping; the groups without one stay closed.
TEST_F(GridEdits, CheckOpensEveryClosedGroupHoldingAFaultyRow) {
    struct Case {
        const char* what;
        QVector<int> groupBy;
        QVector<int> shown;  // the records in sight after the check
    };
    const Case cases[] = {
        {"by department", {FieldDept}, {1, 2, 3, 4}},
        {"by department, then by price", {FieldDept, FieldPrice}, {2, 4}},
    };
    // Records 2 (department 6) and 4 (department 7) have no name; department 5 holds no faulty row.
    const QVector<GoodsRow> start = {Goods("5001", "Хлеб", 5, 30.0), Goods("5002", "Молоко", 6, 75.5),
                                     Goods("5003", "", 6, 10.0),     Goods("5004", "Чай", 7, 120.0),
                                     Goods("5005", "", 7, 95.0),     Goods("5006", "Сыр", 5, 300.0)};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Open(start);
        for (int column : k.groupBy) view()->AddGroupColumn(column);
        // Every group closed with its sign, from the last row up: the inner ones first.
        GridGroupModel* groups = view()->GroupModel();
        for (int r = view()->model()->rowCount() - 1; r >= 0; --r)
            if (groups->Kind(r) == GridGroupModel::GroupRow && groups->IsExpanded(r)) ClickGroupSign(r);
        for (int record = 0; record < start.size(); ++record) ASSERT_FALSE(Shown(record)) << "record " << record;

        TableCommand("Проверить");
        EXPECT_EQ(dialogs.messages.join(" | "), U("Есть ошибки"));
        for (int record = 0; record < start.size(); ++record)
            EXPECT_EQ(Shown(record), k.shown.contains(record)) << "record " << record;
        dialogs.messages.clear();
    }
}

// A row appended and left empty, still current when the user checks the
// table or saves it, is no record of the user's: it goes before the check
// (no "Есть ошибки" for it) and before the save (no empty line in the file).
TEST_F(GridEdits, EmptyAppendedRowGoesBeforeACheckOrASave) {
    enum class Action { Check, SaveAs };
    const struct {
        const char* what;
        Action action;
    } cases[] = {{"Проверить", Action::Check}, {"Сохранить как...", Action::SaveAs}};
    const QVector<GoodsRow> start = {Goods("1", "Хлеб", 2, 30.0), Goods("2", "Молоко", 1, 75.5)};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Open(start);
        ClickCell(1, FieldName);
        TableCommand("Добавить");
        ASSERT_EQ(w->dsMemTable->rowCount(), 3);
        dialogs.fileName = Path("goods.csv");
        QFile::remove(dialogs.fileName);
        if (k.action == Action::Check)
            TableCommand("Проверить");
        else
            GoodsCommand("Сохранить как...");
        EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), "");
        ExpectTable(start, "after the command");
        if (k.action == Action::SaveAs) {
            QVector<GoodsRow> saved;
            QString error;
            ASSERT_TRUE(LoadGoodsCsv(dialogs.fileName, saved, error)) << error.toStdString();
            EXPECT_EQ(saved.size(), start.size());
        }
        dialogs.messages.clear();
    }
}

// ---- keys that move the cursor, and what "Удалить" takes ---------------------------------

// A key that moves the cursor selects the record it lands on, Ctrl held or
// not, so "Удалить" takes that record and never the one the user left, out of
// sight by then; Shift extends the selection and Ctrl+click adds to it.
TEST_F(GridEdits, KeyThatMovesTheCursorSelectsTheRecordDeleteThenTakes) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    const KeyThenDelete cases[] = {
        {"Ctrl+End", 0, Qt::Key_End, ctrl, -1, 59, {}, true},
        {"Ctrl+Home", 59, Qt::Key_Home, ctrl, -1, 0, {}, true},
        {"Ctrl+arrow down", 10, Qt::Key_Down, ctrl, -1, 11, {}, false},
        {"Ctrl+arrow up", 10, Qt::Key_Up, ctrl, -1, 9, {}, false},
        {"Ctrl+Page Down", 0, Qt::Key_PageDown, ctrl, -1, -1, {}, false},
        {"Ctrl+Page Up", 59, Qt::Key_PageUp, ctrl, -1, -1, {}, false},
        {"Shift+Ctrl+End extends", 55, Qt::Key_End, shiftCtrl, -1, 59, {55, 56, 57, 58}, false},
        {"Shift+Ctrl+Home extends", 3, Qt::Key_Home, shiftCtrl, -1, 0, {1, 2, 3}, false},
        {"Shift+arrow down extends", 10, Qt::Key_Down, Qt::ShiftModifier, -1, 11, {10}, false},
        {"Ctrl+click adds", 5, Qt::Key_unknown, Qt::NoModifier, 7, 7, {5}, false},
        {"Ctrl+Tab from a row's last cell", 10, Qt::Key_Tab, ctrl, -1, 11, {}, false, FieldPrice},
        {"Ctrl+Shift+Tab from a row's first cell", 10, Qt::Key_Backtab, shiftCtrl, -1, 9, {}, false, FieldIntcode},
    };
    for (const KeyThenDelete& k : cases) ExpectKeyThenDelete(ManyGoods(), k);
}

}  // namespace
