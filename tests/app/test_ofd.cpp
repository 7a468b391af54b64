// The fiscal data operator settings dialog: the check before writing, the
// timers' own entry check, whole numbers from typed decimals, the launcher
// and the operator block written on the terminal.
#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <limits>

#include "device/uVostrelWrappers.h"
#include "qz_bytes.h"
#include "settings/fOFDParams.h"
#include "test_netconfig_support.h"

using namespace apptest;
using namespace netofd;

namespace {

// A record that passes OfdCheckMessage as it stands, so a case that changes one field knows the
// message comes from that change.
OfdValues Valid() {
    OfdValues v;
    v.address = "ofd.example";
    v.port = 7777;
    v.timerC = 60;
    v.timerQ = 300;
    v.site = "check.ofd.example";
    v.inn = "7700654322";
    return v;
}

// The check stops at the first fault and reports it alone, in the order address, site, port, INN
// empty, INN length, INN digits. The cases with two faults pin that order: with an empty site and
// port 0, the site is named.
TEST(OfdRules, CheckBeforeWritingInItsOrder) {
    const char* addrEmpty = "Адрес ОФД не может быть пустым";
    const char* siteEmpty = "Адрес сайта проверки чеков не может быть пустым";
    const char* badPort = "Номер порта ОФД некорректный";
    const char* innEmpty = "ИНН ОФД не может быть пустым";
    const char* badInn = "Некорректная длина ИНН ОФД";
    // The port is judged by its whole part within 1024..65535, so 8080.7 passes as 8080 and 1023.9
    // fails as 1023. The INN is trimmed before it is measured: " 7700654322 " counts 10
    // characters, while "7700 54322" also has 10 but fails on the inner blank.
    const struct {
        const char* what;
        void (*edit)(OfdValues&);
        const char* message;
    } cases[] = {
        {"valid", [](OfdValues&) {}, ""},
        {"address blank", [](OfdValues& v) { v.address = " \t "; }, addrEmpty},
        {"address and site empty",
         [](OfdValues& v) {
             v.address.clear();
             v.site.clear();
         },
         addrEmpty},
        {"site empty", [](OfdValues& v) { v.site = "  "; }, siteEmpty},
        {"site empty, port bad",
         [](OfdValues& v) {
             v.site.clear();
             v.port = 0;
         },
         siteEmpty},
        {"port 1023", [](OfdValues& v) { v.port = 1023; }, badPort},
        {"port 1024", [](OfdValues& v) { v.port = 1024; }, ""},
        {"port 65535", [](OfdValues& v) { v.port = 65535; }, ""},
        {"port 65536", [](OfdValues& v) { v.port = 65536; }, badPort},
        {"port 8080.7", [](OfdValues& v) { v.port = 8080.7; }, ""},
        {"port 1023.9", [](OfdValues& v) { v.port = 1023.9; }, badPort},
        {"port bad, inn empty",
         [](OfdValues& v) {
             // Both fields are wrong here, and the port has to win because it is checked before
             // the INN.
             v.port = -1;
             v.inn.clear();
         },
         badPort},
        {"inn blank", [](OfdValues& v) { v.inn = "   "; }, innEmpty},
        {"inn 1", [](OfdValues& v) { v.inn = "7"; }, badInn},
        {"inn 9", [](OfdValues& v) { v.inn = "770065432"; }, badInn},
        {"inn 11", [](OfdValues& v) { v.inn = "77006543221"; }, badInn},
        {"inn 12", [](OfdValues& v) { v.inn = "770012345606"; }, ""},
        {"inn 10 with blanks", [](OfdValues& v) { v.inn = " 7700654322 "; }, ""},
        {"inn letters", [](OfdValues& v) { v.inn = "ИНН-ОФД-abc"; }, badInn},
        // after the length checks, anything but digits is refused: the terminal packs digits
        {"inn 10 letters", [](OfdValues& v) { v.inn = "ИННОФДabcd"; }, "Некорректное значение ИНН ОФД"},
        {"inn 12 with a letter", [](OfdValues& v) { v.inn = "77001234560a"; }, "Некорректное значение ИНН ОФД"},
        {"inn with a blank inside", [](OfdValues& v) { v.inn = "7700 54322"; }, "Некорректное значение ИНН ОФД"},
        // the timers are not part of this check
        {"timers out of range",
         [](OfdValues& v) {
             // Both values lie outside the 4..32767 that the edits accept, yet the check lets them
             // through. Refusing them here would block saving a record whose timers came from the
             // terminal that way.
             v.timerC = 0;
             v.timerQ = 70000;
         },
         ""},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one edit from leaking into the next.
        OfdValues v = Valid();
        c.edit(v);
        EXPECT_EQ(OfdCheckMessage(v), QString::fromUtf8(c.message)) << c.what;
    }
}

// The fraction is dropped before the range 4..32767 is applied: 3.99 counts as 3 and is refused,
// 32767.5 counts as 32767 and is taken. Rounding would turn both results around.
TEST(OfdRules, TimerEntryJudgesTheWholeNumberWritten) {
    const struct {
        double value;
        bool valid;
    } timers[] = {{-5, false}, {0, false},  {3, false},    {3.5, false},    {3.99, false},
                  {4, true},   {4.9, true}, {32767, true}, {32767.5, true}, {32768, false}};
    for (const auto& t : timers) EXPECT_EQ(IsValidOfdTimer(t.value), t.valid) << t.value;
    // Comparisons with NaN are false, so a test written only as "below 4 or above 32767" would let
    // it through.
    EXPECT_FALSE(IsValidOfdTimer(std::numeric_limits<double>::quiet_NaN()));

    // WholeSetting cuts and does not round. For 65535.9 this matters most: rounded up, it would be
    // 65536 and no longer fit 16 bits.
    const struct {
        double value;
        uint16_t whole;
    } wholes[] = {{8080.7, 8080}, {3.5, 3}, {4.9, 4}, {0, 0}, {65535.9, 65535}, {1024, 1024}};
    for (const auto& w : wholes) EXPECT_EQ(WholeSetting(w.value), w.whole) << w.value;
}

TEST(OfdRules, ComposedRecordIsTrimmedAnsiWithTerminators) {
    VostrelOFDItem ofd;
    // Non-zero filler makes a missing terminator visible: QByteArray reads up to the first zero
    // byte, so leftover x characters would show up in the address comparison.
    std::memset(ofd.Item.address, 'x', RecordStringBufferSize);
    OfdValues v = Valid();
    v.address = "  ОФД.рф \n";
    v.site = "\tsite ";
    v.inn = " 7700654322 ";
    v.port = 8080.7;
    // Composing does not judge the timer: 3.5 becomes 3, a value IsValidOfdTimer refuses.
    v.timerC = 3.5;
    ComposeOfd(v, ofd.Item);
    // One byte per Cyrillic letter, as Windows-1251 has it; UTF-8 would take two.
    EXPECT_EQ(QByteArray(ofd.Item.address), QByteArray("\xce\xd4\xc4.\xf0\xf4"));
    EXPECT_EQ(QByteArray(ofd.Item.site), "site");
    EXPECT_EQ(QByteArray(ofd.Item.inn), "7700654322");
    EXPECT_EQ(ofd.Item.port, 8080);
    EXPECT_EQ(ofd.Item.timerC, 3);
    EXPECT_EQ(ofd.Item.timerQ, 300);
}

class Ofd : public SettingsWindowTest {
protected:
    // Types a value over the edit's text and takes it, as leaving the edit would.
    static bool Enter(platform::CalcEdit* edit, const char* text) {
        // Selecting everything first makes the keys replace the old text instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        return edit->PostEditValue();
    }
    // Writes straight into the simulator's memory, past the dialog's own checks, so a test can
    // start from values the edits would refuse. The offset counts from the start of the operator
    // block, and numbers go low byte first: 0x40, 0x9C is 40000.
    void PutOfd(uint32_t offset, std::initializer_list<uint8_t> bytes) {
        const std::vector<uint8_t> b(bytes);
        sim.write(OfdBlockOffset + offset, b.data(), uint32_t(b.size()));
    }
    // Both bytes, at and at + 1, must lie inside the vector, since only a bare pointer is passed
    // on.
    static uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return qz::get_u16(b.data() + at); }
};

