// The filter tree's data rules: every operator on text, number and date
// columns, nested groups with НЕ И / НЕ ИЛИ, the column filters inside the
// tree, the "in" value lists, and filter files written, read back and refused.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/grid/FilterTree.h"

using platform::GridColumnFilter;
using platform::GridColumnType;
using platform::GridFilterFileError;
using platform::GridFilterGroup;
using platform::GridFilterNode;
using platform::GridFilterOp;

namespace {

// Decodes with fromUtf8 so that the Cyrillic literals do not depend on the machine's 8-bit locale
// encoding.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Keeps order, duplicates and empty texts. Us({""}) is a list of one empty value, while {} is no
// value at all, and the cases below rely on the difference: Equals takes the first form, Blank the
// second.
QStringList Us(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << U(t);
    return out;
}

// A row of shown texts and values for ordering.
struct FakeRow : platform::GridFilterRow {
    // Both lists are read with value(), so a column past the end gives an empty text or an invalid
    // QVariant instead of an assertion. Rows with one column can therefore leave the rest out.
    QStringList texts;
    QVariantList values;
    QString Text(int column) const override { return texts.value(column); }
    QVariant Value(int column) const override { return values.value(column); }
};

// Column 0: names (text); column 1: prices (number, shown with two decimals).
QVector<FakeRow> Goods() {
    // The shown price and its value are stored apart, so a case can tell which of the two an
    // operator reads. Row 2 is the blank one: both texts are empty, and its price is a null
    // QVariant that still has the type double. The expected strings below use these row numbers,
    // so a new row belongs at the end, and the cases it passes need its number added.
    struct Data {
        const char* name;
        const char* price;
        QVariant value;
    };
    const Data data[] = {
        {"Хлеб белый", "30.00", 30.0}, {"Молоко", "75.50", 75.5},      {"", "", QVariant(QMetaType(QMetaType::Double))},
        {"хлебец", "1000.00", 1000.0}, {"Сыр, твёрдый", "9.99", 9.99},
    };
    QVector<FakeRow> rows;
    for (const Data& d : data) {
        FakeRow r;
        r.texts = {U(d.name), U(d.price)};
        r.values = {U(d.name), d.value};
        rows.append(r);
    }
    return rows;
}

GridColumnType GoodsType(int column) { return column == 1 ? GridColumnType::Number : GridColumnType::Text; }

// The rows that pass, as "0 3", or "fault: value" when the filter is refused.
std::string Passing(const GridFilterNode& root, const QVector<FakeRow>& rows,
                    const std::function<GridColumnType(int)>& typeOf, const QDate& today = QDate(2024, 3, 14)) {
    // Both are filled by CompileGridFilter: the predicate is called after it returns true, the
    // fault is read after it returns false.
    platform::GridRowPredicate predicate;
    platform::GridFilterFault fault;
    // The faulty value is appended after arg() has run, so a value with a percent sign in it, such
    // as a Like pattern, is not taken for a placeholder.
    if (!platform::CompileGridFilter(root, typeOf, today, predicate, &fault))
        return (QStringLiteral("fault %1: ").arg(fault.column) + fault.value).toStdString();
    // Row numbers come out in ascending order with one space between them, so an expected string
    // must list them the same way. When no row passes, the result is "".
    QStringList out;
    for (int i = 0; i < rows.size(); ++i)
        if (predicate(rows[i])) out << QString::number(i);
    return out.join(QLatin1Char(' ')).toStdString();
}

// The values may be left out for operators that take none, such as Blank or Today.
GridFilterNode Cond(int column, GridFilterOp op, QStringList values = {}) {
    return GridFilterNode::Condition(column, op, std::move(values));
}

// The expected text is compared with the whole result of Passing, so a refused filter is written
// in the same table as "fault 1: abc".
struct OpCase {
    GridFilterOp op;
    QStringList values;
    const char* passing;
};

void RunOpCases(int column, const std::vector<OpCase>& cases, const QVector<FakeRow>& rows,
                const std::function<GridColumnType(int)>& typeOf) {
    for (const OpCase& c : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace names the operator and its
        // values to show which case failed.
        SCOPED_TRACE(platform::GridFilterOpKeyword(c.op).toStdString() + " " + c.values.join("|").toStdString());
        // The condition is wrapped in an AND group because the filter's root is a group. With one
        // child, AND gives just that child's result, or its fault.
        EXPECT_EQ(Passing(GridFilterNode::Group(GridFilterGroup::And, {Cond(column, c.op, c.values)}), rows, typeOf),
                  c.passing);
    }
}

// Row 2, with its empty name, shows how blanks behave: it passes the negated operators (NotEquals,
// NotLike, NotIn, NotBetween and the others) but none of Less, LessEqual, Greater and
// GreaterEqual. A longer text sorts after its own beginning, so "Сыр, твёрдый" is Greater than
// "Сыр" and row 4 passes. It also lies between "Молоко" and "Т".
TEST(GridFilterTree, EveryOperatorOnATextColumn) {
    using O = GridFilterOp;
    RunOpCases(0,
               {
                   {O::Equals, Us({"Молоко"}), "1"},
                   {O::Equals, Us({""}), "2"},  // equal to nothing: blank
                   {O::NotEquals, Us({"Молоко"}), "0 2 3 4"},
                   {O::Less, Us({"Н"}), "1"},  // an empty cell has no order
                   {O::LessEqual, Us({"Молоко"}), "1"},
                   {O::Greater, Us({"Сыр"}), "0 3 4"},
                   {O::GreaterEqual, Us({"Хлеб"}), "0 3"},
                   {O::Like, Us({"х%б%"}), "0 3"},  // any series, any case
                   {O::Like, Us({"_олоко"}), "1"},  // one character
                   {O::Like, Us({"сыр."}), ""},     // "." is no wildcard
                   {O::NotLike, Us({"х%"}), "1 2 4"},
                   {O::Blank, {}, "2"},
                   {O::NotBlank, {}, "0 1 3 4"},
                   {O::BeginsWith, Us({"хлеб"}), "0 3"},
                   {O::NotBeginsWith, Us({"хлеб"}), "1 2 4"},
                   {O::EndsWith, Us({"ЕЦ"}), "3"},
                   {O::NotEndsWith, Us({"ец"}), "0 1 2 4"},
                   {O::Contains, Us({"ол"}), "1"},
                   {O::NotContains, Us({"ол"}), "0 2 3 4"},
                   {O::Between, Us({"Молоко", "Т"}), "1 4"},
                   {O::NotBetween, Us({"Молоко", "Т"}), "0 2 3"},
                   {O::In, Us({"Молоко", "хлебец"}), "1 3"},
                   {O::In, Us({"Сыр, твёрдый"}), "4"},
                   {O::NotIn, Us({"Молоко", "хлебец"}), "0 2 4"},
               },
               Goods(), GoodsType);
}

// The order operators on texts follow the grid's sort order: the Russian
// alphabet whatever the case, "ё" beside "е".
TEST(GridFilterTree, TextOrderOperatorsFollowTheAlphabetAnyCase) {
    // The mixed capitals make a plain comparison of character codes fail here. By code, every
    // small Russian letter follows every capital, so "абрикосы" would be Greater than "Ж", and "ё"
    // (U+0451) would come after "я" (U+044F).
    QVector<FakeRow> rows;
    for (const char* name : {"абрикосы", "Банан", "ёжик", "Жук", "яблоки"}) {
        FakeRow r;
        r.texts = {U(name)};
        r.values = {U(name)};
        rows.append(r);
    }
    using O = GridFilterOp;
    // "ёжик" passes Between "е" and "Ж" because it sorts with "е". "Жук" does not, being longer
    // than the upper bound "Ж" and so after it. For the same reason "ёжик" lies outside "А" to
    // "Е": it sorts after the bare letter.
    RunOpCases(0,
               {
                   {O::Less, Us({"В"}), "0 1"},
                   {O::LessEqual, Us({"банан"}), "0 1"},  // equal but for case: capital first
                   {O::Greater, Us({"Ж"}), "3 4"},
                   {O::GreaterEqual, Us({"Я"}), "4"},
                   {O::Between, Us({"е", "Ж"}), "2"},
                   {O::NotBetween, Us({"А", "Е"}), "2 3 4"},
               },
               rows, [](int) { return GridColumnType::Text; });
}

// The order operators and In compare values, so "1000" finds the cell shown as "1000.00", while
// Contains and Like search the shown text: "00" is in "30.00" and "1000.00" but not in "75.50".
// The blank price fails Less and passes NotBetween. One bad value refuses the whole filter, and
// the fault names that value rather than the first: Between "1" and "x" reports "x".
TEST(GridFilterTree, EveryOperatorOnANumberColumn) {
    using O = GridFilterOp;
    RunOpCases(1,
               {
                   {O::Equals, Us({"30"}), "0"},
                   {O::Equals, Us({"75,5"}), "1"},  // either decimal point
                   {O::NotEquals, Us({"30"}), "1 2 3 4"},
                   {O::Less, Us({"30"}), "4"},
                   {O::LessEqual, Us({"30"}), "0 4"},
                   {O::Greater, Us({"9"}), "0 1 3 4"},  // as numbers: 30.00 > 9
                   {O::GreaterEqual, Us({"75.5"}), "1 3"},
                   {O::Between, Us({"10", "100"}), "0 1"},
                   {O::NotBetween, Us({"10", "100"}), "2 3 4"},
                   {O::In, Us({"9.99", "1000"}), "3 4"},
                   {O::NotIn, Us({"9.99", "1000"}), "0 1 2"},
                   {O::Blank, {}, "2"},
                   {O::NotBlank, {}, "0 1 3 4"},
                   {O::Contains, Us({"00"}), "0 3"},  // text operators read the shown text
                   {O::Like, Us({"%.99"}), "4"},
                   // A value that is no number is refused, whatever the operator.
                   {O::Less, Us({"abc"}), "fault 1: abc"},
                   {O::Between, Us({"1", "x"}), "fault 1: x"},
                   {O::In, Us({"5", "пять"}), "fault 1: пять"},
                   {O::Greater, Us({""}), "fault 1: "},
               },
               Goods(), GoodsType);
}

TEST(GridFilterTree, EveryOperatorOnADateColumn) {
    // Today is Thursday 14 March 2024; weeks start on Monday.
    const QDateTime stamps[] = {
        {QDate(2024, 3, 14), QTime(10, 0)},   // 0 today
        {QDate(2024, 3, 13), QTime(23, 59)},  // 1 yesterday
        {},                                   // 2 none
        {QDate(2024, 3, 4), QTime(8, 0)},     // 3 last week, Monday
        {QDate(2024, 2, 20), QTime(12, 0)},   // 4 last month
        {QDate(2023, 12, 31), QTime(0, 0)},   // 5 last year
        {QDate(2024, 3, 15), QTime(9, 30)},   // 6 tomorrow
        {QDate(2024, 3, 18), QTime(0, 0)},    // 7 next week, Monday
        {QDate(2024, 4, 2), QTime(0, 0)},     // 8 next month
        {QDate(2025, 1, 1), QTime(0, 0)},     // 9 next year
        {QDate(2024, 3, 10), QTime(23, 0)},   // 10 last week, Sunday
    };
    QVector<FakeRow> rows;
    for (const QDateTime& dt : stamps) {
        FakeRow r;
        // The missing stamp becomes an empty text with an untyped, invalid QVariant, unlike the
        // typed null in Goods(). Both must count as blank.
        r.texts = {dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString()};
        // The journal keeps its times in UTC; the wall-clock time counts.
        r.values = {dt.isValid() ? QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC)) : QVariant()};
        rows.append(r);
    }
    // Every column number is answered with Date, which is enough because the rows have only column
    // 0.
    auto date = [](int) { return GridColumnType::Date; };
    using O = GridFilterOp;
    // A bound without a time covers its whole day: row 10, at 23:00 on 10 March, passes LessEqual
    // "10.03.2024" but not Less. A bound with a time is compared exactly, so row 6 at 09:30 passes
    // Greater "15.03.2024 09:00", and 10:01 does not equal row 0's 10:00. Between includes both
    // end days, rows 3 and 0. Undated row 2 passes NotEquals and NotBetween but no relative
    // period. An impossible day such as "32.03.2024" is refused, not rolled over into April.
    RunOpCases(0,
               {
                   {O::Yesterday, {}, "1"},
                   {O::Today, {}, "0"},
                   {O::Tomorrow, {}, "6"},
                   {O::LastWeek, {}, "3 10"},
                   {O::ThisWeek, {}, "0 1 6"},
                   {O::NextWeek, {}, "7"},
                   {O::LastMonth, {}, "4"},
                   {O::ThisMonth, {}, "0 1 3 6 7 10"},
                   {O::NextMonth, {}, "8"},
                   {O::LastYear, {}, "5"},
                   {O::ThisYear, {}, "0 1 3 4 6 7 8 10"},
                   {O::NextYear, {}, "9"},
                   // A date without a time compares with the cell's day.
                   {O::Equals, Us({"14.03.2024"}), "0"},
                   {O::Equals, Us({"2024-03-14 10:00"}), "0"},
                   {O::Equals, Us({"14.03.2024 10:01"}), ""},
                   {O::NotEquals, Us({"14.03.2024"}), "1 2 3 4 5 6 7 8 9 10"},
                   {O::Less, Us({"10.03.2024"}), "3 4 5"},
                   {O::LessEqual, Us({"10.03.2024"}), "3 4 5 10"},
                   {O::Greater, Us({"15.03.2024 09:00"}), "6 7 8 9"},
                   {O::GreaterEqual, Us({"18.03.2024"}), "7 8 9"},
                   {O::Between, Us({"04.03.2024", "14.03.2024"}), "0 1 3 10"},
                   {O::NotBetween, Us({"04.03.2024", "14.03.2024"}), "2 4 5 6 7 8 9"},
                   {O::In, Us({"13.03.2024", "01.01.2025"}), "1 9"},
                   {O::Blank, {}, "2"},
                   {O::Equals, Us({"32.03.2024"}), "fault 0: 32.03.2024"},
                   {O::Less, Us({"вчера"}), "fault 0: вчера"},
               },
               rows, date);
}

