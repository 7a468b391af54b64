// The departments window: its data rules, load, edit, the merged write-back
// and the failures of each device action, against the demo terminal.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QTest>

#include <cstring>

#include "core/Codepage.h"
#include "device/uVostrelWrappers.h"
#include "settings/fDepts.h"
#include "test_depts_support.h"

using namespace apptest;

namespace {

// ---- rules -----------------------------------------------------------------

TEST(DeptRules, TaxCodePositionIsTheHighestBit) {
    // The position is that of the highest set bit, with lower bits ignored: 0x21 has bits 5 and 0
    // and gives 5, and 3 gives 1. Code 0 shares position 0 with code 1. A bit above the sixth
    // gives -1 even when a valid bit is set too, as in 0x41.
    const struct {
        uint8_t code;
        int position;
    } cases[] = {
        {0, 0}, {1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {32, 5}, {3, 1}, {0x21, 5}, {64, -1}, {128, -1}, {0x41, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(TaxCodePosition(c.code), c.position) << int(c.code);
}

TEST(DeptRules, TaxRateInPercent) {
    // A default-constructed QLocale copies the current default, so the last line can put it back.
    // The default is process-wide and would otherwise leak into later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    // Rates are whole hundredths of a percent: 1850 is 18.50 and 909 is 9.09, always with two
    // decimals.
    EXPECT_EQ(FormatTaxRate(1800), "18.00%");
    EXPECT_EQ(FormatTaxRate(1850), "18.50%");
    EXPECT_EQ(FormatTaxRate(909), "9.09%");
    EXPECT_EQ(FormatTaxRate(0), "0.00%");
    // The decimal sign follows the default locale at the time of the call, hence the comma here.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(FormatTaxRate(1667), "16,67%");
    QLocale::setDefault(saved);
}

TEST(DeptRules, CollectSkipsEmptyRecordsAndCopiesNames) {
    // Only two of the records get a number. They come out packed in record order, so record 2
    // becomes entry 0 and record 7 becomes entry 1.
    VostrelDeptList depts(DeptRecordCount);
    depts.Items[2] = {5, depts.Items[2].name, 1, 4};
    std::strcpy(depts.Items[2].name, "ABCDEFGHIJKL");  // 12 bytes, the whole field
    // A department with a number but no name and no tax is still collected, because the number
    // alone decides.
    depts.Items[7] = {8, depts.Items[7].name, 0, 0};
    std::strcpy(depts.Items[9].name, "ghost");  // number 0: not a department
    const QVector<DeptEntry> entries = CollectDepts(depts.Items, DeptRecordCount);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].number, 5);
    EXPECT_EQ(entries[0].name, "ABCDEFGHIJKL");
    EXPECT_EQ(entries[0].taxCode, 4);
    EXPECT_EQ(entries[1].number, 8);
    // Overwriting the record after the call shows that the entry does not point into the device
    // buffer.
    std::strcpy(depts.Items[2].name, "X");  // the entry keeps its own copy
    EXPECT_EQ(entries[0].name, "ABCDEFGHIJKL");
}

TEST(DeptRules, MergePlacesEntriesByNumber) {
    const struct {
        const char* what;
        QVector<DeptEntry> entries;
        int record;  // record to look at
        uint8_t number;
        const char* name;
        uint8_t taxId;
    } cases[] = {
        {"placed by number, not by slot", {{3, "Three", 2, 1}}, 2, 3, "Three", 2},
        {"a longer old name is cleared", {{1, "Ab", 1, 1}}, 0, 1, "Ab", 1},
        {"the later of two equal numbers wins", {{4, "First", 1, 1}, {4, "Second", 2, 1}}, 3, 4, "Second", 2},
        {"a number above 16 is never written", {{17, "Far", 3, 1}}, 15, 16, "Old16", 9},
        {"records no entry names keep what they hold", {{1, "One", 1, 1}}, 5, 6, "Old6", 9},
    };
    for (const auto& c : cases) {
        VostrelDeptList records(DeptRecordCount);
        // Each record starts with its own number, tax 9 and an old name, so a value left alone can
        // be told from a written one. Records 5 and 15 get the short names that the two untouched
        // cases expect.
        for (int k = 0; k < DeptRecordCount; ++k) {
            records.Items[k].number = static_cast<uint8_t>(k + 1);
            records.Items[k].taxId = 9;
            std::strcpy(records.Items[k].name, QByteArray("Old" + QByteArray::number(k + 1) + "-long").constData());
            if (k == 5 || k == 15)
                std::strcpy(records.Items[k].name, QByteArray("Old" + QByteArray::number(k + 1)).constData());
        }
        // An entry goes to index number - 1, so department 3 lands in record 2. Number 17 would be
        // index 16, past the last record, and must leave record 15 as it was. If "Ab" were copied
        // over "Old1-long" without ending the string, the name would read "Abd1-long".
        MergeDepts(c.entries, records.Items);
        const _VostrelDept& r = records.Items[c.record];
        EXPECT_EQ(r.number, c.number) << c.what;
        EXPECT_STREQ(r.name, c.name) << c.what;
        EXPECT_EQ(r.taxId, c.taxId) << c.what;
    }
}

// ---- window against the demo terminal ------------------------------------

class DeptsWindow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseDemoDevice();
    }
    // Returned by value, so a snapshot taken before an action stays unchanged when the terminal's
    // memory is written.
    std::vector<uint8_t> DeptBlock() const { return sim.block(DeptBlockNo); }
    // Slot k covers bytes 16k to 16k + 15 of the block, so slot 2 is bytes 32 to 47. The local
    // copy matters: both iterators must come from the same vector.
    std::vector<uint8_t> Slot(int k) const {
        const auto b = DeptBlock();
        return std::vector<uint8_t>(b.begin() + 16 * k, b.begin() + 16 * (k + 1));
    }
    // Writes one department straight into the simulated terminal, behind the window's back. Byte 0
    // is the number, the name starts at byte 1, and bytes 14 and 15 hold the tax number and tax
    // code. The name must be in the terminal's 8-bit encoding and fit in bytes 1 to 13; the rest
    // is zero.
    void PutSlot(int k, uint8_t number, const QByteArray& name, uint8_t tax, uint8_t code) {
        uint8_t slot[16] = {};
        slot[0] = number;
        std::memcpy(slot + 1, name.constData(), static_cast<size_t>(name.size()));
        slot[14] = tax;
        slot[15] = code;
        sim.write(DeptBlockNo * termsim::kBlockSize + 16 * k, slot, 16);
    }
    QStringList ListTexts(const TFmDepts& w) const {
        QStringList out;
        for (int k = 0; k < w.uiDeptList->count(); ++k) out.append(w.uiDeptList->item(k)->text());
        return out;
    }
    // Changing the current row from code emits no click signal, so the click handler is called
    // directly to fill the edit controls.
    void Select(TFmDepts& w, int row) {
        w.uiDeptList->setCurrentRow(row);
        w.uiDeptListClick();
    }
};

