// The goods grid's footers as a user sees them: the price sum the same under
// every sort, filter and grouping, and a number too wide for its cell shown
// as such, never as some of its digits, with the whole of it in the tooltip.
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "GridTestSupport.h"
#include "platform/grid/GridGrouping.h"

using apptest::Goods;
using apptest::PaintedTexts;
using apptest::ToolTipAt;
using platform::GridGroupModel;
using platform::GridSummaryKind;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool HasDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// ---- the one way in ----------------------------------------------------------------------

// A column's summary and its format reach the footer the same way, through
// the grid, whether the footer is made before or after they are given.
TEST(GridFooterSummary, KindAndFormatGivenThroughTheGridBeforeOrAfterTheFooterIsMade) {
    QLocale::setDefault(QLocale::c());
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "given before" : "given after");
        QStandardItemModel model(3, 2);
        const double prices[] = {1.5, 2.25, 3.125};
        for (int r = 0; r < 3; ++r) {
            model.setData(model.index(r, 0), QStringLiteral("item %1").arg(r));
            model.setData(model.index(r, 1), prices[r]);
        }
        platform::GridView grid;
        grid.setModel(&model);
        platform::GridSummaryFormat thousandths;
        thousandths.precision = 4;
        thousandths.decimals = 3;
        auto give = [&] {
            grid.SetSummary(1, GridSummaryKind::Sum);
            grid.SetSummaryFormat(1, thousandths);
        };
        if (before) give();
        grid.SetFeatures(platform::GridView::Footers);
        grid.SetFooterVisible(true);
        if (!before) give();
        grid.resize(400, 200);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        EXPECT_EQ(grid.Footer()->Text(1).toStdString(), "6.875");
        EXPECT_TRUE(PaintedTexts(grid.Footer()).contains(QStringLiteral("6.875")))
            << PaintedTexts(grid.Footer()).join(" | ").toStdString();
    }
}

// ---- shown text -----------------------------------------------------------------------

// What a summary cell shows at a width: the whole text when it fits; a number
// that does not fit shows no digit at all, a text keeps its start.
TEST(GridSummaryShown, TextsAtNarrowWidths) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const QFontMetrics metrics(QApplication::font());
    const int hashes = metrics.horizontalAdvance(QStringLiteral("###"));
    enum Shown { Whole, Hashes, Elided };
    struct Case {
        const char* what;
        const char* text;
        int width;  // > 0: pixels; <= 0: the text's own width plus this
        Shown shown;
        QLocale::Language language = QLocale::English;  // the program's locale
    };
    const Case cases[] = {
        {"a sum that fits exactly", "9,633,736.42", 0, Whole},
        {"a sum one pixel too wide", "9,633,736.42", -1, Hashes},
        {"a sum far too wide", "9,633,736.42", hashes, Hashes},
        {"a journal sum without groups", "1875.12", -1, Hashes},
        {"a negative sum", "-12.50", -1, Hashes},
        {"a count", "12345", -1, Hashes},
        {"a Russian sum", "9\u00a0633\u00a0736,42", -1, Hashes, QLocale::Russian},
        {"a name as the minimum", "Апельсин", -1, Elided},
        {"too narrow even for ###", "9,633,736.42", hashes - 1, Elided},
        {"no width at all", "9,633,736.42", 1, Elided},
        {"nothing to show", "", 0, Whole},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QLocale::setDefault(QLocale(k.language));
        const QString text = U(k.text);
        const int width = k.width > 0 ? k.width : metrics.horizontalAdvance(text) + k.width;
        const QString shown = platform::GridSummaryShownText(text, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
        switch (k.shown) {
        case Whole: EXPECT_EQ(shown, text); break;
        case Hashes: EXPECT_EQ(shown, QStringLiteral("###")); break;
        case Elided:
            EXPECT_NE(shown, text);
            // A number keeps none of its digits; a text keeps its first letters.
            if (HasDigit(text))
                EXPECT_FALSE(HasDigit(shown)) << shown.toStdString();
            else
                EXPECT_TRUE(shown.startsWith(text.left(2)) && shown.endsWith(QChar(0x2026))) << shown.toStdString();
            break;
        }
    }
}

