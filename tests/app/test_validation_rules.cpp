// Line functions, field validators and the firmware gate of the check wizard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/uLines.h"
#include "core/uValidators.h"
#include "device/uVostrelWrappers.h"
#include "qz_vostrel.h"
#include "settings/fText.h"
#include "termsim/Simulator.h"
#include "wizard/fValidation.h"

namespace {

// Each element is built from a C string, so it ends at the first zero byte and cannot hold one
// inside. Other bytes pass unchanged, which lets the tables below use raw Windows-1251 text such
// as "\xc8\xcd\xcd".
QList<QByteArray> Lines(std::initializer_list<const char*> list) {
    QList<QByteArray> out;
    for (const char* s : list) out.append(QByteArray(s));
    return out;
}

// The list must hold at least n entries, because the test reads lines[i] for every i below n.
struct SplitCase {
    const char* text;
    int n;
    QList<QByteArray> lines;
};

// SplitLines gives exactly n lines. Short text is padded with empty ones, and surplus text is
// dropped: with n = 5 the lines "6" and "7" vanish and are not joined to "5". Only \n separates,
// so \r and spaces stay in the line.
TEST(ValidationLines, SplitLines) {
    const SplitCase cases[] = {
        {"a\nb", 5, Lines({"a", "b", "", "", ""})},
        {"1\n2\n3\n4\n5\n6\n7", 5, Lines({"1", "2", "3", "4", "5"})},
        {"", 3, Lines({"", "", ""})},
        {"a\r\nb\r", 3, Lines({"a\r", "b\r", ""})},
        {"\n\nc", 3, Lines({"", "", "c"})},
        {"a\n", 2, Lines({"a", ""})},
        {"\xc8\xcd\xcd \n x ", 2, Lines({"\xc8\xcd\xcd ", " x "})},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitLines(QByteArray(c.text), c.n), c.lines) << c.text;
        // The array form fills every slot, also ones that held text before.
        QByteArray arr[8];
        for (QByteArray& line : arr) line = "old";
        SplitLines(QByteArray(c.text), arr, c.n);
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(arr[i], c.lines[i]) << c.text << " line " << i;
        // This slot exists only while n is below 8, the size of arr. The largest n in the table is
        // 5.
        EXPECT_EQ(arr[c.n], "old") << "nothing past n lines is touched";
    }
}

struct JoinCase {
    QList<QByteArray> lines;
    const char* text;
};

// Each line loses its trailing blanks and control characters but keeps the leading ones, so "
// \x01x\x01 " becomes " \x01x". Empty lines at the end are dropped, while those before or between
// filled lines stay as bare \n.
TEST(ValidationLines, JoinLines) {
    const JoinCase cases[] = {
        {Lines({"", " ", "\t", "  ", ""}), ""},
        {Lines({"A ", "", " B", "", ""}), "A\n\n B"},
        {Lines({"a\r", "b"}), "a\nb"},
        {Lines({"", "", "x"}), "\n\nx"},
        {Lines({" \x01x\x01 ", "  "}), " \x01x"},
        {Lines({}), ""},
    };
    for (const JoinCase& c : cases) EXPECT_EQ(JoinLines(c.lines), QByteArray(c.text)) << c.text;
}

// The round trip holds because the text has no trailing blanks and fits into five lines. The split
// yields three lines and two empty ones, and the join drops those two again.
TEST(ValidationLines, SplitThenJoinKeepsText) {
    const QByteArray text("first line\n\n third");
    EXPECT_EQ(JoinLines(SplitLines(text, 5)), text);
}

TEST(ValidationRules, IsValidIp) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"192.168.1.10", true},     {"0.0.0.0", true},   {"127.1", true},
        {"0x7f.1", true},           {"010.0.0.1", true}, {"255.255.255.254", true},
        {"255.255.255.255", false}, {"", false},         {"1.2.3.256", false},
        {"a.b.c.d", false},         {"1..2.3", false},   {"1.2.3.4.5", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidIp(QByteArray(c.text)), c.ok) << c.text;
}

