// The taxes window: the editors' check, the rate conversion, the entries and
// their merge into the re-read table, the launcher's table sized by the
// terminal's tax count, and the save on firmware that takes no tax table.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "device/uVostrelWrappers.h"
#include "settings/fTaxes.h"
#include "test_netconfig_support.h"

using namespace apptest;
using namespace netofd;

namespace {

// The terminal's first five taxes, in list order. The window shows no sixth one.
const QStringList DemoTaxNames = {"НДС 20%", "НДС 10%", "НДС 0%", "Без НДС", "НДС 20/120"};

// The accepted rates run from 0 up to but not including 100. The last case breaks both rules, an
// empty name and a rate of 150, and must give the name's message, which fixes the order of the
// checks.
TEST(TaxRules, EditorsCheckInItsOrder) {
    const QString nameEmpty = "Имя не может быть пустым";
    const QString badRate = "Значение ставки некорректное";
    const struct {
        const char* name;
        double percent;
        QString message;
    } cases[] = {
        {"НДС", 0, ""},        {"НДС", 99.99, ""},      {"НДС", 99.999999, ""},
        {"НДС", 100, badRate}, {"НДС", -0.01, badRate}, {"НДС", -100, badRate},
        {"", 18, nameEmpty},   {" \t ", 18, nameEmpty}, {"", 150, nameEmpty},
    };
    for (const auto& c : cases) EXPECT_EQ(TaxCheckMessage(c.name, c.percent), c.message) << c.name << c.percent;
}

// Cutting instead of rounding keeps 99.999 at 9999, so a rate just below 100 does not become
// 10000. The last case goes both ways: 1815 units become a percentage and must return as 1815.
TEST(TaxRules, RateIsTakenToHundredthsFromTheDigits) {
    // 18.15 * 100 lies just below 1815; the further digits are cut toward zero.
    const struct {
        double percent;
        uint16_t units;
    } cases[] = {{10.5, 1050}, {18, 1800},    {18.15, 1815},  {18.159, 1815}, {0, 0},
                 {0.019, 1},   {16.67, 1667}, {99.999, 9999}, {20.1, 2010},   {TaxRatePercent(1815), 1815}};
    for (const auto& c : cases) EXPECT_EQ(TaxRateUnits(c.percent), c.units) << c.percent;
    EXPECT_DOUBLE_EQ(TaxRatePercent(1667), 16.67);
    EXPECT_DOUBLE_EQ(TaxRatePercent(1800), 18.0);
}

TEST(TaxRules, EntriesSkipEmptyRecordsAndMergeByNumber) {
    VostrelTaxList read(5);
    const struct {
        uint8_t number;
        const char* name;
        uint16_t rate;
        uint8_t inclusive;
    } given[] = {{1, "A", 2000, 1}, {0, "gone", 700, 1}, {3, "C", 1000, 0}, {0, "", 0, 0}, {5, "E", 1, 1}};
    for (int k = 0; k < 5; ++k) {
        read.Items[k].number = given[k].number;
        std::strcpy(read.Items[k].name, given[k].name);
        read.Items[k].rate = given[k].rate;
        read.Items[k].inclusive = given[k].inclusive;
    }
    // The number decides what counts as empty, not the name: "gone" has a name and a rate but
    // number 0, so it is dropped. Numbers 1, 3 and 5 remain, which puts "C" at index 1.
    QVector<TaxesEntry> entries = TaxesFromRecords(read.Items, 5);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].number, 3);
    EXPECT_EQ(entries[1].name, "C");

    entries[1].name = "Changed";
    entries[1].rate = 1814;
    entries[1].inclusive = 1;
    entries.append({9, "Beyond", 1, 1});  // no slot of its own
    VostrelTaxList fresh(5);
    for (int k = 0; k < 5; ++k) {
        // The re-read table differs from the first one: the second slot has number 0 and the
        // others are numbered 1, 3, 4 and 5.
        fresh.Items[k].number = uint8_t(k == 1 ? 0 : k + 1);
        // Filling the name with 30 letters shows whether the merge ends the shorter name it
        // writes; without a terminator, "Changed" would be followed by leftover letters.
        std::memset(fresh.Items[k].name, 'z', 30);
        fresh.Items[k].rate = 42;
    }
    MergeTaxes(entries, fresh.Items);
    // The entry with number 3 goes to the third slot, although it is second in the list of
    // entries.
    EXPECT_EQ(QByteArray(fresh.Items[2].name), "Changed");
    EXPECT_EQ(fresh.Items[2].rate, 1814);
    EXPECT_EQ(fresh.Items[2].inclusive, 1);
    // Entries that were not edited are written too: "A" and "E" replace the re-read filler.
    EXPECT_EQ(QByteArray(fresh.Items[0].name), "A");
    EXPECT_EQ(QByteArray(fresh.Items[4].name), "E");
    // Slots no entry names keep what was read.
    EXPECT_EQ(fresh.Items[1].number, 0);
    EXPECT_EQ(fresh.Items[1].rate, 42);
    EXPECT_EQ(QByteArray(fresh.Items[3].name), QByteArray(30, 'z'));
}