// ---- the goods window ------------------------------------------------------------------

class GoodsFooter : public apptest::GoodsGrid {
protected:
    void SetUp() override {
        GoodsGrid::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        GoodsGrid::TearDown();
        QLocale::setDefault(QLocale::system());
    }
    // The footer on, summing the prices.
    platform::GridFooter* PriceSum() {
        view()->SetFooterVisible(true);
        platform::GridFooter* footer = view()->Footer();
        view()->SetSummary(FieldPrice, GridSummaryKind::Sum);
        QApplication::processEvents();
        return footer;
    }
    // Groups by department with group footers that sum the prices.
    void GroupSums() {
        view()->SetGroupColumns({FieldDept});
        view()->SetGroupFootersVisible(true);
        view()->GroupModel()->SetGroupSummary(FieldPrice, GridSummaryKind::Sum);
        QApplication::processEvents();
    }
    // The view rows of the group footers, top to bottom.
    QVector<int> GroupFooterRows() const {
        QVector<int> rows;
        for (int r = 0; r < view()->model()->rowCount(); ++r)
            if (view()->GroupModel()->Kind(r) == GridGroupModel::GroupFooterRow) rows << r;
        return rows;
    }
    // The middle of the footer's cell under a column.
    QPoint FooterCellCenter(platform::GridFooter* footer, int column) const {
        const int x = Header()->sectionViewportPosition(column) + Header()->sectionSize(column) / 2;
        return QPoint(footer->mapFromGlobal(Header()->viewport()->mapToGlobal(QPoint(x, 0))).x(), footer->height() / 2);
    }
};

// Prices count in the four decimals the table holds them in and the total is
// rounded once, so the footer's last digit is the same whichever way the rows
// are sorted, filtered or grouped.
TEST_F(GoodsFooter, PriceSumIsTheSameUnderEverySortFilterAndGrouping) {
    Open({Goods("1", "Хлеб", 1, 75.5), Goods("2", "Молоко", 1, 0.05), Goods("3", "Чай", 1, 12.345),
          Goods("4", "Сыр", 1, 95.0), Goods("5", "Соль", 2, 0.3), Goods("6", "Сок", 2, 30.0),
          Goods("7", "Кофе", 2, 12.345), Goods("8", "Мёд", 2, 12.345), Goods("9", "Рис", 2, 12.345),
          Goods("10", "Икра", 3, 28401.23), Goods("11", "Рыба", 3, 1.005), Goods("12", "Мука", 3, 2.675)});
    platform::GridFooter* footer = PriceSum();
    auto everySort = [&](const std::function<void()>& check) {
        for (int column : {FieldIntcode, FieldName, FieldDept, FieldPrice})
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                SCOPED_TRACE(testing::Message() << "sorted by " << column << " order " << int(order));
                view()->SortBy(column, order);
                check();
            }
    };
    everySort([&] { EXPECT_EQ(footer->Text(FieldPrice), "28,655.14"); });

    view()->FilterModel()->SetColumnFilter(FieldDept,
                                           platform::GridColumnFilter{{{platform::GridFilterOp::Equals, "3"}}, false});
    everySort([&] { EXPECT_EQ(footer->Text(FieldPrice), "28,404.91"); });
    view()->FilterModel()->ClearColumnFilters();

    GroupSums();
    everySort([&] {
        EXPECT_EQ(footer->Text(FieldPrice), "28,655.14");
        QStringList sums;
        for (int r : GroupFooterRows()) sums << view()->model()->index(r, FieldPrice).data().toString();
        std::sort(sums.begin(), sums.end());
        EXPECT_EQ(sums, (QStringList{"182.90", "28,404.91", "67.34"}));
    });
}

