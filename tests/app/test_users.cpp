// The cashiers window: its data rules, load, edit, password change, the
// autostart mark, the merged write-back with its user configuration word, and
// the failures of each device action, against the demo terminal.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>

#include "core/Codepage.h"
#include "device/uVostrelWrappers.h"
#include "qzutils.h"
#include "settings/fUsers.h"
#include "test_depts_support.h"

using namespace apptest;

namespace {

// Checks the cashiers window on two levels. The rule tests call the collect, marks and merge
// functions directly on record arrays in memory. The window tests load a real window from the demo
// terminal, act on its editors and handlers, and then read the simulator's memory to see what was
// stored. Loading fills the entry list, Apply copies the editors into the selected entry, and only
// Save sends anything to be written, after reading the terminal's table again and merging the
// entries into it. Messages are collected in a list that a test must clear before it expects the
// next one.
constexpr uint32_t UserBlockNo = SystemBlockNo + 2;
// Sixteen slots fill two blocks. The tests rely on these offsets: number at 0, role at 1, card
// digits at 2 to 7, flags at 8 and 9, name at 10 to 23, password hash at 25 to 28, position at 29
// and the XOR byte at 31.
constexpr int UserSlotSize = 32;

// Entries and terminal slots hold their texts in the ANSI code page, so Cyrillic literals must be
// converted before they are compared or hashed.
QByteArray Ansi(const char* utf8) { return platform::ToAnsi(QString::fromUtf8(utf8)); }

uint32_t Crc(const QByteArray& bytes) {
    return qz_crc32(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int32_t>(bytes.size()));
}

// ---- rules -----------------------------------------------------------------

TEST(UserRules, CollectListsVisibleCashiersWithCopiesOfTheirTexts) {
    VostrelUserList users(UserRecordCount);
    // Role and hash are derived from the record index, so a collected entry shows which record it
    // came from: role 5 and hash 0x1005 mean record 5.
    auto set = [&](int k, uint8_t number, uint8_t flags, const char* name) {
        users.Items[k].number = number;
        users.Items[k].flags = flags;
        users.Items[k].role = static_cast<uint8_t>(k);
        users.Items[k].position = 2;
        users.Items[k].passwordHash = 0x1000u + static_cast<uint32_t>(k);
        std::strcpy(users.Items[k].name, name);
        std::strcpy(users.Items[k].barcode, "2000000000176");
    };
    set(0, 1, 0x04, "Visible");
    set(1, 2, 0x08, "Hidden");
    set(2, 3, 0x0C, "HiddenActive");
    set(3, 0, 0x04, "NoNumber");
    set(5, 6, 0xF3, "OtherBits");  // every bit but active and hidden
    set(9, 20, 0x00, "Above16");
    // Three of the six are kept. Bit 0x08 hides a record even when 0x04 marks it active, and
    // number 0 means no cashier; a number above 16 is still listed.
    const QVector<UserEntry> e = CollectUsers(users.Items, UserRecordCount);
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].name, "Visible");
    EXPECT_EQ(e[1].name, "OtherBits");
    EXPECT_EQ(e[1].flags, 0xF3);
    EXPECT_EQ(e[1].role, 5);
    EXPECT_EQ(e[1].passwordHash, 0x1005u);
    EXPECT_EQ(e[2].number, 20);
    std::strcpy(users.Items[0].name, "X");  // the entry keeps its own copy
    EXPECT_EQ(e[0].name, "Visible");
    EXPECT_EQ(e[0].barcode, "2000000000176");
}

