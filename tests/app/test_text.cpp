// The organisation and receipt texts window: lines in and out of the fixed
// editors, the three writes and their bytes on the terminal, the failures of
// each device action, and the main window's command that reads first.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

#include "core/Codepage.h"
#include "platform/TypedLength.h"
#include "settings/fText.h"
#include "test_depts_support.h"

using namespace apptest;

namespace {

// The organisation's number, name and address share one block, while the receipt header and footer
// have a block each, all counted from SystemBlockNo. The tests use these numbers both to look into
// the simulator's memory and to name the writes they expect.
constexpr uint32_t OrgBlockNo = SystemBlockNo + 1;
constexpr uint32_t HeaderBlockNo = SystemBlockNo + 7;
constexpr uint32_t FooterBlockNo = SystemBlockNo + 8;

// Expected texts are typed as UTF-8 literals and converted here, because the editors compose one
// byte per character and the results are compared byte for byte.
QByteArray Ansi(const char* utf8) { return platform::ToAnsi(QString::fromUtf8(utf8)); }

QStringList Texts(const QVector<QLineEdit*>& edits) {
    QStringList out;
    for (QLineEdit* e : edits) out.append(e->text());
    return out;
}

// Editors past the end of the list are emptied, so Type(w.uiHeader, {"H"}) leaves a header of one
// line. The text goes in through setText, not through key presses, so the typing limits are not
// what these calls exercise.
void Type(const QVector<QLineEdit*>& edits, const QStringList& lines) {
    for (int k = 0; k < edits.size(); ++k) edits[k]->setText(k < lines.size() ? lines[k] : QString());
}

// ---- rules -----------------------------------------------------------------

TEST(TextRules, ReceiptBlockTakesAtMostTheBlock) {
    // The lengths sit on both sides of the limit: 256 characters fill the block with no zero after
    // them and are still accepted, 257 are refused.
    const struct {
        int length;
        bool fits;
    } cases[] = {{0, true}, {137, true}, {255, true}, {256, true}, {257, false}, {400, false}};
    for (const auto& c : cases) {
        char block[ReceiptBlockSize];
        // The filler is neither 'x' nor zero, so a byte that ComposeReceiptBlock forgets to set
        // shows up in the loop below, for a refused text too.
        std::memset(block, 0x55, sizeof block);
        const QByteArray text(c.length, 'x');
        EXPECT_EQ(ComposeReceiptBlock(text, block), c.fits) << c.length;
        // Text from byte 0, zeros after it; a refused text leaves a zero block.
        const int n = c.fits ? c.length : 0;
        for (int i = 0; i < ReceiptBlockSize; ++i) ASSERT_EQ(block[i], i < n ? 'x' : '\0') << c.length << " at " << i;
    }
}

TEST(TextRules, EditorsComposeWhatTheTerminalGets) {
    // Blank lines after the last filled one vanish, while a blank line between filled ones stays
    // as an empty line, so "Один", "", "Три" gives two line feeds in a row. Name lines lose their
    // trailing blanks only, since leading ones may be layout; the taxpayer number loses blanks on
    // both sides.
    const struct {
        const char* what;
        QStringList name;
        QString inn;
        QByteArray wantName;
        QByteArray wantInn;
    } cases[] = {
        {"all lines blank", {"", " ", "\t", "", "  "}, "", "", ""},
        {"lines 1 and 3: the blank line 2 stays",
         {"Один", "", "Три", "", ""},
         "7700123459",
         Ansi("Один\n\nТри"),
         "7700123459"},
        {"trailing blanks go, leading ones stay",
         {"  Альфа  ", " Бета\t", "", "", ""},
         " 123 ",
         Ansi("  Альфа\n Бета"),
         "123"},
        {"five full lines",
         {QString(22, 'a'), QString(22, 'b'), QString(22, 'c'), QString(22, 'd'), QString(22, 'e')},
         "",
         QByteArray(22, 'a') + '\n' + QByteArray(22, 'b') + '\n' + QByteArray(22, 'c') + '\n' + QByteArray(22, 'd') +
             '\n' + QByteArray(22, 'e'),
         ""},
    };
    for (const auto& c : cases) {
        TFmText w(nullptr);
        Type(w.uiOrgName, c.name);
        w.uiOrgInn->setText(c.inn);
        const OrgTexts t = w.ComposeTexts();
        EXPECT_EQ(t.name, c.wantName) << c.what;
        EXPECT_EQ(t.inn, c.wantInn) << c.what;
    }
}

TEST(TextRules, FillSplitsEachTextIntoItsEditors) {
    TFmText w(nullptr);
    // Seven name lines go to five editors, the address has a carriage return before its line feed,
    // the header is empty, and the footer is a full block in one line. Each argument thus tests a
    // different edge of the splitting.
    w.FillControls(" 7727 ", Ansi("A\nB\nC\nD\nE\nF\nG"), "one\r\ntwo", "", QByteArray(256, 'h'));
    EXPECT_EQ(w.uiOrgInn->text(), " 7727 ");  // shown as loaded
    // Lines past the fifth are not shown, and a save writes only the lines shown.
    EXPECT_EQ(Texts(w.uiOrgName), QStringList({"A", "B", "C", "D", "E"}));
    // Composing reads the editors, not the text that was loaded, so F and G are gone from what a
    // save would send.
    EXPECT_EQ(w.ComposeTexts().name, "A\nB\nC\nD\nE");
    // The split is made at the line feed alone, so the carriage return stays as the last character
    // of the first line.
    EXPECT_EQ(Texts(w.uiOrgAddr), QStringList({"one\r", "two", "", "", ""}));
    EXPECT_EQ(Texts(w.uiHeader), QStringList({"", "", "", "", "", ""}));
    // A block without a line feed is one line, shown whole beyond the typing limit.
    EXPECT_EQ(w.uiFooter[0]->text(), QString(256, 'h'));
    EXPECT_EQ(w.ComposeTexts().footer, QByteArray(256, 'h'));
}

TEST(TextRules, TypingStopsAtTheLineWidthButLoadedLinesStayWhole) {
    TFmText w(nullptr);
    // Simulated key presses take the same path as a user's typing, so the limit applies: of 30
    // characters the first 22 stay, and of 14 digits in the number the first 12.
    QTest::keyClicks(w.uiHeader[0], QString(30, 'x'));
    EXPECT_EQ(w.uiHeader[0]->text(), QString(ReceiptLineLength, 'x'));
    QTest::keyClicks(w.uiOrgInn, QStringLiteral("12345678901234"));
    EXPECT_EQ(w.uiOrgInn->text(), "123456789012");

    w.FillControls("", "", "", QByteArray(30, 'y'), "");
    QLineEdit* line = w.uiHeader[0];
    EXPECT_EQ(line->text().size(), 30);
    line->setFocus();
    // The cursor goes to the end with nothing selected, so Backspace removes exactly one character
    // and 30 become 29.
    line->end(false);
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(line->text().size(), 29);  // may shrink
    QTest::keyClicks(line, QStringLiteral("zz"));
    EXPECT_EQ(line->text().size(), 29);  // but not grow back
    // Clearing also ends the allowance that the long loaded line had: of the 25 characters typed
    // next, 22 stay, not 29.
    w.uiClearHeaderBtnClick();
    QTest::keyClicks(line, QString(25, 'q'));
    EXPECT_EQ(line->text(), QString(ReceiptLineLength, 'q'));
}

TEST(TextRules, PasteLongerThanTheLimitIsCutToIt) {
    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    const struct {
        const char* what;
        bool inn;       // the taxpayer number (12), else a receipt line (22)
        QString shown;  // as the program put it in
        int cursor;     // -1: the whole text selected
        QString pasted;
        QString after;
        int cursorAfter;
    } cases[] = {
        {"30 characters into an empty line", false, "", 0, thirty, thirty.left(22), 22},
        {"15 digits into the taxpayer number", true, "", 0, "770065431234567", "770065431234", 12},
        {"into the middle of a line the paste's end goes", false, "abc", 1, QString(25, 'X'),
         "a" + QString(19, 'X') + "bc", 20},
        {"over the whole line selected", false, QString(22, 'q'), -1, thirty, thirty.left(22), 22},
        {"into a full line nothing goes", false, QString(22, 'q'), 22, "xyz", QString(22, 'q'), 22},
        {"a loaded line over the limit does not grow", false, QString(30, 'y'), 30, "z", QString(30, 'y'), 30},
        {"a paste that fits goes whole", true, "77", 2, "0065", "770065", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFmText w(nullptr);
        w.show();
        QLineEdit* edit = c.inn ? w.uiOrgInn : w.uiHeader[0];
        // The starting text goes in as the program loads it, which may exceed the limit; the case
        // with 30 characters in a 22-character line depends on that.
        platform::SetLimitedText(edit, c.shown);
        edit->setFocus();
        if (c.cursor < 0)
            edit->selectAll();
        else
            edit->setCursorPosition(c.cursor);
        // The clipboard is shared by the whole application, so it is filled anew right before each
        // paste.
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text().toStdString(), c.after.toStdString());
        EXPECT_EQ(edit->cursorPosition(), c.cursorAfter);
    }
}

TEST(TextRules, EnterInALinePressesNoButton) {
    TFmText w(nullptr);
    w.FillControls("1", "n1\nn2", "a1", "h1", "f1");
    // A Qt dialog that gets Enter presses its default button only if that button is visible, so
    // with a hidden window this test could pass without proving anything.
    w.show();
    for (QLineEdit* line : {w.uiOrgInn, w.uiOrgName[1], w.uiFooter[0]}) {
        line->setFocus();
        QTest::keyClick(line, Qt::Key_Return);
    }
    // A pressed clear or load button would change the name lines, and a pressed close button would
    // hide the window; the two checks cover both kinds.
    EXPECT_EQ(Texts(w.uiOrgName), QStringList({"n1", "n2", "", "", ""}));
    EXPECT_TRUE(w.isVisible());
}

TEST(TextRules, ClearButtonsEmptyTheirOwnGroupOnly) {
    const struct {
        const char* what;
        void (TFmText::*click)();
        int group;  // 0 name, 1 address, 2 header, 3 footer
    } cases[] = {
        {"name", &TFmText::uiClearNameBtnClick, 0},
        {"address", &TFmText::uiClearAddrBtnClick, 1},
        {"header", &TFmText::uiClearHeaderBtnClick, 2},
        {"footer", &TFmText::uiClearFooterBtnClick, 3},
    };
    for (const auto& c : cases) {
        TFmText w(nullptr);
        // All four groups get text, so that clearing the wrong one is noticed. The name fills its
        // first, second and fifth editors, so a clear that stops early leaves something behind.
        w.FillControls("1", "n1\nn5\n\n\nn5", "a1\n\na3", "h1\nh2\nh3\nh4\nh5\nh6", "f1");
        (w.*c.click)();
        const QVector<QLineEdit*> groups[] = {w.uiOrgName, w.uiOrgAddr, w.uiHeader, w.uiFooter};
        for (int g = 0; g < 4; ++g) {
            // The joined text is empty only when every editor of the group is. For the other
            // groups a non-empty result shows that they were not cleared, not that each line is
            // unchanged.
            const QString joined = Texts(groups[g]).join(QString());
            if (g == c.group)
                EXPECT_TRUE(joined.isEmpty()) << c.what;
            else
                EXPECT_FALSE(joined.isEmpty()) << c.what << " touched group " << g;
        }
        // The taxpayer number belongs to none of the four groups, so no clear button may touch it.
        EXPECT_EQ(w.uiOrgInn->text(), "1") << c.what;
    }
}

// ---- window against the demo terminal ------------------------------------

class TextWindow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        UseDemoDevice();
    }
    // Reads the simulator's memory directly, past the window and its device actions, so the
    // expected bytes do not depend on the code being tested.
    QByteArray Block(uint32_t n) const {
        const auto b = sim.block(n);
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
    }
    // Shorter bytes are filled with zeros and longer ones cut, so the buffer has ReceiptBlockSize
    // bytes. The write takes termsim::kBlockSize bytes from it, so that size must not be the
    // larger of the two.
    void PutBlock(uint32_t n, const QByteArray& bytes) {
        QByteArray b = bytes.leftJustified(ReceiptBlockSize, '\0', true);
        sim.write(n * termsim::kBlockSize, b.constData(), termsim::kBlockSize);
    }
    // First block of every write request, in order.
    std::vector<uint32_t> Writes() const {
        std::vector<uint32_t> out;
        // Reads are passed over, so a load before the save adds nothing to the list. A write
        // without arguments is skipped before its first argument is looked at.
        for (const auto& r : sim.requests())
            if (r.command == CmdWriteBlocks && !r.args.empty()) out.push_back(r.args[0]);
        return out;
    }
    // A 256-byte block of the text and zeros.
    static QByteArray Padded(const QByteArray& text) { return text.leftJustified(ReceiptBlockSize, '\0', true); }
    // A failed ASSERT ends this helper but not the test that called it; the messages are added to
    // the output so that the cause can be seen there.
    void Load(TFmText& w) {
        w.uiImportBtnClick();
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    }
};

