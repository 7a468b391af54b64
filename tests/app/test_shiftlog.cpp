// The shift summaries window against the simulator: cards in shift order,
// their values, the journal range a double-click opens, the main window's
// command and the failures of the read.
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <limits>

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "actions/uDeviceAction.h"
#include "journals/fOperLog.h"
#include "journals/fShiftLog.h"
#include "platform/grid/GridView.h"
#include "test_operlog_support.h"

namespace {

using namespace journaltest;

class ShiftLogWindow : public JournalFixture {
protected:
    void Connect() {
        WriteLoopbackConfig();
        DeviceAddress = QStringLiteral("127.0.0.1");
        DevicePort = sim.port();
    }
    static QStringList Shifts(const TFmShiftLog& w) {
        QStringList out;
        for (int r = 0; r < w.memLog->rowCount(); ++r) out.append(w.memLog->DisplayText(r, 0));
        return out;
    }
    // The window over the demo terminal's shifts, shown.
    void ShowDemoShifts(TFmShiftLog& w) {
        termsim::loadDemoImage(sim);
        Connect();
        w.LoadFromDevice();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    static QString Text(const TFmShiftLog& w, int row, const char* field) {
        return w.memLog->DisplayText(row, w.memLog->FieldIndex(QString::fromLatin1(field)));
    }
};

TEST_F(ShiftLogWindow, DemoShiftsOldestFirst) {
    termsim::loadDemoImage(sim);
    Connect();
    TFmShiftLog w(nullptr);
    w.LoadFromDevice();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
    // The demo's summary slots wrap round the end of the region.
    EXPECT_EQ(Shifts(w), QStringList({"41", "42", "43", "44", "45"}));
    EXPECT_EQ(w.uiLogView->CardCount(), 5);
    EXPECT_EQ(w.memLog->columnCount(), 27);

    EXPECT_EQ(Text(w, 0, "START_DATE"), QStringLiteral("10.12.2026 09:02"));
    EXPECT_FALSE(Text(w, 0, "CLOSE_DATE").isEmpty());
    EXPECT_EQ(Text(w, 0, "PAID_CASH"), QStringLiteral("1099.2900"));
    EXPECT_EQ(Text(w, 0, "PAID_CREDIT"), QStringLiteral("742.6300"));
    EXPECT_EQ(Text(w, 0, "RET_CASH"), QStringLiteral("84.9900"));
    EXPECT_EQ(Text(w, 0, "N_SALES"), QStringLiteral("4"));
    EXPECT_EQ(Text(w, 0, "S_SALES"), QStringLiteral("1841.9200"));
    EXPECT_EQ(Text(w, 0, "N_WITHDRAW"), QStringLiteral("1"));
    EXPECT_EQ(Text(w, 0, "S_WITHDRAW"), QStringLiteral("1200.0000"));
    EXPECT_EQ(Text(w, 0, "N_DOC"), QStringLiteral("9"));
    // The open shift has no close date-time.
    EXPECT_TRUE(Text(w, 4, "CLOSE_DATE").isEmpty());
    EXPECT_FALSE(w.memLog->Value(4, "CLOSE_DATE").isValid());
    EXPECT_FALSE(Text(w, 4, "START_DATE").isEmpty());

    // Every card shows the 27 captions with their values.
    const QList<QLabel*> labels = w.uiLogView->Card(0)->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 54);
    EXPECT_EQ(labels[0]->text(), QString::fromUtf8("Номер смены:"));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("41"));
    EXPECT_EQ(labels[53]->text(), Text(w, 0, "TOTAL_CASH"));
}

