// The registration record editor: the registration-number check, the field
// rules in their order, and the record going in and coming out.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <tuple>

#include "AppTestSupport.h"
#include "wizard/fRegEdit.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Worked out by hand: CRC-16/CCITT-FALSE of "0004567890" + "007700123459" +
// "00000000000001234567" is 33887.
const QByteArray kReg = "0004567890033887";
// Ten digits here, but the checksum is taken over the number padded with zeros on the left to 12,
// as the factory number is padded to 20.
const QByteArray kInn = "7700123459";
const QByteArray kFactory = "1234567";

// An empty input returns the start value 0xFFFF, and with length 0 the null pointer must not be
// read.
TEST(RegEditRules, Crc16MatchesTheCatalogueCheckValue) {
    const QByteArray check = "123456789";
    EXPECT_EQ(Crc16Ccitt(reinterpret_cast<const uint8_t*>(check.constData()), 9), 0x29B1);
    EXPECT_EQ(Crc16Ccitt(nullptr, 0), 0xFFFF);
}

// A registration number is ten digits followed by a six-digit check value, here 033887. Leading
// zeros in the INN or factory number change nothing, because both are padded before the checksum.
// The check value is compared in full and not modulo 65536: 33887 + 65536 = 99423 still fits in
// six digits and has to be refused.
TEST(RegEditRules, RegistrationNumberCheck) {
    const struct {
        const char* name;
        QByteArray reg, inn, factory;
        bool ok;
    } cases[] = {
        {"valid", kReg, kInn, kFactory, true},
        {"INN with leading zeros", kReg, "00" + kInn, kFactory, true},
        {"factory number with leading zeros", kReg, kInn, "000" + kFactory, true},
        {"a first-ten digit changed", "1004567890033887", kInn, kFactory, false},
        {"an INN digit changed", kReg, "7700123458", kFactory, false},
        {"another factory number", kReg, kInn, "1234568", false},
        {"check value 65536 above the checksum", "0004567890099423", kInn, kFactory, false},
        {"15 characters", kReg.left(15), kInn, kFactory, false},
        {"17 characters", kReg + "0", kInn, kFactory, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckRegNumber(c.reg, c.inn, c.factory), c.ok) << c.name;
}

// The INN rules come before the checksum: an empty INN would spoil the checksum too, but the user
// gets the message about the INN. Blanks are not trimmed at this level, so an INN of blanks counts
// as wrong and not as empty. The FN number needs digits but no fixed length, as "1" passes. Both
// date bounds belong to the allowed range, and null bounds switch the date check off, even for the
// zero date.
TEST(RegEditRules, FieldChecksInTheirOrder) {
    const QDateTime min(QDate(2016, 9, 1), QTime(0, 0));
    const QDateTime max(QDate(2021, 9, 1), QTime(0, 0));
    const QDateTime inside(QDate(2018, 5, 5), QTime(10, 0));
    const char* badReg = "Некорректный рег. номер ККМ";
    const char* badMoment = "Некорректные дата/время";
    const struct {
        const char* name;
        QByteArray reg, inn, fd;
        QDateTime moment, min, max;
        const char* message;  // null: passes
    } cases[] = {
        {"valid", kReg, kInn, "9999078900012345", inside, min, max, nullptr},
        {"15 digits", kReg.left(15), kInn, "1", inside, min, max, badReg},
        {"a letter among 16", "000456789A033887", kInn, "1", inside, min, max, badReg},
        {"17 digits fail the checksum", kReg + "1", kInn, "1", inside, min, max, badReg},
        {"empty INN", kReg, "", "1", inside, min, max, "Не заполнено поле ИНН"},
        {"INN of blanks", kReg, "   ", "1", inside, min, max, "Некорректный ИНН"},
        {"INN with a letter", kReg, "77001234X9", "1", inside, min, max, "Некорректный ИНН"},
        {"checksum of another INN", kReg, "7700123458", "1", inside, min, max, badReg},
        {"empty FN number", kReg, kInn, "", inside, min, max, "Не заполнено поле рег. номер ФН"},
        {"FN number with a blank", kReg, kInn, "123 ", inside, min, max, "Некорректный рег. номер ФН"},
        {"lower bound itself", kReg, kInn, "1", min, min, max, nullptr},
        {"upper bound itself", kReg, kInn, "1", max, min, max, nullptr},
        {"a minute before", kReg, kInn, "1", QDateTime(QDate(2016, 8, 31), QTime(23, 59)), min, max, badMoment},
        {"a minute after", kReg, kInn, "1", QDateTime(QDate(2021, 9, 1), QTime(0, 1)), min, max, badMoment},
        {"zero date", kReg, kInn, "1", ZeroDateTime(), min, max, badMoment},
        {"no bounds", kReg, kInn, "1", ZeroDateTime(), QDateTime(), QDateTime(), nullptr},
    };
    for (const auto& c : cases) {
        const QString got = CheckRegistration(c.reg, c.inn, c.fd, kFactory, c.moment, c.min, c.max);
        // QString compares null and empty as equal, so an empty result counts as passed.
        EXPECT_EQ(got, c.message ? U(c.message) : QString()) << c.name;
    }
}

class RegEditWindow : public apptest::AppFixture {};

// A record that passes the checks together with kFactory. The year is kept as two digits, 16 for
// 2016. The masks are chosen to differ: 0x05 sets bits 0 and 2, 0x22 sets bits 1 and 5, so mixing
// up the two groups of boxes would be noticed.
FiscalEntry DemoEntry() {
    FiscalEntry e;
    e.opcode = 193;
    e.day = 1;
    e.month = 9;
    e.year = 16;
    e.hour = 12;
    e.minute = 30;
    e.kktReg = kReg;
    e.orgInn = kInn;
    e.fdReg = "9999078900012345";
    e.taxCodes = 0x05;
    e.workMode = 0x22;
    e.closed = 1;
    return e;
}

TEST_F(RegEditWindow, ShowsTheRecordAndBuildsItBackUnchanged) {
    TFmRegEdit w(nullptr);
    FiscalEntry e = DemoEntry();
    // The mask becomes 0xC5 and has to come back as 0x05, since there are six boxes for bits 0 to
    // 5.
    e.taxCodes |= 0xC0;  // bits above 5 are not kept
    // Null bounds leave the date unchecked, so the save depends on the numbers alone.
    w.SetRecord(e, kFactory, QDateTime(), QDateTime());
    EXPECT_EQ(w.uiDate->date(), QDate(2016, 9, 1));
    EXPECT_EQ(w.uiTime->time(), QTime(12, 30, 0));
    EXPECT_EQ(w.uiRegKKT->text(), QString::fromLatin1(kReg));
    EXPECT_TRUE(w.uiClosed->isChecked());
    // Index k stands for bit k of the mask, lowest bit first.
    const bool taxes[6] = {true, false, true, false, false, false};
    const bool modes[6] = {false, true, false, false, false, true};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(w.uiR43_T[k]->isChecked(), taxes[k]) << k;
        EXPECT_EQ(w.uiR43_M[k]->isChecked(), modes[k]) << k;
    }
    // Saving runs the checks and sets the result to 1 if they pass; the record is fetched from the
    // window afterwards.
    w.uiSaveBtnClick();
    EXPECT_EQ(w.result(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    FiscalEntry out;
    w.GetRecord(out);
    // The expected record is built afresh because e carries the two extra bits.
    const FiscalEntry want = DemoEntry();
    EXPECT_EQ(out.opcode, 193);
    EXPECT_EQ(std::make_tuple(out.day, out.month, out.year, out.hour, out.minute),
              std::make_tuple(want.day, want.month, want.year, want.hour, want.minute));
    EXPECT_EQ(out.kktReg, want.kktReg);
    EXPECT_EQ(out.orgInn, want.orgInn);
    EXPECT_EQ(out.fdReg, want.fdReg);
    EXPECT_EQ(out.taxCodes, want.taxCodes);
    EXPECT_EQ(out.workMode, want.workMode);
    EXPECT_EQ(out.closed, 1);
}

TEST_F(RegEditWindow, TrimsShownTextsPadsTheFnNumberAndDropsSeconds) {
    TFmRegEdit w(nullptr);
    FiscalEntry e;
    // The opcode going in is not handed through: the record comes out with 193.
    e.opcode = 17;
    e.day = 31;  // 31.02 is no date
    e.month = 2;
    e.year = 20;
    e.hour = 25;  // nor is 25:00 a time
    e.kktReg = " " + kReg + "\t";
    e.orgInn = kInn + "  ";
    e.fdReg = "  123";
    w.SetRecord(e, kFactory, QDateTime(), QDateTime());
    // A date or time that can't exist is shown as 30.12.1899 and 00:00 instead of being refused
    // when the record is loaded.
    EXPECT_EQ(w.uiDate->date(), QDate(1899, 12, 30));
    EXPECT_EQ(w.uiTime->time(), QTime(0, 0));
    EXPECT_EQ(w.uiRegKKT->text(), QString::fromLatin1(kReg));
    EXPECT_EQ(w.uiOrgInn->text(), QString::fromLatin1(kInn));
    EXPECT_EQ(w.uiFDReg->text(), QStringLiteral("123"));
    // A real date replaces the placeholder, so the values read back below come from the fields and
    // not from the record given.
    w.uiDate->setDate(QDate(2019, 1, 2));
    w.uiTime->setTime(QTime(8, 7, 59));
    w.uiSaveBtnClick();
    ASSERT_EQ(w.result(), 1);
    FiscalEntry out;
    w.GetRecord(out);
    EXPECT_EQ(out.opcode, 193);
    // The record has no seconds, so 8:07:59 is cut to 8:07 and not rounded up to 8:08.
    EXPECT_EQ(std::make_tuple(out.day, out.month, out.year, out.hour, out.minute),
              std::make_tuple(uint8_t(2), uint8_t(1), uint8_t(19), uint8_t(8), uint8_t(7)));
    // The FN number is written left-aligned and filled with blanks to 16 characters: 3 digits and
    // 13 blanks.
    EXPECT_EQ(out.fdReg, QByteArray("123") + QByteArray(13, ' '));
    EXPECT_EQ(out.kktReg, kReg);
    EXPECT_EQ(out.orgInn, kInn);
    EXPECT_EQ(out.taxCodes, 0);
    EXPECT_EQ(out.closed, 0);
}

TEST_F(RegEditWindow, AFailedCheckShowsItsMessageAndKeepsTheWindowOpen) {
    TFmRegEdit w(nullptr);
    w.SetRecord(DemoEntry(), kFactory, QDateTime(QDate(2016, 9, 1), QTime(0, 0)),
                QDateTime(QDate(2021, 9, 1), QTime(0, 0)));
    // The upper bound is midnight at the start of 01.09.2021, so 12:31 on that same day is already
    // past it. The INN and the numbers stay valid, which leaves the date as the one reason to
    // fail.
    w.uiTime->setTime(QTime(12, 31));
    w.uiDate->setDate(QDate(2021, 9, 1));
    // The result is reset first, so that a 1 seen after the click could only have come from the
    // save.
    w.setResult(0);
    w.uiSaveBtnClick();
    EXPECT_EQ(dialogs.messages, QStringList{U("Некорректные дата/время")});
    EXPECT_NE(w.result(), 1);
    // The factory number given with the record takes part in the checksum.
    dialogs.messages.clear();
    // Loading again replaces the factory number and the bounds as well. The registration number
    // was worked out for 1234567 and no longer matches, while the missing bounds keep the date
    // message away.
    w.SetRecord(DemoEntry(), "7654321", QDateTime(), QDateTime());
    w.uiSaveBtnClick();
    EXPECT_EQ(dialogs.messages, QStringList{U("Некорректный рег. номер ККМ")});
    EXPECT_NE(w.result(), 1);
    // Closing must not look like a save to the caller, who tells the two apart by the result.
    w.uiCloseBtn->click();
    EXPECT_NE(w.result(), 1);
}

}  // namespace