TEST(GridFilterTree, GroupsNestAndNegate) {
    using G = GridFilterGroup;
    using O = GridFilterOp;
    // Alone, this passes rows 0 and 3.
    const GridFilterNode bread = Cond(0, O::BeginsWith, Us({"хлеб"}));
    // Alone, this passes rows 0, 1 and 4. The blank price of row 2 is not below 100. The expected
    // results below follow from these two sets: AND leaves 0, OR gives 0 1 3 4, and the negated
    // groups give the remaining rows.
    const GridFilterNode cheap = Cond(1, O::Less, Us({"100"}));
    auto group = [](G g, QVector<GridFilterNode> children) { return GridFilterNode::Group(g, std::move(children)); };
    struct Case {
        const char* what;
        GridFilterNode root;
        const char* passing;
    };
    // In "three levels", NOT AND over cheap passes 2 and 3, AND with bread leaves 3, and OR with
    // "сыр" adds 4. An empty group is skipped, not taken as false: NOT AND over an empty OR and
    // bread gives 1 2 4, the rows that are not bread, whereas a false child would let all five
    // rows through. A fault in a nested group refuses the whole filter, even beside a valid
    // condition in an OR.
    const Case cases[] = {
        {"and", group(G::And, {bread, cheap}), "0"},
        {"or", group(G::Or, {bread, cheap}), "0 1 3 4"},
        {"not and", group(G::NotAnd, {bread, cheap}), "1 2 3 4"},
        {"not or", group(G::NotOr, {bread, cheap}), "2"},
        {"or inside and",
         group(G::And, {group(G::Or, {Cond(0, O::Equals, Us({"Молоко"})), Cond(0, O::Equals, Us({"хлебец"}))}),
                        Cond(1, O::Greater, Us({"50"}))}),
         "1 3"},
        {"not or inside and",
         group(G::And, {group(G::NotOr, {Cond(0, O::Blank), Cond(1, O::Greater, Us({"500"}))}), cheap}), "0 1 4"},
        {"three levels",
         group(G::Or, {group(G::And, {bread, group(G::NotAnd, {cheap})}), Cond(0, O::Contains, Us({"сыр"}))}), "3 4"},
        {"empty root", group(G::And, {}), "0 1 2 3 4"},
        {"empty groups impose nothing", group(G::NotOr, {group(G::NotAnd, {}), group(G::Or, {})}), "0 1 2 3 4"},
        {"an empty group beside a condition", group(G::NotAnd, {group(G::Or, {}), bread}), "1 2 4"},
        {"a fault deep inside", group(G::Or, {bread, group(G::And, {Cond(1, O::Less, Us({"дёшево"}))})}),
         "fault 1: дёшево"},
        {"the wrong number of values", group(G::And, {Cond(1, O::Between, Us({"1"}))}), "fault 1: 1"},
    };
    for (const Case& c : cases) {
        // Names the case, since a failed comparison does not stop the loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Passing(c.root, Goods(), GoodsType), c.passing);
    }
}