// A price typed with four decimals shows in its cell as the sum over that one
// row shows it: the value held, rounded once to two decimals, never the binary
// double's own rounding. Its editor still holds all four decimals.
TEST_F(GoodsFooter, PriceCellShowsItsHeldValueAsTheSumOverItDoes) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"1.005", "1.01"}, {"2.675", "2.68"}, {"1.015", "1.02"}, {"12.345", "12.35"}};
    Open({Goods("1", "Хлеб", 1, 30.0)});
    platform::GridFooter* footer = PriceSum();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        ClickCell(0, FieldPrice);
        Type(U(k.typed));
        // A click on another cell stores the price.
        ClickCell(0, FieldName);
        ASSERT_EQ(OpenEditor(), nullptr);
        QApplication::processEvents();
        EXPECT_EQ(Cell(0, FieldPrice).data().toString().toStdString(), k.shown);
        EXPECT_EQ(footer->Text(FieldPrice).toStdString(), k.shown);
        view()->clearSelection();
        view()->setCurrentIndex(QModelIndex());
        const QStringList painted = PaintedTexts(view()->viewport());
        EXPECT_TRUE(painted.contains(U(k.shown))) << painted.join(" | ").toStdString();
        EXPECT_TRUE(PaintedTexts(footer).contains(U(k.shown)));
        // The editor opens on the value held.
        ClickCell(0, FieldPrice);
        Press(Qt::Key_F2);
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), U(k.typed));
        Press(Qt::Key_Escape);
    }
}

// At any width of the window the price sum shows whole, in the footer and
// in a group footer: the price column is never narrower than the sums under
// it, and a window too narrow for that scrolls sideways. A hover over the
// footer's cell shows the sum with its kind.
TEST_F(GoodsFooter, SumShowsWholeAtEveryWidthOfTheWindow) {
    Open({Goods("1", "Икра", 1, 999999.99), Goods("2", "Осётр", 1, 999999.99), Goods("3", "Трюфель", 1, 999999.99),
          Goods("4", "Шафран", 1, 999999.99), Goods("5", "Ваниль", 1, 999999.99), Goods("6", "Кофе", 1, 999999.99),
          Goods("7", "Чай", 1, 999999.99), Goods("8", "Мёд", 1, 999999.99), Goods("9", "Сыр", 1, 999999.99),
          Goods("10", "Вино", 1, 633736.51)});
    platform::GridFooter* footer = PriceSum();
    const QString sum = QStringLiteral("9,633,736.42");
    ASSERT_EQ(footer->Text(FieldPrice), sum);
    const QString tip = U("Сумма: ") + sum;
    GroupSums();
    const QVector<int> rows = GroupFooterRows();
    ASSERT_EQ(rows.size(), 1);
    const QModelIndex cell = view()->model()->index(rows.first(), FieldPrice);
    ASSERT_EQ(cell.data().toString(), sum);
    for (int width : {900, 450, 300}) {
        SCOPED_TRACE(testing::Message() << "window " << width << " px wide");
        w->resize(width, w->height());
        QApplication::processEvents();
        view()->horizontalScrollBar()->setValue(view()->horizontalScrollBar()->maximum());
        view()->scrollTo(cell);
        QApplication::processEvents();
        EXPECT_EQ(footer->ShownText(FieldPrice), sum);
        EXPECT_TRUE(PaintedTexts(footer).contains(sum));
        EXPECT_EQ(ToolTipAt(footer, FooterCellCenter(footer, FieldPrice)), tip);
        const QStringList painted = PaintedTexts(view()->viewport());
        EXPECT_TRUE(painted.contains(sum)) << painted.join(" | ").toStdString();
        EXPECT_FALSE(painted.contains(QStringLiteral("###"))) << painted.join(" | ").toStdString();
    }
    // Columns without a summary have no tooltip.
    EXPECT_EQ(ToolTipAt(footer, FooterCellCenter(footer, FieldName)), QString());
}

