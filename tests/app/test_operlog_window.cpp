// The operation journal window against the simulator: a small journal
// written into the terminal's memory, the demo shifts, both CSV exports byte
// for byte, and the failures of each read.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTest>

#include <gtest/gtest.h>

#include <numeric>

#include "GridTestSupport.h"
#include "actions/uDeviceAction.h"
#include "journals/fOperLog.h"
#include "journals/fShiftLog.h"
#include "platform/grid/GridView.h"
#include "test_operlog_support.h"

namespace {

using namespace journaltest;

// Somewhere in the middle of the ring, away from the demo's shifts.
constexpr uint32_t Start = 100000;

// Departments 1..5 pay tax 2 (10 %) and 6..8 tax 1 (20 %) in the demo terminal.
std::vector<RawOperation> SmallJournal() {
    RawOperation sale;
    sale.doc = 7;
    sale.global = 1201;
    sale.cash = 15000;  // 150.00 paid for 90.00
    sale.lines = {
        {7, 1, 5, 2000, 3000, 0, 0, 6000, "1001 Хлеб; белый"},
        {7, 6, 9, 1500, 2667, 0, 0, 4000, "Морс\"Клюква\""},
        {8, 1, 5, 1000, 1000, 0, 0, 1000, "1001 Хлеб; белый"},
    };
    RawOperation deposit;
    deposit.kind = 5;
    deposit.day = 0;  // no valid date
    deposit.doc = 8;
    deposit.global = 1202;
    deposit.cash = 50000;
    RawOperation ret;
    ret.kind = 4;
    ret.hour = 16;
    ret.minute = 30;
    ret.doc = 9;
    ret.global = 1203;
    ret.cash = 5000;
    ret.lines = {{7, 20, 3, 1000, 5000, 5, -3, 5000, ""}};
    RawOperation split;
    split.hour = 17;
    split.minute = 0;
    split.doc = 10;
    split.global = 1204;
    split.cash = 2000;
    split.credit = 8000;
    split.lines = {{7, 2, 4, 1000, 10000, 0, 0, 10000, "2001 Молоко"}};
    return {sale, deposit, ret, split};
}

const char* const ExpectedItems =
    "SHIFT_ID;REC_TYPE;REC_NUMBER;REC_DATE;REC_TIME;REC_OSN;POS_TYPE;DEPT_ID;INTCODE;NAME;QUANTITY;PRICE;"
    "DISC_PCT;DISCOUNT;TOTAL;TAX_ID;TAX_VALUE\r\n"
    "41;3;7;2017-08-25;15:04:00;1;7;1;1001;\"Хлеб; белый\";2;30;0;0;60;2;5.4545\r\n"
    "41;3;7;2017-08-25;15:04:00;1;7;6;;\"Морс\"\"Клюква\"\"\";1.5;26.67;0;0;40;1;6.6666\r\n"
    "41;3;7;2017-08-25;15:04:00;1;8;1;1001;\"Хлеб; белый\";1;10;0;0;-10;2;-0.909\r\n"
    "41;4;9;2017-08-25;16:30:00;1;7;20;;;1;50;5;-3;50;0;0\r\n"
    "41;3;10;2017-08-25;17:00:00;1;7;2;2001;Молоко;1;100;0;0;100;2;9.0909\r\n";

const char* const ExpectedReceipts =
    "SHIFT_ID;REC_TYPE;REC_NUMBER;REC_DATE;REC_TIME;REC_OSN;CASH;CREDIT;TOTAL\r\n"
    "41;3;7;2017-08-25;15:04:00;1;90;0;\r\n"
    "41;5;8;;;1;500;0;\r\n"
    "41;4;9;2017-08-25;16:30:00;1;-50;0;\r\n"
    "41;3;10;2017-08-25;17:00:00;1;20;80;\r\n";

QByteArray Ansi(const char* utf8) { return platform::ToAnsi(QString::fromUtf8(utf8)); }

class OperLogWindow : public JournalFixture {
protected:
    uint32_t end = 0;

