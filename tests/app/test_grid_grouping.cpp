// The grid layer's grouping and summaries: the summary rules, the grouping
// proxy's layout of groups, and the footer over a filtered grid.
#include <QMenu>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "AppTestSupport.h"
#include "journals/fOperLog.h"
#include "platform/grid/GridGrouping.h"
#include "platform/grid/GridView.h"

using platform::GridGroupModel;
using platform::GridSummaryCell;
using platform::GridSummaryKind;

namespace {

// Decodes the literal as UTF-8 whatever the platform's narrow encoding is, so a Russian text
// compares equal to what the grid returns.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// ---- summaries ------------------------------------------------------------------

TEST(GridSummary, EveryKindOverNumbersTextsAndEmptyCells) {
    // Result texts follow the default locale, so the expected ones hold only under a fixed locale.
    // The C locale gives a decimal point and no digit groups; under a Russian default 42.75 would
    // read 42,75.
    const QLocale c = QLocale::c();
    QLocale::setDefault(c);
    // Each cell pairs the text it shows with its value, and an invalid QVariant marks the empty
    // one. The filled cells give 10.5 + 2 + 30.25 = 42.75, and 42.75 / 3 = 14.25. Dividing by all
    // four rows would give 10.69, so the average case proves that the empty cell is left out.
    const QVector<GridSummaryCell> prices = {{"10.50", 10.5}, {"", QVariant()}, {"2.00", 2.0}, {"30.25", 30.25}};
    // As texts "3" is greater than "12", so the maximum tells a numeric comparison from a text
    // one. The sum 3 + 1 + 12 = 16 keeps no decimals, while the average 16 / 3 shows as 5.33.
    const QVector<GridSummaryCell> depts = {{"3", 3}, {"1", 1}, {"", QVariant()}, {"12", 12}};
    // Хлеб stands before Апельсин, so a minimum that merely took the first filled cell would fail.
    // With no number among the values a sum is still "0", but an average has nothing to divide and
    // shows an empty text.
    const QVector<GridSummaryCell> names = {{U("Хлеб"), U("Хлеб")}, {"", QVariant()}, {U("Апельсин"), U("Апельсин")}};
    const QVector<GridSummaryCell> none;
    struct Case {
        const char* what;
        GridSummaryKind kind;
        const QVector<GridSummaryCell>* cells;
        QString text;
    };
    const Case cases[] = {
        {"sum of prices leaves the empty cell out", GridSummaryKind::Sum, &prices, "42.75"},
        {"average over the three filled cells", GridSummaryKind::Average, &prices, "14.25"},
        {"minimum shows the cell's text", GridSummaryKind::Min, &prices, "2.00"},
        {"maximum compares numbers, not texts", GridSummaryKind::Max, &prices, "30.25"},
        {"count counts every row", GridSummaryKind::Count, &prices, "4"},
        {"none", GridSummaryKind::None, &prices, ""},
        {"sum of whole numbers stays whole", GridSummaryKind::Sum, &depts, "16"},
        {"maximum of 12 over 3 as numbers", GridSummaryKind::Max, &depts, "12"},
        {"average of whole numbers has two decimals", GridSummaryKind::Average, &depts, "5.33"},
        {"texts: minimum in the alphabet's order", GridSummaryKind::Min, &names, U("Апельсин")},
        {"texts: maximum", GridSummaryKind::Max, &names, U("Хлеб")},
        {"texts: sum of no number", GridSummaryKind::Sum, &names, "0"},
        {"texts: no average", GridSummaryKind::Average, &names, ""},
        {"no rows: sum", GridSummaryKind::Sum, &none, "0"},
        {"no rows: count", GridSummaryKind::Count, &none, "0"},
        {"no rows: minimum", GridSummaryKind::Min, &none, ""},
    };
    for (const Case& k : cases) EXPECT_EQ(platform::GridSummaryText(k.kind, *k.cells), k.text) << k.what;
    // A column's own precision: 30.25 counts as 30.2 at one decimal (halves to even).
    platform::GridSummaryFormat oneDecimal;
    // The rounding happens value by value, before the addition: 10.5 + 2.0 + 30.2 = 42.7. Adding
    // first and rounding the total 42.75 afterwards would show 42.8, so this case fixes the order
    // of the two steps.
    oneDecimal.precision = 1;
    EXPECT_EQ(platform::GridSummaryText(GridSummaryKind::Sum, prices, oneDecimal), "42.7");
    // EXPECT does not leave the test, so this line is reached even after a failed comparison. The
    // next test also uses ASSERT, which returns at once, and so restores the locale through a
    // scope guard.
    QLocale::setDefault(QLocale::system());
}

// Cells as a grid shows its numbers: a fractional value with two decimals.
QVector<GridSummaryCell> NumberCells(const QVector<QVariant>& values) {
    QVector<GridSummaryCell> cells;
    // The value keeps its full precision while the text is rounded: 12.345 gives the text "12.35"
    // and the value 12.345. Sums and averages must bring the two together again; a minimum or
    // maximum shows the text itself. Integers of any width get no decimals.
    for (const QVariant& v : values)
        cells.append(
            {v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2) : v.toString(), v});
    return cells;
}

// The parentheses matter: they select the constructor that takes a size and a value, giving that
// many copies of the value.
QVector<QVariant> Repeated(const QVariant& value, int times) { return QVector<QVariant>(times, value); }

// The journals' currency counts of 1/10000, shown with two decimals.
platform::GridSummaryFormat JournalCounts() {
    // With counts set, a value is already a whole number of 1/10000 and is added without scaling:
    // 123450 stands for 12.3450. Rounding to two decimals is left to the end, so 123450 + 10000 +
    // 5 = 133455 shows as 13.35. With grouping off, the total has no digit groups even in a locale
    // that uses them.
    platform::GridSummaryFormat journal;
    journal.precision = 4;
    journal.decimals = 2;
    journal.counts = true;
    journal.grouping = false;
    return journal;
}