TEST(GridFilterTree, BuilderOffersOperatorsByColumnType) {
    // What the builder offers is narrower than what the filter accepts: Like compiles on a number
    // column in the test above, yet it is not in the number list here. A change to these lists
    // therefore need not change CompileGridFilter.
    const auto text = platform::GridBuilderOps(GridColumnType::Text);
    const auto number = platform::GridBuilderOps(GridColumnType::Number);
    const auto date = platform::GridBuilderOps(GridColumnType::Date);
    EXPECT_TRUE(text.contains(GridFilterOp::Like) && text.contains(GridFilterOp::Contains));
    EXPECT_FALSE(text.contains(GridFilterOp::Today));
    EXPECT_FALSE(number.contains(GridFilterOp::Like) || number.contains(GridFilterOp::Yesterday));
    EXPECT_TRUE(number.contains(GridFilterOp::Between) && number.contains(GridFilterOp::NotIn));
    // A sample of six of the twelve relative periods, covering day, week, month and year.
    for (GridFilterOp op : {GridFilterOp::Yesterday, GridFilterOp::Today, GridFilterOp::Tomorrow,
                            GridFilterOp::LastWeek, GridFilterOp::ThisMonth, GridFilterOp::NextYear})
        EXPECT_TRUE(date.contains(op)) << platform::GridFilterOpKeyword(op).toStdString();
}

