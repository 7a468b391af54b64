// The goods grid's rows held still through a click or double-click, as a user
// meets them: a value stored by the press leaves its row where it stands until
// the click is over, then the rows take their sorted places and the current
// record is in sight; a key typed at once still meets the rows as shown; a
// command that reads the table meanwhile reads them as the grid settles; and
// the sort proxy, which is the window's, gets its own sorting back however the
// hold ends.
#include <QGuiApplication>
#include <QStandardItemModel>
#include <QStyleHints>

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "core/Codepage.h"
#include "core/uGoodsCsv.h"
#include "test_transfers_support.h"

namespace {

using apptest::Goods;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Terminal order: Хлеб, Молоко, Соль, Чай, Сахар, Кофе. Sorted by name:
// Кофе, Молоко, Сахар, Соль, Хлеб, Чай.
constexpr int Bread = 0, Salt = 2, Sugar = 4, Coffee = 5;
const QVector<GoodsRow>& Shop() {
    static const QVector<GoodsRow> rows = {Goods("1", "Хлеб", 1, 30.0),  Goods("2", "Молоко", 2, 75.5),
                                           Goods("3", "Соль", 1, 10.0),  Goods("4", "Чай", 2, 120.0),
                                           Goods("5", "Сахар", 1, 95.0), Goods("6", "Кофе", 2, 300.0)};
    return rows;
}

// While it lasts, a click is over only when a key follows it or something
// ends it: however slow the machine, what a test does next comes before the
// double-click interval ends.
class SlowDoubleClicks {
public:
    SlowDoubleClicks() : FInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
    }
    ~SlowDoubleClicks() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(FInterval); }
    SlowDoubleClicks(const SlowDoubleClicks&) = delete;
    SlowDoubleClicks& operator=(const SlowDoubleClicks&) = delete;

private:
    int FInterval;
};

class GridHold : public apptest::GoodsGrid {
protected:
    // The names down the rows of a model, as they stand now.
    static std::string NamesIn(const QAbstractItemModel* model) {
        QStringList names;
        for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, FieldName).data().toString();
        return names.join(QLatin1Char(',')).toStdString();
    }
    // Sorted by name with a header click, then a record renamed in its editor
    // (opened with a double-click), the editor left open.
    void SortAndRename(int record, const char* name) {
        ClickHeader(FieldName);
        WindowClick(CellInWindow(record, FieldName), true);
        WaitClickOver();
        Type(U(name));
    }
};

// ---- commands that read the table during a click ----------------------------------------------

// Sorted by name, Кофе renamed to sort last, a click on Хлеб (the press
// stores the name, and the rows hold still) and at once a command from the
// menu bar: it takes the rows in the order the grid settles in, the renamed
// record last, not in the held order.
TEST_F(GridHold, CommandRightAfterAClickReadsTheRowsAsTheGridSettles) {
    enum class Command { SaveAs, Upload };
    const struct {
        const char* what;
        Command command;
    } cases[] = {{"Сохранить как...", Command::SaveAs}, {"Выгрузить в ККМ", Command::Upload}};
    const std::string settled = "Молоко,Сахар,Соль,Хлеб,Чай,Ячмень";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Open(Shop());
        SortAndRename(Coffee, "Ячмень");
        const SlowDoubleClicks slow;
        WindowClick(CellInWindow(Bread, FieldName));
        ASSERT_TRUE(view()->InGesture());
        ASSERT_EQ(NamesIn(view()->model()), "Ячмень,Молоко,Сахар,Соль,Хлеб,Чай") << "the rows hold";

        dialogs.fileName = Path("goods.csv");
        QFile::remove(dialogs.fileName);
        if (k.command == Command::SaveAs) {
            GoodsCommand(k.what);
        } else {
            transfers_test::TransferWatchdog guard;
            GoodsCommand(k.what);
        }
        EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), "");
        WaitClickOver();
        EXPECT_EQ(NamesIn(view()->model()), settled) << "the grid settled";
        EXPECT_EQ(CurrentRecord(), Bread);

        QStringList taken;
        if (k.command == Command::SaveAs) {
            QVector<GoodsRow> saved;
            QString error;
            ASSERT_TRUE(LoadGoodsCsv(dialogs.fileName, saved, error)) << error.toStdString();
            for (const GoodsRow& row : saved) taken << row.name;
        } else {
            EXPECT_EQ(w->uiInfoPanel->text(), U("Выгрузка данных завершена"));
            // The terminal numbers its goods from slot 1 in the order they came.
            for (uint32_t slot = 1; slot <= uint32_t(Shop().size()); ++slot) {
                EXPECT_EQ(transfers_test::slotNumber(sim, slot), slot);
                taken << platform::FromAnsi(QByteArray::fromStdString(transfers_test::slotName(sim, slot)));
            }
        }
        EXPECT_EQ(taken.join(QLatin1Char(',')).toStdString(), settled);
        dialogs.messages.clear();
    }
}