TEST(UserRules, MarksShowActiveThenAutostart) {
    // Only bit 0x04 counts as active: 0xFB has every other bit set and gives no "A", while 0x05
    // gives one. "S" depends on the number alone, so an inactive cashier can carry it.
    const struct {
        uint8_t flags;
        uint8_t number;
        uint8_t autoStart;
        const char* marks;
    } cases[] = {
        {0x04, 3, 3, "AS"}, {0x04, 3, 0, "A"}, {0x00, 3, 3, "S"},
        {0x00, 3, 0, ""},   {0xFB, 3, 4, ""},  {0x05, 1, 1, "AS"},
    };
    for (const auto& c : cases) {
        UserEntry e;
        e.flags = c.flags;
        e.number = c.number;
        EXPECT_EQ(UserMarks(e, c.autoStart), c.marks) << int(c.flags) << " " << int(c.number);
    }
    EXPECT_EQ(UserConfigWord(5), 0x0005);
    EXPECT_EQ(UserConfigWord(0), 0x0000);
}

TEST(UserRules, MergePlacesEntriesByNumber) {
    // The buffer must keep one byte for the terminating NUL, so at most RecordStringBufferSize - 1
    // characters survive a merge.
    const std::string tooLong(RecordStringBufferSize + 2, 'n'), cut(RecordStringBufferSize - 1, 'n');
    // The hash 0xCAFE marks a record that the merge has written; untouched records keep 0x99.
    auto entry = [](uint8_t number, const char* name) {
        UserEntry e;
        e.number = number;
        e.role = 2;
        e.position = 3;
        e.flags = 0x05;
        e.passwordHash = 0xCAFEu;
        e.name = name;
        e.barcode = "123";
        return e;
    };
    const struct {
        const char* what;
        QVector<UserEntry> entries;
        int record;  // record to look at
        uint8_t number;
        const char* name;
        const char* barcode;
        uint32_t hash;
    } cases[] = {
        {"placed by number, not by list position", {entry(3, "Three")}, 2, 3, "Three", "123", 0xCAFEu},
        {"a longer old text is cleared", {entry(1, "Ab")}, 0, 1, "Ab", "123", 0xCAFEu},
        {"a number above 16 is never written", {entry(17, "Far")}, 15, 16, "Old16-long", "9999999999999", 0x99u},
        {"records no entry names keep what they hold", {entry(1, "One")}, 5, 6, "Old6-long", "9999999999999", 0x99u},
        {"number 16 fills the last record", {entry(16, "Sixteen")}, 15, 16, "Sixteen", "123", 0xCAFEu},
        {"a text of 2048 bytes or more is cut and ends in NUL",
         {entry(2, tooLong.c_str())},
         1,
         2,
         cut.c_str(),
         "123",
         0xCAFEu},
    };
    for (const auto& c : cases) {
        VostrelUserList records(UserRecordCount);
        // Every record starts with long texts of its own, so both a skipped record and leftovers
        // behind a shorter new text can be told apart.
        for (int k = 0; k < UserRecordCount; ++k) {
            _VostrelUser& r = records.Items[k];
            r.number = static_cast<uint8_t>(k + 1);
            r.passwordHash = 0x99u;
            std::strcpy(r.name, QByteArray("Old" + QByteArray::number(k + 1) + "-long").constData());
            std::strcpy(r.barcode, "9999999999999");
        }
        MergeUsers(c.entries, records.Items);
        const _VostrelUser& r = records.Items[c.record];
        // This has to stop the test: without a NUL in the last byte the string comparisons below
        // could read past the buffer.
        ASSERT_EQ(r.name[RecordStringBufferSize - 1], '\0') << c.what;
        EXPECT_EQ(r.number, c.number) << c.what;
        EXPECT_STREQ(r.name, c.name) << c.what;
        EXPECT_STREQ(r.barcode, c.barcode) << c.what;
        EXPECT_EQ(r.passwordHash, c.hash) << c.what;
        // Role, position and flags were set by the entry only where the merge wrote the record,
        // which the expected hash tells.
        if (c.hash == 0xCAFEu) {
            EXPECT_EQ(r.role, 2) << c.what;
            EXPECT_EQ(r.position, 3) << c.what;
            EXPECT_EQ(r.flags, 0x05) << c.what;
        }
    }
}

// ---- window against the demo terminal ------------------------------------