    void SetUp() override {
        JournalFixture::SetUp();
        termsim::loadDemoImage(sim);
        end = WriteJournal(sim, Start, SmallJournal());
        WriteLoopbackConfig();
        DeviceAddress = QStringLiteral("127.0.0.1");
        DevicePort = sim.port();
    }
    // Texts of a grid column in display order.
    static QStringList Column(const QAbstractItemModel* model, int column) {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) out.append(model->index(r, column).data().toString());
        return out;
    }
    static void Focus(TFmOperLog& w, int row) {
        w.uiOperView->setCurrentIndex(w.dsOper->index(row, w.uiOperView->FirstVisibleColumn()));
    }
};

TEST_F(OperLogWindow, SmallJournalFillsBothGrids) {
    TFmOperLog w(nullptr);
    w.LoadOperations(Start, end);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
    ASSERT_EQ(w.memOper->rowCount(), 4);
    ASSERT_EQ(w.memBody->rowCount(), 5);

    const int cash = w.memOper->FieldIndex("CASH"), sales = w.memOper->FieldIndex("SALES");
    const int credit = w.memOper->FieldIndex("CREDIT"), when = w.memOper->FieldIndex("DATE_TIME");
    EXPECT_EQ(Column(w.dsOper, cash), QStringList({"90.00", "500.00", "-50.00", "20.00"}));
    EXPECT_EQ(Column(w.dsOper, credit), QStringList({"0.00", "0.00", "0.00", "80.00"}));
    EXPECT_EQ(Column(w.dsOper, sales), QStringList({"90.00", "", "", "100.00"}));
    EXPECT_EQ(Column(w.dsOper, when), QStringList({"25.08.2017 15:04", "", "25.08.2017 16:30", "25.08.2017 17:00"}));
    EXPECT_EQ(Column(w.dsOper, w.memOper->FieldIndex("TYPE_NAME")),
              QStringList({QString::fromUtf8("Продажа"), QString::fromUtf8("Внесение"), QString::fromUtf8("Возврат"),
                           QString::fromUtf8("Продажа")}));
    EXPECT_EQ(w.uiOperFooter->Text(sales), QStringLiteral("190.00"));
    EXPECT_EQ(w.uiOperFooter->Text(credit), QStringLiteral("80.00"));
    EXPECT_EQ(w.uiOperFooter->Text(cash), QString());

    // The first operation is focused: its three lines, names descending.
    EXPECT_EQ(w.FocusedOperationId().toInt(), 1201);
    const int name = w.memBody->FieldIndex("GOODS_NAME"), total = w.memBody->FieldIndex("TOTAL");
    const int dept = w.memBody->FieldIndex("DEPT_ID"), tax = w.memBody->FieldIndex("TAX_VALUE");
    EXPECT_EQ(Column(w.dsBody, name), QStringList({QString::fromUtf8("Хлеб; белый"), QString::fromUtf8("Хлеб; белый"),
                                                   QString::fromUtf8("Морс\"Клюква\"")}));
    EXPECT_EQ(w.uiBodyFooter->Text(total), QStringLiteral("90.00"));
    EXPECT_EQ(w.uiBodyFooter->Text(dept), QStringLiteral("3"));
    EXPECT_TRUE(Column(w.dsBody, tax).contains(QStringLiteral("-0.9090")));

    Focus(w, 1);  // the deposit has no lines
    EXPECT_EQ(w.dsBody->rowCount(), 0);
    EXPECT_EQ(w.uiBodyFooter->Text(total), QStringLiteral("0.00"));
    EXPECT_EQ(w.uiBodyFooter->Text(dept), QStringLiteral("0"));
    Focus(w, 3);
    EXPECT_EQ(Column(w.dsBody, tax), QStringList({QStringLiteral("9.0909")}));
    EXPECT_EQ(Column(w.dsBody, w.memBody->FieldIndex("GOODS_INTCODE")), QStringList({QStringLiteral("2001")}));
}

