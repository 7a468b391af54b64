// The job titles window: the length rule on trimmed ANSI titles, the
// launcher, the eight names written into the system block and failures.
#include <QAction>
#include <QHeaderView>
#include <QTreeWidget>

#include "device/uVostrelWrappers.h"
#include "settings/fPositions.h"
#include "test_netconfig_support.h"

using namespace apptest;
using namespace netofd;

namespace {

// The demo terminal is expected to hold these eight titles in this order: the tests compare the
// whole list with the window's rows, and entry k belongs to the 16-byte slot k in the system
// block.
const QStringList DemoTitles = {"Администратор", "Старший кассир", "Кассир", "Продавец",
                                "Контролёр",     "Менеджер",       "Стажёр", "Бухгалтер"};

// Fifteen is the limit because a slot has 16 bytes and the last must stay a zero. The check counts
// what would be written, after trimming and conversion to ANSI, so a Cyrillic letter costs one
// byte and not the two it has in UTF-8. One long row among good ones is enough for the message,
// and empty rows pass.
TEST(PositionRules, LengthCountsTrimmedAnsiBytes) {
    const QString tooLong = "Длина наименования не должна превышать 15";
    const struct {
        QStringList rows;
        QString message;
    } cases[] = {
        {{"ABCDEFGHIJKLMNO"}, ""},
        {{"ABCDEFGHIJKLMNOP"}, tooLong},
        {{"Главный бухгалт"}, ""},  // 15 Cyrillic letters, one byte each
        {{"Главный бухгалтер"}, tooLong},
        {{"  \tABCDEFGHIJKLMNO \n"}, ""},  // blanks do not count
        {{"", "", ""}, ""},
        {{"ok", "ABCDEFGHIJKLMNOP", "x"}, tooLong},
        {{QString(15, QChar(0x4E2D))}, ""},  // no ANSI byte: one '?' each
    };
    for (const auto& c : cases) EXPECT_EQ(PositionsCheckMessage(c.rows), c.message) << c.rows.join('|').toStdString();
}

TEST(PositionRules, ComposedRecordsAreTrimmedAnsiAndCleared) {
    VostrelPositionList list(PositionCount);
    // The slots start out full of 'x', so a byte that the composing step leaves alone shows up in
    // the comparisons below.
    for (int k = 0; k < PositionCount; ++k) std::memset(list.Items[k].name, 'x', RecordStringBufferSize);
    ComposePositions({"  Директор ", "", "Кассир"}, list.Items);
    // Building the array from a plain pointer stops at the first zero byte, so equality also
    // proves that the text is terminated. The expected bytes are Windows-1251.
    EXPECT_EQ(QByteArray(list.Items[0].name), "\xc4\xe8\xf0\xe5\xea\xf2\xee\xf0");
    EXPECT_EQ(QByteArray(list.Items[1].name), "");
    EXPECT_EQ(QByteArray(list.Items[2].name), "\xca\xe0\xf1\xf1\xe8\xf0");
    // Three titles were given, so slots 3 to 7 have no source row and must still be emptied.
    for (int k = 3; k < PositionCount; ++k) EXPECT_EQ(QByteArray(list.Items[k].name), "") << k;
    // The string comparison above ends after 8 letters and can't see the tail of the slot; this
    // looks at its last byte.
    EXPECT_EQ(list.Items[0].name[RecordStringBufferSize - 1], 0);
}

class Positions : public SettingsWindowTest {
protected:
    // The titles follow the first 128 bytes of the system block: slot 3 starts at 128 + 48 = 176
    // and slot 7 ends at byte 255. The length is passed on explicitly, so padding zeros stay in
    // the result and can be compared.
    QByteArray TitleOnTerminal(int k) const {
        const std::vector<uint8_t> b = Memory(SystemBlockOffset + 128 + 16 * k, 16);
        return QByteArray(reinterpret_cast<const char*>(b.data()), 16);
    }
    static void SetRow(TFmPositions& form, int row, const QString& text) {
        form.uiPositionList->topLevelItem(row)->setText(0, text);
    }
};

TEST_F(Positions, CommandReadsTheTitlesAndHandsThemOver) {
    auto w = DemoMain();
    QStringList shown;
    ExpectSettingsWindow<TFmPositions>(*w, w->cmPositions, "Должности", [&](TFmPositions& form) {
        EXPECT_EQ(form.uiPositionList->headerItem()->text(0), "Наименование");
        shown = form.Captions();
    });
    EXPECT_EQ(shown, DemoTitles);
}

TEST_F(Positions, SaveWritesTrimmedTitlesAndKeepsTheRestOfTheBlock) {
    DemoDevice();
    // These bytes lie in front of the titles and are no business of this window; the save must
    // leave them as they were.
    const std::vector<uint8_t> before = Memory(SystemBlockOffset, 128);
    TFmPositions form(nullptr);
    form.uiLoadClick();
    ASSERT_EQ(form.Captions(), DemoTitles);
    SetRow(form, 0, "  Директор\t");
    SetRow(form, 3, "");
    SetRow(form, 7, " ABCDEFGHIJKLMNO ");
    form.uiSaveClick();
    // The list holds every message so far, so this also shows that the load before it reported
    // nothing.
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));

    // Eight letters and eight zeros: the old, longer title must not leave its end behind in the
    // slot.
    EXPECT_EQ(TitleOnTerminal(0), QByteArray("\xc4\xe8\xf0\xe5\xea\xf2\xee\xf0", 8) + QByteArray(8, '\0'));
    EXPECT_EQ(TitleOnTerminal(3), QByteArray(16, '\0'));
    EXPECT_EQ(TitleOnTerminal(7), QByteArray("ABCDEFGHIJKLMNO") + QByteArray(1, '\0'));
    EXPECT_EQ(Memory(SystemBlockOffset, 128), before);

    // What was written reads back as the window shows it, trimmed.
    form.uiLoadClick();
    QStringList expected = DemoTitles;
    expected[0] = "Директор";
    expected[3] = "";
    expected[7] = "ABCDEFGHIJKLMNO";
    EXPECT_EQ(form.Captions(), expected);
}