class UsersWindow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseDemoDevice();
    }
    std::vector<uint8_t> Slot(int k) const {
        const auto b = sim.read(UserBlockNo * termsim::kBlockSize + UserSlotSize * k, UserSlotSize);
        return b;
    }
    // A name of the full 14 bytes has no terminator in the slot, so the length is bounded by the
    // field.
    QByteArray SlotName(int k) const {
        const auto s = Slot(k);
        return QByteArray(reinterpret_cast<const char*>(s.data()) + 10,
                          static_cast<int>(qstrnlen(reinterpret_cast<const char*>(s.data()) + 10, 14)));
    }
    // The hash is stored low byte first: bytes 78 56 34 12 (hex) give 0x12345678.
    uint32_t SlotHash(int k) const {
        const auto s = Slot(k);
        return uint32_t(s[25]) | uint32_t(s[26]) << 8 | uint32_t(s[27]) << 16 | uint32_t(s[28]) << 24;
    }
    // A slot as the terminal keeps it, its XOR byte made to match.
    void PutSlot(int k, std::vector<uint8_t> slot) {
        uint8_t x = 0;
        for (int i = 0; i < UserSlotSize - 1; ++i) x ^= slot[i];
        slot[UserSlotSize - 1] = x;
        sim.write(UserBlockNo * termsim::kBlockSize + UserSlotSize * k, slot.data(), UserSlotSize);
    }
    // Goes through PutSlot so that the check byte follows the changed value.
    void PutSlotByte(int k, int at, uint8_t value) {
        auto slot = Slot(k);
        slot[at] = value;
        PutSlot(k, slot);
    }
    // The word lies at byte 80 of the system block, low byte first; the low byte is the number of
    // the autostart cashier.
    void PutConfigWord(uint8_t low, uint8_t high) {
        const uint8_t w[2] = {low, high};
        sim.write(SystemBlockNo * termsim::kBlockSize + 80, w, 2);
    }
    std::vector<uint8_t> ConfigWord() const { return sim.read(SystemBlockNo * termsim::kBlockSize + 80, 2); }
    std::vector<uint8_t> UserBlocks() const {
        return sim.read(UserBlockNo * termsim::kBlockSize, 2 * termsim::kBlockSize);
    }
    // Flattens each row to "name|marks", so an inactive cashier without autostart ends in a bare
    // bar.
    QStringList Rows(const TFmUsers& w) const {
        QStringList out;
        for (int k = 0; k < w.uiUserList->topLevelItemCount(); ++k) {
            const QTreeWidgetItem* item = w.uiUserList->topLevelItem(k);
            out.append(item->text(0) + "|" + item->text(1));
        }
        return out;
    }
    // Changing the current item from code emits no click, so the click handler that fills the
    // editors is called by hand.
    void Select(TFmUsers& w, int row) {
        w.uiUserList->setCurrentItem(w.uiUserList->topLevelItem(row), 0,
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w.uiUserListClick();
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void Load(TFmUsers& w) {
        w.uiLoadClick();
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    }
    // Expects exactly the success message, so earlier messages must have been cleared, and clears
    // it for the checks that follow.
    void Save(TFmUsers& w) {
        w.uiSaveClick();
        ASSERT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
        dialogs.messages.clear();
    }
    // The six visible accounts, in slots 0 to 5, so a row index is also the slot index here. Slot
    // 6 holds the hidden service account.
    const QStringList DemoRows = {"Администратор|A", "Иванова А.С.|A", "Петров В.Н.|A",
                                  "Сидорова Е.П.|A", "Кузнецов Д.И.|", "Смирнова О.В.|A"};
};

TEST_F(UsersWindow, LoadListsVisibleCashiersAndShowsTheFirst) {
    TFmUsers w(nullptr);
    EXPECT_EQ(w.uiName->maxLength(), 14);
    EXPECT_EQ(w.uiBarcode->maxLength(), 13);
    EXPECT_FALSE(w.FFilling);
    Load(w);
    // The hidden service account is not listed.
    EXPECT_EQ(Rows(w), DemoRows);
    ASSERT_EQ(w.uiPosition->count(), 8);
    EXPECT_EQ(w.uiPosition->itemText(6), "Стажёр");
    EXPECT_EQ(w.SelectedRow(), 0);
    EXPECT_EQ(w.uiName->text(), "Администратор");
    // The check digit follows from the other twelve: 2 + 1 + 3 * 7 = 24, and 6 brings it to 30.
    EXPECT_EQ(w.uiBarcode->text(), "2000000000176");  // the 12 card digits and their check digit
    // The terminal stores positions from 1 and the list counts from 0, so item 0 stands for a
    // stored 1.
    EXPECT_EQ(w.uiPosition->currentIndex(), 0);
    // A fixed placeholder: the terminal keeps only a hash, so there is no password text to show.
    EXPECT_EQ(w.uiPassword->text(), "***");
    EXPECT_EQ(w.uiPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w.uiPassword->isEnabled());
    EXPECT_TRUE(w.uiActive->isChecked());
    EXPECT_FALSE(w.uiAutoStart->isChecked());

    Select(w, 5);
    EXPECT_EQ(w.uiName->text(), "Смирнова О.В.");
    EXPECT_EQ(w.uiBarcode->text(), "");
    EXPECT_EQ(w.uiPosition->currentText(), "Стажёр");
    Select(w, 4);
    EXPECT_FALSE(w.uiActive->isChecked());
    // Saves a picture only when the environment variable names a directory; its result is not
    // checked, so the test does not depend on it.
    if (qEnvironmentVariableIsSet("VOSTREL_SNAPSHOT_DIR")) {
        Select(w, 1);
        w.show();
        w.grab().save(qEnvironmentVariable("VOSTREL_SNAPSHOT_DIR") + "/users.png");
    }
}

TEST_F(UsersWindow, SaveRightAfterLoadRewritesTheSameTable) {
    const auto before = UserBlocks();
    const auto systemBefore = sim.block(SystemBlockNo);
    TFmUsers w(nullptr);
    Load(w);
    sim.clearRequests();
    Save(w);
    // Users, then the system block with the configuration word.
    EXPECT_EQ(sim.countRequests(CmdWriteBlocks), 2u);
    // The seven occupied slots, the hidden one included, must come back byte for byte, check byte
    // and all.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Slot(k),
                  std::vector<uint8_t>(before.begin() + UserSlotSize * k, before.begin() + UserSlotSize * (k + 1)))
            << k;
    // Empty slots (0xFF on the terminal) come back as number 0 with empty texts
    // and zero fields.
    for (int k = 7; k < UserRecordCount; ++k) {
        const auto s = Slot(k);
        EXPECT_EQ(s[0], 0) << k;
        EXPECT_EQ(SlotName(k), "") << k;
        EXPECT_EQ(SlotHash(k), 0u) << k;
        EXPECT_EQ(s[29], 0) << k;
    }
    // The system block is written too, but with an unchanged word it must hold the same bytes as
    // before.
    EXPECT_EQ(sim.block(SystemBlockNo), systemBefore);
}