// A sum or average over number cells, in a format, and the text it shows.
struct NumberCase {
    const char* what;
    GridSummaryKind kind;
    QVector<QVariant> values;
    // An empty initializer in the tables below means the default format, under which fractional
    // values are counted in hundredths and a sum of whole numbers shows no decimals.
    platform::GridSummaryFormat format;
    const char* text;
};

// A sum or an average reads the same whatever the order of the rows, and is
// exact: every value counts in the column's precision (a price as the cell
// shows it, a journal amount as the count it is held as) and the result is
// rounded once.
TEST(GridSummary, SumAndAverageAreExactInEveryOrderOfTheRows) {
    QLocale::setDefault(QLocale::c());
    // Restores the locale however the test ends. The ASSERT inside the permutation loop returns
    // from the test on a failure, and a plain call at the end would then be skipped, leaving the C
    // locale to later tests.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const platform::GridSummaryFormat journal = JournalCounts();
    // The first case shows the rule: 75.5 + 0.05 + 12.35 + 95 = 182.90, whereas the raw values add
    // up to 182.895 and their floating-point total may depend on the order. 1.005 and 2.675 go the
    // other way, because the doubles nearest to them lie slightly below the half. The average of
    // 0.01 and 0.02 is 0.015 and rounds to 0.02. Among the journal cases, -49 counts make -0.0049,
    // which must show as "0.00" without a minus sign, while -50 reaches -0.01.
    const NumberCase cases[] = {
        {"12.345 counts as the 12.35 it shows", GridSummaryKind::Sum, {75.5, 0.05, 12.345, 95.0}, {}, "182.90"},
        {"three 12.345 count as three 12.35", GridSummaryKind::Sum, {0.3, 30.0, 12.345, 12.345, 12.345}, {}, "67.35"},
        {"1.005 and 2.675 count as the 1.00 and 2.67 they show",
         GridSummaryKind::Sum,
         {0.02, 2.675, 28401.23, 12.345, 1.005},
         {},
         "28417.27"},
        {"a thousand 0.1", GridSummaryKind::Sum, Repeated(0.1, 1000), {}, "100.00"},
        {"average of a thousand 0.1", GridSummaryKind::Average, Repeated(0.1, 1000), {}, "0.10"},
        {"average of 0.01 and 0.02 is rounded once, away from zero",
         GridSummaryKind::Average,
         {0.01, 0.02},
         {},
         "0.02"},
        {"average of prices as shown", GridSummaryKind::Average, {1.005, 2.675, 12.345}, {}, "5.34"},
        {"negative and positive", GridSummaryKind::Sum, {-1.25, 0.5, 12.345, -12.345}, {}, "-0.75"},
        {"whole numbers", GridSummaryKind::Sum, {3, 1, 12, 7}, {}, "23"},
        {"journal counts add as held, the total rounded once",
         GridSummaryKind::Sum,
         {qint64(123450), qint64(10000), qint64(5)},
         journal,
         "13.35"},
        {"journal counts: a refund below half a kopeck",
         GridSummaryKind::Sum,
         {qint64(-49), qint64(0)},
         journal,
         "0.00"},
        {"journal counts: a refund of half a kopeck", GridSummaryKind::Sum, {qint64(-50)}, journal, "-0.01"},
        {"journal counts without digit groups", GridSummaryKind::Sum, Repeated(qint64(9999999900LL), 1000), journal,
         "999999990.00"},
        {"journal average", GridSummaryKind::Average, {qint64(10000), qint64(10000), qint64(20000)}, journal, "1.33"},
    };
    for (const NumberCase& k : cases) {
        // Names the case in any failure reported from this pass, including those from the
        // reordered cells, whose assertions carry no message of their own.
        SCOPED_TRACE(k.what);
        QVector<GridSummaryCell> cells = NumberCells(k.values);
        EXPECT_EQ(platform::GridSummaryText(k.kind, cells, k.format), U(k.text));
        // Every order of a short column, and turned round and shuffled for a long one.
        if (cells.size() <= 6) {
            // Orders cells by value alone. Cells with equal values count as equivalent, so the
            // permutation loop visits each distinct order once: the column with three 12.345 among
            // five cells takes 5! / 3! = 20 orders, not 120.
            auto before = [](const GridSummaryCell& a, const GridSummaryCell& b) {
                return QVariant::compare(a.value, b.value) == QPartialOrdering::Less;
            };
            // next_permutation moves upwards from the current order and returns false after the
            // last one. Starting from anything but the ascending order would leave the earlier
            // orders untried.
            std::sort(cells.begin(), cells.end(), before);
            do {
                // Stops at the first wrong order, as one faulty sum could otherwise be reported up
                // to 120 times for a column of five cells.
                ASSERT_EQ(platform::GridSummaryText(k.kind, cells, k.format), U(k.text));
            } while (std::next_permutation(cells.begin(), cells.end(), before));
        } else {
            std::reverse(cells.begin(), cells.end());
            EXPECT_EQ(platform::GridSummaryText(k.kind, cells, k.format), U(k.text));
            // The constant seed gives the same shuffle in each run of a build, so a failure can be
            // repeated.
            std::mt19937 random(7);
            std::shuffle(cells.begin(), cells.end(), random);
            EXPECT_EQ(platform::GridSummaryText(k.kind, cells, k.format), U(k.text));
        }
    }
    // Digit groups where the locale has them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The grouped sum is 8999999.91 + 633736.51. The journal total that follows is the same amount
    // held as 96337364200 counts, and it stays free of commas because its own format turns
    // grouping off, not because of the locale.
    EXPECT_EQ(platform::GridSummaryText(GridSummaryKind::Sum, NumberCells({8999999.91, 633736.51})), "9,633,736.42");
    EXPECT_EQ(platform::GridSummaryText(GridSummaryKind::Sum, NumberCells({qint64(96337364200LL)}), journal),
              "9633736.42");
}