TEST_F(TextWindow, LoadShowsTheDemoTexts) {
    TFmText w(nullptr);
    Load(w);
    EXPECT_EQ(w.uiOrgInn->text(), "7700123459");
    EXPECT_EQ(Texts(w.uiOrgName), QStringList({"ООО «Ромашка»", "магазин «У дома»", "", "", ""}));
    EXPECT_EQ(Texts(w.uiOrgAddr), QStringList({"г. Москва,", "ул. Примерная, д. 1,", "стр. 1", "", ""}));
    // The three blanks before the first header line are part of the stored text and must survive
    // loading.
    EXPECT_EQ(Texts(w.uiHeader), QStringList({"   ООО «Ромашка»", "Продукты у дома", "Добро пожаловать!", "", "", ""}));
    EXPECT_EQ(Texts(w.uiFooter),
              QStringList({"Спасибо за покупку!", "Ждём вас снова", "тел. 8-800-000-00-00", "", "", ""}));
    EXPECT_EQ(w.uiHeader[0]->font().family(), "Lucida Console");
    // The picture is an extra for looking at the window; without the variable nothing is shown or
    // saved, and no check depends on it.
    if (qEnvironmentVariableIsSet("VOSTREL_SNAPSHOT_DIR")) {
        w.show();
        w.grab().save(qEnvironmentVariable("VOSTREL_SNAPSHOT_DIR") + "/texts.png");
    }
}