TEST_F(UsersWindow, AppliedEditsAreWrittenMergedIntoTheTerminalsCurrentTable) {
    TFmUsers w(nullptr);
    Load(w);
    const uint32_t hash = SlotHash(1);
    Select(w, 1);
    // The blanks around the name and before the bar code are dropped when Apply stores them, while
    // the editor keeps the text as typed.
    w.uiName->setText(" Иванова А.А. ");
    w.uiBarcode->setText(" 4600000000008");
    w.uiActive->setChecked(false);
    w.uiPosition->setCurrentIndex(5);
    w.uiApplyClick();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(Rows(w)[1], "Иванова А.А.|");
    // No row is selected afterwards; the editors keep their text.
    EXPECT_EQ(w.SelectedRow(), -1);
    EXPECT_EQ(w.uiName->text(), " Иванова А.А. ");
    // An edit that was not applied is not written.
    Select(w, 2);
    w.uiName->setText("Не применено");

    // Meanwhile the terminal renamed its hidden service account and got a cashier in slot 11.
    PutSlotByte(6, 10, 'Z');
    auto slot = Slot(3);
    slot[0] = 11;
    PutSlot(10, slot);
    // Both slots are read back from the simulator, because PutSlot sets the check byte in its own
    // copy and the local vector lacks it.
    const auto service = Slot(6);
    const auto newcomer = Slot(10);
    // Neither change was known to the window. They survive because Save reads the table again and
    // replaces only the records whose numbers its entries name.
    Save(w);

    const auto s = Slot(1);
    EXPECT_EQ(SlotName(1), Ansi("Иванова А.А."));
    EXPECT_EQ(s[0], 2);
    EXPECT_EQ(s[1], 2);              // role as read
    EXPECT_EQ(s[8] | s[9] << 8, 0);  // active flag cleared
    EXPECT_EQ(s[29], 6);             // position = item + 1
    EXPECT_EQ(SlotHash(1), hash);    // no password change: hash kept
    // Twelve digits are packed two to a byte. The thirteenth, 8, is not stored, since it can be
    // worked out: 4 + 3 * 6 = 22, and 8 brings it to 30.
    const uint8_t card[6] = {0x46, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + 2, s.begin() + 8), std::vector<uint8_t>(card, card + 6));
    EXPECT_EQ(SlotName(2), Ansi("Петров В.Н."));
    EXPECT_EQ(Slot(6), service);
    EXPECT_EQ(Slot(10), newcomer);
}