// A sum or average no 64-bit count holds shows "###", never a number that is
// not the sum: a value beyond its count (1e20; 9.1e13 at two decimals, past
// 2^53 hundredths), no number at all (NaN, infinity), a total or a result
// past 64 bits. The largest values that fit add up as they are, in either
// order, and a total that passes 64 bits only on the way still shows.
TEST(GridSummary, SumAndAverageNoCountHoldsShowHashes) {
    QLocale::setDefault(QLocale::c());
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limits are halved, divided and nudged by one below to land exactly on the edge of the
    // range. As max is odd, max / 2 + (max / 2 + 1) is max again, while min / 2 twice is min.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    platform::GridSummaryFormat prices;  // the goods grid's: four decimals held, two shown
    // Holding four decimals costs range: a double must stay within 2^53 = 9007199254740992 counts.
    // 900719925474 at four decimals is 9007199254740000 counts and fits, and one more unit does
    // not. At two decimals the same bound lies a hundred times higher, at 90071992547409.
    prices.precision = 4;
    prices.decimals = 2;
    platform::GridSummaryFormat cents;  // whole values counted in hundredths
    // A whole value is scaled to hundredths here, so the limit moves from the value to its count.
    // max / 10 fits in 64 bits but a hundred times that does not, and it shows hashes; max / 100
    // still fits after the scaling.
    cents.precision = 2;
    const platform::GridSummaryFormat journal = JournalCounts();
    // The range is checked on the final total and on the shown result, not on each partial total.
    // Two journal values of max add up to more than 64 bits, yet in hundredths the result is
    // 184467440737095516 and is shown. Two whole values of max average to max, but two decimals
    // would need a hundred times that, so hashes appear.
    const NumberCase cases[] = {
        {"1e20", GridSummaryKind::Sum, {1e20}, {}, "###"},
        {"1e20 among ordinary prices", GridSummaryKind::Sum, {10.0, 1e20, 5.0}, {}, "###"},
        {"1e20 in an average", GridSummaryKind::Average, {10.0, 1e20, 5.0}, {}, "###"},
        {"1e20 at four decimals", GridSummaryKind::Sum, {10.0, 1e20}, prices, "###"},
        {"-1e20", GridSummaryKind::Sum, {5.0, -1e20}, {}, "###"},
        {"9.1e13 at two decimals", GridSummaryKind::Sum, {9.1e13}, {}, "###"},
        {"-9.1e13 at two decimals", GridSummaryKind::Sum, {-9.1e13}, {}, "###"},
        {"the largest whole price two decimals hold",
         GridSummaryKind::Sum,
         {90071992547409.0},
         {},
         "90071992547409.00"},
        {"its negative", GridSummaryKind::Sum, {-90071992547409.0}, {}, "-90071992547409.00"},
        {"one more", GridSummaryKind::Sum, {90071992547410.0}, {}, "###"},
        {"the largest whole price four decimals hold",
         GridSummaryKind::Sum,
         {900719925474.0, 0.0001},
         prices,
         "900719925474.00"},
        {"one more at four decimals", GridSummaryKind::Sum, {900719925475.0}, prices, "###"},
        {"NaN", GridSummaryKind::Sum, {1.0, nan}, {}, "###"},
        {"NaN in an average", GridSummaryKind::Average, {nan}, {}, "###"},
        {"infinity", GridSummaryKind::Sum, {inf}, {}, "###"},
        {"minus infinity", GridSummaryKind::Sum, {2.5, -inf}, {}, "###"},
        {"infinity less infinity", GridSummaryKind::Average, {inf, -inf}, {}, "###"},
        {"the largest whole total", GridSummaryKind::Sum, {max / 2, max / 2 + 1}, {}, "9223372036854775807"},
        {"the smallest whole total", GridSummaryKind::Sum, {min / 2, min / 2}, {}, "-9223372036854775808"},
        {"a total past 64 bits", GridSummaryKind::Sum, {max, qint64(1)}, {}, "###"},
        {"a total past 64 bits below zero", GridSummaryKind::Sum, {min, qint64(-1)}, {}, "###"},
        {"three of the largest", GridSummaryKind::Sum, {max, max, max}, {}, "###"},
        {"past 64 bits on the way only", GridSummaryKind::Sum, {max, qint64(1), qint64(-1)}, {}, "9223372036854775807"},
        {"an unsigned value past the signed 64 bits", GridSummaryKind::Sum, {quint64(max) + 1}, {}, "###"},
        {"the largest unsigned value that fits", GridSummaryKind::Sum, {quint64(max)}, {}, "9223372036854775807"},
        {"whole values whose hundredths pass 64 bits", GridSummaryKind::Sum, {max / 10}, cents, "###"},
        {"whole values whose hundredths fit",
         GridSummaryKind::Sum,
         {max / 100, qint64(-1)},
         cents,
         "92233720368547757.00"},
        {"an average whose two decimals pass 64 bits", GridSummaryKind::Average, {max, max}, {}, "###"},
        {"the largest average with two decimals",
         GridSummaryKind::Average,
         {max / 100, max / 100},
         {},
         "92233720368547758.00"},
        {"journal: the largest count", GridSummaryKind::Sum, {max}, journal, "922337203685477.58"},
        {"journal: a total past 64 bits shown in them",
         GridSummaryKind::Sum,
         {max, max},
         journal,
         "1844674407370955.16"},
        {"journal: an average past 64 bits on the way",
         GridSummaryKind::Average,
         {max, max - 100},
         journal,
         "922337203685477.58"},
        {"negatives", GridSummaryKind::Sum, {-1.25, -2.5, -0.005}, {}, "-3.76"},
        {"a negative average", GridSummaryKind::Average, {-1.25, -2.5, qint64(-3)}, {}, "-2.25"},
    };
    for (const NumberCase& k : cases) {
        SCOPED_TRACE(k.what);
        QVector<GridSummaryCell> cells = NumberCells(k.values);
        EXPECT_EQ(platform::GridSummaryText(k.kind, cells, k.format).toStdString(), k.text);
        // Order matters most where a running total would overflow: max, 1, -1 passes 64 bits after
        // the second value, while -1, 1, max never does. Both must give the same text.
        std::reverse(cells.begin(), cells.end());
        EXPECT_EQ(platform::GridSummaryText(k.kind, cells, k.format).toStdString(), k.text) << "turned round";
    }
    // Minimum, maximum and count over such values show as before.
    const QVector<GridSummaryCell> cells = NumberCells({10.0, 1e20, nan, 5.0});
    EXPECT_EQ(platform::GridSummaryText(GridSummaryKind::Min, cells).toStdString(), "5.00");
    EXPECT_EQ(platform::GridSummaryText(GridSummaryKind::Max, NumberCells({10.0, 1e20, 5.0})).toStdString(),
              cells[1].text.toStdString());
    EXPECT_EQ(platform::GridSummaryText(GridSummaryKind::Count, cells).toStdString(), "4");
    // The tooltip of such a sum says why it shows no number.
    EXPECT_EQ(platform::GridSummaryToolTip(GridSummaryKind::Sum, "###"),
              platform::GridSummaryKindText(GridSummaryKind::Sum) + ": " +
                  platform::GetGridText(platform::GridText::SummaryOutOfRange));
}