// A click on a caption of either journal grid sorts it and nothing else: the
// focused operation and the focused line stay; the lines, shown by name
// descending, turn ascending on the first click on that name.
TEST_F(OperLogWindow, CaptionClicksSortAndKeepTheFocusedRows) {
    TFmOperLog w(nullptr);
    w.LoadOperations(Start, end);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto clickCaption = [](platform::GridView* grid, int column) {
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(column) + 8, header->height() / 2));
    };
    auto clickCell = [](platform::GridView* grid, int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, column)).center());
    };
    auto selectedOperations = [&w] {
        QList<int> ids;
        for (const QModelIndex& row : w.uiOperView->selectionModel()->selectedRows())
            ids << w.memOper->Value(w.dsOper->mapToSource(row).row(), "ID").toInt();
        return ids;
    };
    const int cash = w.memOper->FieldIndex("CASH"), doc = w.memOper->FieldIndex("D_NUMBER");
    const int name = w.memBody->FieldIndex("GOODS_NAME"), total = w.memBody->FieldIndex("TOTAL");
    const QString bread = QString::fromUtf8("Хлеб; белый"), juice = QString::fromUtf8("Морс\"Клюква\"");

    clickCell(w.uiOperView, 0, cash);  // the sale with three lines
    ASSERT_EQ(w.FocusedOperationId().toInt(), 1201);
    const struct {
        int column;
        const char* cash;  // the column shown after the click
    } operationClicks[] = {
        {cash, "-50.00 20.00 90.00 500.00"},
        {cash, "500.00 90.00 20.00 -50.00"},
        {doc, "90.00 500.00 -50.00 20.00"},
    };
    for (const auto& c : operationClicks) {
        SCOPED_TRACE(c.cash);
        clickCaption(w.uiOperView, c.column);
        EXPECT_EQ(Column(w.dsOper, cash).join(' ').toStdString(), c.cash);
        EXPECT_EQ(w.FocusedOperationId().toInt(), 1201);
        EXPECT_EQ(selectedOperations(), QList<int>{1201});
    }

    ASSERT_EQ(Column(w.dsBody, name), QStringList({bread, bread, juice}));
    clickCell(w.uiBodyView, 2, total);
    const struct {
        QStringList names;
        Qt::SortOrder mark;
    } lineClicks[] = {
        {{juice, bread, bread}, Qt::AscendingOrder},
        {{bread, bread, juice}, Qt::DescendingOrder},
    };
    for (const auto& c : lineClicks) {
        SCOPED_TRACE(c.mark);
        clickCaption(w.uiBodyView, name);
        EXPECT_EQ(Column(w.dsBody, name).join(" | ").toStdString(), c.names.join(" | ").toStdString());
        EXPECT_EQ(w.uiBodyView->horizontalHeader()->sortIndicatorOrder(), c.mark);
        EXPECT_EQ(w.uiBodyView->currentIndex().siblingAtColumn(name).data().toString().toStdString(),
                  juice.toStdString());
        QStringList selected;
        for (const QModelIndex& row : w.uiBodyView->selectionModel()->selectedRows(name))
            selected << row.data().toString();
        EXPECT_EQ(selected.join(" | ").toStdString(), juice.toStdString());
        EXPECT_EQ(w.FocusedOperationId().toInt(), 1201);
    }
}