TEST_F(TextWindow, SaveRightAfterLoadWritesTheSameTexts) {
    // The blocks are copied before anything is loaded, so the comparison at the end covers the
    // whole round trip from bytes to editors and back, padding included.
    const QByteArray org = Block(OrgBlockNo), header = Block(HeaderBlockNo), footer = Block(FooterBlockNo);
    TFmText w(nullptr);
    Load(w);
    sim.clearRequests();
    w.uiExportBtnClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    // One write request per block, in a fixed order. The tests of failing writes rely on this
    // order to tell which blocks were already written.
    EXPECT_EQ(Writes(), std::vector<uint32_t>({OrgBlockNo, HeaderBlockNo, FooterBlockNo}));
    EXPECT_EQ(Block(OrgBlockNo), org);
    EXPECT_EQ(Block(HeaderBlockNo), header);
    EXPECT_EQ(Block(FooterBlockNo), footer);
}

TEST_F(TextWindow, EditedTextsReachTheirBlocks) {
    TFmText w(nullptr);
    Load(w);
    w.uiOrgInn->setText("  770098765448 ");
    Type(w.uiOrgName, {"ИП Иванов", "", "Лавка  ", "", ""});
    w.uiClearAddrBtnClick();
    Type(w.uiHeader, {"", "  Добро пожаловать", "", "", "", ""});
    w.uiClearFooterBtnClick();
    w.uiExportBtnClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));

    // The expected block is built by hand: the number from byte 0, the name from byte 16, zeros
    // elsewhere, since the address was cleared. Each replace swaps equally many bytes, so the
    // block keeps its 256.
    QByteArray org(ReceiptBlockSize, '\0');
    org.replace(0, 12, "770098765448");
    const QByteArray name = Ansi("ИП Иванов\n\nЛавка");
    org.replace(16, name.size(), name);
    EXPECT_EQ(Block(OrgBlockNo), org);
    // The blank first line is followed by a filled one, so it is sent as a leading line feed and
    // the blanks that start the second line stay.
    EXPECT_EQ(Block(HeaderBlockNo), Padded(Ansi("\n  Добро пожаловать")));
    EXPECT_EQ(Block(FooterBlockNo), Padded(""));
}