TEST_F(DeptsWindow, LoadShowsDepartmentsTaxesAndTheFirstDepartment) {
    // The rate texts below are compared with a decimal point, which depends on the default locale.
    QLocale::setDefault(QLocale::c());
    TFmDepts w(nullptr);
    // These are the values before any device access; the constructor alone does not load.
    EXPECT_EQ(w.uiTaxValue->text(), "00.00%");
    EXPECT_EQ(w.uiName->maxLength(), 12);
    EXPECT_FALSE(w.uiTaxcode->isEnabled());
    w.LoadFromDevice();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(ListTexts(w),
              QStringList({"Бакалея", "Молочные", "Хлеб", "Овощи", "Мясо", "Напитки", "Быт. химия", "Кондитерские"}));
    // The demo terminal answers six taxes through the tax command.
    ASSERT_EQ(w.uiTax->count(), 6);
    EXPECT_EQ(w.uiTax->itemText(5), "НДС 10/110");
    EXPECT_EQ(w.uiDeptList->currentRow(), 0);
    EXPECT_EQ(w.uiName->text(), "Бакалея");
    EXPECT_EQ(w.uiTax->currentIndex(), 1);  // tax number 2
    EXPECT_EQ(w.uiTaxValue->text(), "10.00%");
    EXPECT_EQ(w.uiTaxcode->currentText(), "Общая");

    // Going to another department must refresh the name, the tax and the rate label together.
    Select(w, 5);
    EXPECT_EQ(w.uiName->text(), "Напитки");
    EXPECT_EQ(w.uiTax->currentText(), "НДС 20%");
    EXPECT_EQ(w.uiTaxValue->text(), "20.00%");
    // The picture is taken only when the variable names a folder; a normal run skips it.
    if (qEnvironmentVariableIsSet("VOSTREL_SNAPSHOT_DIR")) {
        w.show();
        w.grab().save(qEnvironmentVariable("VOSTREL_SNAPSHOT_DIR") + "/depts.png");
    }
    QLocale::setDefault(QLocale::system());
}