TEST_F(OperLogWindow, ExportsAreWrittenByteForByte) {
    TFmOperLog w(nullptr);
    w.LoadOperations(Start, end);
    Focus(w, 2);  // the files hold every row whichever operation is focused

    dialogs.fileName = Path("out/sub/items.csv");  // missing folders are made
    w.uiExportCsvBtnClick();
    EXPECT_EQ(apptest::ReadAll(dialogs.fileName), Ansi(ExpectedItems));
    EXPECT_EQ(w.uiSaveDlg.fileName, dialogs.fileName);  // the next export starts here

    dialogs.fileName = Path("receipts.csv");
    apptest::WriteAll(dialogs.fileName, QByteArray(5000, 'x'));  // replaced, not appended to
    w.uiExportReceiptCsvBthClick();
    EXPECT_EQ(apptest::ReadAll(dialogs.fileName), Ansi(ExpectedReceipts));
    w.uiExportReceiptCsvBthClick();
    EXPECT_EQ(apptest::ReadAll(dialogs.fileName), Ansi(ExpectedReceipts));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

TEST_F(OperLogWindow, CancelledOrUnwritableExport) {
    TFmOperLog w(nullptr);
    w.LoadOperations(Start, end);

    dialogs.fileName.clear();  // cancelled
    w.uiExportCsvBtnClick();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w.uiSaveDlg.fileName, QStringLiteral("*.csv"));

    // A folder where the file should be cannot be replaced by it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken.csv"));
    dialogs.fileName = Path("taken.csv");
    w.uiExportReceiptCsvBthClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0],
              QString::fromUtf8("Не удалось записать файл %1").arg(QDir::toNativeSeparators(dialogs.fileName)));
}

TEST_F(OperLogWindow, DemoShiftsIncludingTheWrappedOne) {
    TFmShiftLog shifts(nullptr);
    shifts.LoadFromDevice();
    ASSERT_EQ(shifts.FSummaries.size(), 5u);
    const std::pair<int, int> operationsPerShift[] = {{41, 9}, {42, 7}, {43, 7}, {44, 5}, {45, 3}};
    for (const auto& s : operationsPerShift) {
        const _VostrelSummary& summary = shifts.FSummaries.at(s.first);
        TFmOperLog w(nullptr);
        w.LoadOperations(summary.journalStart, summary.journalEnd);
        EXPECT_EQ(w.memOper->rowCount(), s.second) << s.first;
        EXPECT_EQ(w.csvReceiptData.RowCount(), s.second) << s.first;
        EXPECT_EQ(w.csvData.RowCount(), w.memBody->rowCount()) << s.first;
        for (int r = 0; r < w.memOper->rowCount(); ++r)
            EXPECT_EQ(w.memOper->Value(r, "D_NUMBER").toInt() - w.memOper->Value(0, "D_NUMBER").toInt(), r) << s.first;
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();

    // Shift 41: deposit, four sales (one by card, one with a discount, one
    // with a void line), a return and a payout.
    const _VostrelSummary& s41 = shifts.FSummaries.at(41);
    TFmOperLog w(nullptr);
    w.LoadOperations(s41.journalStart, s41.journalEnd);
    const int cash = w.memOper->FieldIndex("CASH"), sales = w.memOper->FieldIndex("SALES");
    const int credit = w.memOper->FieldIndex("CREDIT");
    EXPECT_EQ(Column(w.dsOper, cash),
              QStringList({"0.00", "5000.00", "234.30", "0.00", "780.00", "84.99", "-84.99", "-1200.00", "0.00"}));
    EXPECT_EQ(Column(w.dsOper, credit).at(3), QStringLiteral("742.63"));
    EXPECT_EQ(w.uiOperFooter->Text(sales), QStringLiteral("1841.92"));
    EXPECT_EQ(w.uiOperFooter->Text(credit), QStringLiteral("742.63"));

    Focus(w, 2);  // bread in department 1 and milk in department 2, both at 10 %
    const int total = w.memBody->FieldIndex("TOTAL"), tax = w.memBody->FieldIndex("TAX_VALUE");
    EXPECT_EQ(Column(w.dsBody, total), QStringList({"54.50", "179.80"}));
    EXPECT_EQ(Column(w.dsBody, tax), QStringList({"4.9545", "16.3454"}));
    EXPECT_EQ(w.uiBodyFooter->Text(total), QStringLiteral("234.30"));
    Focus(w, 5);  // a void line cancels the loaf
    EXPECT_EQ(w.uiBodyFooter->Text(total), QStringLiteral("84.99"));
    EXPECT_EQ(w.uiBodyFooter->Text(w.memBody->FieldIndex("DEPT_ID")), QStringLiteral("3"));
}

// Both grids fit their columns to their width and keep a border the user
// drags: the column stays as wide as it was dropped, the columns to its
// right give the difference, and a wider window keeps the proportions.
TEST_F(OperLogWindow, DraggedColumnWidthStaysInBothGrids) {
    TFmOperLog w(nullptr);
    w.LoadOperations(Start, end);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto settle = [] {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    };
    // Wider than its own size, so the operations' columns right of the border have 30 px to give.
    w.resize(w.width() + 200, w.height());
    settle();
    struct Dropped {
        platform::GridView* grid;
        QVector<int> widths;
        int rowsWidth;
    };
    QVector<Dropped> grids;
    for (platform::GridView* grid : {w.uiOperView, w.uiBodyView}) {
        SCOPED_TRACE(grid == w.uiOperView ? "operations" : "lines");
        const QVector<int> before = apptest::ShownColumnWidths(*grid);
        const int rows = grid->viewport()->width();
        ASSERT_EQ(std::accumulate(before.begin(), before.end(), 0), rows);
        // The second shown column, 30 px wider.
        int column = grid->FirstVisibleColumn() + 1;
        while (grid->isColumnHidden(column)) ++column;
        apptest::DragColumnBorder(grid->horizontalHeader(), column, 30);
        settle();
        const QVector<int> dropped = apptest::ShownColumnWidths(*grid);
        EXPECT_EQ(dropped[1], before[1] + 30);
        EXPECT_EQ(dropped[0], before[0]);
        EXPECT_EQ(std::accumulate(dropped.begin(), dropped.end(), 0), rows);
        grids.append({grid, dropped, rows});
    }
    w.resize(w.width() + 200, w.height());
    settle();
    for (const Dropped& d : grids) {
        SCOPED_TRACE(d.grid == w.uiOperView ? "operations" : "lines");
        const QVector<int> widths = apptest::ShownColumnWidths(*d.grid);
        const int rows = d.grid->viewport()->width();
        ASSERT_GT(rows, d.rowsWidth);
        EXPECT_NEAR(widths[1], double(d.widths[1]) * rows / d.rowsWidth, 1.5);
        EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), rows);
    }
}