TEST_F(UsersWindow, PasswordChangeStoresTheHashOfTheTextAsTyped) {
    const struct { const char* password; } cases[] = {{"1234"}, {" 12 34 "}, {"пароль"}, {"\tx"}};
    for (const auto& c : cases) {
        // Restores the original hash, so each case has to change it anew.
        termsim::loadDemoImage(sim);
        TFmUsers w(nullptr);
        Load(w);
        Select(w, 3);
        // Starts a password change: the field is enabled and emptied, and only then does Apply
        // take a new password from it.
        w.uiPwdBtnClick();
        EXPECT_TRUE(w.uiPassword->isEnabled());
        EXPECT_EQ(w.uiPassword->text(), "");
        w.uiPassword->setText(QString::fromUtf8(c.password));
        w.uiApplyClick();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << c.password;
        EXPECT_EQ(w.uiPassword->text(), "***");
        EXPECT_FALSE(w.uiPassword->isEnabled());
        Save(w);
        // Unlike the name, the password is not trimmed: " 12 34 " is hashed with its blanks, and
        // Cyrillic text as its ANSI bytes.
        EXPECT_EQ(SlotHash(3), Crc(Ansi(c.password))) << c.password;
    }
}

TEST_F(UsersWindow, ShowingAnotherCashierEndsAPasswordChange) {
    TFmUsers w(nullptr);
    Load(w);
    // The change begins on row 0, which the load has selected.
    w.uiPwdBtnClick();
    w.uiPassword->setText("secret");
    Select(w, 2);
    EXPECT_FALSE(w.uiPassword->isEnabled());
    EXPECT_EQ(w.uiPassword->text(), "***");
    const uint32_t hash = SlotHash(2);
    // Applying row 2 must not hash the placeholder "***" or the text typed for the other cashier.
    w.uiApplyClick();
    Save(w);
    EXPECT_EQ(SlotHash(2), hash);
}