// Only a result with decimals shows the locale's digit groups: a whole sum
// (departments, counts) shows plain digits, as the cells it sums do.
TEST(GridSummary, DigitGroupsOnlyInResultsWithDecimals) {
    // The guard stands before the loop because each case sets a default locale of its own and the
    // last of them must not outlive the test.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    // Only the shown decimals change; the values still count in hundredths. 1000.4 + 2000.25 =
    // 3000.65 rounds once to 3001, whereas rounding each price first would give 3000.
    platform::GridSummaryFormat whole;  // prices summed to whole units
    whole.decimals = 0;
    struct Case {
        const char* what;
        QLocale::Language language;
        GridSummaryKind kind;
        QVector<QVariant> values;
        platform::GridSummaryFormat format;
        const char* text;
    };
    const Case cases[] = {
        {"a sum of departments", QLocale::English, GridSummaryKind::Sum, {1000, 2000}, {}, "3000"},
        {"a sum of departments, Russian", QLocale::Russian, GridSummaryKind::Sum, {1000, 2000}, {}, "3000"},
        {"a sum in millions", QLocale::English, GridSummaryKind::Sum, {qint64(1234567), 1000000}, {}, "2234567"},
        {"a negative whole sum", QLocale::English, GridSummaryKind::Sum, {-1000, -2000}, {}, "-3000"},
        {"prices summed to whole units", QLocale::English, GridSummaryKind::Sum, {1000.4, 2000.25}, whole, "3001"},
        {"an average of departments has decimals",
         QLocale::English,
         GridSummaryKind::Average,
         {1000, 2000},
         {},
         "1,500.00"},
        {"a sum of prices", QLocale::English, GridSummaryKind::Sum, {1000.5, 2000.25}, {}, "3,000.75"},
        {"a sum of prices, Russian", QLocale::Russian, GridSummaryKind::Sum, {1000.5, 2000.25}, {}, "3\u00a0000,75"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Must come before the text is made, since the format itself names no locale and the digit
        // groups come from the default one.
        QLocale::setDefault(QLocale(k.language));
        EXPECT_EQ(platform::GridSummaryText(k.kind, NumberCells(k.values), k.format).toStdString(), k.text);
    }
}

TEST(GridSummary, KindsInMenuOrderWithTheirTexts) {
    // The last place is checked because the footer cell's menu lists the choices in the same way,
    // with the entry for no summary at the end.
    const QVector<GridSummaryKind> kinds = platform::GridSummaryKinds();
    ASSERT_EQ(kinds.size(), 6);
    EXPECT_EQ(kinds.last(), GridSummaryKind::None);
    // Replaces the caption for the kind and reads it back, showing that the kind's text is looked
    // up at the call. The replacement stays in force after this test; the footer test below
    // expects the same caption in its menu.
    platform::SetGridText(platform::GridText::SummaryMax, U("Максимальная велична"));
    EXPECT_EQ(platform::GridSummaryKindText(GridSummaryKind::Max), U("Максимальная велична"));
}

// ---- the cursor among group rows ------------------------------------------------------

// Where the cursor rests in a grouped grid: off group footer rows, going on
// the way it moved, back when nothing follows; Ctrl+Home and Ctrl+End on the
// first and last data row in sight.
TEST(GridCursorRows, RestsOffGroupFootersAndJumpsToRecords) {
    // One-letter names let a case's rows be read as a picture of the grid from top to bottom.
    constexpr int D = GridGroupModel::DataRow, G = GridGroupModel::GroupRow, F = GridGroupModel::GroupFooterRow;
    struct Case {
        const char* what;
        QVector<int> kinds;
        int row, direction;  // direction 0: Ctrl+Home (row 0) or Ctrl+End (row 1)
        // -1 means that no row can take the cursor, as with nothing but footers or no rows at all.
        // Group rows are valid resting places: moving down from the footer at row 3 of the first
        // case stops on the group row 4.
        int rests;
    };
    // Ctrl+Home and Ctrl+End prefer data rows: in {G, D, F, G} the last group row is passed over
    // and the cursor lands on row 1. When no data row is in sight they fall back to the outermost
    // row, 1 at the end and 0 at the start of {G, G}.
    const Case cases[] = {
        {"down onto a footer goes on to the next group", {G, D, D, F, G, D, F}, 3, +1, 4},
        {"up onto a footer goes on to the record above", {G, D, D, F, G, D, F}, 3, -1, 2},
        {"down onto the last footer comes back", {G, D, F, G, D, F}, 5, +1, 4},
        {"up past nested footers", {G, G, D, F, F, G, D, F, F}, 4, -1, 2},
        {"a record stays", {G, D, F}, 1, +1, 1},
        {"footers only", {F, F}, 1, +1, -1},
        {"Ctrl+End past the footers", {G, D, D, F, G, D, F}, 1, 0, 5},
        {"Ctrl+Home past the group rows", {G, G, D, F, F}, 0, 0, 2},
        {"Ctrl+End, the last group collapsed", {G, D, F, G}, 1, 0, 1},
        {"Ctrl+End, every group collapsed", {G, G}, 1, 0, 1},
        {"Ctrl+Home, every group collapsed", {G, G}, 0, 0, 0},
        {"Ctrl+End in no rows", {}, 1, 0, -1},
    };
    for (const Case& k : cases) {
        // The row field has two meanings. For a move it is the row the cursor has just reached;
        // for a jump, marked by direction 0, it only says which end is wanted.
        const int got = k.direction != 0 ? platform::CursorRestRow(k.kinds, k.row, k.direction)
                                         : platform::EdgeCursorRow(k.kinds, k.row == 1);
        EXPECT_EQ(got, k.rests) << k.what;
    }
}

// ---- grouping model -----------------------------------------------------------------

// Name, department and price of each row; an empty department is an empty cell.
struct Item {
    const char* name;
    const char* dept;
    double price;
};

// Rows pass from the table through the sorting and filtering proxy into the grouping model, so the
// tests can change any stage and read the outcome at the end of the chain. Members are destroyed
// in reverse order, which takes each proxy down before the model it reads from.
class Grouping : public ::testing::Test {
protected:
    QStandardItemModel table{0, 3};
    QSortFilterProxyModel sorted;
    GridGroupModel groups;

    // Appends the rows before the proxies are attached, so grouping starts from a complete table.
    // Meant for one call per test: a second call would add to the rows already there.
    void Fill(std::initializer_list<Item> items) {
        table.setHorizontalHeaderLabels({U("Наименование"), U("Отдел"), U("Цена")});
        for (const Item& i : items) {
            auto* dept = new QStandardItem(QString::fromUtf8(i.dept));
            // The number is kept beside the text because departments must order as 1, 2, 10, while
            // as texts "10" comes before "2". An empty department gets no value at all, not a
            // zero, which is what puts it in a group of its own.
            if (*i.dept) dept->setData(QString::fromUtf8(i.dept).toInt(), Qt::UserRole);
            auto* price = new QStandardItem(QString::number(i.price, 'f', 2));
            // The exact price goes under the role while the text is rounded: 12.345 is shown as
            // 12.35. Footers over such rows therefore depend on which of the two is counted.
            price->setData(i.price, Qt::UserRole);
            auto* name = new QStandardItem(QString::fromUtf8(i.name));
            name->setData(QString::fromUtf8(i.name), Qt::UserRole);
            table.appendRow({name, dept, price});
        }
        sorted.setSourceModel(&table);
        // Qt's proxy sorts by the display text unless told otherwise, and prices would then order
        // as texts, with "30.00" before "5.00".
        sorted.setSortRole(Qt::UserRole);
        groups.setSourceModel(&sorted);
    }
    // One line per row: a group row as its text, a footer row as "=" and its
    // cells, a data row as its name, indented by its level.
    QStringList Layout() const {
        QStringList out;
        for (int r = 0; r < groups.rowCount(); ++r) {
            const QString indent(groups.Level(r) * 2, QLatin1Char(' '));
            switch (groups.Kind(r)) {
            case GridGroupModel::GroupRow:
                out << indent + (groups.IsExpanded(r) ? "- " : "+ ") + groups.index(r, 0).data().toString();
                break;
            case GridGroupModel::GroupFooterRow: out << indent + "= " + groups.index(r, 2).data().toString(); break;
            case GridGroupModel::DataRow: out << indent + groups.index(r, 0).data().toString(); break;
            }
        }
        return out;
    }
    // Finds the first row whose first column shows exactly this text. A group row's text includes
    // its row count, so "Отдел : 1 (2)" stops matching once the group gains or loses a row. The
    // result is -1 when nothing matches, and an index made from it is invalid.
    int RowOf(const char* text) const {
        for (int r = 0; r < groups.rowCount(); ++r)
            if (groups.index(r, 0).data().toString() == U(text)) return r;
        return -1;
    }
};

TEST_F(Grouping, LayoutsOfGroups) {
    struct Case {
        const char* what;
        // Outermost level first: {1, 2} groups by department and then by price within each
        // department.
        QVector<int> columns;
        int sortColumn;  // -1: table order
        Qt::SortOrder order;
        QStringList layout;
    };
    // The cases share one model, so their order matters. In the descending case Молоко precedes
    // Хлеб although the table has them the other way round: Qt's proxy sorts stably from its
    // current order, and the name sort of the case before left them so.
    const Case cases[] = {
        {"no group columns: the rows as they are",
         {},
         -1,
         Qt::AscendingOrder,
         {"Хлеб", "Соль", "Молоко", "Сок", "Чай"}},
        {"one level, groups ascending, the empty value's group first, rows in table order",
         {1},
         -1,
         Qt::AscendingOrder,
         {"- Отдел :  (1)", "  Сок", "- Отдел : 1 (2)", "  Хлеб", "  Молоко", "- Отдел : 2 (1)", "  Соль",
          "- Отдел : 10 (1)", "  Чай"}},
        {"sorting by name applies within the groups",
         {1},
         0,
         Qt::AscendingOrder,
         {"- Отдел :  (1)", "  Сок", "- Отдел : 1 (2)", "  Молоко", "  Хлеб", "- Отдел : 2 (1)", "  Соль",
          "- Отдел : 10 (1)", "  Чай"}},
        {"sorted descending by the grouped column: the groups descend, the empty one last",
         {1},
         1,
         Qt::DescendingOrder,
         {"- Отдел : 10 (1)", "  Чай", "- Отдел : 2 (1)", "  Соль", "- Отдел : 1 (2)", "  Молоко", "  Хлеб",
          "- Отдел :  (1)", "  Сок"}},
        {"two levels",
         {1, 2},
         -1,
         Qt::AscendingOrder,
         {"- Отдел :  (1)", "  - Цена : 5.00 (1)", "    Сок", "- Отдел : 1 (2)", "  - Цена : 5.00 (2)", "    Хлеб",
          "    Молоко", "- Отдел : 2 (1)", "  - Цена : 30.00 (1)", "    Соль", "- Отдел : 10 (1)",
          "  - Цена : 5.00 (1)", "    Чай"}},
    };
    Fill({{"Хлеб", "1", 5}, {"Соль", "2", 30}, {"Молоко", "1", 5}, {"Сок", "", 5}, {"Чай", "10", 5}});
    for (const Case& k : cases) {
        // Column -1 takes the proxy back to table order, which clears the sort left by the case
        // before. Grouping is then set on rows already in their final order.
        sorted.sort(k.sortColumn, k.order);
        groups.SetGroupColumns(k.columns);
        QStringList expected;
        for (const QString& line : k.layout) expected << line;
        EXPECT_EQ(Layout(), expected) << k.what;
        // Every row travels, in the groups' order.
        EXPECT_EQ(groups.SourceRowsInOrder().size(), 5) << k.what;
    }
}

TEST_F(Grouping, CollapseExpandAndFooters) {
    Fill({{"Хлеб", "1", 5}, {"Соль", "2", 30}, {"Молоко", "1", 7.5}});
    groups.SetGroupColumns({1});
    // The row must be looked up before collapsing, because group rows are addressed by their
    // current position. Afterwards the group keeps its count of 2 in the caption although its rows
    // are out of sight.
    groups.SetExpanded(RowOf("Отдел : 1 (2)"), false);
    EXPECT_EQ(Layout(), (QStringList{"+ Отдел : 1 (2)", "- Отдел : 2 (1)", "  Соль"}));
    // Rows of a collapsed group still travel, in the groups' order.
    EXPECT_EQ(groups.SourceRowsInOrder(), (QVector<int>{0, 2, 1}));

    groups.SetGroupFooters(true);
    // The collapsed department shows no footer, so only the 30.00 of department 2 appears. Once
    // expanded, department 1 adds 5 + 7.5 = 12.50.
    groups.SetGroupSummary(2, GridSummaryKind::Sum);
    EXPECT_EQ(Layout(), (QStringList{"+ Отдел : 1 (2)", "- Отдел : 2 (1)", "  Соль", "= 30.00"}));
    groups.ExpandAll();
    EXPECT_EQ(Layout(), (QStringList{"- Отдел : 1 (2)", "  Хлеб", "  Молоко", "= 12.50", "- Отдел : 2 (1)", "  Соль",
                                     "= 30.00"}));
    // A collapsed group keeps its state when the layout is built again.
    groups.SetExpanded(0, false);
    // A new sort makes the groups be laid out afresh, so the collapsed state has to survive apart
    // from row numbers.
    sorted.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(Layout().first(), "+ Отдел : 1 (2)");

    // Group and footer rows take no edits and no selection.
    EXPECT_EQ(groups.flags(groups.index(0, 0)), Qt::ItemIsEnabled);
    EXPECT_FALSE(groups.mapToSource(groups.index(0, 0)).isValid());
}

// A group footer adds its rows in the table's precision: sorting the rows, by
// any column either way, leaves every footer as it was.
TEST_F(Grouping, GroupFootersReadTheSameUnderEverySort) {
    QLocale::setDefault(QLocale::c());
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    // Department 1 holds the prices 75.5, 0.05, 12.345 and 95, which count as 182.90 and average
    // 45.725, shown as 45.73. Department 2 holds 0.3, 30 and three times 12.345, giving 67.35 and
    // 13.47. Adding the raw doubles would leave the last digit to the order of the rows.
    Fill({{"Хлеб", "1", 75.5},
          {"Соль", "2", 0.3},
          {"Молоко", "1", 0.05},
          {"Сок", "2", 30.0},
          {"Чай", "1", 12.345},
          {"Кофе", "2", 12.345},
          {"Мёд", "2", 12.345},
          {"Сыр", "1", 95.0},
          {"Рис", "2", 12.345}});
    groups.SetGroupColumns({1});
    groups.SetGroupFooters(true);
    struct Case {
        GridSummaryKind kind;
        QStringList footers;  // department 1's, then 2's
    };
    const Case cases[] = {
        {GridSummaryKind::Sum, {"182.90", "67.35"}},
        {GridSummaryKind::Average, {"45.73", "13.47"}},
    };
    for (const Case& k : cases) {
        groups.SetGroupSummary(2, k.kind);
        for (int column : {-1, 0, 1, 2})
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                SCOPED_TRACE(testing::Message()
                             << "summary " << int(k.kind) << " sorted by " << column << " order " << int(order));
                sorted.sort(column, order);
                QStringList footers;
                for (int r = 0; r < groups.rowCount(); ++r)
                    if (groups.Kind(r) == GridGroupModel::GroupFooterRow)
                        footers << groups.index(r, 2).data().toString();
                // Only a descending sort by the grouped column turns the groups round. The footers
                // are collected from top to bottom, so they are put back into department order
                // before the comparison.
                if (column == 1 && order == Qt::DescendingOrder) std::reverse(footers.begin(), footers.end());
                EXPECT_EQ(footers, k.footers);
            }
    }
}