TEST_F(Ofd, CommandReadsTheRecordAndHandsItOver) {
    auto w = DemoMain();
    // Filled inside the callback while the form exists and compared afterwards. If the callback
    // did not run, the list would stay empty and the comparison would fail.
    QStringList shown;
    ExpectSettingsWindow<TFmOFDParams>(*w, w->cmOFD, "Настройки ОФД", [&](TFmOFDParams& form) {
        shown = QStringList{form.uiAddr->text(),   form.uiPort->text(), form.uiTimerC->text(),
                            form.uiTimerQ->text(), form.uiSite->text(), form.uiOFDInn->text()};
    });
    EXPECT_EQ(shown, QStringList({"kkt.ofd.example", "7777", "60", "300", "check.ofd.example", "7700654322"}));
}

TEST_F(Ofd, SaveWritesTheOperatorBlockAndKeepsItsTail) {
    DemoDevice();
    // Taken before the save, as the reference for the bytes the dialog must leave alone.
    const std::vector<uint8_t> before = Memory(OfdBlockOffset, 256);
    TFmOFDParams form(nullptr);
    form.uiLoadClick();
    form.uiAddr->setText("  new.ofd.example ");
    EXPECT_TRUE(Enter(form.uiPort, "8080.7"));
    EXPECT_TRUE(Enter(form.uiTimerC, "4.9"));
    EXPECT_TRUE(Enter(form.uiTimerQ, "32767"));
    form.uiSite->setText(" check.example\t");
    form.uiOFDInn->setText(" 7700112231 ");  // the edit holds 12 characters
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));

    const std::vector<uint8_t> after = Memory(OfdBlockOffset, 256);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(after.data())), "new.ofd.example");
    // The address takes bytes 0..63, then come the port at 64, the timers at 66 and 68, and the
    // site at 70..133.
    EXPECT_EQ(U16(after, 64), 8080);
    EXPECT_EQ(U16(after, 66), 4);
    EXPECT_EQ(U16(after, 68), 32767);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(after.data() + 70)), "check.example");
    // The INN is packed two digits to a byte into six bytes, room for 12 digits. A 10-digit one is
    // aligned to the end and the free first byte is 0xFF.
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 134, after.begin() + 140),
              std::vector<uint8_t>({0xFF, 0x77, 0x00, 0x11, 0x22, 0x31}));
    // Everything from byte 140 on must survive the save, which a block built from the form's
    // fields alone would not achieve.
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 140, after.end()),
              std::vector<uint8_t>(before.begin() + 140, before.end()));
}