TEST(ValidationRules, TextValidators) {
    EXPECT_TRUE(IsValidFactoryNumber("1"));
    EXPECT_TRUE(IsValidFactoryNumber("123456789012"));
    EXPECT_FALSE(IsValidFactoryNumber(""));
    EXPECT_FALSE(IsValidFactoryNumber("1234567890123"));
    EXPECT_FALSE(IsValidFactoryNumber(" 123"));
    EXPECT_FALSE(IsValidFactoryNumber("12a"));
    // Twelve bytes is an allowed length, so only the digit test can refuse this value.
    EXPECT_FALSE(IsValidFactoryNumber("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"));

    EXPECT_TRUE(IsValidInn("1234567890"));
    EXPECT_TRUE(IsValidInn("123456789012"));
    // Ten and twelve digits are both allowed, but eleven is not: the rule is two exact lengths,
    // not a range.
    EXPECT_FALSE(IsValidInn("12345678901"));
    EXPECT_FALSE(IsValidInn("123456789"));
    EXPECT_FALSE(IsValidInn("1234567890123"));
    // The last character is the letter O, not a zero. The length of ten is right, so this case
    // rests on the digit test.
    EXPECT_FALSE(IsValidInn("123456789O"));
    EXPECT_FALSE(IsValidInn(""));

    // Lengths count Windows-1251 bytes.
    EXPECT_TRUE(IsLengthInRange("\xc0\xc1\xc2", 1, 3));
    // In Windows-1251 each Cyrillic letter is one byte, so these four letters exceed the limit of
    // 3.
    EXPECT_FALSE(IsLengthInRange("\xc0\xc1\xc2\xc3", 1, 3));
    EXPECT_FALSE(IsLengthInRange("", 1, 3));
    EXPECT_TRUE(IsLengthInRange("", 0, 3));
}

TEST(ValidationRules, IsValidEan13) {
    // 4600000000008 is the EAN-13 with check digit 8 (sum 4*1 + 6*3 = 22).
    EXPECT_TRUE(IsValidEan13("4600000000008"));
    // The first twelve digits, weighted 1 and 3 in turn, give 20 + 3 * 23 = 89. The check digit
    // brings that up to 90, so it is 1.
    EXPECT_TRUE(IsValidEan13("4006381333931"));
    // The sum is 0 here, and the check digit must come out as 0, not as 10.
    EXPECT_TRUE(IsValidEan13("0000000000000"));
    // The nine other check digits must all fail, which a test of length and digits alone would not
    // notice.
    for (char d = '0'; d <= '9'; ++d) {
        if (d == '1') continue;
        QByteArray code("400638133393");
        code.append(d);
        EXPECT_FALSE(IsValidEan13(code)) << code.constData();
    }
    EXPECT_FALSE(IsValidEan13("400638133393"));    // 12 characters
    EXPECT_FALSE(IsValidEan13("40063813339310"));  // 14 characters
    EXPECT_FALSE(IsValidEan13("40063813339X1"));
    EXPECT_FALSE(IsValidEan13("400638133393X"));
    EXPECT_FALSE(IsValidEan13(""));
}

TEST(ValidationRules, DemoTerminalNumbersPassTheInnCheck) {
    // The demo terminal's organisation, operator and registration numbers are
    // invented, yet the program must take them for valid numbers.
    termsim::Simulator sim;
    termsim::loadDemoImage(sim);
    DeviceHandle h = qz_vostrel_open("127.0.0.1", sim.start());
    ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
    OrgTexts org;
    VostrelOFDItem ofd;
    VostrelFiscalList fiscal(16);
    // The reads use EXPECT rather than ASSERT, so a failed read still reaches the close below.
    EXPECT_EQ(ReadOrgTexts(h, org), 0);
    EXPECT_EQ(qz_vostrel_read_ofd(h, &ofd.Item), 0);
    EXPECT_EQ(qz_vostrel_read_fiscal(h, fiscal.Items), 0);
    qz_vostrel_close(h);
    QList<QByteArray> numbers = {org.inn, RecordText(ofd.Item.inn)};
    // Slots with opcode 255 are left out, since their number is not meant to be checked.
    for (int k = 0; k < fiscal.Count; ++k)
        if (fiscal.Items[k].opcode != 255) numbers.append(RecordText(fiscal.Items[k].orgInn));
    // One number comes from the organisation, one from the OFD settings and two from fiscal
    // records. The fixed count keeps the loop below from passing on missing records.
    ASSERT_EQ(numbers.size(), 4);
    for (const QByteArray& inn : numbers) {
        EXPECT_TRUE(IsValidInn(inn)) << inn.constData();
    }
}