TEST_F(Grouping, EditedGroupedValueMovesTheRowAndItsIndex) {
    Fill({{"Хлеб", "1", 5}, {"Соль", "2", 30}, {"Молоко", "1", 7.5}});
    groups.SetGroupColumns({1});
    // The index sits on the department cell, the one about to be edited. It has to follow its
    // record when the edit moves the row to another group, as an editor or a cursor held on it
    // would.
    const QPersistentModelIndex bread(groups.index(RowOf("Хлеб"), 1));
    ASSERT_TRUE(bread.isValid());
    // Through the grid's path: the proxy takes the new value.
    ASSERT_TRUE(groups.setData(bread, "2"));
    // setData with its default role changes only the item's text; the number under Qt::UserRole is
    // stored separately and still says 1. Both have to be 2 before the layout is read.
    table.item(0, 1)->setData(2, Qt::UserRole);
    EXPECT_EQ(Layout(), (QStringList{"- Отдел : 1 (1)", "  Молоко", "- Отдел : 2 (2)", "  Хлеб", "  Соль"}));
    ASSERT_TRUE(bread.isValid());
    // Хлеб was row 1, under the first group. After the move it is row 3, behind Молоко and the
    // second group row, and the index must point there, in the same column and at the same source
    // cell.
    EXPECT_EQ(bread.row(), RowOf("Хлеб"));
    EXPECT_EQ(bread.column(), 1);
    EXPECT_EQ(groups.mapToSource(bread).data().toString(), "2");

    // The last row of a group leaves: the group goes.
    table.item(2, 1)->setData(2, Qt::UserRole);
    table.item(2, 1)->setText("2");
    EXPECT_EQ(Layout(), (QStringList{"- Отдел : 2 (3)", "  Хлеб", "  Соль", "  Молоко"}));
}

