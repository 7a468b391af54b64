// The journal window's data rules without widgets: currency conversion,
// included tax, department taxes, the rows of operations and lines with the
// sign rule and the cash adjustment, and the CSV cells.
#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/Codepage.h"
#include "core/uMemData.h"
#include "core/uOperLogCsv.h"
#include "journals/fOperLog.h"

namespace {

// The amount is a raw journal number, the scale is the worth of one unit of it, and the count is
// in ten-thousandths, so count = amount * scale * 10000.
struct CurrencyCase {
    uint64_t amount;
    double scale;
    int64_t count;
};

TEST(OperLogRules, AmountsBecomeCurrencyCounts) {
    // The large amounts guard the limits: 4294967295 hundredths give a count beyond 32 bits, 2^53
    // - 1 must come through to the last digit, and the largest uint64_t is held at the int64_t
    // maximum instead of wrapping to a negative number.
    const CurrencyCase cases[] = {
        {123456, 0.0001, 123456},  // summaries: 12.3456
        {15000, 0.01, 1500000},    // 150.00
        {1250, 0.001, 12500},      // 1.25 pieces
        {4294967295u, 0.01, 429496729500},
        {(uint64_t(1) << 53) - 1, 0.0001, (int64_t(1) << 53) - 1},
        {std::numeric_limits<uint64_t>::max(), 0.0001, std::numeric_limits<int64_t>::max()},
        {0, 0.01, 0},
    };
    for (const CurrencyCase& c : cases)
        EXPECT_EQ(CurrencyFromAmount(c.amount, c.scale), c.count) << c.amount << " x " << c.scale;
    // Whole numbers are signed and scaled by 10000, which the negative discount percentages rely
    // on.
    EXPECT_EQ(CurrencyFromWhole(-1), -10000);
    EXPECT_EQ(CurrencyFromWhole(5), 50000);
}

// The tax is already inside the total, so it is total * rate / (100 % + rate), with totals and
// rates both in ten-thousandths: 118.00 * 18 / 118 = 18.00. The final division cuts toward zero,
// so -9090.9 becomes -9090.
TEST(OperLogRules, IncludedTaxIsTheShareOfTheTotal) {
    struct Case {
        // The last two rows show that the product is rounded to a whole count before the division.
        // 1005 gives 100.5, rounded to 100, and 100 / 100.1 is cut to 0, where the unrounded
        // product would give 1. 11015 gives 1101.5, rounded to 1102, and 1102 / 100.1 is cut to
        // 11.
        int64_t total, rate, tax;
    } const cases[] = {
        {1180000, 180000, 180000},  // 118.00 at 18 %: 18.0000
        {1000000, 100000, 90909},   // 100.00 at 10 %: 9.0909
        {-100000, 100000, -9090},   // a void line of 10.00: negative too
        {600000, 100000, 54545},
        {1000000, 0, 0},  // no rate, no tax
        {0, 200000, 0},
        // 0.1005 at 0.1 %: 100.5 counts before the division, the half goes
        // to the even 100; 1.1015 gives 1101.5, up to the even 1102.
        {1005, 1000, 0},
        {11015, 1000, 11},
    };
    for (const Case& c : cases) EXPECT_EQ(IncludedTax(c.total, c.rate), c.tax) << c.total << " at " << c.rate;
}

// Department n is kept at index n - 1, for 1..16. The source tables may hold empty slots, numbers
// out of range and duplicates, and none of these may disturb a valid entry.
TEST(OperLogRules, DepartmentTaxesComeFromTheFirstMatchingTax) {
    _VostrelDept depts[5] = {};
    depts[0].number = 1;
    depts[0].taxId = 2;
    depts[1].number = 2;
    depts[1].taxId = 0;  // no tax
    depts[2].number = 0;
    // Taken as a department, number 0 would land at index -1, before the table.
    depts[2].taxId = 1;  // empty slot
    depts[3].number = 17;
    depts[3].taxId = 1;  // outside 1..16
    depts[4].number = 16;
    depts[4].taxId = 9;  // a tax the table lacks
    _VostrelTax taxes[4] = {};
    taxes[0].number = 0;
    // Department 2 has taxId 0 and must not pick up this slot's rate just because the numbers are
    // equal.
    taxes[0].rate = 500;  // empty slot: never "tax 0"
    taxes[1].number = 2;
    taxes[1].rate = 1000;
    taxes[2].number = 2;
    taxes[2].rate = 2000;  // later duplicate: not taken
    taxes[3].number = 1;
    taxes[3].rate = 1800;

    const DeptTaxTable t = MakeDeptTaxTable(depts, 5, taxes, 4);
    EXPECT_EQ(t.tax[0], 2);
    // Rates arrive in hundredths of a percent and are kept in ten-thousandths: 1000 is 10 % and
    // becomes 100000. The duplicate would have given 200000.
    EXPECT_EQ(t.rate[0], 100000);
    EXPECT_EQ(t.tax[1], 0);
    EXPECT_EQ(t.rate[1], 0);
    // The tax number is kept even when its rate cannot be found; the rate is then 0.
    EXPECT_EQ(t.tax[15], 9);
    EXPECT_EQ(t.rate[15], 0);
    // These are departments 3..15, which the input does not mention, so they must stay at zero.
    for (int d = 2; d < 15; ++d) {
        EXPECT_EQ(t.tax[d], 0) << d;
        EXPECT_EQ(t.rate[d], 0) << d;
    }
}

// Operations and lines number their kinds separately: 7 is unknown as an operation but is goods as
// a line, and 3 is a sale as an operation but unknown as a line. Unknown kinds give "?" and no
// error.
TEST(OperLogRules, KindNames) {
    const std::pair<int, const char*> operations[] = {
        {1, "Открытие смены"}, {2, "Закрытие смены"},  {3, "Продажа"}, {4, "Возврат"}, {5, "Внесение"}, {6, "Выпалат"},
        {13, "Корр. продажи"}, {14, "Корр. возврата"}, {0, "?"},       {7, "?"},       {255, "?"},
    };
    for (const auto& c : operations) EXPECT_EQ(OperationTypeName(c.first), QString::fromUtf8(c.second)) << c.first;
    EXPECT_EQ(LineTypeName(7), QString::fromUtf8("Товар"));
    EXPECT_EQ(LineTypeName(8), QString::fromUtf8("Сторно"));
    EXPECT_EQ(LineTypeName(3), QStringLiteral("?"));
}

// One operation in library records, lines given by kind and total.
struct Journal {
    std::vector<OperationRecord> ops;
    std::vector<std::vector<ItemRecord>> lines;
    // Points into ops, so an Add after Array can leave these pointers dangling. Call Array again
    // after adding.
    std::vector<OperationRecord*> pointers;
    OperationArray array{};