// The count is valid from 1 to 16 and taxId from 1 to 6. The accepted taxCode rows each have a
// single bit set, the highest being 32. Combinations such as 3 or 48 (32 + 16) are refused, and so
// is 64.
TEST(ValidationRules, NumberValidators) {
    const struct {
        int n;
        bool count, taxId, taxCode;
    } cases[] = {
        {-1, false, false, false}, {0, false, false, false},  {1, true, true, true},    {2, true, true, true},
        {3, true, true, false},    {6, true, true, false},    {7, true, false, false},  {8, true, false, true},
        {16, true, false, true},   {17, false, false, false}, {32, false, false, true}, {64, false, false, false},
        {48, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidDeptCount(c.n), c.count) << c.n;
        EXPECT_EQ(IsValidTaxId(c.n), c.taxId) << c.n;
        EXPECT_EQ(IsValidTaxCode(c.n), c.taxCode) << c.n;
    }
    EXPECT_TRUE(IsValidDefaultDept(1, 1));
    EXPECT_TRUE(IsValidDefaultDept(4, 4));
    // The default department may equal the highest one, as with 4 of 4, but may not exceed it.
    EXPECT_FALSE(IsValidDefaultDept(5, 4));
    EXPECT_FALSE(IsValidDefaultDept(0, 4));
}

TEST(ValidationRules, IsValidLimit) {
    // This is 2147483647 hundredths, the largest signed 32-bit number. The quantity limit at the
    // end of the test is the same number in thousandths.
    const double money = 21474836.47;
    EXPECT_TRUE(IsValidLimit(money, 21474836.47));
    EXPECT_TRUE(IsValidLimit(money, 0.01));
    EXPECT_FALSE(IsValidLimit(money, 21474836.48));
    EXPECT_FALSE(IsValidLimit(money, 0));
    EXPECT_FALSE(IsValidLimit(money, -1));
    // Every ordered comparison with NaN is false, so a check that only looks for values that are
    // too small or too large would let it through.
    EXPECT_FALSE(IsValidLimit(money, std::nan("")));
    EXPECT_FALSE(IsValidLimit(money, std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(IsValidLimit(2147483.647, 2147483.647));
}

TEST(ValidationRules, FirmwareGate) {
    // The type takes the top 4 bits, the model the next 12 and the build the low 16, so 2.51.26
    // becomes 0x2033001A. Nothing is masked, so a larger field would run into its neighbour.
    const auto v = [](uint32_t type, uint32_t model, uint32_t build) {
        return static_cast<PackedVersion>(type << 28 | model << 16 | build);
    };
    // The type, model and build each have their own minimum, 2, 51 and 26, and all three must be
    // met. 3.60.10 shows this: its type and model are higher, yet build 10 refuses it. A
    // comparison of the packed numbers would accept it.
    const struct {
        PackedVersion version;
        bool ok;
        const char* shown;
    } cases[] = {
        {0, false, "0.0.0"},
        {v(2, 51, 26), true, ""},
        {v(2, 52, 30), true, ""},
        {v(15, 4095, 65535), true, ""},
        {v(2, 50, 40), false, "2.50.40"},
        {v(2, 52, 25), false, "2.52.25"},
        {v(3, 60, 10), false, "3.60.10"},
        {v(1, 60, 40), false, "1.60.40"},
    };
    for (const auto& c : cases) {
        // The preset text shows whether the gate wrote to the message; it may do so only when it
        // refuses.
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(FirmwareVersionGate(c.version, &message), c.ok) << c.version;
        if (c.ok) {
            EXPECT_EQ(message, "untouched");
        } else {
            EXPECT_EQ(message, QString::fromUtf8("Некорректная версия ПО: ") + QLatin1String(c.shown));
        }
    }
    // The message pointer can be left out when only the answer matters.
    EXPECT_FALSE(FirmwareVersionGate(v(2, 50, 40)));
}

}  // namespace