// Real mouse and key events are used here, unlike in the other tests, because the case depends on
// which signal the window listens to. Clicking the row that is already current does not change the
// row, so a handler tied to row changes would never run.
TEST_F(DeptsWindow, ClickInTheListShowsTheDepartmentAgainOverAnEditNotApplied) {
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Item rectangles are in viewport coordinates, so the event has to go to the viewport and not
    // to the list widget.
    auto click = [&](int row) {
        QTest::mouseClick(w.uiDeptList->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w.uiDeptList->visualItemRect(w.uiDeptList->item(row)).center());
    };
    const struct {
        const char* what;
        int row;
        const char* name;
        int tax;
    } cases[] = {
        {"the department shown after the load", 0, "Бакалея", 1},
        {"a department clicked before", 5, "Напитки", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        click(c.row);
        ASSERT_EQ(w.uiName->text(), QString::fromUtf8(c.name));
        // Edits not applied, then a click on the same department.
        w.uiName->selectAll();
        QTest::keyClicks(w.uiName, QStringLiteral("Fruits"));
        w.uiTax->setCurrentIndex(3);
        click(c.row);
        EXPECT_EQ(w.uiDeptList->currentRow(), c.row);
        EXPECT_EQ(w.uiName->text().toStdString(), c.name);
        EXPECT_EQ(w.uiTax->currentIndex(), c.tax);
        // The expected rate is computed from the tax the window itself holds, so the check works
        // under whatever locale is set.
        EXPECT_EQ(w.uiTaxValue->text().toStdString(), FormatTaxRate(w.FTaxes[c.tax].rate).toStdString());
    }
    // Neither the list text nor the held entry took the typed name; only applying does that.
    EXPECT_EQ(ListTexts(w)[0], QString::fromUtf8("Бакалея"));
    EXPECT_EQ(w.FDepts[0].name, platform::ToAnsi(QString::fromUtf8("Бакалея")));
}

TEST_F(DeptsWindow, SaveRightAfterLoadRewritesTheSameTable) {
    const auto before = DeptBlock();
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    // Drops the requests of the load, so that the count below covers the save alone. The whole
    // table must go out in one write.
    sim.clearRequests();
    w.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    EXPECT_EQ(sim.countRequests(CmdWriteBlocks), 1u);
    // Held slots keep their bytes; the empty ones (0xFF) come back as empty slots.
    const auto after = DeptBlock();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Slot(k), std::vector<uint8_t>(before.begin() + 16 * k, before.begin() + 16 * (k + 1))) << k;
    for (int k = 8; k < 16; ++k) EXPECT_EQ(after[16 * k], 0) << k;
}

TEST_F(DeptsWindow, AppliedEditsAreWrittenMergedIntoTheTerminalsCurrentTable) {
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    Select(w, 2);
    // Applying trims blanks and tabs at both ends, so the list and the terminal get the bare name.
    w.uiName->setText("  Хлебушек \t");
    w.uiTax->setCurrentIndex(0);
    w.uiApplyClick();
    EXPECT_EQ(w.uiDeptList->item(2)->text(), "Хлебушек");
    EXPECT_EQ(w.uiDeptList->currentRow(), 2);
    // An edit that was not applied is not written.
    Select(w, 3);
    w.uiName->setText("Фрукты");

    // Meanwhile the terminal got a ninth department and another name for slot 1.
    PutSlot(8, 9, platform::ToAnsi("Рыба"), 2, 1);
    const QByteArray renamed = platform::ToAnsi("Крупы");
    PutSlot(0, 1, renamed, 2, 1);
    const auto slot1Before = Slot(0);
    w.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));

    // The expected slot is built byte by byte: number 3, eight name bytes at 1 to 8, zeros up to
    // byte 13, then tax number 1, which is list index 0 plus 1, and the tax code.
    std::vector<uint8_t> expect(16, 0);
    expect[0] = 3;
    const QByteArray name = platform::ToAnsi("Хлебушек");
    std::memcpy(expect.data() + 1, name.constData(), static_cast<size_t>(name.size()));
    expect[14] = 1;
    expect[15] = 1;
    EXPECT_EQ(Slot(2), expect);
    // The first letter is enough to tell the old name from the unapplied one.
    EXPECT_EQ(Slot(3)[1], uint8_t(platform::ToAnsi("О")[0]));  // still "Овощи"
    EXPECT_EQ(Slot(8)[0], 9);                                  // not held: as the terminal has it
    // The window holds department 1 with its old name, and writes what it holds.
    EXPECT_NE(Slot(0), slot1Before);
    EXPECT_EQ(Slot(0)[1], uint8_t(platform::ToAnsi("Б")[0]));
}