// The drop-downs' column filters are entries of the root AND group.
TEST(GridFilterTree, ColumnFiltersLiveInTheRootGroup) {
    using O = GridFilterOp;
    // The root starts empty, so the tree compared below consists of just what the two calls put
    // in.
    GridFilterNode root = GridFilterNode::Group(GridFilterGroup::And);
    // One condition goes straight into the root, while the two for column 1 get a group of their
    // own, joined by OR because their flag is true. Without that group the root's AND would join
    // them.
    platform::SetTreeColumnFilter(root, 0, GridColumnFilter{{{O::Equals, U("Молоко")}}, false});
    platform::SetTreeColumnFilter(root, 1, GridColumnFilter{{{O::Greater, U("10")}, {O::Less, U("50")}}, true});
    // Compares the whole tree, so the order of the entries and of the conditions inside them
    // counts too.
    EXPECT_EQ(root,
              GridFilterNode::Group(GridFilterGroup::And,
                                    {Cond(0, O::Equals, Us({"Молоко"})),
                                     GridFilterNode::Group(GridFilterGroup::Or, {Cond(1, O::Greater, Us({"10"})),
                                                                                 Cond(1, O::Less, Us({"50"}))})}));
    // Reading the entry back must return the same conditions, in the same order and with the same
    // join, as were set.
    const GridColumnFilter price = platform::TreeColumnFilter(root, 1);
    // Stops the test here when the size is wrong, because conditions[1] is read below.
    ASSERT_EQ(price.conditions.size(), 2);
    EXPECT_TRUE(price.orJoin);
    EXPECT_EQ(price.conditions[1].value, U("50"));

    // A new filter on a column takes its entry's place; blank takes no value.
    platform::SetTreeColumnFilter(root, 0, GridColumnFilter{{{O::Blank, QString()}}, false});
    // The empty string given with Blank must not become a value: Cond(0, O::Blank) has an empty
    // list, and a list of one empty text would differ from it.
    EXPECT_EQ(root.children.first(), Cond(0, O::Blank));
    // Still two entries, so the new filter replaced the old one and was not added beside it.
    EXPECT_EQ(root.children.size(), 2);

    // Clearing a column takes its conditions out of nested groups too, and the groups they leave empty.
    root.children.append(GridFilterNode::Group(GridFilterGroup::NotOr, {Cond(1, O::Equals, Us({"5"}))}));
    // Mixes both columns, so clearing column 1 must take out one condition and leave the other.
    root.children.append(GridFilterNode::Group(GridFilterGroup::And, {Cond(1, O::Blank), Cond(0, O::NotBlank)}));
    // Three places change: the OR group of column 1's own filter goes, the NOT OR group loses its
    // single condition and goes as well, and the mixed group keeps its condition on column 0.
    platform::ClearTreeColumnFilter(root, 1);
    EXPECT_FALSE(platform::TreeMentionsColumn(root, 1));
    // The group left with one condition stays a group. It is not folded into its parent.
    EXPECT_EQ(root, GridFilterNode::Group(
                        GridFilterGroup::And,
                        {Cond(0, O::Blank), GridFilterNode::Group(GridFilterGroup::And, {Cond(0, O::NotBlank)})}));
    // The column's first entry is its filter.
    EXPECT_EQ(platform::TreeColumnFilter(root, 0).conditions.size(), 1);

    // A root the builder made OR keeps its meaning under a new column filter.
    GridFilterNode either = GridFilterNode::Group(GridFilterGroup::Or, {Cond(0, O::Blank), Cond(1, O::Blank)});
    // The old OR root moves whole into a new AND root, beside the new condition. Added to the OR
    // itself, the condition would let more rows through instead of fewer. The Blank on column 1
    // inside the old group is not replaced, since it belongs to the builder's expression.
    platform::SetTreeColumnFilter(either, 1, GridColumnFilter{{{O::Less, U("5")}}, false});
    EXPECT_EQ(either,
              GridFilterNode::Group(GridFilterGroup::And,
                                    {GridFilterNode::Group(GridFilterGroup::Or, {Cond(0, O::Blank), Cond(1, O::Blank)}),
                                     Cond(1, O::Less, Us({"5"}))}));
}