TEST_F(UsersWindow, InvalidInputIsRefusedInOrderAndTheEntryKept) {
    // The first case breaks all three rules but expects only the name message, which fixes the
    // order: name, password, job title. The last case has an empty password too, yet it is not
    // checked because no change was started.
    const struct {
        const char* what;
        QString name;
        bool changePassword;
        QString password;
        int position;
        const char* message;
    } cases[] = {
        {"blank name", " \t ", true, "", -1, "Имя не может быть пустым"},
        {"blank password", "Петров", true, "   ", -1, "Пароль не может быть пустым"},
        {"empty password", "Петров", true, "", 0, "Пароль не может быть пустым"},
        {"no job title", "Петров", false, "", -1, "Выберите должность пользователя"},
    };
    for (const auto& c : cases) {
        TFmUsers w(nullptr);
        Load(w);
        Select(w, 2);
        // A copy, so it keeps the old values if Apply alters the entry.
        const UserEntry before = w.FUsers[2];
        w.uiName->setText(c.name);
        if (c.changePassword) {
            w.uiPwdBtnClick();
            w.uiPassword->setText(c.password);
        }
        w.uiPosition->setCurrentIndex(c.position);
        sim.clearRequests();
        w.uiApplyClick();
        EXPECT_EQ(dialogs.messages, QStringList({QString::fromUtf8(c.message)})) << c.what;
        EXPECT_EQ(w.FUsers[2].name, before.name) << c.what;
        EXPECT_EQ(w.FUsers[2].position, before.position) << c.what;
        EXPECT_EQ(w.FUsers[2].passwordHash, before.passwordHash) << c.what;
        EXPECT_EQ(w.SelectedRow(), 2) << c.what;
        // Apply works on the window's own list and never talks to the terminal.
        EXPECT_TRUE(sim.requests().empty()) << c.what;
        dialogs.messages.clear();
    }
}

TEST_F(UsersWindow, JobTitleOutsideTheListShowsNoneAndMustBeChosen) {
    // 0 and 9 lie just outside the valid positions 1 to 8. Neither maps to an item, so the cashier
    // cannot be applied until a title is picked.
    PutSlotByte(2, 29, 0);
    PutSlotByte(3, 29, 9);
    TFmUsers w(nullptr);
    Load(w);
    for (int row : {2, 3}) {
        Select(w, row);
        EXPECT_EQ(w.uiPosition->currentIndex(), -1) << row;
        w.uiApplyClick();
        EXPECT_EQ(dialogs.messages, QStringList({"Выберите должность пользователя"})) << row;
        dialogs.messages.clear();
    }
}

TEST_F(UsersWindow, AutostartMarkMovesAndTheWordKeepsOnlyItsLowByte) {
    // The word is 0x1202: cashier 2 in the low byte and 0x12 above it. Saving cashier 5 must give
    // 0x0005, without the old high byte.
    PutConfigWord(2, 0x12);  // Иванова starts automatically
    TFmUsers w(nullptr);
    Load(w);
    EXPECT_EQ(Rows(w)[1], "Иванова А.С.|AS");
    Select(w, 4);
    EXPECT_FALSE(w.uiAutoStart->isChecked());
    w.uiAutoStart->setChecked(true);
    w.uiAutoStartClick();
    EXPECT_EQ(w.FAutoStartUser, 2);  // ticking waits for Apply
    w.uiPosition->setCurrentIndex(3);
    w.uiApplyClick();
    EXPECT_EQ(w.FAutoStartUser, 5);
    // There is one autostart number for the whole list, so giving the mark to cashier 5 takes it
    // from cashier 2.
    EXPECT_EQ(Rows(w)[1], "Иванова А.С.|A");
    EXPECT_EQ(Rows(w)[4], "Кузнецов Д.И.|S");
    Save(w);
    EXPECT_EQ(ConfigWord(), std::vector<uint8_t>({5, 0}));
}