// A column the user drags narrower than its sums shows each of them whole or
// as "###", never as some of its digits, in the footer and the group footers;
// a hover shows the whole. A sum only a few pixels wider than
// the room inside its cell shows "###" already: none of its digits runs into
// the cell's edge.
TEST_F(GoodsFooter, NumbersInAColumnTheUserNarrowsShowWholeOrAsHashes) {
    QVector<GoodsRow> goods;
    for (int i = 0; i < 1000; ++i) goods.append(Goods(QByteArray::number(i + 1).constData(), "Товар", 16, 1.0));
    Open(goods);
    // A right click under "Отдел" in the footer, then in the group footer, picks "Сумма" there.
    view()->SetFooterVisible(true);
    platform::GridFooter* footer = view()->Footer();
    RightClick(footer, FooterCellCenter(footer, FieldDept));
    ClickMenuEntry(platform::GridSummaryKindText(GridSummaryKind::Sum));
    view()->SetGroupColumns({FieldPrice});
    view()->SetGroupFootersVisible(true);
    QApplication::processEvents();
    ASSERT_EQ(GroupFooterRows().size(), 1);
    const QModelIndex groupCell = view()->model()->index(GroupFooterRows().first(), FieldDept);
    view()->scrollTo(groupCell);
    RightClick(view()->viewport(), view()->visualRect(groupCell).center());
    ClickMenuEntry(platform::GridSummaryKindText(GridSummaryKind::Sum));
    QApplication::processEvents();
    const QString sum = QStringLiteral("16000");
    ASSERT_EQ(footer->Text(FieldDept), sum);
    ASSERT_EQ(groupCell.data().toString(), sum);
    const QString tip = U("Сумма: ") + sum;

    // The sum's width and the group footer cell's margins: 2 pixels left of the text, 4 right.
    const int needs = view()->fontMetrics().horizontalAdvance(sum) + 6;
    QSet<int> lacking;  // the pixels the group footer's cell lacked at the widths tried
    bool hashed = false;
    // Down to a width that holds "###" whole.
    const int hashes = view()->fontMetrics().horizontalAdvance(QStringLiteral("###")) + 7;
    for (int step = 0; step < 80 && Header()->sectionSize(FieldDept) > hashes; ++step) {
        apptest::DragColumnBorder(Header(), FieldDept, -1);
        QApplication::processEvents();
        const int lacks = needs - view()->visualRect(groupCell).width();
        SCOPED_TRACE(testing::Message() << "the column " << Header()->sectionSize(FieldDept) << " px wide");
        const QString shown = footer->ShownText(FieldDept);
        const bool fits = Header()->sectionSize(FieldDept) - 6 >= footer->fontMetrics().horizontalAdvance(sum);
        EXPECT_EQ(shown, fits ? sum : QStringLiteral("###"));
        hashed = hashed || !fits;
        for (const QString& text : PaintedTexts(footer))
            EXPECT_TRUE(text == sum || !HasDigit(text)) << text.toStdString();
        const QStringList painted = PaintedTexts(view()->viewport());
        EXPECT_EQ(painted.contains(sum), lacks <= 0) << painted.join(" | ").toStdString();
        EXPECT_GT(painted.count(QStringLiteral("16")), 0) << "the departments whole";
        for (const QString& text : painted)
            EXPECT_FALSE(text.endsWith(QChar(0x2026)) && HasDigit(text)) << text.toStdString();
        if (lacks > 0) {
            lacking.insert(lacks);
            EXPECT_TRUE(painted.contains(QStringLiteral("###"))) << painted.join(" | ").toStdString();
        }
    }
    // A hover over either shows the whole sum.
    EXPECT_EQ(ToolTipAt(footer, FooterCellCenter(footer, FieldDept)), tip);
    EXPECT_EQ(ToolTipAt(view()->viewport(), view()->visualRect(groupCell).center()), tip);

    EXPECT_TRUE(hashed) << "the column never got too narrow for the sum";
    for (int lacks = 1; lacks <= 5; ++lacks) EXPECT_TRUE(lacking.contains(lacks)) << lacks << " px short";
}