TEST_F(ShiftLogWindow, CardValuesAndTheRangeADoubleClickOpens) {
    // Two summaries of shift 7 and one of shift 9; the rest of the slots empty.
    RawSummary a{7, 0, 64};
    a.open = PackSummaryDateTime(26, 12, 1, 8, 0);
    a.close = PackSummaryDateTime(26, 12, 1, 20, 15);
    RawSummary b{7, 64, 128};
    RawSummary c{9, 128, 320};
    c.open = PackSummaryDateTime(26, 2, 30, 8, 0);  // 30 February: no date
    c.paidCash = 123456;
    c.nSales = 65535;
    c.sSales = 0xFFFFFFFFu;
    c.totalCash = 0x8000000000000000ull;  // beyond the grid's range: held at its top
    WriteSummary(sim, 0, a);
    WriteSummary(sim, 1, b);
    WriteSummary(sim, 2, c);
    Connect();

    TFmShiftLog w(nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> opened;
    w.FOpenOperations = [&](uint32_t from, uint32_t to) { opened.push_back({from, to}); };
    w.LoadFromDevice();
    EXPECT_EQ(Shifts(w), QStringList({"7", "7", "9"}));
    EXPECT_EQ(w.FSummaries.size(), 2u);
    EXPECT_EQ(Text(w, 0, "START_DATE"), QStringLiteral("01.12.2026 08:00"));
    EXPECT_EQ(Text(w, 0, "CLOSE_DATE"), QStringLiteral("01.12.2026 20:15"));
    EXPECT_TRUE(Text(w, 1, "START_DATE").isEmpty());  // all zero: day 0
    EXPECT_TRUE(Text(w, 2, "START_DATE").isEmpty());
    EXPECT_EQ(Text(w, 2, "PAID_CASH"), QStringLiteral("12.3456"));
    EXPECT_EQ(Text(w, 2, "N_SALES"), QStringLiteral("65535"));
    EXPECT_EQ(Text(w, 2, "S_SALES"), QStringLiteral("429496.7295"));
    EXPECT_EQ(w.memLog->Value(2, "TOTAL_CASH").toLongLong(), std::numeric_limits<int64_t>::max());

    // Both cards of shift 7 open the range of the later summary.
    for (int card : {0, 1, 2}) {
        w.uiLogView->SetFocusedCard(card);
        w.uiLogViewDblClick();
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{64, 128}, {64, 128}, {128, 320}};
    EXPECT_EQ(opened, expected);

    w.uiLogView->SetFocusedCard(-1);  // no card: nothing opens
    w.uiLogViewDblClick();
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

TEST_F(ShiftLogWindow, DoubleClickOpensTheJournalOfThatShift) {
    termsim::loadDemoImage(sim);
    Connect();
    TFmShiftLog w(nullptr);
    w.LoadFromDevice();
    ASSERT_EQ(w.uiLogView->CardCount(), 5);
    w.uiLogView->SetFocusedCard(3);  // shift 44: open, deposit, two sales, close
    QStringList documents;
    EXPECT_EQ(
        RunWithModal([&] { w.uiLogViewDblClick(); },
                     [&](QWidget* shown) {
                         auto* log = qobject_cast<TFmOperLog*>(shown);
                         ASSERT_NE(log, nullptr);
                         EXPECT_EQ(log->parentWidget(), &w);
                         for (int r = 0; r < log->memOper->rowCount(); ++r)
                             documents.append(log->memOper->DisplayText(r, log->memOper->FieldIndex("TYPE_NAME")));
                     }),
        1);
    EXPECT_EQ(documents, QStringList({QString::fromUtf8("Открытие смены"), QString::fromUtf8("Внесение"),
                                      QString::fromUtf8("Продажа"), QString::fromUtf8("Продажа"),
                                      QString::fromUtf8("Закрытие смены")}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

// The user double-clicks a card of the shown window: wherever on the card the
// pointer is, one journal window opens, and the card is the current one.
TEST_F(ShiftLogWindow, OneDoubleClickOnACardOpensOneJournal) {
    TFmShiftLog w(nullptr);
    ShowDemoShifts(w);
    ASSERT_EQ(w.uiLogView->CardCount(), 5);

    struct Case {
        const char* what;
        int card;
        int row;     // the field's line; -1: the empty margin right of the values
        int column;  // 0 the caption, 1 the value
        const char* shows;
    };
    const Case cases[] = {
        {"caption of the discounts sum", 0, 11, 0, "Сумма скидок:"},
        {"value of the discounts sum", 0, 11, 1, "195.0000"},
        {"empty area of the card", 0, -1, 0, nullptr},
        {"caption on a later card", 3, 0, 0, "Номер смены:"},
        {"empty area of the next card", 4, -1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFrame* card = w.uiLogView->Card(c.card);
        auto* grid = static_cast<QGridLayout*>(card->layout());
        QWidget* target = card;
        QWidget* line = grid->itemAtPosition(c.row < 0 ? 5 : c.row, c.column)->widget();
        QPoint at = line->rect().center();
        if (c.row < 0) {
            at = QPoint(card->width() - 4, line->geometry().center().y());
            ASSERT_EQ(card->childAt(at), nullptr);
        } else {
            target = line;
            EXPECT_EQ(static_cast<QLabel*>(line)->text(), QString::fromUtf8(c.shows));
        }
        w.uiLogView->ensureWidgetVisible(line);  // the user scrolls to it
        QApplication::processEvents();
        const int windows = RunWithModal([&] { QTest::mouseDClick(target, Qt::LeftButton, {}, at); },
                                         [&](QWidget* shown) {
                                             auto* log = qobject_cast<TFmOperLog*>(shown);
                                             ASSERT_NE(log, nullptr);
                                             EXPECT_EQ(log->parentWidget(), &w);
                                         });
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(w.uiLogView->FocusedCard(), c.card);
    }

    // One click on another card makes it current and opens nothing.
    QWidget* caption = static_cast<QGridLayout*>(w.uiLogView->Card(1)->layout())->itemAtPosition(0, 0)->widget();
    w.uiLogView->ensureWidgetVisible(caption);
    QApplication::processEvents();
    EXPECT_EQ(RunWithModal([&] { QTest::mouseClick(caption, Qt::LeftButton); }, nullptr), 0);
    EXPECT_EQ(w.uiLogView->FocusedCard(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

// The demo terminal's figures agree as the user reads them: in each shift's
// journal, opened from its card, a discounted sale's lines less its discount
// are the sale, and the card's "Сумма скидок" is the sum of the discounts shown.
TEST_F(ShiftLogWindow, DemoDiscountsAgreeWithTheLinesTheSalesAndTheShiftsSum) {
    TFmShiftLog w(nullptr);
    ShowDemoShifts(w);
    // A shown amount in hundredths.
    auto cents = [](const QString& text) {
        bool ok = false;
        const double value = QLocale().toDouble(text, &ok);
        EXPECT_TRUE(ok) << text.toStdString();
        return qRound64(value * 100);
    };
    int discounted = 0;
    for (int card = 0; card < w.uiLogView->CardCount(); ++card) {
        SCOPED_TRACE(testing::Message() << "card " << card);
        auto* grid = static_cast<QGridLayout*>(w.uiLogView->Card(card)->layout());
        ASSERT_EQ(static_cast<QLabel*>(grid->itemAtPosition(11, 0)->widget())->text(),
                  QString::fromUtf8("Сумма скидок:"));
        QWidget* value = grid->itemAtPosition(11, 1)->widget();
        const qint64 shiftDiscounts = cents(static_cast<QLabel*>(value)->text());
        w.uiLogView->ensureWidgetVisible(value);
        QApplication::processEvents();
        qint64 shownDiscounts = 0;
        // The journal the double-click opens: the user clicks each discounted
        // sale, and the lower grid lists its lines.
        auto readJournal = [&](QWidget* shown) {
            auto* log = qobject_cast<TFmOperLog*>(shown);
            ASSERT_NE(log, nullptr);
            const int discount = log->memOper->FieldIndex("DISCOUNT");
            const int sales = log->memOper->FieldIndex("SALES");
            const int total = log->memBody->FieldIndex("TOTAL");
            platform::GridView* operations = log->uiOperView;
            for (int r = 0; r < operations->model()->rowCount(); ++r) {
                const QModelIndex cell = operations->model()->index(r, discount);
                const qint64 off = cents(cell.data().toString());
                shownDiscounts += off;
                if (off == 0) continue;
                ++discounted;
                operations->scrollTo(cell);
                QTest::mouseClick(operations->viewport(), Qt::LeftButton, {}, operations->visualRect(cell).center());
                const qint64 lines = cents(log->uiBodyFooter->Text(total));
                EXPECT_EQ(lines - off, cents(cell.siblingAtColumn(sales).data().toString())) << "operation row " << r;
            }
        };
        const int windows =
            RunWithModal([&] { QTest::mouseDClick(value, Qt::LeftButton, {}, value->rect().center()); }, readJournal);
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(shownDiscounts, shiftDiscounts);
    }
    EXPECT_GE(discounted, 3) << "the demo's discounted sales";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

// The terminal counts quantities in thousandths, and the lines of a journal
// opened from a shift's card show every one of them (no trailing zeros): two
// weights never look alike, and "Кол-во" × "Цена" reads as "Итого".
TEST_F(ShiftLogWindow, JournalLinesShowTheThousandthsOfTheirQuantities) {
    TFmShiftLog w(nullptr);
    ShowDemoShifts(w);
    const struct {
        const char* what;
        int card;
        int operation;  // the row of the sale clicked in the upper grid
        QStringList quantities;
        bool exact;  // no discount: each line's quantity times its price is its total
    } cases[] = {
        {"shift 41: cheese and sausage by weight, one pack of tea", 0, 3, {"0.35", "0.42", "1"}, true},
        {"shift 42: apples and bananas by weight", 1, 2, {"1.25", "0.9"}, false},
        {"shift 42: cheese by weight, two packs of coffee", 1, 3, {"0.627", "2"}, false},
    };
    // A shown amount in thousandths of its unit.
    auto thousandths = [](const QString& text) {
        bool ok = false;
        const double value = QLocale().toDouble(text, &ok);
        EXPECT_TRUE(ok) << text.toStdString();
        return qRound64(value * 1000);
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QWidget* shift = static_cast<QGridLayout*>(w.uiLogView->Card(k.card)->layout())->itemAtPosition(0, 1)->widget();
        w.uiLogView->ensureWidgetVisible(shift);
        QApplication::processEvents();
        QStringList shown;
        QStringList painted;
        auto readLines = [&](QWidget* modal) {
            auto* log = qobject_cast<TFmOperLog*>(modal);
            ASSERT_NE(log, nullptr);
            platform::GridView* operations = log->uiOperView;
            const QModelIndex sale = operations->model()->index(k.operation, log->memOper->FieldIndex("TYPE_NAME"));
            ASSERT_EQ(sale.data().toString(), QString::fromUtf8("Продажа"));
            QTest::mouseClick(operations->viewport(), Qt::LeftButton, {}, operations->visualRect(sale).center());
            platform::GridView* lines = log->uiBodyView;
            const int quant = log->memBody->FieldIndex("QUANT"), price = log->memBody->FieldIndex("PRICE");
            const int total = log->memBody->FieldIndex("TOTAL");
            for (int r = 0; r < lines->model()->rowCount(); ++r) {
                const QModelIndex cell = lines->model()->index(r, quant);
                shown << cell.data().toString();
                if (k.exact) {
                    EXPECT_EQ(thousandths(cell.data().toString()) *
                                  thousandths(cell.siblingAtColumn(price).data().toString()),
                              thousandths(cell.siblingAtColumn(total).data().toString()) * 1000)
                        << "line " << r;
                }
            }
            painted = apptest::PaintedTexts(lines->viewport());
        };
        ASSERT_EQ(
            RunWithModal([&] { QTest::mouseDClick(shift, Qt::LeftButton, {}, shift->rect().center()); }, readLines), 1);
        QStringList expected = k.quantities;
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown.join(" ").toStdString(), expected.join(" ").toStdString());
        for (const QString& quantity : k.quantities)
            EXPECT_TRUE(painted.contains(quantity))
                << quantity.toStdString() << " in " << painted.join(" | ").toStdString();
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

TEST_F(ShiftLogWindow, EmptyTerminalShowsNoCardsAndNoMessage) {
    Connect();  // erased memory: every summary slot empty
    TFmShiftLog w(nullptr);
    w.LoadFromDevice();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w.uiLogView->CardCount(), 0);
    w.uiLogViewDblClick();  // nothing focused: nothing happens
}

TEST_F(ShiftLogWindow, FailuresShowTheirMessageAndLeaveNoCards) {
    termsim::loadDemoImage(sim);
    Connect();
    // The summaries are read in several frames; the last one fails.
    FailActionRequest(sim, 15);
    {
        TFmShiftLog w(nullptr);
        w.LoadFromDevice();
        EXPECT_EQ(dialogs.messages, QStringList({FormatCode(SLoadError, ERR_CRC)}));
        EXPECT_EQ(w.uiLogView->CardCount(), 0);
        EXPECT_TRUE(w.FSummaries.empty());
    }
    sim.clearFaults();
    dialogs.messages.clear();
    sim.stop();
    TFmShiftLog w(nullptr);
    w.LoadFromDevice();
    ASSERT_TRUE(OneFailureMessage(dialogs.messages, "Ошибка подключения "));
    EXPECT_EQ(w.uiLogView->CardCount(), 0);
}

TEST_F(ShiftLogWindow, MainCommandOpensTheWindowWhateverTheLoadGave) {
    termsim::loadDemoImage(sim);
    WriteLoopbackConfig();
    auto main = NewMain();
    int cards = -1;
    ExpectOneWindow<TFmShiftLog>([&] { main->cmShiftLogClick(); }, main.get(), "Журнал смен",
                                 [&](TFmShiftLog& log) { cards = log.uiLogView->CardCount(); });
    EXPECT_EQ(cards, 5);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    sim.stop();
    EXPECT_EQ(RunWithModal([&] { main->cmShiftLogClick(); }, nullptr), 1);
    EXPECT_TRUE(OneFailureMessage(dialogs.messages, "Ошибка подключения "));
}

}  // namespace