TEST_F(Grouping, RowsComeAndGoAndUngroup) {
    Fill({{"Хлеб", "1", 5}, {"Соль", "2", 30}});
    groups.SetGroupColumns({1});
    // This index is followed through each change: row 3 at first, 5 when the new group with one
    // row comes in above it, 3 again when department 1 leaves with its only row, and 0 once the
    // grouping is gone.
    const QPersistentModelIndex salt(groups.index(RowOf("Соль"), 0));
    // The new items carry texts but no values under Qt::UserRole, unlike those made by Fill. The
    // empty department still gets a group of its own, placed first.
    table.appendRow({new QStandardItem("Чай"), new QStandardItem(""), new QStandardItem("1")});
    EXPECT_EQ(Layout(),
              (QStringList{"- Отдел :  (1)", "  Чай", "- Отдел : 1 (1)", "  Хлеб", "- Отдел : 2 (1)", "  Соль"}));
    EXPECT_EQ(salt.row(), RowOf("Соль"));
    table.removeRow(0);
    EXPECT_EQ(Layout(), (QStringList{"- Отдел :  (1)", "  Чай", "- Отдел : 2 (1)", "  Соль"}));
    EXPECT_EQ(salt.row(), RowOf("Соль"));
    // An empty list of columns removes the group rows, leaving the records in the order the
    // sorting proxy gives them.
    groups.SetGroupColumns({});
    EXPECT_EQ(Layout(), (QStringList{"Соль", "Чай"}));
    EXPECT_EQ(salt.row(), 0);
}