// The window over the operations of one of the demo terminal's shifts, shown at its own size.
class DemoJournal : public OperLogWindow {
protected:
    void Show(TFmOperLog& w, int shift) {
        TFmShiftLog shifts(nullptr);
        shifts.LoadFromDevice();
        const _VostrelSummary& summary = shifts.FSummaries.at(shift);
        w.LoadOperations(summary.journalStart, summary.journalEnd);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
    // The first operation with the most goods lines, focused: the lower grid lists them.
    static void FocusLongestSale(TFmOperLog& w) {
        const int items = w.memOper->FieldIndex("I_COUNT");
        int best = 0;
        for (int r = 1; r < w.dsOper->rowCount(); ++r)
            if (w.dsOper->index(r, items).data().toInt() > w.dsOper->index(best, items).data().toInt()) best = r;
        Focus(w, best);
        Settle();
    }
};

// Both grids sized as a user sizes them: a drag far to the right, a
// double-click on the border, a best fit of every column, a window narrowed
// to 300 px, a drag there and the window wide again.
TEST_F(DemoJournal, UserSizingTheColumnsKeepsEveryColumnInSight) {
    TFmOperLog w(nullptr);
    Show(w, 42);
    FocusLongestSale(w);
    {
        SCOPED_TRACE("operations");
        apptest::SizeColumnsAsAUser(&w, w.uiOperView, w.memOper->FieldIndex("DATE_TIME"));
    }
    {
        SCOPED_TRACE("lines");
        apptest::SizeColumnsAsAUser(&w, w.uiBodyView, w.memBody->FieldIndex("GOODS_NAME"));
    }
}

// Width by width, a narrower window cuts no date, sum or number: their
// columns are never narrower than their widest values, and once the columns'
// minimums pass the rows, the grid scrolls sideways instead.
TEST_F(DemoJournal, DatesAndSumsShowWholeAtEveryWidth) {
    TFmOperLog w(nullptr);
    Show(w, 42);
    FocusLongestSale(w);
    const int own = w.width();
    bool scrolled = false;
    for (int width = own; width >= 700; width -= 20) {
        SCOPED_TRACE(testing::Message() << "window " << width << " px wide");
        apptest::ResizeWindow(&w, width);
        for (platform::GridView* grid : {w.uiOperView, w.uiBodyView}) {
            SCOPED_TRACE(grid == w.uiOperView ? "operations" : "lines");
            const bool bar = grid->horizontalScrollBar()->isVisible();
            scrolled = scrolled || bar;
            EXPECT_EQ(bar, !apptest::ColumnsOutOfSight(*grid).isEmpty());
            EXPECT_EQ(apptest::CutValues(grid).join(" | ").toStdString(), "");
        }
    }
    EXPECT_TRUE(scrolled) << "the window never got too narrow for the columns";
}

// A click on a caption sorts the operations and moves no column, whichever
// column it sorts by and whichever way.
TEST_F(DemoJournal, SortingMovesNoColumnWidth) {
    TFmOperLog w(nullptr);
    Show(w, 42);
    platform::GridView* grid = w.uiOperView;
    const QVector<int> widths = apptest::ShownColumnWidths(*grid);
    QHeaderView* header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (grid->isColumnHidden(column)) continue;
        for (int click = 1; click <= 2; ++click) {
            SCOPED_TRACE(testing::Message()
                         << grid->model()->headerData(column, Qt::Horizontal).toString().toStdString() << ", click "
                         << click);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(header->sectionViewportPosition(column) + 8, header->height() / 2));
            Settle();
            ASSERT_EQ(header->sortIndicatorSection(), column);
            EXPECT_EQ(apptest::ShownColumnWidths(*grid), widths);
        }
    }
}