TEST_F(Positions, OverlongTitleStopsTheSaveBeforeAnyExchange) {
    DemoDevice();
    TFmPositions form(nullptr);
    form.uiLoadClick();
    SetRow(form, 2, "Старший продавец");  // 16 letters
    SetRow(form, 5, "ABCDEFGHIJKLMNOPQRSTU");
    // The load has filled the request log; it is emptied so that an entry found later can only
    // come from the save.
    sim.clearRequests();
    form.uiSaveClick();
    // Two rows break the rule, with 16 and 21 letters, yet the message appears once.
    EXPECT_EQ(dialogs.messages, QStringList({"Длина наименования не должна превышать 15"}));
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(Positions, DeviceFailuresKeepTheRows) {
    DemoDevice();
    // 256 bytes cover both the leading 128 and the eight titles.
    const std::vector<uint8_t> before = Memory(SystemBlockOffset, 256);
    TFmPositions form(nullptr);
    form.uiLoadClick();
    SetRow(form, 1, "Новая");

    RefuseActionCall(0);
    form.uiLoadClick();
    DropActionCall(1);  // the block write after the library's read
    form.uiSaveClick();
    // One message for each failed action, in the order of the calls. The edited row must outlive
    // both, as the user would otherwise lose the typing.
    EXPECT_EQ(dialogs.messages, QStringList({Refused(SLoadError), Dropped(SUploadError)}));
    EXPECT_EQ(form.Captions()[1], "Новая");
    EXPECT_EQ(form.uiPositionList->topLevelItemCount(), PositionCount);
    EXPECT_EQ(Memory(SystemBlockOffset, 256), before);

    dialogs.messages.clear();
    DeadDevice();
    form.uiLoadClick();
    form.uiSaveClick();
    // The list was cleared before the device went dead, so the two messages are one for the load
    // and one for the save.
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const QString& m : dialogs.messages) EXPECT_TRUE(m.startsWith("Ошибка подключения ")) << m.toStdString();
    EXPECT_EQ(form.Captions()[1], "Новая");
}

TEST_F(Positions, RowsAreEditableAndTheColumnFollowsTheListWidth) {
    DemoDevice();
    TFmPositions form(nullptr);
    form.uiLoadClick();
    for (int k = 0; k < PositionCount; ++k)
        EXPECT_TRUE(form.uiPositionList->topLevelItem(k)->flags() & Qt::ItemIsEditable) << k;
    form.resize(420, 360);
    form.show();
    // Layout and resize events are queued; without handling them here the widths would still be
    // the old ones.
    QApplication::processEvents();
    EXPECT_EQ(form.uiPositionList->columnWidth(0), form.uiPositionList->viewport()->width() - 5);
    // The second size is narrower, which shows that the column shrinks with the list as well as
    // grows.
    form.resize(260, 300);
    QApplication::processEvents();
    EXPECT_EQ(form.uiPositionList->columnWidth(0), form.uiPositionList->viewport()->width() - 5);
    form.hide();
}

}  // namespace