// Rows a filter hides and shows again, a few at a time, land where a fresh layout puts them.
TEST_F(Grouping, FilteredRowsComeBackInPlace) {
    Fill({{"Хлеб", "1", 5},
          {"Соль", "2", 30},
          {"Молоко", "1", 7.5},
          {"Сок", "", 5},
          {"Чай", "2", 5},
          {"Сыр", "1", 90},
          {"Рис", "2", 40}});
    sorted.sort(2, Qt::DescendingOrder);
    groups.SetGroupColumns({1});
    // Taken before any filter is set, so it has to survive rows leaving and returning around it.
    const QPersistentModelIndex cheese(groups.index(RowOf("Сыр"), 2));
    // The proxy filters on column 0, the name, by default. The first pattern leaves Соль, Сок and
    // Сыр; the second drops nothing of these and brings Молоко back; the empty one matches all
    // seven rows.
    const char* const patterns[] = {"^С", "[ыо]", ""};  // each keeps Сыр
    // Builds a second grouping model over the same proxy after the filter has changed, so it lays
    // out all rows at once. It serves as the reference for the model that followed the removals
    // and insertions step by step. Both have their groups expanded, which the comparison relies
    // on.
    auto fresh = [this] {
        GridGroupModel again;
        again.setSourceModel(&sorted);
        again.SetGroupColumns({1});
        QStringList out;
        for (int r = 0; r < again.rowCount(); ++r) out << again.index(r, 0).data().toString();
        return out;
    };
    auto check = [&](const char* pattern) {
        // Changing the filter makes the proxy announce the rows that go and come, and the
        // long-lived model has updated itself by the time the next line reads it.
        sorted.setFilterRegularExpression(QString::fromUtf8(pattern));
        QStringList shown;
        for (int r = 0; r < groups.rowCount(); ++r) shown << groups.index(r, 0).data().toString();
        EXPECT_EQ(shown, fresh()) << pattern;
    };
    for (const char* pattern : patterns) {
        check(pattern);
        ASSERT_TRUE(cheese.isValid()) << pattern;
        EXPECT_EQ(groups.index(cheese.row(), 0).data().toString(), U("Сыр")) << pattern;
    }
    // This pattern hides Сыр, so the index is not checked any more. It leaves one row in each of
    // two groups and removes the empty department's group; the call after it brings five rows back
    // at once.
    check("^(Рис|Хлеб)$");
    check("");
}

// ---- footer ---------------------------------------------------------------------------

class GridFooterTest : public apptest::AppFixture {};