// "Ширина авто. (для всех колонок)" in the lines' grid: where every
// column's contents fit, every name shows whole; in the first narrower window
// where they do not, only the names give way, and only as far as they must:
// every other column keeps the width of its contents, so a best fit of it
// alone moves nothing.
TEST_F(DemoJournal, BestFitOfEveryColumnCutsOnlyTheNamesAndOnlyAsFarAsTheyMust) {
    TFmOperLog w(nullptr);
    Show(w, 42);
    FocusLongestSale(w);
    platform::GridView* grid = w.uiBodyView;
    const int names = w.memBody->FieldIndex("GOODS_NAME");
    ASSERT_GT(grid->model()->rowCount(), 1);
    const QString bestFitAll = platform::GetGridText(platform::GridText::BestFitAll);
    bool whole = false, cut = false;
    for (int width = w.width(); width >= 700 && !cut; width -= 20) {
        SCOPED_TRACE(testing::Message() << "window " << width << " px wide");
        apptest::ResizeWindow(&w, width);
        apptest::HeaderCommand(grid, names, {bestFitAll});
        ASSERT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(apptest::ColumnsOutOfSight(*grid).join(" | ").toStdString(), "");
        EXPECT_EQ(apptest::CutValues(grid).join(" | ").toStdString(), "");
        const QString painted = apptest::PaintedTexts(grid->viewport()).join(QString());
        bool allWhole = true;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            allWhole = allWhole && painted.contains(grid->model()->index(r, names).data().toString());
        (allWhole ? whole : cut) = true;
        if (allWhole) continue;
        const QVector<int> fitted = apptest::ShownColumnWidths(*grid);
        for (const char* field : {"GOODS_INTCODE", "TYPE_NAME", "PRICE", "TOTAL"}) {
            apptest::HeaderCommand(grid, w.memBody->FieldIndex(field),
                                   {platform::GetGridText(platform::GridText::BestFit)});
            EXPECT_EQ(apptest::ShownColumnWidths(*grid), fitted) << "a best fit of " << field;
        }
    }
    EXPECT_TRUE(whole) << "no width had room for every name";
    EXPECT_TRUE(cut) << "no width was too narrow for every name";
}