TEST_F(TextWindow, FullBlockHeaderIsShownWholeAndKeptOnSave) {
    // A block without a single zero byte has no end mark, so the loading code must stop at the
    // block's size by itself.
    PutBlock(HeaderBlockNo, QByteArray(ReceiptBlockSize, 'Z'));
    TFmText w(nullptr);
    Load(w);
    EXPECT_EQ(w.uiHeader[0]->text(), QString(ReceiptBlockSize, 'Z'));
    w.uiExportBtnClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    EXPECT_EQ(Block(HeaderBlockNo), QByteArray(ReceiptBlockSize, 'Z'));
}

TEST_F(TextWindow, TextsTheTerminalRefusesWriteNothing) {
    const struct {
        const char* what;
        std::function<void(TFmText&)> edit;
    } cases[] = {
        // 5 x 22 characters and 4 line feeds: 114 bytes, over the terminal's 110.
        {"name of 114 bytes", [](TFmText& w) { Type(w.uiOrgName, QStringList(5, QString(22, QChar(0x0416)))); }},
        {"address of 114 bytes", [](TFmText& w) { Type(w.uiOrgAddr, QStringList(5, QString(22, 'a'))); }},
        {"INN of 13 characters", [](TFmText& w) { w.uiOrgInn->setText("1234567890123"); }},
        // A loaded long line and typed lines together overflow the block.
        {"footer over its block",
         [](TFmText& w) {
             // 250 characters, a line feed and the 9 of "more text" make 260 bytes, over the
             // block's 256. The other texts are short, so the footer alone is the reason for the
             // refusal.
             w.FillControls("1", "n", "a", "h", QByteArray(250, 'f'));
             w.uiFooter[1]->setText("more text");
         }},
    };
    for (const auto& c : cases) {
        const QByteArray org = Block(OrgBlockNo), header = Block(HeaderBlockNo), footer = Block(FooterBlockNo);
        TFmText w(nullptr);
        Load(w);
        c.edit(w);
        sim.clearRequests();
        w.uiExportBtnClick();
        EXPECT_EQ(dialogs.messages, QStringList({"Ошибка выгрузки данных -4"})) << c.what;
        // In the footer case the organisation and header texts are acceptable and come first in
        // the order, yet they are not sent either: all texts are judged before the first write.
        EXPECT_TRUE(Writes().empty()) << c.what;
        EXPECT_EQ(Block(OrgBlockNo), org) << c.what;
        EXPECT_EQ(Block(HeaderBlockNo), header) << c.what;
        EXPECT_EQ(Block(FooterBlockNo), footer) << c.what;
        dialogs.messages.clear();
    }
}