TEST_F(UsersWindow, UncheckingAutostartByHandClearsIt) {
    const struct {
        const char* what;
        int row;
    } cases[] = {{"the autostart cashier", 1}, {"another cashier, ticked then unticked", 3}};
    for (const auto& c : cases) {
        // Each pass ends by saving 0, so the mark has to be put back on cashier 2.
        PutConfigWord(2, 0);
        TFmUsers w(nullptr);
        Load(w);
        Select(w, c.row);
        // Row 3 does not carry the mark, so its box is ticked first to have something to untick.
        if (!w.uiAutoStart->isChecked()) {
            w.uiAutoStart->setChecked(true);
            w.uiAutoStartClick();
        }
        w.uiAutoStart->setChecked(false);
        w.uiAutoStartClick();
        // Unticking acts at once, unlike ticking, and clears the number whoever holds it: in the
        // second case cashier 2 loses the mark although row 3 was shown.
        EXPECT_EQ(w.FAutoStartUser, 0) << c.what;
        EXPECT_EQ(Rows(w)[1], "Иванова А.С.|AS") << c.what;  // marks change at the next rebuild
        w.uiApplyClick();
        EXPECT_EQ(Rows(w)[1], "Иванова А.С.|A") << c.what;
        Save(w);
        EXPECT_EQ(ConfigWord(), std::vector<uint8_t>({0, 0})) << c.what;
    }
}

TEST_F(UsersWindow, HiddenAutostartCashierKeepsTheMarkUnlessClearedByHand) {
    PutConfigWord(7, 0);  // the hidden service account
    TFmUsers w(nullptr);
    Load(w);
    for (const QString& row : Rows(w)) EXPECT_FALSE(row.endsWith('S')) << row.toStdString();
    EXPECT_FALSE(w.uiAutoStart->isChecked());
    // The box is unticked here only because the shown cashier is not number 7. Apply must not take
    // that as a request to clear the mark.
    w.uiApplyClick();
    Save(w);
    EXPECT_EQ(ConfigWord(), std::vector<uint8_t>({7, 0}));
}

TEST_F(UsersWindow, ApplyNeedsASelectedRow) {
    TFmUsers w(nullptr);
    Load(w);
    // The first Apply succeeds on row 0 and, by rebuilding the list, leaves no row selected.
    w.uiApplyClick();
    const auto entries = w.FUsers.size();
    // Nothing selected now: even a blank name is not looked at.
    w.uiName->setText("");
    w.uiApplyClick();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w.FUsers.size(), entries);
    EXPECT_EQ(w.FUsers[0].name, Ansi("Администратор"));
}