// Prices hold four decimals and show two: the footer and the group footers
// count them as held and round once, so two thousand goods at 1.2345 (each
// showing 1.23) total 2,469.00, and the average is the held one's.
TEST_F(GoodsFooter, PriceSumAndAverageCountTheFourDecimalsHeldAndRoundOnce) {
    QVector<GoodsRow> rows;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray code = QByteArray::number(i + 1);
        rows.append(i < 2000 ? Goods(code.constData(), "Гвоздь", 1, 1.2345) : Goods(code.constData(), "Шуруп", 2, 1.0));
    }
    Open(rows);
    ASSERT_EQ(Cell(0, FieldPrice).data().toString(), "1.23");
    platform::GridFooter* footer = PriceSum();
    const QPoint under = FooterCellCenter(footer, FieldPrice);
    GroupSums();
    struct Case {
        GridSummaryKind kind;
        const char* total;
        QStringList groups;  // departments 1 and 2
    };
    const Case cases[] = {
        {GridSummaryKind::Sum, "3,469.00", {"2,469.00", "1,000.00"}},
        {GridSummaryKind::Average, "1.16", {"1.23", "1.00"}},
    };
    for (const Case& k : cases) {
        const QString kind = platform::GridSummaryKindText(k.kind);
        SCOPED_TRACE(kind.toStdString());
        RightClick(footer, under);
        ClickMenuEntry(kind);
        view()->GroupModel()->SetGroupSummary(FieldPrice, k.kind);
        QApplication::processEvents();
        EXPECT_EQ(footer->Text(FieldPrice).toStdString(), k.total);
        const QStringList painted = PaintedTexts(footer);
        EXPECT_TRUE(painted.contains(U(k.total))) << painted.join(" | ").toStdString();
        QStringList groups;
        for (int r : GroupFooterRows()) groups << view()->model()->index(r, FieldPrice).data().toString();
        EXPECT_EQ(groups.join(" | ").toStdString(), k.groups.join(" | ").toStdString());
    }
}

// A price no count holds (a file can load 1e20, which the check marks) leaves
// no number that is the sum: the footer and the group footer over it show
// "###", with a tooltip that says why, never the sum of the other prices.
// Minimum, maximum and count show as before, and the other group its sum.
TEST_F(GoodsFooter, SumThatNoCountHoldsShowsHashesAndItsTooltipSaysWhy) {
    Open({Goods("1", "Хлеб", 1, 10.0), Goods("2", "Ошибка", 1, 1e20), Goods("3", "Соль", 2, 5.0)});
    platform::GridFooter* footer = PriceSum();
    const QPoint under = FooterCellCenter(footer, FieldPrice);
    const QString huge = Cell(1, FieldPrice).data().toString();
    const QString why = U("значение вне допустимого диапазона");
    struct Case {
        GridSummaryKind kind;
        QString shown;
        QString tip;  // after the kind's text and ": "
    };
    const Case cases[] = {
        {GridSummaryKind::Sum, "###", why},     {GridSummaryKind::Average, "###", why},
        {GridSummaryKind::Min, "5.00", "5.00"}, {GridSummaryKind::Max, huge, huge},
        {GridSummaryKind::Count, "3", "3"},
    };
    for (const Case& k : cases) {
        const QString kind = platform::GridSummaryKindText(k.kind);
        SCOPED_TRACE(kind.toStdString());
        RightClick(footer, under);
        ClickMenuEntry(kind);
        QApplication::processEvents();
        EXPECT_EQ(footer->Text(FieldPrice).toStdString(), k.shown.toStdString());
        if (k.shown == "###") {
            const QStringList painted = PaintedTexts(footer);
            EXPECT_TRUE(painted.contains(k.shown)) << painted.join(" | ").toStdString();
            for (const QString& text : painted) EXPECT_FALSE(HasDigit(text)) << text.toStdString();
        }
        EXPECT_EQ(ToolTipAt(footer, under).toStdString(), (kind + ": " + k.tip).toStdString());
    }

    GroupSums();
    const QVector<int> rows = GroupFooterRows();
    ASSERT_EQ(rows.size(), 2);
    const QModelIndex first = view()->model()->index(rows[0], FieldPrice);
    EXPECT_EQ(first.data().toString().toStdString(), "###");
    EXPECT_EQ(view()->model()->index(rows[1], FieldPrice).data().toString().toStdString(), "5.00");
    view()->scrollTo(first);
    EXPECT_EQ(ToolTipAt(view()->viewport(), view()->visualRect(first).center()).toStdString(),
              (U("Сумма: ") + why).toStdString());
}

}  // namespace