TEST_F(TextWindow, NameOfExactlyTheLimitIsWritten) {
    TFmText w(nullptr);
    Load(w);
    // 22 + 1 + 22 + 1 + 22 + 1 + 22 + 1 + 18 = 110 bytes.
    Type(w.uiOrgName, {QString(22, 'a'), QString(22, 'b'), QString(22, 'c'), QString(22, 'd'), QString(18, 'e')});
    w.uiExportBtnClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    // Takes one byte more than the 110 of the name, to see that a zero follows the longest name
    // allowed.
    EXPECT_EQ(Block(OrgBlockNo).mid(16, 111), w.ComposeTexts().name + '\0');
}

TEST_F(TextWindow, FailuresShowTheirMessageAndKeepTheEditors) {
    // Calls are counted from 0 in the order organisation, header, footer, for reads and writes
    // alike. A save that fails at call 2 has therefore already written two blocks.
    const struct {
        const char* what;
        int failingCall;  // call of the action that fails (after the open)
        bool save;
        std::vector<uint32_t> written;  // blocks written before the failure
        const char* message;
    } cases[] = {
        {"organisation read", 0, false, {}, "Ошибка загрузки данных "},
        {"header read", 1, false, {}, "Ошибка загрузки данных "},
        {"footer read", 2, false, {}, "Ошибка загрузки данных "},
        {"organisation write", 0, true, {}, "Ошибка выгрузки данных "},
        {"header write", 1, true, {OrgBlockNo}, "Ошибка выгрузки данных "},
        {"footer write", 2, true, {OrgBlockNo, HeaderBlockNo}, "Ошибка выгрузки данных "},
    };
    for (const auto& c : cases) {
        TFmText w(nullptr);
        Load(w);
        // Edits that a load would overwrite and a save would write.
        w.uiOrgInn->setText("111");
        Type(w.uiHeader, {"H"});
        Type(w.uiFooter, {"F"});
        // A write's status is not looked at: a write fails through a broken
        // reply (the terminal has carried it out all the same).
        FailActionCall(sim, c.failingCall, c.save ? termsim::Fault::BadCrc : termsim::Fault::Refuse);
        if (c.save)
            w.uiExportBtnClick();
        else
            w.uiImportBtnClick();
        ASSERT_TRUE(OneFailureMessage(dialogs.messages, c.message)) << c.what;
        // Refused writes are logged too; only those before the failure went through.
        std::vector<uint32_t> attempted = c.written;
        // The failing write is in the log as well, so its block is added to those written before
        // it: with {OrgBlockNo} already written, the header's block is the one that fails.
        if (c.save)
            attempted.push_back(c.written.size() == 0   ? OrgBlockNo
                                : c.written.size() == 1 ? HeaderBlockNo
                                                        : FooterBlockNo);
        EXPECT_EQ(Writes(), attempted) << c.what;
        // The editors must keep the edits even when the footer read fails after two good reads, so
        // a load may fill them only once all three reads have succeeded.
        EXPECT_EQ(w.uiOrgInn->text(), "111") << c.what;
        EXPECT_EQ(w.uiHeader[0]->text(), "H") << c.what;
        EXPECT_EQ(w.uiFooter[0]->text(), "F") << c.what;
        dialogs.messages.clear();
        // A write with a broken reply still changed the terminal's memory, so both the fault and
        // the blocks are reset before the next case loads.
        sim.clearFaults();
        termsim::loadDemoImage(sim);
    }
}