TEST_F(GridFooterTest, SummariesOverTheShownRows) {
    WriteLoopbackConfig();
    auto w = NewMain();
    QLocale::setDefault(QLocale::c());
    w->dsMemTable->SetLocale(QLocale::c());
    // A missing price is passed as nullopt and becomes an empty cell, distinct from a price of
    // zero.
    auto row = [](const char* code, const char* name, std::optional<int> dept, std::optional<double> price) {
        GoodsRow r;
        r.intcode = code;
        r.name = U(name);
        r.dept = dept;
        r.price = price;
        return r;
    };
    // Three prices are filled: 30 + 12.5 + 1000 = 1042.50, and a third of it is 347.50. In
    // department 1 the sum is 1030.00 over two prices, average 515.00, while the count is 3
    // because Чай counts as a row without having a price.
    w->dsMemTable->SetRows({row("1", "Хлеб", 1, 30.0), row("2", "Соль", 2, 12.5), row("3", "Чай", 1, std::nullopt),
                            row("4", "Сок", 1, 1000.0)});
    platform::GridFooter* footer = w->uiView->Footer();
    // ASSERT, because the pointer is used from here on and going on with a null one would crash
    // the test program.
    ASSERT_NE(footer, nullptr);
    EXPECT_FALSE(w->uiView->IsFooterVisible());
    w->uiView->SetFooterVisible(true);

    // The footer cell's menu picks the kind.
    QMenu menu;
    footer->FillMenu(menu, FieldPrice);
    QStringList captions;
    for (QAction* a : menu.actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{U("Сумма"), U("Минимальная величина"), U("Максимальная велична"),
                                     U("Количество строк"), U("Средняя величина"), U("Не определять")}));
    // Runs the action as a click would, then reads the kind back from the footer, which ties the
    // first caption to the sum.
    menu.actions().first()->trigger();
    EXPECT_EQ(footer->Summary(FieldPrice), GridSummaryKind::Sum);

    auto* filter = w->uiView->FilterModel();
    struct Case {
        GridSummaryKind kind;
        bool filtered;  // department 1 only
        const char* text;
    };
    const Case cases[] = {
        {GridSummaryKind::Sum, false, "1042.50"},   {GridSummaryKind::Sum, true, "1030.00"},
        {GridSummaryKind::Min, false, "12.50"},     {GridSummaryKind::Min, true, "30.00"},
        {GridSummaryKind::Max, false, "1000.00"},   {GridSummaryKind::Average, false, "347.50"},
        {GridSummaryKind::Average, true, "515.00"}, {GridSummaryKind::Count, false, "4"},
        {GridSummaryKind::Count, true, "3"},        {GridSummaryKind::None, false, ""},
    };
    for (const Case& k : cases) {
        // Each case sets or clears the filter itself, so it does not depend on the one before. The
        // footer has to follow both the filter and the kind without being told to recompute.
        if (k.filtered)
            filter->SetColumnFilter(FieldDept,
                                    platform::GridColumnFilter{{{platform::GridFilterOp::Equals, "1"}}, false});
        else
            filter->ClearColumnFilters();
        w->uiView->SetSummary(FieldPrice, k.kind);
        EXPECT_EQ(footer->Text(FieldPrice), QString::fromUtf8(k.text)) << int(k.kind) << " filtered " << k.filtered;
    }
    // A column without a summary shows nothing.
    EXPECT_EQ(footer->Text(FieldName), QString());
    QLocale::setDefault(QLocale::system());
}

// Which grid offers what: the goods grid everything, the journal grids their
// footers without a group-by box, a grid left as built (the wizard's) neither.
TEST_F(GridFooterTest, EachGridOffersItsOwnFeatures) {
    WriteLoopbackConfig();
    auto main = NewMain();
    TFmOperLog journal(nullptr);
    platform::GridView plain;
    QStandardItemModel model(2, 2);
    plain.setModel(&model);
    // Features are bit flags, so the full set is compared as one number and single ones are tested
    // with a mask.
    const int both = platform::GridView::Grouping | platform::GridView::Footers;
    struct Case {
        const char* what;
        platform::GridView* grid;
        int features;
        bool box;     // the group-by box shown
        bool footer;  // the footer row shown
    };
    // Being offered and being shown are separate: the goods grid supports a footer but starts with
    // it hidden, while the journal grids show theirs from the start. The plain grid reports 0, so
    // nothing is on unless it is asked for.
    const Case cases[] = {
        {"goods", main->uiView, both, true, false},
        {"journal operations", journal.uiOperView, platform::GridView::Footers, false, true},
        {"journal lines", journal.uiBodyView, platform::GridView::Footers, false, true},
        {"wizard", &plain, 0, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.grid->Features(), k.features) << k.what;
        EXPECT_EQ(k.grid->IsGroupByBoxVisible(), k.box) << k.what;
        EXPECT_EQ(k.grid->IsFooterVisible(), k.footer) << k.what;
        QMenu menu;
        k.grid->FillHeaderMenu(menu, 0);
        // Two of the flags record that an entry exists in the menu, whereas boxEnabled records
        // that it can be used. For that one a missing entry and a disabled entry both read as
        // false.
        bool groupBy = false, boxEnabled = false, footerEntry = false;
        for (QAction* a : menu.actions()) {
            groupBy = groupBy || a->text() == U("Добавить колонку в группировку");
            if (a->text() == U("Окно группировки")) boxEnabled = a->isEnabled();
            footerEntry = footerEntry || a->text() == U("Результирующая строка");
        }
        // The menu must agree with the feature bits, so the expected values are derived from the
        // mask and not listed again for each grid.
        EXPECT_EQ(groupBy, bool(k.features & platform::GridView::Grouping)) << k.what;
        EXPECT_EQ(boxEnabled, bool(k.features & platform::GridView::Grouping)) << k.what;
        EXPECT_EQ(footerEntry, bool(k.features & platform::GridView::Footers)) << k.what;
    }
}

}  // namespace