TEST(GridFilterTree, ValueListsSplitAndJoin) {
    struct Case {
        const char* text;
        QStringList values;
    };
    // Spaces around an unquoted value are dropped, while those inside quotes are kept, and a
    // doubled quote inside quotes stands for one. An empty text gives no values, so an empty value
    // has to be written as a pair of quotes, as in the last case.
    const Case cases[] = {
        {"", {}},
        {"1, 2,3", Us({"1", "2", "3"})},
        {"\"Сыр, твёрдый\", Молоко", Us({"Сыр, твёрдый", "Молоко"})},
        {"\"он сказал \"\"да\"\"\"", Us({"он сказал \"да\""})},
        {"\" пробел \", \"\"", Us({" пробел ", ""})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::SplitGridValueList(U(c.text)), c.values);
        // The round trip compares values, not text, since the joined list need not have the
        // spacing or quotes of the original.
        EXPECT_EQ(platform::SplitGridValueList(platform::JoinGridValueList(c.values)), c.values);
    }
}

// ---- filter files ---------------------------------------------------------------

QString Caption(int column) { return Us({"Наименование", "Цена", "Дата \"с\\по\""}).value(column); }

// The reverse of Caption: files name columns by caption, and -1 tells the reader that this grid
// has no such column. The limit of 3 must match the number of captions. Column 2's caption holds
// quotes and a backslash, so captions have to be escaped as well as values.
int ColumnOf(const QString& caption) {
    for (int c = 0; c < 3; ++c)
        if (Caption(c) == caption) return c;
    return -1;
}

