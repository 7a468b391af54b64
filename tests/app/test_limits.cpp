// The limits window: rounding of 1/10000 amounts, the entry checks, the
// default-department rule, the launcher's read and the write-back, against
// the demo terminal.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/Codepage.h"
#include "core/uNumberText.h"
#include "device/uVostrelWrappers.h"
#include "qz_bytes.h"
#include "settings/fLimits.h"
#include "test_depts_support.h"

using namespace apptest;

namespace {

// ---- rules -----------------------------------------------------------------

TEST(LimitRules, UnitsRoundToNearestWithHalvesToEven) {
    // NaN has no count of units; it shares the refused rows with infinity and with a value too
    // large for a signed 64-bit count.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Amounts count in units of 1/10000. A tie goes to the even count: 1234.56785 is 12345678.5
    // units and gives 12345678. The last row, the largest unsigned count shown as a value, is
    // about 1.8e19 units and is refused.
    const struct {
        double value;
        bool ok;
        int64_t units;
    } cases[] = {
        {1.15, true, 11500},
        {0.00004, true, 0},
        {0.00006, true, 1},
        {0.00005, true, 0},   // 0.5 -> 0
        {0.00025, true, 2},   // 2.5 -> 2
        {0.00035, true, 4},   // 3.5 -> 4
        {0.00375, true, 38},  // 37.5 -> 38
        {1234.56785, true, 12345678},
        {21474836.47, true, 214748364700},
        {2147483.647, true, 21474836470},
        {-1.0, true, -10000},
        {0.0, true, 0},
        {nan, false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
        {LimitValue(std::numeric_limits<uint64_t>::max()), false, 0},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a refused value passes only if LimitUnits itself sets the units
        // to 0.
        int64_t units = 99;
        EXPECT_EQ(LimitUnits(c.value, units), c.ok) << c.value;
        EXPECT_EQ(units, c.units) << c.value;
    }
    int64_t units = 0;
    // 9e14 makes 9e18 units, close under the signed 64-bit top of about 9.22e18, so the accepted
    // and the refused value stand on either side of the range's end.
    EXPECT_TRUE(LimitUnits(9e14, units));
    EXPECT_EQ(units, 9000000000000000000LL);
    EXPECT_FALSE(LimitUnits(1e15, units));  // 1e19 leaves the signed range
}

// LimitValue turns a count into a double for the edits and LimitUnits turns it back. The step
// shares no factor with 10000, so the samples, over two million of them, run through every
// possible four-digit fraction.
TEST(LimitRules, StoredCountsWithinTheBoundsSurviveTheDisplay) {
    // Every count up to the money bound, sampled with an odd step.
    for (uint64_t u = 0; u <= 214748364700ull; u += 99991ull) {
        int64_t back = -1;
        // ASSERT stops at the first count that fails; EXPECT could report the same fault for
        // millions of them.
        ASSERT_TRUE(LimitUnits(LimitValue(u), back));
        ASSERT_EQ(static_cast<uint64_t>(back), u);
    }
}

// A value left as loaded writes the stored count, even one above the entry bound; an entered value
// is converted and rounded. Either way the result must be at least one unit and fit the signed
// range, or the call answers false with 0 units.
TEST(LimitRules, UnitsToWrite) {
    const uint64_t allBits = std::numeric_limits<uint64_t>::max();
    const struct {
        const char* what;
        double value;
        bool entered;
        uint64_t stored;
        bool ok;
        int64_t units;
    } cases[] = {
        {"unchanged: the stored count", LimitValue(11500), false, 11500, true, 11500},
        {"unchanged above the bound", LimitValue(1ull << 62), false, 1ull << 62, true, int64_t(1) << 62},
        {"unchanged outside the signed range", LimitValue(allBits), false, allBits, false, 0},
        {"entered: the entered value", 2.5, true, 11500, true, 25000},
        {"entered tiny", 0.00006, true, 11500, true, 1},
        // no limit to write: it comes to no unit
        {"entered, less than half a unit", 0.00004, true, 11500, false, 0},
        {"entered, half a unit to even", 0.00005, true, 11500, false, 0},
        {"entered 0", 0, true, 11500, false, 0},
        {"unchanged 0", 0, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        // A start value that no case expects, so the 0 of a refused case must come from the call.
        int64_t units = -7;
        EXPECT_EQ(LimitUnitsToWrite(c.value, c.entered, c.stored, units), c.ok) << c.what;
        EXPECT_EQ(units, c.units) << c.what;
    }
}

// An entry must be above 0 and may equal its bound. 0.00004 passes here although it is only 0.4 of
// a unit: rounding to nothing is checked at the save, by LimitUnitsToWrite.
TEST(LimitRules, EntryBounds) {
    const struct {
        double value;
        double bound;
        bool ok;
    } cases[] = {
        {21474836.47, MaxMoneyValue, true},    {21474836.48, MaxMoneyValue, false},
        {2147483.647, MaxQuantityValue, true}, {2147483.648, MaxQuantityValue, false},
        {0.0, MaxMoneyValue, false},           {-1.0, MaxMoneyValue, false},
        {0.00004, MaxMoneyValue, true},        {std::nan(""), MaxMoneyValue, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidLimitEntry(c.value, c.bound), c.ok) << c.value;
}

// A position at or past the new count moves to the last one, count - 1: count 5 with position 11
// gives 4, and count 3 with position 3 gives 2. Position 2 still fits a count of 3 and stays. With
// a count of 1, or with nothing selected, the answer is -1.
TEST(LimitRules, DefaultDepartmentFollowsALoweredCount) {
    const struct {
        int count;
        int selected;  // position, -1 none
        int result;    // new position, -1 unchanged
    } cases[] = {
        {5, 11, 4}, {1, 11, -1}, {2, 11, 1}, {11, 11, 10}, {12, 11, -1}, {16, -1, -1}, {3, 3, 2}, {3, 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultDeptAfterCount(c.count, c.selected), c.result) << c.count << " " << c.selected;
}

TEST(LimitRules, OnlyTwoFlagsExist) {
    // The first argument is bit 0 and the second bit 1.
    EXPECT_EQ(LimitFlags(false, false), 0u);
    EXPECT_EQ(LimitFlags(true, false), 1u);
    EXPECT_EQ(LimitFlags(false, true), 2u);
    EXPECT_EQ(LimitFlags(true, true), 3u);
}

// ---- window against the demo terminal --------------------------------------

uint64_t Get64(const std::vector<uint8_t>& b, size_t at) { return qz::get_u64(b.data() + at); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return qz::get_u32(b.data() + at); }

// Tests prepare the terminal's system block, load a window from it, act on the controls and
// compare the block afterwards. Byte offsets in that block: 32 the default department counted from
// 1, 33 the department count, 44 the price limit, 60 the deposit limit, 68 the quantity limit (64
// bits each), 76 the flags (32 bits).
class LimitsWindow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Numbers are typed and compared with a decimal point, so the machine's own locale must
        // not decide the separator.
        QLocale::setDefault(QLocale::c());
        UseDemoDevice();
    }
    void TearDown() override {
        // The default locale belongs to the whole process; left at C it would reach the tests that
        // run after this one.
        QLocale::setDefault(QLocale::system());
        AppFixture::TearDown();
    }
    // Returns a copy, so a block taken before an action can be compared with one taken after it.
    std::vector<uint8_t> System() const { return sim.block(SystemBlockNo); }
    // Changes the simulator's memory directly; a window shows the new value only if it loads after
    // this call.
    void Put64(size_t at, uint64_t v) {
        uint8_t b[8];
        qz::put_u64(b, v);
        sim.write(SystemBlockNo * termsim::kBlockSize + uint32_t(at), b, 8);
    }
    void PutByte(size_t at, uint8_t v) { sim.write(SystemBlockNo * termsim::kBlockSize + uint32_t(at), &v, 1); }
    // k is the slot's position from 0, independent of the department number stored in byte 0. The
    // name starts at byte 1 and must take at most 13 bytes in the ANSI code page, since bytes 14
    // and 15 are set afterwards; its unused bytes stay 0.
    void PutDept(int k, uint8_t number, const char* name) {
        uint8_t slot[16] = {};
        slot[0] = number;
        const QByteArray n = platform::ToAnsi(QString::fromUtf8(name));
        std::memcpy(slot + 1, n.constData(), size_t(n.size()));
        slot[14] = 1;
        slot[15] = 1;
        sim.write(DeptBlockNo * termsim::kBlockSize + 16 * k, slot, 16);
    }
    // The window filled by its own load, as the command's read would fill it.
    std::unique_ptr<TFmLimits> Loaded() {
        auto w = std::make_unique<TFmLimits>(nullptr);
        w->uiLoadClick();
        // A successful load shows no message. Messages left over from an earlier step would fail
        // this check, so loops that save must clear them before the next call.
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        return w;
    }
    // Types a value over the edit's text and takes it, as leaving the edit would.
    static bool Enter(platform::CalcEdit* edit, const char* text) {
        // With the old text selected, the first key replaces it. The result is false when the edit
        // refuses the value.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        return edit->PostEditValue();
    }
};

TEST_F(LimitsWindow, CommandReadsTheTerminalAndHandsTheWindowItsData) {
    auto main = NewMain();
    ExpectOneWindow<TFmLimits>([&] { main->cmLimitsClick(); }, main.get(), "Ограничения",
                               [&](TFmLimits& w) {
                                   EXPECT_EQ(w.uiMaxDept->value(), 8);
                                   EXPECT_EQ(w.uiDefDept->count(), 8);
                                   EXPECT_EQ(w.uiDefDept->currentText(), "Бакалея");
                                   EXPECT_EQ(w.uiMaxPrice->text(), "100000");
                                   EXPECT_EQ(w.uiMaxDeposit->text(), "500000");
                                   EXPECT_EQ(w.uiMaxQuant->text(), "9999");
                                   EXPECT_FALSE(w.uiAutoIncass->isChecked());
                                   EXPECT_TRUE(w.uiEditPrice->isChecked());
                                   EXPECT_EQ(w.uiMaxValidPrice->text(), "21474836.47");
                                   EXPECT_EQ(w.uiMaxValidDepo->text(), "21474836.47");
                                   EXPECT_EQ(w.uiMaxValidQuant->text(), "2147483.647");
                                   // The picture is taken only on request through the environment,
                                   // and whether it was saved does not affect the test.
                                   if (qEnvironmentVariableIsSet("VOSTREL_SNAPSHOT_DIR"))
                                       w.grab().save(qEnvironmentVariable("VOSTREL_SNAPSHOT_DIR") + "/limits.png");
                               });
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(LimitsWindow, CommandOpensNoWindowWhenItsReadFails) {
    auto main = NewMain();
    const struct {
        const char* what;
        // Counts the command's own calls from 0: the limits are read first, then the departments.
        int failingCall;  // -1: no terminal at all
        const char* message;
    } cases[] = {
        {"limits read refused", 0, "Ошибка загрузки данных -1"},
        {"department read refused", 1, "Ошибка загрузки данных -1"},
        {"terminal switched off", -1, "Ошибка подключения "},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        // Nothing starts the simulator again, so the case without a terminal has to be the last
        // one.
        if (c.failingCall < 0)
            sim.stop();
        else
            FailActionCall(sim, c.failingCall);
        EXPECT_EQ(RunWithModal([&] { main->cmLimitsClick(); }, nullptr), 0) << c.what;
        ASSERT_TRUE(OneFailureMessage(dialogs.messages, c.message)) << c.what;
        EXPECT_EQ(sim.countRequests(CmdWriteBlocks), 0u) << c.what;
    }
}

TEST_F(LimitsWindow, SavingUnchangedValuesKeepsTheBlock) {
    // A price of 1.15, a deposit above its bound, a quantity far beyond it, and
    // flag bits the window does not know.
    Put64(44, 11500);
    // 300000000000 units are 30000000, above the entry bound of 21474836.47. The bound applies to
    // what the user enters, not to what the terminal already holds.
    Put64(60, 300000000000ull);
    // A double cannot hold 2^62 + 1 exactly, so this count survives only if the save writes the
    // stored integer and does not convert the shown value back.
    Put64(68, (1ull << 62) + 1);
    // Lowest byte first, this is 0x80000006: bits 1, 2 and 31.
    sim.write(SystemBlockNo * termsim::kBlockSize + 76, "\x06\x00\x00\x80", 4);
    const auto before = System();
    auto w = Loaded();
    EXPECT_EQ(w->uiMaxPrice->text(), "1.15");
    EXPECT_EQ(w->uiMaxDeposit->text(), "30000000");
    w->uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    const auto after = System();
    EXPECT_EQ(Get64(after, 44), 11500u);
    EXPECT_EQ(Get64(after, 60), 300000000000ull);
    EXPECT_EQ(Get64(after, 68), (1ull << 62) + 1);
    EXPECT_EQ(Get32(after, 76), 2u);  // only bits 0 and 1 survive
    // Outside the four flag bytes nothing may differ, including the department count and default,
    // which the save also writes.
    for (size_t k = 0; k < 256; ++k)
        if (k < 76 || k > 79) {
            EXPECT_EQ(after[k], before[k]) << "byte " << k;
        }
}

TEST_F(LimitsWindow, EditedValuesAreWrittenRounded) {
    auto w = Loaded();
    // 0.00006 is 0.6 of a unit and is written as 1; the deposit below is 12345678.5 units and goes
    // to the even 12345678.
    EXPECT_TRUE(Enter(w->uiMaxPrice, "0.00006"));
    EXPECT_TRUE(Enter(w->uiMaxDeposit, "1234.56785"));
    EXPECT_TRUE(Enter(w->uiMaxQuant, "2147483.647"));
    w->uiMaxDept->setValue(12);
    w->uiDefDept->setCurrentIndex(2);
    w->uiAutoIncass->setChecked(true);
    w->uiEditPrice->setChecked(false);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    w->uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    const auto b = System();
    EXPECT_EQ(b[33], 12);
    // List position 2 is stored as 3, because the terminal counts the default department from 1.
    EXPECT_EQ(b[32], 3);
    EXPECT_EQ(Get64(b, 44), 1u);
    EXPECT_EQ(Get64(b, 60), 12345678u);
    EXPECT_EQ(Get64(b, 68), 21474836470u);
    // Bit 0 is the ticked uiAutoIncass; bit 1, uiEditPrice, was cleared above.
    EXPECT_EQ(Get32(b, 76), 1u);
}

TEST_F(LimitsWindow, EntryChecksRefuseOutOfRangeValues) {
    auto w = Loaded();
    const struct {
        platform::CalcEdit* edit;
        const char* text;
        bool ok;
        const char* message;
    } cases[] = {
        {w->uiMaxPrice, "21474836.47", true, ""},
        {w->uiMaxPrice, "21474836.48", false, "Некорректное значние макс. цены"},
        {w->uiMaxPrice, "0", false, "Некорректное значние макс. цены"},
        {w->uiMaxPrice, "-5", false, "Некорректное значние макс. цены"},
        {w->uiMaxPrice, "-", false, "Некорректное значние макс. цены"},
        {w->uiMaxDeposit, "21474836.47", true, ""},
        {w->uiMaxDeposit, "21474836.48", false, "Некорректное значние макс. внесения"},
        {w->uiMaxQuant, "2147483.647", true, ""},
        {w->uiMaxQuant, "2147483.648", false, "Некорректное значние макс. количества"},
        {w->uiMaxQuant, "0.00004", true, ""},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        // The cases share one window, so a refused entry falls back to the last accepted one:
        // after 21474836.48 the price is 21474836.47 again, not the loaded 100000.
        const double before = c.edit->Value();
        EXPECT_EQ(Enter(c.edit, c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << c.text;
            EXPECT_EQ(c.edit->Value(), ReadNumberText(QString::fromUtf8(c.text)).value) << c.text;
            // A small value such as 0.00004 must not come back in exponent form.
            EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.text)) << "shown in plain decimal notation";
        } else {
            EXPECT_EQ(dialogs.messages, QStringList({QString::fromUtf8(c.message)})) << c.text;
            EXPECT_EQ(c.edit->Value(), before) << c.text;
            EXPECT_EQ(c.edit->text(), c.edit->FormatValue(before)) << c.text;
        }
    }
    // A refused entry does not undo an accepted one.
    sim.clearRequests();
    dialogs.messages.clear();
    EXPECT_TRUE(Enter(w->uiMaxPrice, "7"));
    EXPECT_FALSE(Enter(w->uiMaxPrice, "0"));
    // The loop left 0.00004 in this edit, which is no whole unit; the save would be refused
    // because of it and the price would never be written.
    w->uiMaxQuant->SetValue(1);
    w->uiSaveClick();
    EXPECT_EQ(Get64(System(), 44), 70000u);
}

TEST_F(LimitsWindow, ValuesThatRoundToNothingAreRefusedBeforeWriting) {
    const uint64_t allBits = std::numeric_limits<uint64_t>::max();
    const struct {
        const char* what;
        size_t offset;  // stored limit to set
        uint64_t stored;
        // A pointer to member, since every case builds its own window and the edit does not exist
        // yet when the table is made.
        platform::CalcEdit* TFmLimits::*edit;
        const char* entered;  // nullptr: left as loaded
        const char* message;
    } cases[] = {
        {"price entered tiny", 44, 11500, &TFmLimits::uiMaxPrice, "0.00004", "Некорректное значением Макс.цены"},
        {"stored price 0", 44, 0, &TFmLimits::uiMaxPrice, nullptr, "Некорректное значением Макс.цены"},
        {"stored price all bits", 44, allBits, &TFmLimits::uiMaxPrice, nullptr, "Некорректное значением Макс.цены"},
        {"stored deposit 0", 60, 0, &TFmLimits::uiMaxDeposit, nullptr, "Некорректное значением Макс.депозита"},
        {"quantity entered tiny", 68, 1, &TFmLimits::uiMaxQuant, "0.00004", "Некорректное значением Макс.количества"},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        // Restores the demo block, so a bad limit stored by the previous case cannot cause this
        // case's message.
        termsim::loadDemoImage(sim);
        Put64(c.offset, c.stored);
        const auto before = System();
        auto w = Loaded();
        if (c.stored == 0) {
            EXPECT_EQ((w.get()->*c.edit)->text(), "0") << c.what;
        }
        if (c.entered) {
            // The edit accepts 0.00004, as it is above 0; only the save finds that it rounds to no
            // unit.
            EXPECT_TRUE(Enter(w.get()->*c.edit, c.entered)) << c.what;
        }
        sim.clearRequests();
        dialogs.messages.clear();
        w->uiSaveClick();
        EXPECT_EQ(dialogs.messages, QStringList({QString::fromUtf8(c.message)})) << c.what;
        // The values are checked before the terminal is contacted, so a refused save sends no
        // request at all.
        EXPECT_TRUE(sim.requests().empty()) << c.what;
        EXPECT_EQ(System(), before) << c.what;
    }
}

TEST_F(LimitsWindow, LoweringTheCountMovesTheDefault) {
    // Fills positions 8 to 15 with numbers 9 to 16, so that the list has an entry at position 11
    // to select.
    for (int k = 8; k < 16; ++k) PutDept(k, uint8_t(k + 1), "Отдел");
    PutByte(33, 16);
    // Stored 12 counts from 1 and so selects position 11.
    PutByte(32, 12);
    auto w = Loaded();
    EXPECT_EQ(w->uiDefDept->currentIndex(), 11);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    w->uiMaxDept->setValue(5);
    EXPECT_EQ(w->uiDefDept->currentIndex(), 4);
    EXPECT_EQ(dialogs.messages, QStringList({"Отдел по умолчанию изменен!"}));

    // Lowering the count does not shorten the list: position 11 can still be chosen while the
    // count is 5.
    w->uiDefDept->setCurrentIndex(11);
    w->uiMaxDept->setValue(16);
    dialogs.messages.clear();
    // A count of 1 is the exception in DefaultDeptAfterCount: the default stays at position 11 and
    // no message appears.
    w->uiMaxDept->setValue(1);
    EXPECT_EQ(w->uiDefDept->currentIndex(), 11);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Unlike the limits, the count has no stored value to fall back on: the save takes it from the
// spin box, whose range is 1 to 16. A stored 0 becomes 1 and 255 becomes 16 even when the user
// touches nothing.
TEST_F(LimitsWindow, StoredCountOutsideItsRangeIsWrittenAsTheSpinShowsIt) {
    const struct {
        uint8_t stored;
        int shown;
    } cases[] = {{0, 1}, {255, 16}, {16, 16}};
    for (const auto& c : cases) {
        PutByte(33, c.stored);
        auto w = Loaded();
        EXPECT_EQ(w->uiMaxDept->value(), c.shown) << int(c.stored);
        dialogs.messages.clear();
        w->uiSaveClick();
        EXPECT_EQ(System()[33], c.shown) << int(c.stored);
        dialogs.messages.clear();
    }
}

TEST_F(LimitsWindow, EnterFinishesAnEntryWithoutPressingAButton) {
    auto w = Loaded();
    w->show();
    w->activateWindow();
    w->uiMaxPrice->setFocus();
    w->uiMaxPrice->selectAll();
    // Drops the load's own requests, so that any request seen below comes from the Return key.
    sim.clearRequests();
    QTest::keyClicks(w->uiMaxPrice, "7");
    QTest::keyClick(w->uiMaxPrice, Qt::Key_Return);
    EXPECT_EQ(w->uiMaxPrice->Value(), 7.0);
    EXPECT_TRUE(sim.requests().empty());  // "Загрузить" would have reloaded the 100000
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(LimitsWindow, DefaultIsThePositionNotTheDepartmentNumber) {
    // Slots filled with 0xFF are left out of the list, so its first entry comes from a later slot.
    // Choosing it must store 1, its position plus 1, whatever number that department has.
    for (int k = 0; k < 3; ++k) sim.fill(DeptBlockNo * termsim::kBlockSize + 16 * k, 16, 0xFF);
    PutByte(32, 0);
    auto w = Loaded();
    EXPECT_EQ(w->uiDefDept->currentIndex(), -1);  // defaultDept 0 selects nothing
    EXPECT_EQ(w->uiDefDept->itemText(0), "Овощи");
    w->uiDefDept->setCurrentIndex(0);
    w->uiSaveClick();
    EXPECT_EQ(System()[32], 1);
}

TEST_F(LimitsWindow, FailedActionsKeepTheControls) {
    auto w = Loaded();
    // An entry not yet saved. The demo block holds 100000, so a load that filled the controls
    // before failing would show here.
    EXPECT_TRUE(Enter(w->uiMaxPrice, "5"));
    const struct {
        const char* what;
        bool save;
        // Counted from 0 within the action. When a load's call 1 fails, the limits have already
        // been read, yet the controls must stay as they were: they are filled only after both
        // reads succeed.
        int failingCall;
        const char* message;
    } cases[] = {
        {"load: limits refused", false, 0, "Ошибка загрузки данных -1"},
        {"load: departments refused", false, 1, "Ошибка загрузки данных -1"},
        {"save: write refused", true, 0, "Ошибка выгрузки данных "},
        {"load: no terminal", false, -1, "Ошибка подключения "},
        {"save: no terminal", true, -1, "Ошибка подключения "},
    };
    // The cases without a terminal come last, because the simulator stays stopped once they have
    // run.
    for (const auto& c : cases) {
        dialogs.messages.clear();
        if (c.failingCall < 0)
            sim.stop();
        else
            FailActionCall(sim, c.failingCall);
        const auto before = c.failingCall < 0 ? std::vector<uint8_t>() : System();
        if (c.save)
            w->uiSaveClick();
        else
            w->uiLoadClick();
        ASSERT_TRUE(OneFailureMessage(dialogs.messages, c.message)) << c.what;
        EXPECT_EQ(w->uiMaxPrice->text(), "5") << c.what;
        EXPECT_EQ(w->uiMaxDept->value(), 8) << c.what;
        if (c.failingCall >= 0) {
            EXPECT_EQ(System(), before) << c.what;
        }
    }
}

}  // namespace
