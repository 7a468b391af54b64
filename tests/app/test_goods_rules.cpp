// The goods table's rules: entry checks of DEPT and PRICE, the row check that
// gives the VALID mask, and the bar code rule.
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

#include "core/Codepage.h"
#include "core/uGoodsTable.h"
#include "fMain.h"

namespace {

const QString kDeptMessage = QString::fromUtf8("Некорректное значение поля <Отдел>");
const QString kPriceMessage = QString::fromUtf8("Некорректное значение поля <Цена>");

TEST(GoodsEntry, Dept) {
    struct Case {
        const char* text;
        bool stored;
        int value;
    } cases[] = {{"16", true, 16}, {"1", true, 1},    {" 7 ", true, 7}, {"17", false, 0},
                 {"0", false, 0},  {"abc", false, 0}, {"", false, 0},   {"-3", false, 0}};
    for (const Case& c : cases) {
        int v = -1;
        QString message;
        EXPECT_EQ(CheckDeptEntry(QString::fromUtf8(c.text), v, message), c.stored) << c.text;
        if (c.stored)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(message, kDeptMessage) << c.text;
    }
}

TEST(GoodsEntry, Price) {
    struct Case {
        const char* text;
        bool stored;
        double value;
    } cases[] = {
        {"999999.99", true, 999999.99},
        {"0", true, 0.0},
        {"12.34567", true, 12.3457},
        // either separator, whatever the locale; digit groups as the cell shows them
        {"12,5", true, 12.5},
        {"12.5", true, 12.5},
        {"1\u00a0000,70", true, 1000.7},
        {"1000000", false, 0},
        {"999999.9901", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"-5", false, 0},
        {"12,5.1", false, 0},
        {"inf", false, 0},
    };
    for (const Case& k : cases) {
        double v = -100;
        QString message;
        EXPECT_EQ(CheckPriceEntry(QString::fromUtf8(k.text), v, message), k.stored) << k.text;
        if (k.stored)
            EXPECT_DOUBLE_EQ(v, k.value) << k.text;
        else
            EXPECT_EQ(message, kPriceMessage) << k.text;
    }
}

TEST(GoodsEntry, ModelKeepsOldValueAndReportsRefusal) {
    GoodsTableModel m;
    m.SetLocale(QLocale(QLocale::C));
    QStringList refused;
    QObject::connect(&m, &GoodsTableModel::EntryRefused, [&](const QString& s) { refused.append(s); });
    m.AppendRow();
    EXPECT_TRUE(m.setData(m.index(0, FieldDept), QStringLiteral("5")));
    EXPECT_FALSE(m.setData(m.index(0, FieldDept), QStringLiteral("17")));
    EXPECT_EQ(m.Row(0).dept, 5);
    EXPECT_TRUE(m.setData(m.index(0, FieldPrice), QStringLiteral("25.5")));
    EXPECT_FALSE(m.setData(m.index(0, FieldPrice), QStringLiteral("x")));
    EXPECT_EQ(m.Row(0).price, 25.5);
    EXPECT_EQ(refused, QStringList({kDeptMessage, kPriceMessage}));

    // Texts are cut to their field sizes; an empty text is no value.
    EXPECT_TRUE(m.setData(m.index(0, FieldIntcode), QStringLiteral("1234567")));
    EXPECT_EQ(m.Row(0).intcode, "12345");
    EXPECT_TRUE(m.setData(m.index(0, FieldName), QString(90, QLatin1Char('N'))));
    EXPECT_EQ(m.Row(0).name.size(), 84);
    EXPECT_TRUE(m.setData(m.index(0, FieldName), QString()));
    EXPECT_FALSE(m.data(m.index(0, FieldName)).isValid());
}

GoodsRow Good() {
    GoodsRow r;
    r.intcode = "12";
    r.name = QString::fromUtf8("Хлеб");
    r.barcode = "4006381333931";
    r.dept = 3;
    r.price = 25.5;
    return r;
}

TEST(GoodsCheck, RowMask) {
    struct Case {
        const char* what;
        void (*change)(GoodsRow&);
        int mask;
    } cases[] = {
        {"valid row", [](GoodsRow&) {}, 0},
        {"intcode 99999", [](GoodsRow& r) { r.intcode = "99999"; }, 0},
        {"intcode 100000", [](GoodsRow& r) { r.intcode = "100000"; }, 1},
        {"intcode 0", [](GoodsRow& r) { r.intcode = "0"; }, 1},
        {"no intcode", [](GoodsRow& r) { r.intcode.clear(); }, 1},
        {"intcode not a number", [](GoodsRow& r) { r.intcode = "A1"; }, 1},
        {"intcode with blanks and controls around", [](GoodsRow& r) { r.intcode = "\t3 \x01"; }, 0},
        // Whatever is not a digit would reach the terminal with the code.
        {"intcode with a sign", [](GoodsRow& r) { r.intcode = "+3"; }, 1},
        {"intcode after a no-break space", [](GoodsRow& r) { r.intcode = QString::fromUtf8("\u00A03"); }, 1},
        {"intcode of two numbers", [](GoodsRow& r) { r.intcode = "3 4"; }, 1},
        {"name of blanks", [](GoodsRow& r) { r.name = "   "; }, 2},
        {"name of controls", [](GoodsRow& r) { r.name = "\t\r\n"; }, 2},
        {"name of 84", [](GoodsRow& r) { r.name = QString(84, QChar(0x0416)); }, 0},
        {"name of 85", [](GoodsRow& r) { r.name = QString(85, QLatin1Char('x')); }, 2},
        {"barcode last digit changed", [](GoodsRow& r) { r.barcode = "4006381333932"; }, 4},
        {"barcode of 11", [](GoodsRow& r) { r.barcode = "40063813339"; }, 4},
        {"barcode of blanks", [](GoodsRow& r) { r.barcode = "   "; }, 4},
        {"barcode with blanks around", [](GoodsRow& r) { r.barcode = " 4006381333931 "; }, 0},
        {"no barcode", [](GoodsRow& r) { r.barcode.clear(); }, 0},
        {"dept 0", [](GoodsRow& r) { r.dept = 0; }, 8},
        {"dept 17", [](GoodsRow& r) { r.dept = 17; }, 8},
        {"dept -1", [](GoodsRow& r) { r.dept = -1; }, 8},
        {"no dept", [](GoodsRow& r) { r.dept.reset(); }, 8},
        {"price 999999.99", [](GoodsRow& r) { r.price = 999999.99; }, 0},
        {"price 999999.9901", [](GoodsRow& r) { r.price = 999999.9901; }, 16},
        {"price negative", [](GoodsRow& r) { r.price = -0.5; }, 16},
        {"price huge", [](GoodsRow& r) { r.price = 1e300; }, 16},
        {"no price", [](GoodsRow& r) { r.price.reset(); }, 0},
        {"every field missing", [](GoodsRow& r) { r = GoodsRow(); }, 11},
    };
    for (const Case& c : cases) {
        GoodsRow r = Good();
        c.change(r);
        EXPECT_EQ(ValidateGoodsRow(r), c.mask) << c.what;
    }
}

TEST(GoodsCheck, Barcode) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"4006381333931", true}, {"4006381333932", false}, {"96385074", true},        {"96385075", false},
        {"036000291452", true},  {"036000291453", false},  {"40063813339", false},    {"", false},
        {"0000000000000", true}, {"400638133393A", false}, {"40063813339310", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TFmMain::IsValidBarcode(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(GoodsCheck, PriceUnitsRoundHalfToEven) {
    EXPECT_EQ(PriceUnits(12.345), 123450);  // the double lies just below 12.345
    EXPECT_EQ(PriceUnits(0.03125), 312);    // exactly 312.5
    EXPECT_EQ(PriceUnits(0.09375), 938);    // exactly 937.5
    EXPECT_EQ(PriceUnits(999999.99), MaxPriceUnits);
    EXPECT_EQ(PriceUnits(1e300), INT64_MAX);
}

// A price cell shows the four decimals held rounded once to two, halves away
// from zero, as the sum over it does; the binary double alone would show 1.005
// as 1.00. A value no count holds shows as the double.
TEST(GoodsShown, PriceCellShowsTheHeldFourDecimalsRoundedOnce) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale ru(QLocale::Russian);
    const struct {
        double price;
        const QLocale* locale;
        const char* shown;
    } cases[] = {
        {1.005, &en, "1.01"},
        {2.675, &en, "2.68"},
        {1.015, &en, "1.02"},
        {12.345, &en, "12.35"},
        {1.2345, &en, "1.23"},
        {0.0, &en, "0.00"},
        {999999.99, &en, "999,999.99"},
        {-1.005, &en, "-1.01"},
        {1234.565, &ru, "1\u00a0234,57"},
        {1e20, &en, "100,000,000,000,000,000,000.00"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(PriceText(k.price, *k.locale).toStdString(), QString::fromUtf8(k.shown).toStdString()) << k.price;
}

// However a price arrives, the table holds its nearest 1/10000 unit, halves
// to even as typing takes them; an upload gives the goods writer the
// hundredths its cell shows, as a double the writer's own rounding keeps.
TEST(GoodsShown, HeldPriceAndThePriceAnUploadGives) {
    const struct {
        double arrives;
        double held;
        int64_t cents;  // shown and uploaded
    } cases[] = {
        {1.00499, 1.005, 101},  // rounded once from the four decimals held, not from the five of the file
        {0.03125, 0.0312, 3},   // half a unit: to even
        {0.09375, 0.0938, 9},
        {1.005, 1.005, 101},
        {2.675, 2.675, 268},
        {1.015, 1.015, 102},
        {12.345, 12.345, 1235},
        {0.125, 0.125, 13},
        {0.005, 0.005, 1},
        {-1.005, -1.005, -101},
        {999999.99, 999999.99, 99999999},
        {999999.995, 999999.995, 100000000},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(HeldPrice(k.arrives), k.held) << k.arrives;
        const double upload = UploadPrice(HeldPrice(k.arrives));
        EXPECT_EQ(upload, static_cast<double>(k.cents) / 100.0) << k.arrives;
        // The writer's rounding: hundredths from the product in extended precision, halves to even.
        EXPECT_EQ(std::nearbyint(static_cast<long double>(upload) * 100.0L), static_cast<long double>(k.cents))
            << k.arrives;
    }
    // Beyond what a unit count holds exactly, a value stays as it came (the whole-table check refuses it).
    EXPECT_EQ(HeldPrice(1e300), 1e300);
    EXPECT_EQ(UploadPrice(1e300), 1e300);
    EXPECT_TRUE(std::isnan(HeldPrice(std::nan(""))));
}

TEST(Codepage, Windows1251RoundTrip) {
    const QString text = QString::fromUtf8("Ёжик ёлка №5 «Тест» €");
    const QByteArray bytes = platform::ToAnsi(text);
    EXPECT_EQ(bytes, QByteArray("\xA8\xE6\xE8\xEA \xB8\xEB\xEA\xE0 \xB9"
                                "5 \xAB\xD2\xE5\xF1\xF2\xBB \x88"));
    EXPECT_EQ(platform::FromAnsi(bytes), text);
    EXPECT_EQ(platform::ToAnsi(QString::fromUtf8("日本")), "??");
    QByteArray all;
    for (int b = 1; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(platform::ToAnsi(platform::FromAnsi(all)), all);
    EXPECT_EQ(platform::FromAnsi(static_cast<const char*>(nullptr)), QString());
}

}  // namespace