GridFilterNode SampleTree() {
    using O = GridFilterOp;
    using G = GridFilterGroup;
    // Gathers what is hard to write and read back: an operator with two values, one with none, an
    // empty group, and values with quotes, a backslash, a line break and no text at all. The line
    // break matters most, because the format puts one condition on each line and a raw break would
    // split it.
    return GridFilterNode::Group(
        G::And, {Cond(0, O::BeginsWith, Us({"Хл"})),
                 GridFilterNode::Group(G::NotOr, {Cond(1, O::Between, Us({"10", "20"})), Cond(2, O::LastWeek),
                                                  GridFilterNode::Group(G::Or, {})}),
                 GridFilterNode::Group(G::NotAnd, {Cond(0, O::In, Us({"a \"b\"", "c\\d", "две\nстроки", ""}))}),
                 Cond(0, O::Like, Us({"%_"}))});
}

TEST(GridFilterFile, WritesTheTextSavedFilterFilesRelyOnAndReadsItBack) {
    using O = GridFilterOp;
    const GridFilterNode small = GridFilterNode::Group(
        GridFilterGroup::Or,
        {Cond(0, O::Contains, Us({"хлеб"})), GridFilterNode::Group(GridFilterGroup::NotAnd, {Cond(1, O::Blank)})});
    // The text is spelled out in full because a round trip alone would not notice a change made to
    // both writer and reader. Such a change would leave filters already on disk unreadable.
    EXPECT_EQ(QString::fromUtf8(platform::WriteGridFilter(small, Caption)),
              U("VostrelUtility2 filter 1\n"
                "group or\n"
                "  condition \"Наименование\" contains \"хлеб\"\n"
                "  group notand\n"
                "    condition \"Цена\" blank\n"
                "  end\n"
                "end\n"));

    // The escapes and the empty group are checked here, through SampleTree, by writing the tree
    // and reading it back.
    for (const GridFilterNode& tree : {small, SampleTree()}) {
        GridFilterNode back;
        const auto result = platform::ReadGridFilter(platform::WriteGridFilter(tree, Caption), ColumnOf, back);
        EXPECT_TRUE(result.ok()) << int(result.error) << " line " << result.line;
        EXPECT_EQ(back, tree);
    }

    // Windows line ends, a byte-order mark, indentation and blank lines mean nothing.
    GridFilterNode back;
    // The last hex escape ends at "V" because that is no hex digit. A header starting with a
    // letter from A to F would be swallowed by the escape, and the literal would have to be split
    // there.
    const QByteArray windows =
        "\xEF\xBB\xBFVostrelUtility2 filter 1\r\n\r\ngroup and\r\n\tcondition \"Цена\"   "
        "greater \"5\"\r\nend\r\n\r\n";
    ASSERT_TRUE(platform::ReadGridFilter(windows, ColumnOf, back).ok());
    EXPECT_EQ(back, GridFilterNode::Group(GridFilterGroup::And, {Cond(1, O::Greater, Us({"5"}))}));
}