    // Amounts are in hundredths, and items are pairs of line kind and total. Tests change further
    // fields directly in ops and lines before they call Fill.
    void Add(uint8_t kind, uint64_t cash, uint64_t credit, std::vector<std::pair<uint8_t, uint64_t>> items) {
        OperationRecord r;
        // Clears the fields not set below, so a test sees zeros and null pointers there and not
        // stack contents.
        std::memset(&r, 0, sizeof r);
        r.kind = kind;
        r.year = 26;
        r.month = 12;
        r.day = 10;
        r.hour = 9;
        r.minute = 30;
        // Numbers start at 100 for the first operation; its lines carry the same number as their
        // SID.
        r.globalNumber = uint16_t(100 + ops.size());
        r.docNumber = uint16_t(1 + ops.size());
        r.shiftNumber = 41;
        r.cash = cash;
        r.credit = credit;
        ops.push_back(r);
        std::vector<ItemRecord> l;
        for (const auto& it : items) {
            ItemRecord i;
            std::memset(&i, 0, sizeof i);
            i.kind = it.first;
            i.dept = 1;
            i.total = it.second;
            l.push_back(i);
        }
        lines.push_back(l);
    }
    // Links the records only now, when the vectors have stopped growing. Linking in Add would
    // break as soon as a push_back moved the elements.
    const OperationArray& Array() {
        pointers.clear();
        for (size_t k = 0; k < ops.size(); ++k) {
            ops[k].itemCount = uint16_t(lines[k].size());
            // An operation without lines, such as a deposit, gets a null pointer together with a
            // count of 0.
            ops[k].items = lines[k].empty() ? nullptr : lines[k].data();
            pointers.push_back(&ops[k]);
        }
        array.count = uint16_t(ops.size());
        array.items = pointers.data();
        return array;
    }
};

// The four outputs of one FillJournal call: the two grid tables, holding currency counts, and the
// two CSV sets, holding amounts as doubles.
struct Filled {
    MemDataSet oper{OperFields()};
    MemDataSet body{BodyFields()};
    CsvDataSet items{ItemsCsvFieldDef};
    CsvDataSet receipts{ReceiptsCsvFieldDef};
    void Fill(Journal& j, const DeptTaxTable& taxes = DeptTaxTable()) {
        FillJournal(j.Array(), taxes, oper, body, items, receipts);
    }
};

// Input and expectation use different units: 15000 going in is 150.00, and 1000000 coming out is
// 100.00.
struct AdjustCase {
    const char* name;
    uint8_t kind;
    uint64_t cash, credit;  // hundredths, as the journal holds them
    std::vector<std::pair<uint8_t, uint64_t>> lines;
    int64_t shownCash, shownCredit;  // currency counts
    bool hasSales;
    int64_t sales;
};

TEST(OperLogRules, SignRuleAndCashAdjustment) {
    const AdjustCase cases[] = {
        {"sale paid with change", 3, 15000, 0, {{7, 10000}}, 1000000, 0, true, 1000000},
        {"sale paid cash and card", 3, 2000, 8000, {{7, 10000}}, 200000, 800000, true, 1000000},
        {"sale with a void line", 3, 9000, 0, {{7, 6000}, {7, 4000}, {8, 1000}}, 900000, 0, true, 900000},
        {"sale with a discount", 3, 9500, 0, {{7, 10000}}, 950000, 0, true, 950000},
        {"return", 4, 5000, 0, {{7, 5000}}, -500000, 0, false, 0},
        {"return to card", 4, 0, 5000, {{7, 5000}}, 0, -500000, false, 0},
        {"payout", 6, 30000, 0, {}, -3000000, 0, false, 0},
        {"deposit keeps its amount", 5, 50000, 0, {}, 5000000, 0, false, 0},
        {"shift open", 1, 0, 0, {}, 0, 0, false, 0},
        {"sale correction with change", 13, 12000, 0, {{7, 10000}}, 1000000, 0, true, 1000000},
        {"return correction", 14, 0, 7000, {{7, 7000}}, 0, -700000, false, 0},
        {"card above the lines keeps the card", 3, 1000, 12000, {{7, 10000}}, -200000, 1200000, true, 1000000},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        j.Add(c.kind, c.cash, c.credit, c.lines);
        Filled f;
        f.Fill(j);
        ASSERT_EQ(f.oper.rowCount(), 1);
        EXPECT_EQ(f.oper.Value(0, "CASH").toLongLong(), c.shownCash);
        EXPECT_EQ(f.oper.Value(0, "CREDIT").toLongLong(), c.shownCredit);
        // SALES is null, not zero, for operations that are no sale. Where present, it is the shown
        // cash plus the shown credit.
        EXPECT_EQ(f.oper.Value(0, "SALES").isValid(), c.hasSales);
        if (c.hasSales) {
            EXPECT_EQ(f.oper.Value(0, "SALES").toLongLong(), c.sales);
        }
        ASSERT_EQ(f.receipts.RowCount(), 1);
        // The CSV receives the amounts after sign and adjustment, the same ones the grid shows.
        EXPECT_EQ(f.receipts.Value(0, "CASH").toDouble(), CurrencyToDouble(c.shownCash));
        EXPECT_EQ(f.receipts.Value(0, "CREDIT").toDouble(), CurrencyToDouble(c.shownCredit));
        // TOTAL stays empty in the receipts, even for sales.
        EXPECT_FALSE(f.receipts.Value(0, "TOTAL").isValid());
        EXPECT_EQ(f.body.rowCount(), int(c.lines.size()));
        EXPECT_EQ(f.items.RowCount(), int(c.lines.size()));
    }
}

TEST(OperLogRules, LineValues) {
    Journal j;
    j.Add(3, 0, 0, {{7, 11800}, {8, 1000}, {7, 500}, {7, 100}});
    // Hour and minute remain valid, yet both the date and the time must come out empty.
    j.ops[0].day = 0;  // no valid date
    j.ops[0].discPct = -1;
    ItemRecord* l = j.lines[0].data();
    // Longer than both limits, 90 bytes for the grid and 85 for the CSV, so each cut shows. The
    // records keep bare pointers to this text and to code, so both must live until Fill is done.
    QByteArray longName(95, 'x');
    longName[0] = char(0xC0);  // "А" in Windows-1251
    char code[] = "123456";
    l[0].intcode = code;
    l[0].name = longName.data();
    l[0].quantity = 1250;
    l[0].price = 9440;
    // Bit 32 is set on purpose: it must not reach the result, which is 7 alone, or 70000 as a
    // count.
    l[0].storno = (uint64_t(1) << 32) | 7;
    l[0].discPct = -5;
    l[0].discount = 3;
    l[1].dept = 2;  // void line in the same department's tax
    l[2].dept = 0;  // outside 1..16
    l[3].dept = 17;
    DeptTaxTable taxes;
    taxes.tax[0] = 1;
    taxes.rate[0] = 180000;
    taxes.tax[1] = 1;
    taxes.rate[1] = 180000;

    Filled f;
    f.Fill(j, taxes);
    ASSERT_EQ(f.body.rowCount(), 4);
    EXPECT_FALSE(f.oper.Value(0, "DATE_TIME").isValid());
    EXPECT_EQ(f.oper.Value(0, "DISC_PCT").toLongLong(), -10000);
    EXPECT_EQ(f.oper.Value(0, "TYPE_NAME").toString(), QString::fromUtf8("Продажа"));
    EXPECT_FALSE(f.receipts.Value(0, "REC_DATE").isValid());
    EXPECT_FALSE(f.receipts.Value(0, "REC_TIME").isValid());
    EXPECT_FALSE(f.items.Value(0, "REC_DATE").isValid());

    EXPECT_EQ(f.body.Value(0, "GOODS_NAME").toByteArray(), longName.left(90));
    EXPECT_EQ(f.items.Value(0, "NAME").toByteArray(), longName.left(85));
    // The table stores the Windows-1251 bytes; decoding to Unicode happens for display.
    EXPECT_EQ(f.body.DisplayText(0, f.body.FieldIndex("GOODS_NAME")), platform::FromAnsi(longName.left(90)));
    EXPECT_EQ(f.body.Value(0, "GOODS_INTCODE").toByteArray(), QByteArray("12345"));
    EXPECT_EQ(f.items.Value(0, "INTCODE").toByteArray(), QByteArray("12345"));
    // Quantities come in thousandths: 1250 is 1.25, a count of 12500.
    EXPECT_EQ(f.body.Value(0, "QUANT").toLongLong(), 12500);
    EXPECT_EQ(f.body.DisplayText(0, f.body.FieldIndex("QUANT")), QStringLiteral("1.25"));  // every thousandth
    EXPECT_EQ(f.body.Value(0, "STORNO").toLongLong(), 70000);
    EXPECT_EQ(f.body.DisplayText(0, f.body.FieldIndex("STORNO")), QStringLiteral("7"));
    EXPECT_EQ(f.body.Value(0, "PRICE").toLongLong(), 944000);
    EXPECT_EQ(f.body.Value(0, "DISC_PCT").toLongLong(), -50000);
    EXPECT_EQ(f.body.Value(0, "DISCOUNT").toLongLong(), 30000);
    EXPECT_EQ(f.body.Value(0, "TAX_ID").toInt(), 1);
    EXPECT_EQ(f.body.Value(0, "TAX_VALUE").toLongLong(), 180000);
    EXPECT_EQ(f.body.DisplayText(0, f.body.FieldIndex("TAX_VALUE")), QStringLiteral("18.0000"));
    EXPECT_EQ(f.body.Value(0, "SID").toInt(), 100);
    EXPECT_EQ(f.body.Value(0, "TYPE_NAME").toString(), QString::fromUtf8("Товар"));

    EXPECT_EQ(f.body.Value(1, "TOTAL").toLongLong(), -100000);
    // The tax follows the sign of the void line: -10.00 at 18 % included is -15254.2 counts, cut
    // to -15254.
    EXPECT_EQ(f.body.Value(1, "TAX_VALUE").toLongLong(), -15254);
    EXPECT_EQ(f.body.Value(1, "TYPE_NAME").toString(), QString::fromUtf8("Сторно"));
    EXPECT_EQ(f.items.Value(1, "TOTAL").toDouble(), -10.0);
    EXPECT_FALSE(f.body.Value(1, "GOODS_NAME").toByteArray().size());  // no text: empty
    // Departments 0 and 17 have no place in the table, so their lines carry no tax instead of
    // reading beyond it.
    for (int r : {2, 3}) {
        EXPECT_EQ(f.body.Value(r, "TAX_ID").toInt(), 0) << r;
        EXPECT_EQ(f.body.Value(r, "TAX_VALUE").toLongLong(), 0) << r;
    }
}

TEST(OperLogRules, CsvCells) {
    // The kind character selects the format: % whole number, & real, / date, * time, $ text. The
    // last number is the size limit used for text.
    const CsvField integer{"A", '%', 0}, real{"B", '&', 0}, date{"C", '/', 0}, time{"D", '*', 0}, text{"E", '$', 85};
    struct Case {
        // A reference, so the fields above must outlive the table of cases.
        const CsvField& field;
        QVariant value;
        QByteArray cell;
    } const cases[] = {
        {integer, QVariant(qint64(-42)), "-42"},
        {integer, QVariant(), ""},
        {real, 12.5, "12.5"},
        {real, -3.0, "-3"},
        {real, 0.0001, "0.0001"},
        {real, 9.0909, "9.0909"},
        {real, 0.0, "0"},
        {real, 4294967.2951, "4294967.2951"},
        {real, CurrencyToDouble(429496729500), "42949672.95"},
        {date, QDate(2017, 8, 25), "2017-08-25"},
        {time, QTime(15, 4), "15:04:00"},
        {date, QVariant(), ""},
        {text, QByteArray("plain text"), "plain text"},
        {text, QByteArray("a;b"), "\"a;b\""},
        {text, QByteArray("say \"hi\""), "\"say \"\"hi\"\"\""},
        {text, QByteArray("two\r\nlines"), "\"two\r\nlines\""},
        {text, QByteArray("cr\ronly"), "\"cr\ronly\""},
        {text, QByteArray(), ""},
    };
    // An invalid value gives an empty cell of any of the kinds tried. Text is quoted when it holds
    // a semicolon, a quote, CR or LF, and inner quotes are doubled. Reals are written without
    // exponent or trailing zeros, so 0.0001 stays 0.0001.
    for (const Case& c : cases) EXPECT_EQ(FormatCsvCell(c.field, c.value), c.cell) << c.cell.constData();
}

TEST(OperLogRules, CsvFieldDefinitions) {
    const CsvDataSet items(ItemsCsvFieldDef);
    // Must hold before the fields are indexed below.
    ASSERT_EQ(items.Fields().size(), 17);
    EXPECT_EQ(items.Fields()[8].name, QByteArray("INTCODE"));
    EXPECT_EQ(items.Fields()[8].size, 5);
    EXPECT_EQ(items.Fields()[9].size, 85);
    CsvDataSet cut(ItemsCsvFieldDef);
    const int row = cut.Append();
    // One byte over the limit: SetValue itself cuts the text, before any CSV is written.
    cut.SetValue(row, "NAME", QByteArray(86, 'n'));
    EXPECT_EQ(cut.Value(row, "NAME").toByteArray(), QByteArray(85, 'n'));
    EXPECT_EQ(items.Fields()[3].kind, '/');
    EXPECT_EQ(items.Fields()[4].kind, '*');
    const CsvDataSet receipts(ReceiptsCsvFieldDef);
    ASSERT_EQ(receipts.Fields().size(), 9);
    // A set without rows still gives the header line, separated by semicolons and ended by CR LF.
    EXPECT_EQ(CsvText(receipts),
              QByteArray("SHIFT_ID;REC_TYPE;REC_NUMBER;REC_DATE;REC_TIME;REC_OSN;CASH;CREDIT;TOTAL\r\n"));
}

}  // namespace