// A column the user drags narrower than its sums shows them as "###", never
// as some of their digits, and a hover shows the whole.
TEST_F(DemoJournal, SumsTheUserNarrowsShowHashesAndTheirTooltipTheWhole) {
    TFmOperLog w(nullptr);
    Show(w, 41);
    platform::GridView* grid = w.uiOperView;
    const int cash = w.memOper->FieldIndex("CASH");
    QHeaderView* header = grid->horizontalHeader();
    // Narrower than its widest sum, wide enough for "###".
    const int narrow = grid->fontMetrics().horizontalAdvance(QStringLiteral("###")) + 16;
    apptest::DragColumnBorder(header, cash, narrow - header->sectionSize(cash));
    Settle();
    ASSERT_EQ(header->sectionSize(cash), narrow);
    const QModelIndex deposit = grid->model()->index(1, cash);
    const QString sum = deposit.data().toString();
    ASSERT_EQ(sum, QStringLiteral("5000.00"));
    const QStringList painted = apptest::PaintedTexts(grid->viewport());
    EXPECT_FALSE(painted.contains(sum)) << painted.join(" | ").toStdString();
    EXPECT_TRUE(painted.contains(QStringLiteral("###"))) << painted.join(" | ").toStdString();
    for (const QString& text : painted)
        EXPECT_FALSE(text.endsWith(QChar(0x2026)) && text.contains(QRegularExpression(QStringLiteral("\\d"))))
            << text.toStdString();
    EXPECT_EQ(apptest::ToolTipAt(grid->viewport(), grid->visualRect(deposit).center()), sum);
}

TEST_F(OperLogWindow, EmptyRangeShowsNothing) {
    TFmOperLog w(nullptr);
    w.LoadOperations(Start, Start);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w.memOper->rowCount(), 0);
    EXPECT_FALSE(w.FocusedOperationId().isValid());
    EXPECT_EQ(w.dsBody->rowCount(), 0);
    dialogs.fileName = Path("empty.csv");
    w.uiExportCsvBtnClick();
    EXPECT_EQ(apptest::ReadAll(dialogs.fileName),
              QByteArray(ExpectedItems).left(QByteArray(ExpectedItems).indexOf('\n') + 1));
}

TEST_F(OperLogWindow, EachFailedReadShowsItsMessageAndLeavesTheWindowEmpty) {
    // Departments, tax count, the taxes (count again, then the table), the journal range.
    for (int request = 0; request < 5; ++request) {
        SCOPED_TRACE(request);
        dialogs.messages.clear();
        FailActionRequest(sim, request);
        TFmOperLog w(nullptr);
        w.LoadOperations(Start, end);
        EXPECT_EQ(dialogs.messages, QStringList({FormatCode(SLoadError, ERR_CRC)}));
        EXPECT_EQ(w.memOper->rowCount(), 0);
        EXPECT_EQ(w.memBody->rowCount(), 0);
        EXPECT_EQ(w.csvData.RowCount(), 0);
        EXPECT_EQ(w.csvReceiptData.RowCount(), 0);
        sim.clearFaults();
    }

    dialogs.messages.clear();
    sim.stop();
    TFmOperLog w(nullptr);
    w.LoadOperations(Start, end);
    ASSERT_TRUE(OneFailureMessage(dialogs.messages, "Ошибка подключения "));
    EXPECT_EQ(w.memOper->rowCount(), 0);
}

}  // namespace