TEST_F(UsersWindow, TerminalWithoutVisibleCashiersListsNothing) {
    // A table of 0xFF bytes consists of empty slots only, so no entry is collected.
    sim.fill(UserBlockNo * termsim::kBlockSize, 2 * termsim::kBlockSize, 0xFF);
    TFmUsers w(nullptr);
    w.uiName->setText("typed before");
    Load(w);
    EXPECT_EQ(w.uiUserList->topLevelItemCount(), 0);
    EXPECT_EQ(w.SelectedRow(), -1);
    // With no row to show, the load leaves the editors as they were.
    EXPECT_EQ(w.uiName->text(), "typed before");
    w.uiApplyClick();
    EXPECT_TRUE(w.FUsers.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(UsersWindow, NameTooLongForTheTerminalWritesNothing) {
    TFmUsers w(nullptr);
    Load(w);
    w.FUsers[0].name = QByteArray(15, 'n');  // past the editor's limit, as only the code can set it
    const auto before = UserBlocks();
    sim.clearRequests();
    w.uiSaveClick();
    // The 15-byte name does not fit the 14-byte field and is refused with -4 before any block is
    // written, so the other cashiers are not stored either.
    EXPECT_EQ(dialogs.messages, QStringList({"Ошибка выгрузки данных -4"}));
    EXPECT_EQ(sim.countRequests(CmdWriteBlocks), 0u);
    EXPECT_EQ(UserBlocks(), before);
}

TEST_F(UsersWindow, FailuresShowTheirMessageAndKeepTheWindow) {
    // Calls are counted from 0 after the connection is opened. A load reads the users, the word
    // and the job titles; a save re-reads the users, writes them, reads the system block and
    // writes the word.
    const struct {
        const char* what;
        int failingCall;  // call of the action that fails (after the open)
        bool save;
        size_t writes;  // write requests the action sent
        // False only for the last case, where the terminal has stored the new word before its
        // reply is spoilt.
        bool wordKept;
        const char* message;
    } cases[] = {
        {"users read", 0, false, 0, true, "Ошибка загрузки данных "},
        {"configuration word read", 1, false, 0, true, "Ошибка загрузки данных "},
        {"job titles read", 2, false, 0, true, "Ошибка загрузки данных "},
        {"re-read before the write", 0, true, 0, true, "Ошибка синхронизации "},
        {"users write: the word is not written", 1, true, 1, true, "Ошибка выгрузки данных "},
        {"the read before the word's write", 2, true, 1, true, "Ошибка выгрузки данных "},
        {"configuration word write", 3, true, 2, false, "Ошибка выгрузки данных "},
    };
    for (const auto& c : cases) {
        termsim::loadDemoImage(sim);
        TFmUsers w(nullptr);
        Load(w);
        Select(w, 2);
        // Apply reads the box itself, so the click handler is not needed. The mark moves to
        // cashier 3 but is not saved, which gives each failure a local change it could lose.
        w.uiAutoStart->setChecked(true);
        w.uiApplyClick();
        Select(w, 4);
        const auto before = UserBlocks();
        const auto word = ConfigWord();
        // A write's status is not looked at: a write fails through a broken
        // reply (the terminal has carried it out all the same).
        const bool write = c.save && c.failingCall % 2 == 1;
        FailActionCall(sim, c.failingCall, write ? termsim::Fault::BadCrc : termsim::Fault::Refuse);
        if (c.save)
            w.uiSaveClick();
        else
            w.uiLoadClick();
        ASSERT_TRUE(OneFailureMessage(dialogs.messages, c.message)) << c.what;
        EXPECT_EQ(sim.countRequests(CmdWriteBlocks), c.writes) << c.what;
        // Once the users were sent, the terminal has carried out the write, so the old table can
        // be expected only when no write was made.
        if (c.writes == 0) {
            EXPECT_EQ(UserBlocks(), before) << c.what;
        }
        if (c.wordKept) {
            EXPECT_EQ(ConfigWord(), word) << c.what;
        }
        // The window is as it was, so the action can be repeated.
        EXPECT_EQ(w.FAutoStartUser, 3) << c.what;
        EXPECT_EQ(Rows(w)[2], "Петров В.Н.|AS") << c.what;
        EXPECT_EQ(w.SelectedRow(), 4) << c.what;
        EXPECT_EQ(w.uiName->text(), "Кузнецов Д.И.") << c.what;
        dialogs.messages.clear();
        // Leftover faults would otherwise strike the load of the next case.
        sim.clearFaults();
    }
}

TEST_F(UsersWindow, TerminalOffIsAConnectErrorOnLoadAndSave) {
    TFmUsers w(nullptr);
    Load(w);
    sim.stop();
    // Each action opens its own connection, so both fail and each adds one message.
    w.uiSaveClick();
    w.uiLoadClick();
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const QString& m : dialogs.messages) {
        EXPECT_TRUE(m.startsWith("Ошибка подключения ")) << m.toStdString();
        // The message must carry a real error code, not the 0 of success.
        EXPECT_NE(m, "Ошибка подключения 0");
    }
    EXPECT_EQ(Rows(w), DemoRows);
}

TEST_F(UsersWindow, CommandOpensTheWindowEvenWhenItsLoadFails) {
    auto main = NewMain();
    QStringList rows;
    ExpectOneWindow<TFmUsers>([&] { main->cmUsersClick(); }, main.get(), "Кассиры",
                              [&](TFmUsers& u) { rows = Rows(u); });
    EXPECT_EQ(rows, DemoRows);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // With the terminal off the command must still bring up the window, now with an empty list and
    // a single connection message.
    sim.stop();
    rows.clear();
    ExpectOneWindow<TFmUsers>([&] { main->cmUsersClick(); }, main.get(), "Кассиры",
                              [&](TFmUsers& u) { rows = Rows(u); });
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(OneFailureMessage(dialogs.messages, "Ошибка подключения "));
}

}  // namespace