TEST_F(Ofd, TimersFromTheTerminalAreWrittenBackUnchecked) {
    DemoDevice();
    PutOfd(66, {0, 0, 0x40, 0x9C});  // timerC 0, timerQ 40000
    const std::vector<uint8_t> before = Memory(OfdBlockOffset, 256);
    TFmOFDParams form(nullptr);
    form.uiLoadClick();
    EXPECT_EQ(form.uiTimerC->text(), "0");
    EXPECT_EQ(form.uiTimerQ->text(), "40000");
    // Leaving the edits without typing checks nothing.
    EXPECT_TRUE(form.uiTimerC->PostEditValue());
    // An untouched edit reports success even with 40000 in it, because the range is applied to
    // typed values.
    EXPECT_TRUE(form.uiTimerQ->PostEditValue());
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    // Comparing all 256 bytes shows that loading and saving without edits changes nothing,
    // out-of-range timers included.
    EXPECT_EQ(Memory(OfdBlockOffset, 256), before);
}

TEST_F(Ofd, EnteredTimerOutOfRangeIsRefusedByTheEdit) {
    DemoDevice();
    TFmOFDParams form(nullptr);
    form.uiLoadClick();
    const struct {
        platform::CalcEdit* edit;
        double shown;
    } timers[] = {{form.uiTimerC, 60}, {form.uiTimerQ, 300}};
    for (const auto& t : timers) {
        for (const char* bad : {"3", "3.5", "3.99", "32768", "0", "-4"}) {
            dialogs.messages.clear();
            EXPECT_FALSE(Enter(t.edit, bad)) << bad;
            EXPECT_EQ(dialogs.messages, QStringList({"Некорректное значение таймера"})) << bad;
            // A refusal restores both the value and the text, so the edit does not show a number
            // it does not hold.
            EXPECT_EQ(t.edit->Value(), t.shown) << bad;
            EXPECT_EQ(t.edit->text(), QString::number(t.shown)) << bad;
        }
        dialogs.messages.clear();
        EXPECT_TRUE(Enter(t.edit, "4"));
        EXPECT_TRUE(dialogs.messages.isEmpty());
        // The fallback is the last accepted value, not the loaded one: after 4 was taken, a
        // refused 2 returns to 4 and not to 60 or 300.
        EXPECT_FALSE(Enter(t.edit, "2"));  // now refused back to 4
        EXPECT_EQ(t.edit->Value(), 4);
    }
}