TEST_F(DeptsWindow, EntriesGoToTheRecordOfTheirNumber) {
    // Slot 1 holds department 20 (listed, never written) and slot 2 department 4.
    PutSlot(0, 20, "Far", 1, 1);
    PutSlot(1, 4, "Four", 1, 2);
    const auto farBefore = Slot(0);
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    EXPECT_EQ(w.uiDeptList->item(0)->text(), "Far");
    Select(w, 0);
    w.uiName->setText("Edited");
    w.uiApplyClick();
    Select(w, 1);
    // Tax code 2 has its highest bit at position 1, which is also the index in the combo box.
    EXPECT_EQ(w.uiTaxcode->currentIndex(), 1);
    w.uiName->setText("Vier");
    w.uiApplyClick();
    w.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    // No entry carries number 1, so the first slot is written back exactly as it was read again.
    EXPECT_EQ(Slot(0), farBefore);
    // Department 4 goes to slot 4 (the later of the two entries numbered 4 wins: "Овощи" was listed after it).
    EXPECT_EQ(Slot(3)[0], 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Slot(3).data()) + 1, 5), platform::ToAnsi("Овощи"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Slot(1).data()) + 1, 4), "Four");  // the re-read slot 2
}

// The name is checked after trimming, so blanks and tabs count as empty. Nothing is changed before
// the check, and no request goes to the terminal.
TEST_F(DeptsWindow, BlankNameIsRefusedAndTheEntryKept) {
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    sim.clearRequests();
    w.uiName->setText(" \t ");
    w.uiApplyClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Имя не может быть пустым"}));
    EXPECT_EQ(w.FDepts[0].name, platform::ToAnsi("Бакалея"));
    EXPECT_EQ(w.uiDeptList->item(0)->text(), "Бакалея");
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(DeptsWindow, TaxNumberZeroShowsNoTaxAndIsWrittenAsZero) {
    PutSlot(1, 2, "NoTax", 0, 0);
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    const QString rate = w.uiTaxValue->text();  // the first department's rate
    Select(w, 1);
    // The list index is the tax number minus 1, so number 0 selects nothing. The rate label is not
    // cleared then and still shows the previous department's rate.
    EXPECT_EQ(w.uiTax->currentIndex(), -1);
    EXPECT_EQ(w.uiTaxValue->text(), rate);
    EXPECT_EQ(w.uiTaxcode->currentText(), "Общая");
    w.uiApplyClick();
    w.uiSaveClick();
    // Applying with no selection gives -1 + 1 = 0 again. The tax code also stays 0, although
    // position 0 is shown for code 1 as well.
    EXPECT_EQ(Slot(1)[14], 0);
    EXPECT_EQ(Slot(1)[15], 0);
}

TEST_F(DeptsWindow, TaxPositionCountsOnlyTheListedTaxes) {
    // Records 1 A, (empty), 3 C, 4 D: a department with tax number 3 shows the
    // third listed tax, D.
    std::vector<uint8_t> table(4 * 24, 0);
    const char* names[] = {"A", "", "C", "D"};
    for (int k = 0; k < 4; ++k) {
        // A zero in the number byte marks the second record as empty, which leaves A, C and D at
        // list positions 0, 1 and 2.
        table[24 * k] = k == 1 ? 0 : uint8_t(k + 1);
        table[24 * k + 1] = uint8_t(names[k][0]);
        table[24 * k + 21] = uint8_t(100 * (k + 1));
    }
    sim.setTaxTable(table);
    PutSlot(0, 1, "Dept", 3, 1);
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    ASSERT_EQ(w.uiTax->count(), 3);
    EXPECT_EQ(w.uiTax->currentText(), "D");
    // Applying unchanged writes the position + 1 back.
    w.uiApplyClick();
    w.uiSaveClick();
    EXPECT_EQ(Slot(0)[14], 3);
}

TEST_F(DeptsWindow, EmptyTerminalListsNothingAndApplyDoesNothing) {
    // Erased memory has 0xFF in the number bytes too, and such slots must not be listed as
    // departments.
    sim.fill(DeptBlockNo * termsim::kBlockSize, termsim::kBlockSize, 0xFF);
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    EXPECT_EQ(w.uiDeptList->count(), 0);
    EXPECT_EQ(w.uiDeptList->currentRow(), -1);
    EXPECT_TRUE(w.uiName->text().isEmpty());
    // The name is valid, so it is the missing current row that makes the apply return, and it does
    // so silently.
    w.uiName->setText("Новый");
    w.uiApplyClick();
    EXPECT_TRUE(w.FDepts.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(DeptsWindow, FailuresShowTheirMessageAndKeepTheControls) {
    const struct {
        const char* what;
        // Calls are counted from 0 after the open. A load makes three: departments, tax count, tax
        // table. A save makes two: the fresh read, then the write.
        int refusedCall;  // call of the action that fails (after the open)
        termsim::Fault fault;
        bool save;
        const char* message;
    } cases[] = {
        {"department read", 0, termsim::Fault::Refuse, false, "Ошибка загрузки данных "},
        {"tax count", 1, termsim::Fault::BadCrc, false, "Ошибка загрузки данных "},
        {"tax table", 2, termsim::Fault::BadCrc, false, "Ошибка загрузки данных "},
        {"re-read before the write", 0, termsim::Fault::Refuse, true, "Ошибка синхронизации "},
        // A write reply's status is not looked at; a spoiled reply fails it.
        {"the write", 1, termsim::Fault::BadCrc, true, "Ошибка выгрузки данных "},
    };
    for (const auto& c : cases) {
        TFmDepts w(nullptr);
        // A good load comes first, so that there are shown values which the failing action could
        // damage.
        w.LoadFromDevice();
        Select(w, 4);
        const auto before = DeptBlock();
        dialogs.messages.clear();
        FailActionCall(sim, c.refusedCall, c.fault);
        if (c.save)
            w.uiSaveClick();
        else
            w.uiLoadClick();
        ASSERT_TRUE(OneFailureMessage(dialogs.messages, c.message)) << c.what;
        EXPECT_EQ(w.uiDeptList->count(), 8) << c.what;
        EXPECT_EQ(w.uiDeptList->currentRow(), 4) << c.what;
        EXPECT_EQ(w.uiName->text(), "Мясо") << c.what;
        // A load never writes, and a save whose fresh read fails must stop before writing. Only
        // the case that fails the write itself has sent one.
        if (c.refusedCall == 0 || !c.save) {
            EXPECT_EQ(sim.countRequests(CmdWriteBlocks), 0u) << c.what;
        }
        // With a spoiled reply the terminal may already have carried out the write, so its memory
        // is compared only for refused requests.
        if (c.fault == termsim::Fault::Refuse) {
            EXPECT_EQ(DeptBlock(), before) << c.what;  // a refused request is not carried out
        }
        sim.clearFaults();
    }
}

TEST_F(DeptsWindow, ImpossibleTaxCountIsALoadError) {
    // A count no reply could carry must not size the tax array.
    FailActionCall(sim, 1, termsim::Fault::Refuse, 0xFFFFFFF0u);
    TFmDepts w(nullptr);
    w.LoadFromDevice();
    EXPECT_EQ(dialogs.messages, QStringList({"Ошибка загрузки данных -26"}));
    // The department read before the tax count succeeded, yet nothing is listed: the controls are
    // filled only once the whole load has worked.
    EXPECT_EQ(w.uiDeptList->count(), 0);
}

TEST_F(DeptsWindow, CommandOpensTheWindowEvenWhenItsLoadFails) {
    auto main = NewMain();
    // The texts are copied out while the window is open and checked after the command has
    // returned.
    QStringList shown;
    ExpectOneWindow<TFmDepts>([&] { main->cmDeptsClick(); }, main.get(), "Отделы",
                              [&](TFmDepts& d) {
                                  for (int k = 0; k < d.uiDeptList->count(); ++k)
                                      shown.append(d.uiDeptList->item(k)->text());
                              });
    EXPECT_EQ(shown.size(), 8);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // With the terminal gone the same command must still open its window and report the failed
    // connection once.
    sim.stop();
    EXPECT_EQ(RunWithModal([&] { main->cmDeptsClick(); }, nullptr), 1);
    EXPECT_TRUE(OneFailureMessage(dialogs.messages, "Ошибка подключения "));
}

}  // namespace