TEST_F(TextWindow, PartOfASaveStaysWrittenWhenALaterWriteFails) {
    TFmText w(nullptr);
    Load(w);
    w.uiOrgInn->setText("7700246813");
    Type(w.uiFooter, {"Новый подвал"});
    const QByteArray footer = Block(FooterBlockNo);
    // Calls count from 0, so the organisation write goes through, the header write fails and the
    // footer is not reached.
    FailActionCall(sim, 1, termsim::Fault::BadCrc);  // the header write
    w.uiExportBtnClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Ошибка выгрузки данных -24"}));
    // The length of 11 takes in the literal's closing zero: ten digits and the zero after them
    // must be in the block. The new number stays there although the save as a whole failed.
    EXPECT_EQ(Block(OrgBlockNo).left(11), QByteArray("7700246813", 11));
    EXPECT_EQ(Block(FooterBlockNo), footer);
}

TEST_F(TextWindow, FailedOpenIsAnUploadErrorOnSaveAndAConnectErrorOnLoad) {
    TFmText w(nullptr);
    Load(w);
    sim.stop();
    // The order matters for the checks below: message 0 comes from the save, message 1 from the
    // load.
    w.uiExportBtnClick();
    w.uiImportBtnClick();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Ошибка выгрузки данных ")) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[1].startsWith("Ошибка подключения ")) << dialogs.messages[1].toStdString();
    // The same connection code in both.
    EXPECT_EQ(dialogs.messages[0].section(' ', -1), dialogs.messages[1].section(' ', -1));
    EXPECT_NE(dialogs.messages[1], "Ошибка подключения 0");
    EXPECT_EQ(w.uiOrgInn->text(), "7700123459");
}

TEST_F(TextWindow, CommandReadsTheTextsAndHandsThemToTheWindow) {
    PutBlock(FooterBlockNo, QByteArray(ReceiptBlockSize, 'F'));
    auto main = NewMain();
    sim.clearRequests();
    // The texts are copied into these lists while the window is open and compared after the
    // command has returned.
    QStringList name, footer;
    ExpectOneWindow<TFmText>([&] { main->cmTextsClick(); }, main.get(), "Тексты",
                             [&](TFmText& t) {
                                 name = Texts(t.uiOrgName);
                                 footer = Texts(t.uiFooter);
                             });
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(name, QStringList({"ООО «Ромашка»", "магазин «У дома»", "", "", ""}));
    // A footer filling its whole block arrives as a 256-character text.
    EXPECT_EQ(footer[0], QString(ReceiptBlockSize, 'F'));
    // Opening the window may read the terminal but must not change it.
    EXPECT_TRUE(Writes().empty());
}

TEST_F(TextWindow, CommandOpensNoWindowWhenItsReadFails) {
    auto main = NewMain();
    // The case with the terminal off has to stay last: the loop clears faults after each case but
    // does not start the simulator again.
    const struct {
        const char* what;
        int failingCall;  // -1: the terminal is off
        const char* message;
    } cases[] = {
        {"organisation read", 0, "Ошибка загрузки данных "},
        {"header read", 1, "Ошибка загрузки данных "},
        {"footer read", 2, "Ошибка загрузки данных "},
        {"terminal off", -1, "Ошибка подключения "},
    };
    for (const auto& c : cases) {
        if (c.failingCall >= 0)
            FailActionCall(sim, c.failingCall);
        else
            sim.stop();
        // The count of windows opened must be 0: a failed read ends the command with its message,
        // before any window with empty or partial texts appears.
        EXPECT_EQ(RunWithModal([&] { main->cmTextsClick(); }, nullptr), 0) << c.what;
        EXPECT_TRUE(OneFailureMessage(dialogs.messages, c.message)) << c.what;
        dialogs.messages.clear();
        sim.clearFaults();
    }
}

}  // namespace