TEST(GridFilterFile, RefusesDamagedAndForeignFilesAndKeepsTheFilter) {
    using E = GridFilterFileError;
    const QByteArray head = "VostrelUtility2 filter 1\n";
    QByteArray deep = head;
    for (int i = 0; i < 100; ++i) deep += "group and\n";
    for (int i = 0; i < 100; ++i) deep += "end\n";
    struct Case {
        const char* what;
        QByteArray text;
        E error;
        int line;
    };
    const Case cases[] = {
        {"empty file", "", E::NotAFilter, 1},
        {"a goods CSV file", "INTCODE;NAME;BARCODE;DEPT;PRICE\r\n1;Хлеб;;1;30\r\n", E::NotAFilter, 1},
        {"binary", QByteArray("\xFF\xFE\x00\x01", 4), E::NotAFilter, 0},
        {"a newer version", head.left(head.size() - 2) + "2\ngroup and\nend\n", E::NewerVersion, 1},
        {"no version", "VostrelUtility2 filter x\ngroup and\nend\n", E::Damaged, 1},
        {"no root group", head, E::Damaged, 2},
        {"no end", head + "group and\ncondition \"Цена\" blank\n", E::Damaged, 4},
        {"an end too many", head + "group and\nend\nend\n", E::Damaged, 4},
        {"a second root", head + "group and\nend\ngroup or\nend\n", E::Damaged, 4},
        {"a condition outside a group", head + "condition \"Цена\" blank\n", E::Damaged, 2},
        {"an unknown group kind", head + "group xor\nend\n", E::Damaged, 2},
        {"an unknown operator", head + "group and\ncondition \"Цена\" about \"5\"\nend\n", E::Damaged, 3},
        {"too few values", head + "group and\ncondition \"Цена\" between \"5\"\nend\n", E::Damaged, 3},
        {"a value too many", head + "group and\ncondition \"Цена\" blank \"5\"\nend\n", E::Damaged, 3},
        {"an open quote", head + "group and\ncondition \"Цена greater \"5\"\nend\n", E::Damaged, 3},
        {"an unknown escape", head + "group and\ncondition \"Ц\\ена\" blank\nend\n", E::Damaged, 3},
        {"a bare value", head + "group and\ncondition \"Цена\" greater 5\nend\n", E::Damaged, 3},
        {"an unknown word", head + "group and\nfilter\nend\n", E::Damaged, 3},
        {"nesting without end", deep, E::Damaged, 66},
        {"a column this grid lacks", head + "group and\ncondition \"Вес\" blank\nend\n", E::UnknownColumn, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, so a filter changed by one failed read cannot affect the next.
        GridFilterNode current = SampleTree();
        const auto result = platform::ReadGridFilter(c.text, ColumnOf, current);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.line, c.line);
        // Many cases fail after the root group has been read, so the reader must not put a partly
        // built tree into its output argument.
        EXPECT_EQ(current, SampleTree()) << "the filter is kept";
    }
    // For an unknown column the result also carries the caption from the file, so a message can
    // name it.
    GridFilterNode current;
    EXPECT_EQ(platform::ReadGridFilter(head + "group and\ncondition \"Вес\" blank\nend\n", ColumnOf, current).detail,
              U("Вес"));
}