class Taxes : public SettingsWindowTest {
protected:
    // Every build the library opens (30 and later) answers the tax table
    // through the tax command; its first exchange asks for the count.
    void SpoilTaxCount() { SpoilActionCall(0, termsim::Fault::BadCrc, 1); }
    QStringList Items(const TFmTaxes& form) const {
        QStringList out;
        for (int k = 0; k < form.uiTaxList->count(); ++k) out.append(form.uiTaxList->item(k)->text());
        return out;
    }
    // Setting the row from code sends no click, so the handler is called here, after the row it
    // works on is current.
    void Select(TFmTaxes& form, int row) {
        form.uiTaxList->setCurrentRow(row);
        form.uiTaxListClick();
    }
};

TEST_F(Taxes, CommandHandsOverTheFirstFiveOfALongerTable) {
    auto w = DemoMain();  // build 30: six taxes through the tax command
    QStringList shown;
    ExpectSettingsWindow<TFmTaxes>(*w, w->cmTaxes, "Налоги", [&](TFmTaxes& form) {
        shown = Items(form);
        // Focus may make a row current; none is selected or shown until clicked.
        EXPECT_TRUE(form.uiTaxList->selectedItems().isEmpty());
        EXPECT_TRUE(form.uiName->text().isEmpty());
    });
    EXPECT_EQ(shown, DemoTaxNames);

    // A terminal with many more taxes than the window holds.
    std::vector<uint8_t> table;
    // Each slot takes 24 bytes, with the number in byte 0 and the name from byte 1. The rest stays
    // zero, which also ends the name.
    for (int k = 0; k < 40; ++k) {
        std::vector<uint8_t> slot(24, 0);
        slot[0] = uint8_t(k + 1);
        const std::string name = "Tax " + std::to_string(k + 1);
        std::copy(name.begin(), name.end(), slot.begin() + 1);
        table.insert(table.end(), slot.begin(), slot.end());
    }
    sim.setTaxTable(table);
    // The same main window runs the command again, so the list must come from a new read and not
    // from the first one.
    RunWithModal([&] { w->cmTaxesClick(); }, [&](QWidget* modal) { shown = Items(*qobject_cast<TFmTaxes*>(modal)); });
    EXPECT_EQ(shown, QStringList({"Tax 1", "Tax 2", "Tax 3", "Tax 4", "Tax 5"}));
}

TEST_F(Taxes, CommandOpensNoWindowWhenTheReadFails) {
    auto w = DemoMain();
    const auto command = [&] { w->cmTaxesClick(); };
    // The fault has to be set before the command runs, because it spoils the first exchange of the
    // read.
    SpoilTaxCount();
    EXPECT_EQ(MessagesWithoutWindow(command), QStringList({FormatCode(SLoadError, ERR_CRC)}));

    // A tax count no reply could carry sizes nothing and reads nothing.
    SpoilActionCall(0, termsim::Fault::Refuse, 1, MaxTaxCount + 1);
    EXPECT_EQ(MessagesWithoutWindow(command), QStringList({FormatCode(SLoadError, ERR_DATA_LENGTH)}));

    DeadDevice();
    EXPECT_TRUE(OneFailureMessage(MessagesWithoutWindow(command), "Ошибка подключения "));
}

