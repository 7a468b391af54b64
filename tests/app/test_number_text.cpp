// The one way a typed number is read, and hundredths taken from a value as
// its decimal digits give them.
#include <QString>

#include <gtest/gtest.h>

#include <limits>

#include "core/uNumberText.h"

namespace {

TEST(NumberText, ReadsEitherSeparatorDigitGroupsAndASign) {
    using S = NumberReading::State;
    const QByteArray manyDigits(400, '9');  // lives as long as the cases that point into it
    const struct {
        const char* text;
        S state;
        const char* plain;
        double value;
    } cases[] = {
        {"4.5", S::Number, "4.5", 4.5},
        {"4,5", S::Number, "4.5", 4.5},
        {"12.50", S::Number, "12.50", 12.5},
        {"1000,7", S::Number, "1000.7", 1000.7},
        {"1 000,70", S::Number, "1000.70", 1000.7},
        {"1\u00a0000,70", S::Number, "1000.70", 1000.7},  // the grid's own group separator
        {"1\u202f234\u202f567.5", S::Number, "1234567.5", 1234567.5},
        {"1 000 000,50", S::Number, "1000000.50", 1000000.5},
        {"-12 345", S::Number, "-12345", -12345},
        {"123 456.5", S::Number, "123456.5", 123456.5},
        {"1 250,5\r\n", S::Number, "1250.5", 1250.5},  // one cell copied from a sheet
        {"  -0,5 ", S::Number, "-0.5", -0.5},
        {"+7", S::Number, "7", 7},
        {"\u22123", S::Number, "-3", -3},
        {",5", S::Number, ".5", 0.5},
        {"5.", S::Number, "5.", 5},
        {"007", S::Number, "007", 7},
        // the start of a number, nothing more
        {"", S::Partial, "", 0},
        {"   ", S::Partial, "", 0},
        {"-", S::Partial, "", 0},
        {",", S::Partial, "", 0},
        {"-.", S::Partial, "", 0},
        // a digit group still being typed: "1 2" may become "1 234"
        {"1 2", S::Unfinished, "", 0},
        {"1 23", S::Unfinished, "", 0},
        {"5 10", S::Unfinished, "", 0},
        {"1 23 456", S::Unfinished, "", 0},
        {"1 2,5", S::Unfinished, "", 0},
        // no number: a digit group is a blank and exactly three digits
        {"12\t50", S::NotANumber, "", 0},  // two cells copied from a sheet
        {"12\n50", S::NotANumber, "", 0},
        {"12\r\n50", S::NotANumber, "", 0},
        {"1\u2009234", S::NotANumber, "", 0},  // a thin space groups nothing here
        {"1 2345", S::NotANumber, "", 0},
        {"1234 567", S::NotANumber, "", 0},
        {"1 234 5678", S::NotANumber, "", 0},
        {"0,5 000", S::NotANumber, "", 0},
        {"- 1", S::NotANumber, "", 0},
        {"4.5.1", S::NotANumber, "", 0},
        {"4,5.1", S::NotANumber, "", 0},
        {"1,000.70", S::NotANumber, "", 0},
        {"1  000", S::NotANumber, "", 0},
        {"1 ,5", S::NotANumber, "", 0},
        {"0,5 0", S::NotANumber, "", 0},
        {"4.5%", S::NotANumber, "", 0},
        {"--4", S::NotANumber, "", 0},
        {"4-", S::NotANumber, "", 0},
        {"1e5", S::NotANumber, "", 0},
        {"inf", S::NotANumber, "", 0},
        {"abc", S::NotANumber, "", 0},
        {"\u0664", S::NotANumber, "", 0},  // a digit, not one of ours
        {manyDigits.constData(), S::NotANumber, "", 0},
    };
    for (const auto& c : cases) {
        const NumberReading r = ReadNumberText(QString::fromUtf8(c.text));
        EXPECT_EQ(r.state, c.state) << c.text;
        EXPECT_EQ(r.plain, QString::fromUtf8(c.plain)) << c.text;
        if (c.state == S::Number) {
            EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;
        }
    }
}

TEST(NumberText, CutDecimalsDropsDigitsAsTypedAndRoundsNothing) {
    const struct {
        const char* plain;
        int decimals;
        const char* cut;
    } cases[] = {
        {"10000.9", 0, "10000"},
        {"1023.99", 0, "1023"},
        {"1023.99999999999999999", 0, "1023"},  // a double would make it 1024
        {"3.9999", 0, "3"},
        {"-3.9", 0, "-3"},
        {"1234", 0, "1234"},
        {"5.", 0, "5"},
        {".5", 0, "0"},
        {"-.5", 0, "-0"},
        {"18.159", 2, "18.15"},
        {"99.999", 2, "99.99"},
        {"4.5", 2, "4.5"},
        {"12", 2, "12"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutDecimals(c.plain, c.decimals), QString::fromUtf8(c.cut)) << c.plain;
}

TEST(NumberText, TruncatedCountCutsTheDecimalDigitsAsWritten) {
    const struct {
        double value;
        int decimals;
        qint64 count;
    } cases[] = {
        {18.15, 2, 1815},  // 18.15 * 100 lies just below 1815
        {18.159, 2, 1815}, {10.5, 2, 1050},  {16.67, 2, 1667},   {99.999, 2, 9999},
        {0.019, 2, 1},     {18, 2, 1800},    {0, 2, 0},          {-18.15, 2, -1815},
        {4.9, 0, 4},       {1.15, 4, 11500}, {0.1 + 0.2, 2, 30}, {123456789012345678.0, 0, 123456789012345680},
    };
    for (const auto& c : cases) {
        const std::optional<qint64> count = TruncatedCount(c.value, c.decimals);
        ASSERT_TRUE(count.has_value()) << c.value;
        EXPECT_EQ(*count, c.count) << c.value;
    }
    EXPECT_FALSE(TruncatedCount(1e30, 2).has_value());
    EXPECT_FALSE(TruncatedCount(std::numeric_limits<double>::quiet_NaN(), 2).has_value());
    EXPECT_FALSE(TruncatedCount(std::numeric_limits<double>::infinity(), 0).has_value());
}

}  // namespace