TEST(GridFilterFile, SavesWholeFilesAndReportsWhatItCannotReachOrRead) {
    // The folder and everything in it are removed when the test ends, even after a failed ASSERT.
    QTemporaryDir dir;
    // The Cyrillic file name checks that saving and loading both handle a path outside ASCII.
    const QString path = dir.filePath(U("новый_фильтр.flt"));
    const QByteArray text = platform::WriteGridFilter(SampleTree(), Caption);
    ASSERT_TRUE(platform::SaveGridFilterFile(path, text).ok());
    QByteArray read;
    ASSERT_TRUE(platform::LoadGridFilterFile(path, read).ok());
    // Compared byte for byte: neither saving nor loading may translate line ends or add a
    // byte-order mark.
    EXPECT_EQ(read, text);

    // Saving does not create missing folders. It fails with Io and a detail that is not empty.
    const auto unreachable = platform::SaveGridFilterFile(dir.filePath(QStringLiteral("no/such/folder.flt")), text);
    EXPECT_EQ(unreachable.error, GridFilterFileError::Io);
    EXPECT_FALSE(unreachable.detail.isEmpty());
    EXPECT_EQ(platform::LoadGridFilterFile(dir.filePath(QStringLiteral("missing.flt")), read).error,
              GridFilterFileError::Io);

    // Something the size of a catalogue, not of a filter.
    QFile big(dir.filePath(QStringLiteral("big.flt")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 2 << 20 is 2,097,152 bytes, or 2 MiB.
    big.write(QByteArray(2 << 20, 'x'));
    // Closing writes out what is still buffered, so the load below sees the file at its full size.
    big.close();
    // The refusal comes from loading itself, before ReadGridFilter has seen any of the text, and
    // it is NotAFilter rather than Io because the file can be opened.
    EXPECT_EQ(platform::LoadGridFilterFile(big.fileName(), read).error, GridFilterFileError::NotAFilter);
}

}  // namespace