// ---- the hold ends however the grid does --------------------------------------------------------

// The rows hold (a value stored by a press) and the grid goes, or is given
// another model, before the click is over: the window's sort proxy sorts by
// itself again, the renamed record in its place at once and a later change too.
TEST_F(GridHold, GridGoneOrGivenAnotherModelMidClickGivesTheSortProxyItsSortingBack) {
    enum class End { GridDeleted, OtherModel };
    const struct {
        const char* what;
        End end;
    } cases[] = {{"the grid deleted", End::GridDeleted}, {"the grid given another model", End::OtherModel}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Open(Shop());
        SortAndRename(Coffee, "Ячмень");
        const SlowDoubleClicks slow;
        WindowClick(CellInWindow(Bread, FieldName));
        QSortFilterProxyModel* sorter = w->dsDataSource;
        ASSERT_FALSE(sorter->dynamicSortFilter()) << "the rows hold";

        if (k.end == End::GridDeleted) {
            delete w->uiView;
            w->uiView = nullptr;
        } else {
            // Rows with no goods behind them: the goods rules have nothing to check there.
            view()->SetCellErrorRule({});
            view()->setModel(new QStandardItemModel(2, FieldValid + 1, w.get()));
        }
        EXPECT_TRUE(sorter->dynamicSortFilter());
        EXPECT_EQ(NamesIn(sorter), "Молоко,Сахар,Соль,Хлеб,Чай,Ячмень");
        w->dsMemTable->setData(w->dsMemTable->index(Salt, FieldName), U("Апельсин"));
        EXPECT_EQ(NamesIn(sorter), "Апельсин,Молоко,Сахар,Хлеб,Чай,Ячмень");
        w.reset();
    }
}

// ---- after the click ----------------------------------------------------------------------------

// Once the click is over the renamed record takes its sorted place, and an
// edit stored later with the keys sorts at once as before the click.
TEST_F(GridHold, RowsSortAgainOnceTheClickIsOver) {
    Open(Shop());
    SortAndRename(Coffee, "Ячмень");
    WindowClick(CellInWindow(Bread, FieldName));
    WaitClickOver();
    EXPECT_EQ(NamesIn(view()->model()), "Молоко,Сахар,Соль,Хлеб,Чай,Ячмень");
    EXPECT_EQ(CurrentRecord(), Bread);

    Type(U("Батон"));
    Press(Qt::Key_Return);
    EXPECT_EQ(NamesIn(view()->model()), "Батон,Молоко,Сахар,Соль,Чай,Ячмень");
    EXPECT_EQ(CurrentRecord(), Bread);
}

// Forty goods sorted by name; the first renamed to sort last, and a click on
// its own price cell: once the click is over it is on the last row, and the
// grid has scrolled down to it.
TEST_F(GridHold, RecordThatMovedFarDownIsInSightOnceTheClickIsOver) {
    QVector<GoodsRow> rows;
    for (int i = 1; i <= 40; ++i) {
        const QByteArray code = QByteArray::number(i);
        const QByteArray name = U("Товар %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
        rows.append(Goods(code.constData(), name.constData(), 1, 10.0 * i));
    }
    Open(rows);
    SortAndRename(0, "Яблоко");
    WindowClick(CellInWindow(0, FieldPrice));
    EXPECT_EQ(view()->currentIndex().row(), 0) << "the press landed on the record where it stood";
    WaitClickOver();
    EXPECT_EQ(CurrentRecord(), 0);
    EXPECT_EQ(view()->currentIndex().column(), int(FieldPrice));
    EXPECT_EQ(view()->currentIndex().row(), 39);
    const QRect cell = view()->visualRect(view()->currentIndex());
    EXPECT_TRUE(view()->viewport()->rect().contains(cell))
        << "the cell at " << cell.y() << " in a viewport " << view()->viewport()->height() << " high";
}

// Sorted by name, Кофе renamed "Сахарин" (it sorts under Сахар once the
// click is over), a click on Сахар and Down at once: the cursor goes to the
// row the user saw under Сахар, Соль, and stays there as the rows settle.
TEST_F(GridHold, KeyRightAfterTheReleaseMeetsTheRowsAsShown) {
    Open(Shop());
    SortAndRename(Coffee, "Сахарин");
    const SlowDoubleClicks slow;
    WindowClick(CellInWindow(Sugar, FieldName));
    ASSERT_EQ(NamesIn(view()->model()), "Сахарин,Молоко,Сахар,Соль,Хлеб,Чай") << "the rows hold";
    Press(Qt::Key_Down);
    EXPECT_EQ(CurrentRecord(), Salt);
    WaitClickOver();
    EXPECT_EQ(CurrentRecord(), Salt);
    EXPECT_EQ(NamesIn(view()->model()), "Молоко,Сахар,Сахарин,Соль,Хлеб,Чай");
}

}  // namespace