TEST_F(Ofd, StoredLowPortIsShownAndStopsTheWrite) {
    DemoDevice();
    PutOfd(64, {0, 0});
    TFmOFDParams form(nullptr);
    form.uiLoadClick();
    EXPECT_EQ(form.uiPort->text(), "0");
    // Drops the requests made by the load, so an empty list after the save proves the check ran
    // before any traffic.
    sim.clearRequests();
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Номер порта ОФД некорректный"}));
    EXPECT_TRUE(sim.requests().empty());

    dialogs.messages.clear();
    // The lowest port allowed; the same form can be saved once the value is corrected.
    EXPECT_TRUE(Enter(form.uiPort, "1024"));
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    EXPECT_EQ(U16(Memory(OfdBlockOffset, 70), 64), 1024);
}

TEST_F(Ofd, CheckFailureSendsNothing) {
    DemoDevice();
    TFmOFDParams form(nullptr);
    form.uiLoadClick();
    // Address and site are both empty for the first save. Each later step repairs the field just
    // reported and exposes the next fault, so three saves leave three messages in checking order.
    form.uiAddr->setText("   ");
    form.uiSite->clear();
    sim.clearRequests();
    form.uiSaveClick();
    form.uiAddr->setText("ofd.example");
    form.uiSaveClick();
    form.uiSite->setText("check.example");
    form.uiOFDInn->setText("12345678901");
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages,
              QStringList({"Адрес ОФД не может быть пустым", "Адрес сайта проверки чеков не может быть пустым",
                           "Некорректная длина ИНН ОФД"}));
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(Ofd, DeviceFailuresKeepTheControlsAndAreReported) {
    DemoDevice();
    const std::vector<uint8_t> before = Memory(OfdBlockOffset, 256);
    TFmOFDParams form(nullptr);
    form.uiLoadClick();
    // Differs from the terminal's address, so a failed load that still refilled the controls would
    // be noticed.
    form.uiAddr->setText("changed.example");

    RefuseActionCall(0);
    form.uiLoadClick();
    EXPECT_EQ(form.uiAddr->text(), "changed.example");

    DropActionCall(1);  // the block write after the library's read
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({Refused(SLoadError), Dropped(SUploadError)}));
    EXPECT_EQ(Memory(OfdBlockOffset, 256), before);

    dialogs.messages.clear();
    DeadDevice();
    form.uiLoadClick();
    form.uiSaveClick();
    // Stops here on a wrong count, since the loop below would pass without checking anything on an
    // empty list.
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const QString& m : dialogs.messages) EXPECT_TRUE(m.startsWith("Ошибка подключения ")) << m.toStdString();
    EXPECT_EQ(form.uiAddr->text(), "changed.example");
}

TEST_F(Ofd, EditsKeepTypedTextsWithinTheTerminalsFields) {
    TFmOFDParams form(nullptr);
    // 63 characters and the terminator fill a 64-byte field; the INN's 12 digits fill its six
    // packed bytes.
    EXPECT_EQ(form.uiAddr->maxLength(), 63);
    EXPECT_EQ(form.uiSite->maxLength(), 63);
    EXPECT_EQ(form.uiOFDInn->maxLength(), 12);
    EXPECT_EQ(form.uiPort->Value(), 0);
    EXPECT_EQ(form.uiTimerC->Value(), 0);
    EXPECT_EQ(form.uiTimerQ->Value(), 0);
}

}  // namespace