TEST_F(Taxes, SelectShowsAndApplyChangesOnlyTheSelectedEntry) {
    DemoDevice();
    TFmTaxes form(nullptr);
    form.uiLoadClick();
    ASSERT_EQ(Items(form), DemoTaxNames);
    form.uiName->setText("kept");
    form.uiApplyClick();  // nothing selected: nothing applied, nothing shown
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(Items(form), DemoTaxNames);

    Select(form, 4);
    EXPECT_EQ(form.uiName->text(), "НДС 20/120");
    EXPECT_DOUBLE_EQ(form.uiValue->Value(), 16.67);
    // The editor shows two decimals with the locale's separator and a percent sign.
    EXPECT_EQ(form.uiValue->text(), QLocale().toString(16.67, 'f', 2) + "%");
    EXPECT_TRUE(form.uiInclusive->isChecked());

    Select(form, 1);
    // The outer spaces are dropped on apply: the list then shows "НДС 18%".
    form.uiName->setText("  НДС 18%  ");
    form.uiValue->selectAll();
    QTest::keyClicks(form.uiValue, "18.15");
    form.uiInclusive->setChecked(false);
    form.uiApplyClick();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The row stays current after an apply, so the failed applies below work on this same entry
    // without another click.
    EXPECT_EQ(form.uiTaxList->currentRow(), 1);
    EXPECT_EQ(Items(form)[1], "НДС 18%");
    EXPECT_EQ(form.FTaxes[1].number, 2);
    EXPECT_EQ(form.FTaxes[1].rate, 1815);
    EXPECT_EQ(form.FTaxes[1].inclusive, 0);
    // The entry keeps the name in Windows-1251, one byte per Cyrillic letter, while the list shows
    // it as Unicode. The space after the last escape also ends it; a hex digit there would be read
    // as part of the escape.
    EXPECT_EQ(form.FTaxes[1].name, QByteArray("\xcd\xc4\xd1 18%"));
    EXPECT_EQ(form.FTaxes[0].name, QByteArray("\xcd\xc4\xd1 20%"));
    EXPECT_EQ(sim.countRequests(CmdWriteBlocks), 0u);  // the terminal waits for "Выгрузить"

    // A failed check leaves the entry as it was.
    form.uiValue->selectAll();
    QTest::keyClicks(form.uiValue, "100");
    form.uiApplyClick();
    // The rate editor still holds the refused 100, yet the second message is about the name,
    // because the name is checked first.
    form.uiName->setText(" ");
    form.uiApplyClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Значение ставки некорректное", "Имя не может быть пустым"}));
    EXPECT_EQ(form.FTaxes[1].rate, 1815);
    EXPECT_EQ(Items(form)[1], "НДС 18%");
}

TEST_F(Taxes, NewFirmwareTakesNoTaxWriteButReportsSuccess) {
    DemoDevice();  // build 30
    // Taken before any step of the window, to show at the end that the save left this memory as it
    // was.
    const std::vector<uint8_t> before = Memory(TaxBlockOffset, 256);
    TFmTaxes form(nullptr);
    form.uiLoadClick();
    Select(form, 0);
    form.uiName->setText("Другой");
    form.uiApplyClick();
    // Drops the requests of the load, so the count below covers the save alone.
    sim.clearRequests();
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    EXPECT_EQ(sim.countRequests(CmdWriteBlocks), 0u);
    EXPECT_EQ(Memory(TaxBlockOffset, 256), before);
}

TEST_F(Taxes, DeviceFailuresKeepTheEntries) {
    DemoDevice();
    TFmTaxes form(nullptr);
    form.uiLoadClick();
    Select(form, 0);
    form.uiName->setText("Изменён");
    form.uiApplyClick();

    SpoilTaxCount();  // the load's read
    form.uiLoadClick();
    // Each call spoils one action, so the second fault is set only after the load has used up the
    // first.
    SpoilTaxCount();  // the read before the write
    form.uiSaveClick();
    // The same CRC failure is reported by where it happens: as a load error in the load, and as a
    // synchronization error in the read that precedes the write.
    EXPECT_EQ(dialogs.messages, QStringList({FormatCode(SLoadError, ERR_CRC), FormatCode(SSyncError, ERR_CRC)}));
    EXPECT_EQ(Items(form)[0], "Изменён");

    // The save can be repeated.
    dialogs.messages.clear();
    // The fault is used up and the edited entry is still held, so the save succeeds without a new
    // load.
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));

    dialogs.messages.clear();
    DeadDevice();
    form.uiLoadClick();
    form.uiSaveClick();
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const QString& m : dialogs.messages) EXPECT_TRUE(m.startsWith("Ошибка подключения ")) << m.toStdString();
    // A load that cannot connect must not clear the list either; the unsaved edit survives it.
    EXPECT_EQ(Items(form)[0], "Изменён");
}

TEST_F(Taxes, NameEditHoldsNineteenCharacters) {
    TFmTaxes form(nullptr);
    // QLineEdit also cuts text set from code at this length, so names given to setText in these
    // tests must fit; "  НДС 18%  " takes 11 characters.
    EXPECT_EQ(form.uiName->maxLength(), 19);
}

}  // namespace
