// Pages 4 to 9 of the check wizard against the demo terminal on 127.0.0.1:
// what each page reads on entry, what its checks refuse without touching the
// terminal, and the bytes its write leaves in the terminal's memory.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "GridTestSupport.h"
#include "WindowTestSupport.h"
#include "actions/uDeviceAction.h"
#include "core/Codepage.h"
#include "core/uCrc32.h"
#include "core/uMemData.h"
#include "core/uValidators.h"
#include "device/uDeptRecords.h"
#include "platform/grid/GridView.h"
#include "qz_vostrel.h"
#include "settings/fOFDParams.h"
#include "settings/fText.h"
#include "wizard/fValidation.h"
#include "wizard/fValidationCompany.h"
#include "wizard/fValidationDepts.h"
#include "wizard/fValidationOfd.h"
#include "wizard/fValidationRegister.h"
#include "wizard/fValidationText.h"
#include "wizard/fValidationUsers.h"

namespace {

// Runs the real wizard windows in the test process against a simulated terminal and compares three
// things after each step: the state of the page, the requests the terminal got and the bytes in
// its memory. A test usually walks to its page with WizardAt(), which enters the pages before it
// too, then edits fields, runs the page's save handler and reads the memory back. The simulator is
// shared by the cases of one test, so Restart() comes before a new case where an earlier one may
// have broken the connection, the version or the answers. Faults go in last, just before the step
// they should hit, because they are used up request by request.
constexpr uint8_t kWriteBlocks = 0xC3;
// The correction test counts both commands: a save of registration records has to arrive exactly
// once under this one and not at all under kWriteBlocks.
constexpr uint8_t kWriteFiscal = 0xC5;
// Blocks of the demo terminal's standard map.
constexpr uint32_t kFiscalBlock = 1;
// A block is 256 bytes, so its byte address is the number times 256: block 6 starts at 1536.
// sim.block() takes the number, while sim.read() and sim.write() take the byte address.
constexpr uint32_t kOrgBlock = 6;
// The user table runs over two blocks, 7 and 8: 16 slots of 32 bytes are 512 bytes.
// sim.block(kUsersBlock) gives only the first eight slots; tests that look at the service user in
// slot 9 read 512 bytes from 7 * 256 = 1792.
constexpr uint32_t kUsersBlock = 7;
// Sixteen slots of 16 bytes fill this one block exactly.
constexpr uint32_t kDeptsBlock = 9;
constexpr uint32_t kHeaderBlock = 12;
constexpr uint32_t kFooterBlock = 13;
constexpr uint32_t kOfdBlock = 14;

// A registration number that passes with the INN and factory number below.
const QByteArray kReg = "0004567890033887";
// Typed into the record editor together with kReg. The registration number is checked against this
// number and kFactory, so the three have to be changed together.
const QByteArray kInn = "7700123459";
// Reaches the wizard through SetFactoryNumber(), not through the terminal; a test that saves a
// registration has to set it before the editor runs.
const QByteArray kFactory = "1234567";

// For texts compared with what a widget shows. The literals are UTF-8, so they are converted
// explicitly.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
// For texts compared with terminal memory, which holds them in the ANSI code page and not in
// UTF-8.
QByteArray A(const char* utf8) { return platform::ToAnsi(U(utf8)); }

// Positions in pageIds(), counted from 0. The first is 3 because the welcome, system and common
// settings pages come before it. The order has to be the wizard's own: tests loop from Company to
// Register and expect index + 1 after Next.
enum PageIndex { Company = 3, Users, Depts, Text, Ofd, Register };

// Gives each test its own running simulator loaded with the demo image, plus the helpers that
// bring a wizard to a page. The members are public because OnWizardPage(), a free function, calls
// WizardAt() on the fixture.
class WizardPages : public apptest::AppFixture {
public:
    // The image is loaded before the simulator starts to listen. The port it picked goes into the
    // global DevicePort, from which the program takes it; a port of 0 means it did not start, and
    // the fatal check then keeps the test body from running.
    void SetUp() override {
        AppFixture::SetUp();
        termsim::loadDemoImage(sim);
        DevicePort = sim.start();
        ASSERT_NE(DevicePort, 0);
        DeviceAddress = QStringLiteral("127.0.0.1");
    }

    // Lets the open and the firmware gate's version request through, then
    // spoils the next `times` requests.
    void FaultAfterHandshake(termsim::Fault fault, int times, int passed = 0, uint32_t param = 0) {
        // Emptied first so that the count below holds the requests of the handshake and nothing
        // from earlier steps.
        sim.clearRequests();
        {
            // Performs one open and one version request for real to learn how many requests they
            // take, so no fixed count has to be kept here. The braces end the device action before
            // the requests are counted.
            DeviceAction device(nullptr);
            qz_vostrel_get_version_sw(device.Handle());
        }
        // With `passed` = 1 one more request after the handshake goes through. The read-back test
        // uses this to let the write succeed and have the read after it refused.
        const int n = static_cast<int>(sim.requests().size()) + passed;
        sim.clearRequests();
        // A delay of 0 ms changes nothing but uses up the first n requests, so the real fault
        // queued after it starts with request n + 1. Swapping the two calls would break the
        // handshake instead.
        sim.injectFault(termsim::Fault::Delay, n, 0);  // passed through unchanged
        sim.injectFault(fault, times, param);
    }

    // A wizard moved on to page `index` (0-based); beforeEntry runs just
    // before that page is entered.
    std::unique_ptr<TFmValidation> WizardAt(int index, const std::function<void()>& beforeEntry = {}) {
        // The walk calls next() directly, so a page whose Next button is still disabled does not
        // stop it. The pages on the way are really entered and read the terminal, but their save
        // handlers are not run.
        auto w = std::make_unique<TFmValidation>();
        for (int i = 1; i <= index; ++i) {
            // Only the last step gets the hook, so a fault set there cannot hit the entry of an
            // earlier page. An empty function counts as false, which makes the default argument do
            // nothing.
            if (i == index && beforeEntry) beforeEntry();
            w->next();
        }
        // Not an ASSERT: a fatal check returns without a value and does not compile in a function
        // that returns the wizard.
        EXPECT_EQ(w->currentId(), w->pageIds().at(index));
        return w;
    }

    // The wizard shown on its cashiers page, the built-in cashiers filled in with a click.
    std::unique_ptr<TFmValidation> ShownCashiers() {
        auto w = WizardAt(Users);
        w->show();
        // The click and the column widths need a window that is laid out and on screen. The check
        // does not stop the helper, because it has to return the wizard.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        auto& p = *static_cast<TValidationUsersPage*>(w->CurrentPage());
        QTest::mouseClick(p.uiDefUsersBtn, Qt::LeftButton);
        // Lets events posted by the fill run before a caller measures columns.
        QApplication::processEvents();
        EXPECT_EQ(p.uiUserView->model()->rowCount(), WizardUserRows);
        return w;
    }

    // Undoes what a failure case did to the simulator: queued faults, the version answer and a
    // stopped listener. It does not reload the demo image, so memory written by one case is still
    // there in the next.
    void Restart() {
        sim.clearFaults();
        sim.setVersion(2, 52, 30);
        // The port is 0 after stop(). The listener has to come back on the same port, since the
        // program still holds DevicePort from SetUp().
        if (!sim.port()) sim.start(static_cast<uint16_t>(DevicePort));
    }
};

// The cast is unchecked: the caller has to name the class that belongs to the index given to
// WizardAt(). The reference points into the wizard and ends with it.
template <typename Page>
Page& PageOf(TFmValidation& w) {
    return *static_cast<Page*>(w.CurrentPage());
}

// A click on a grid's column caption.
void ClickCaption(platform::GridView* grid, int column) {
    // Section positions are relative to the header's viewport, and the viewport is also the widget
    // that takes the mouse events, so the click goes there and not to the header itself.
    QHeaderView* header = grid->horizontalHeader();
    // Eight pixels in from the left edge keeps the click on the caption and off the border, where
    // it would count as a resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + 8, header->height() / 2));
}

// The entries of the menu a right click on a grid's column caption opens.
QStringList CaptionMenu(platform::GridView* grid, int column) {
    // As in ClickCaption(), the point is in viewport coordinates, 8 pixels into the section. The
    // event needs it a second time in screen coordinates, hence mapToGlobal().
    QWidget* sections = grid->horizontalHeader()->viewport();
    const QPoint at(grid->horizontalHeader()->sectionViewportPosition(column) + 8, sections->height() / 2);
    return apptest::MenuOpenedBy([&] {
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, sections->mapToGlobal(at));
        // sendEvent() delivers at once, so the menu opens inside the call that MenuOpenedBy()
        // watches. The event can live on the stack for the same reason.
        QApplication::sendEvent(sections, &request);
    });
}

// ---- what every page shares ------------------------------------------------------

struct PageCase {
    const char* name;
    // A PageIndex value for WizardAt(). The page may not be the last one, because the success test
    // goes on to index + 1.
    int index;
    std::function<void(TValidationPage&)> makeValid;  // after a good entry
    // Calls the page's save handler directly, so the wizard need not be shown.
    std::function<void(TValidationPage&)> save;
};

// The demo terminal's company, text and operator data pass their checks as read, so those cases
// change nothing. Its users and departments have slots without a name, which the checks refuse, so
// both lists are filled with the built-in values first. The registration page is left out: it
// saves through its record editor and has no page after it.
std::vector<PageCase> WritingPages() {
    return {
        {"company", Company, [](TValidationPage&) {},
         [](TValidationPage& p) { static_cast<TValidationCompanyPage&>(p).uiCompanySaveBtnClick(); }},
        {"users", Users, [](TValidationPage& p) { static_cast<TValidationUsersPage&>(p).uiDefUsersBtnClick(); },
         [](TValidationPage& p) { static_cast<TValidationUsersPage&>(p).uiUserSaveBtnClick(); }},
        {"depts", Depts, [](TValidationPage& p) { static_cast<TValidationDeptsPage&>(p).uiDefDeptBtnClick(); },
         [](TValidationPage& p) { static_cast<TValidationDeptsPage&>(p).uiDeptSaveBtnClick(); }},
        {"text", Text, [](TValidationPage&) {},
         [](TValidationPage& p) { static_cast<TValidationTextPage&>(p).uiTextSaveBtnClick(); }},
        {"ofd", Ofd, [](TValidationPage&) {},
         [](TValidationPage& p) { static_cast<TValidationOfdPage&>(p).uiOfdSaveBtnClick(); }},
    };
}

// Takes each page from Company to Register through three failures on entry: no connection, a
// refused version and a refused read. In all of them the page has to say why in red, keep the user
// from going on and write nothing.
TEST_F(WizardPages, EntryFailuresShowInTheSubtitleAndDisableNext) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        // Just the start of the message is compared, so a prefix ending in "-" accepts whatever
        // error number follows.
        const char* prefix;
    } failures[] = {
        {"nobody listening", [this] { sim.stop(); }, "Ошибка подключения -"},
        // The open takes the build from this answer, the gate refuses the type.
        {"firmware refused", [this] { sim.setVersionAnswer(1u << 28 | 52u << 16 | 40u); },
         "Некорректная версия ПО: 1.52.40"},
        {"read refused", [this] { FaultAfterHandshake(termsim::Fault::Refuse, 9, 0, 7); }, "Ошибка чтения -"},
    };
    for (int index = Company; index <= Register; ++index) {
        for (const auto& f : failures) {
            Restart();
            // The failure is set up in the hook, so the pages on the way are entered with a
            // terminal that answers normally.
            auto w = WizardAt(index, [&] {
                f.setUp();
                // Drops the requests of the pages passed on the way. Entering the system page
                // writes block 0, and without this line that write would make the Writes() check
                // below fail.
                sim.clearRequests();
            });
            TValidationPage& p = *w->CurrentPage();
            const std::string name = p.Title().toStdString() + ": " + f.name;
            EXPECT_TRUE(p.Subtitle().startsWith(U(f.prefix))) << name << " -> " << p.Subtitle().toStdString();
            EXPECT_EQ(p.SubtitleColor(), SubtitleRed()) << name;
            EXPECT_FALSE(p.NextEnabled()) << name;
            // The registration page is the last one, so Finish is the button that takes the user
            // on there.
            EXPECT_FALSE(w->button(index == Register ? QWizard::FinishButton : QWizard::NextButton)->isEnabled())
                << name;
            EXPECT_TRUE(Writes().empty()) << name;
        }
    }
}

// Covers the normal course of a page: entered without a message and with Next disabled, then
// saved, after which Next works and the write button is gone.
TEST_F(WizardPages, SuccessfulWriteEnablesNextAndHidesTheButton) {
    for (const PageCase& c : WritingPages()) {
        Restart();
        auto w = WizardAt(c.index);
        TValidationPage& p = *w->CurrentPage();
        // A page whose entry failed would make the rest meaningless, so a message here ends the
        // test and is printed.
        ASSERT_TRUE(p.Subtitle().isEmpty()) << c.name << ": " << p.Subtitle().toStdString();
        ASSERT_FALSE(p.NextEnabled()) << c.name;
        c.makeValid(p);
        // Plants a message so that the empty subtitle after the save proves the save cleared it.
        p.SetSubtitle(QStringLiteral("old"));
        // From here on Writes() counts only what the save itself sends.
        sim.clearRequests();
        c.save(p);
        EXPECT_TRUE(p.Subtitle().isEmpty()) << c.name << ": " << p.Subtitle().toStdString();
        EXPECT_TRUE(p.NextEnabled()) << c.name;
        EXPECT_TRUE(w->button(QWizard::NextButton)->isEnabled()) << c.name;
        EXPECT_FALSE(p.WriteButtonShown()) << c.name;
        EXPECT_FALSE(Writes().empty()) << c.name;
        w->next();
        EXPECT_EQ(w->currentId(), w->pageIds().at(c.index + 1)) << c.name;
    }
}

// The page is entered normally and the failure starts just before the save. The page has to stay
// usable: message shown, Next disabled, write button still there and the terminal's memory
// unchanged.
TEST_F(WizardPages, WriteFailuresKeepTheButtonForAnotherTry) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* prefix;
    } failures[] = {
        // Nine tries, each connection dropped before the terminal acts.
        {"write unanswered", [this] { FaultAfterHandshake(termsim::Fault::DropConnection, 9); }, "Ошибка записи -21"},
        {"firmware refused", [this] { sim.setVersionAnswer(1u << 28 | 52u << 16 | 40u); },
         "Некорректная версия ПО: 1.52.40"},
        {"nobody listening", [this] { sim.stop(); }, "Ошибка подключения -"},
    };
    for (const PageCase& c : WritingPages()) {
        for (const auto& f : failures) {
            Restart();
            auto w = WizardAt(c.index);
            TValidationPage& p = *w->CurrentPage();
            c.makeValid(p);
            // The first 16 blocks, 4096 bytes, cover all the blocks these pages write (6 to 14).
            // The copy is taken after the walk, since entering the system page writes block 0.
            const std::vector<uint8_t> before = sim.read(0, 16 * 256);
            // Has to come after makeValid() and directly before the save, because the queued
            // faults are counted in requests.
            f.setUp();
            sim.clearRequests();
            c.save(p);
            const std::string name = std::string(c.name) + ": " + f.name;
            EXPECT_TRUE(p.Subtitle().startsWith(U(f.prefix))) << name << " -> " << p.Subtitle().toStdString();
            EXPECT_FALSE(p.NextEnabled()) << name;
            EXPECT_TRUE(p.WriteButtonShown()) << name;
            EXPECT_EQ(sim.read(0, 16 * 256), before) << name;
        }
    }
}

// ---- company page ----------------------------------------------------------------

TEST_F(WizardPages, CompanyPageShowsTheOrganisationLineByLine) {
    // The terminal holds name and address each as one text with line feeds. The page splits them
    // over five fields: the demo name gives two lines, the address three, and the remaining fields
    // stay empty.
    auto w = WizardAt(Company);
    auto& p = PageOf<TValidationCompanyPage>(*w);
    EXPECT_EQ(p.uiOrgInn->text(), QStringLiteral("7700123459"));
    const char* names[5] = {"ООО «Ромашка»", "магазин «У дома»", "", "", ""};
    const char* addresses[5] = {"г. Москва,", "ул. Примерная, д. 1,", "стр. 1", "", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.uiOrgName[i]->text(), U(names[i])) << i;
        EXPECT_EQ(p.uiOrgAddr[i]->text(), U(addresses[i])) << i;
    }
    p.uiClearNameBtnClick();
    p.uiClearAddrBtnClick();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(p.uiOrgName[i]->text().isEmpty() && p.uiOrgAddr[i]->text().isEmpty());
    // The two clear buttons empty their own five lines and leave the taxpayer number alone.
    EXPECT_EQ(p.uiOrgInn->text(), QStringLiteral("7700123459"));
}

// Each case has one wrong value and valid ones beside it, so the message shows which check stopped
// the save.
TEST_F(WizardPages, CompanyPageChecksWriteNothing) {
    auto w = WizardAt(Company);
    auto& p = PageOf<TValidationCompanyPage>(*w);
    const struct {
        const char* name;
        const char* inn;
        const char* nameLine;
        const char* addrLine;
        const char* message;
    } cases[] = {
        {"11 digits", "77001234591", "A", "B", "Некорректное значение ИНН"},
        {"a letter among 10", "770012345X", "A", "B", "Некорректное значение ИНН"},
        {"blank name", "7700123459", "   ", "B", "Некорректное значение наименования"},
        {"blank address", "7700123459", "A", "", "Некорректное значение адреса"},
    };
    for (const auto& c : cases) {
        p.uiClearNameBtnClick();
        p.uiClearAddrBtnClick();
        p.uiOrgInn->setText(U(c.inn));
        // The name goes into the third line and the address into the first: the name check looks
        // at all five lines, not just the first. A line of blanks counts as empty.
        p.uiOrgName[2]->setText(U(c.nameLine));
        p.uiOrgAddr[0]->setText(U(c.addrLine));
        sim.clearRequests();
        p.uiCompanySaveBtnClick();
        EXPECT_EQ(p.Subtitle(), U(c.message)) << c.name;
        // Not even a version request was sent, so the checks run before the device is opened.
        EXPECT_TRUE(sim.requests().empty()) << c.name;
        EXPECT_FALSE(p.NextEnabled()) << c.name;
    }
}

TEST_F(WizardPages, CompanyPageWritesTrimmedInnAndJoinedLines) {
    auto w = WizardAt(Company);
    auto& p = PageOf<TValidationCompanyPage>(*w);
    p.uiOrgInn->setText(QStringLiteral(" 7700123459 "));
    p.uiClearNameBtnClick();
    p.uiOrgName[2]->setText(U("Лавка  "));
    p.uiCompanySaveBtnClick();
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    const std::vector<uint8_t> b = sim.block(kOrgBlock);
    // QByteArray made from a pointer stops at the first zero byte, so each comparison also checks
    // that the text ends where it should. The number is at offset 0 of the block, the name at 16
    // and the address at 136.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data())), QByteArray("7700123459"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data() + 16)), "\n\n" + A("Лавка"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data() + 136)), A("г. Москва,\nул. Примерная, д. 1,\nстр. 1"));
}

TEST_F(WizardPages, CompanyPageFiveFullLinesPassTheCheckButNotTheLibrary) {
    auto w = WizardAt(Company);
    auto& p = PageOf<TValidationCompanyPage>(*w);
    // Five lines of 22 characters joined by four line feeds make 5 * 22 + 4 = 114 characters. The
    // page accepts that, the write call refuses it with -4, and the page treats this like any
    // other failed write.
    for (QLineEdit* e : p.uiOrgName) e->setText(QString(22, QLatin1Char('N')));
    p.uiCompanySaveBtnClick();
    EXPECT_EQ(p.Subtitle(), U("Ошибка записи -4"));
    EXPECT_FALSE(p.NextEnabled());
    EXPECT_TRUE(p.WriteButtonShown());
}

// ---- cashiers page ---------------------------------------------------------------

TEST_F(WizardPages, UsersPageShowsTheFirstEightSlots) {
    // The terminal's table has 16 slots; the page lists the first eight, empty ones included, so a
    // row's id is its index + 1.
    auto w = WizardAt(Users);
    auto& p = PageOf<TValidationUsersPage>(*w);
    const QVector<UserRow> rows = p.Rows();
    ASSERT_EQ(rows.size(), 8);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(rows[k].id, k + 1);
    EXPECT_EQ(rows[0].name.toString(), U("Администратор"));
    EXPECT_TRUE(IsValidEan13(rows[0].barcode.toString().toLatin1())) << rows[0].barcode.toString().toStdString();
    // The twelve digits are followed by the EAN-13 check digit, which IsValidEan13() has just
    // confirmed. Here it is 6: 2 + 1 with weight 1 and 7 with weight 3 make 24, and 6 more reach
    // 30.
    EXPECT_TRUE(rows[0].barcode.toString().startsWith(QStringLiteral("200000000017")));
    EXPECT_EQ(rows[5].barcode.toString(), QString());  // a cashier without a card
    EXPECT_EQ(rows[6].name.toString(), U("Сервис"));
    EXPECT_EQ(rows[7].name.toString(), QString());  // an empty slot
}

// Follows the built-in list from the config file through the grid into memory: the page supplies
// eight cashiers and the save adds the service user as the ninth.
TEST_F(WizardPages, UsersPageWritesTheBuiltInTableAndTheServiceUser) {
    // Written before the wizard is made, so the settings are in place whenever the page reads
    // them. They replace the password hash and the first card code; the other values stay built
    // in.
    apptest::WriteAll(ConfigPath(), "[wizard]\r\nUserPasswordHash=0x12345678\r\nUserCard1=4600000000008\r\n");
    auto w = WizardAt(Users);
    auto& p = PageOf<TValidationUsersPage>(*w);
    p.uiDefUsersBtnClick();
    const QVector<UserRow> rows = p.Rows();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[0].barcode.toString(), QStringLiteral("4600000000008"));
    // The last two administrators share one card code, so equal codes do not stop the save.
    EXPECT_EQ(rows[6].barcode, rows[7].barcode);
    EXPECT_EQ(rows[4].name.toString(), U("Ст. кассир 1"));
    p.uiUserSaveBtnClick();
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();

    const std::vector<uint8_t> b = sim.read(kUsersBlock * 256, 512);
    // The hash takes bytes 25 to 28 of a slot. That address is not a multiple of four, so the
    // value is copied out with memcpy and not read through a uint32_t pointer.
    auto hashAt = [&](int slot) {
        uint32_t h = 0;
        std::memcpy(&h, b.data() + 32 * slot + 25, 4);
        return h;
    };
    // One line per slot in memory order. The seventh differs from the eighth in its flags and has
    // a hash of 0 instead of the configured one; the ninth is the service user.
    const struct {
        uint8_t role, position, flags;
        uint32_t hash;
    } want[9] = {{1, 1, 3, 0x12345678}, {1, 1, 3, 0x12345678}, {1, 1, 3, 0x12345678},
                 {1, 1, 3, 0x12345678}, {2, 2, 3, 0x12345678}, {2, 2, 3, 0x12345678},
                 {3, 6, 5, 0},          {3, 6, 3, 0x12345678}, {4, 1, 12, 0x12345678}};
    // Byte 0 of a slot is the user's number, 1 the role, 8 the flags and 29 the position. The name
    // starts at byte 10 and the hash at 25.
    for (int k = 0; k < 9; ++k) {
        const uint8_t* slot = b.data() + 32 * k;
        EXPECT_EQ(slot[0], k + 1) << k;
        EXPECT_EQ(slot[1], want[k].role) << k;
        EXPECT_EQ(slot[29], want[k].position) << k;
        EXPECT_EQ(slot[8], want[k].flags) << k;
        EXPECT_EQ(hashAt(k), want[k].hash) << k;
    }
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data() + 32 * 8 + 10)), A("АСЦ"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data() + 32 * 4 + 10)), A("Ст. кассир 1"));
    // A first byte of 0xFF marks a slot as empty. The save covers all 16 slots, so users that
    // stood behind the ninth do not remain.
    for (int k = 9; k < 16; ++k) EXPECT_EQ(b[32 * k], 0xFF) << k;
    // The service user is hidden from the cashiers window.
    EXPECT_EQ(b[32 * 8 + 8] & 0x08, 0x08);
}

TEST_F(WizardPages, UsersPageDefaultPasswordIsTheHashOfItsBuiltInPassword) {
    auto w = WizardAt(Users);
    auto& p = PageOf<TValidationUsersPage>(*w);
    // Without a hash in the config file the built-in one applies: the CRC-32 of the four
    // characters "0000", not of the number 0.
    EXPECT_EQ(LoadUserDefaults().passwordHash, CalcCrc32("0000", 4));
    for (const QByteArray& card : LoadUserDefaults().cards) EXPECT_TRUE(IsValidEan13(card)) << card.constData();
    p.uiDefUsersBtnClick();
    p.uiUserSaveBtnClick();
    ASSERT_TRUE(p.NextEnabled());
    uint32_t h = 0;
    const std::vector<uint8_t> b = sim.block(kUsersBlock);
    // Slot 1 starts at the beginning of the block, so its hash is at offset 25.
    std::memcpy(&h, b.data() + 25, 4);
    EXPECT_EQ(h, CalcCrc32("0000", 4));
}

// One cell is spoiled in an otherwise valid list. The first case spoils an early row, so the valid
// rows after it must not cover up the error.
TEST_F(WizardPages, UsersPageChecksWriteNothing) {
    auto w = WizardAt(Users);
    auto& p = PageOf<TValidationUsersPage>(*w);
    // For the code cases: 200000000001 gives 2 + 3 * 1 = 5, so its check digit is 5. The code
    // ending in 15 is therefore valid and the one ending in 16 is not.
    const struct {
        const char* name;
        int row;
        int column;  // 1 name, 2 card code
        const char* value;
        const char* message;
    } cases[] = {
        {"blank name before valid rows", 1, 1, "   ", "Некорректное имя пользователя"},
        {"twelve digits", 2, 2, "200000000001", "Некорректный штрихкод пользователя"},
        {"wrong check digit", 2, 2, "2000000000016", "Некорректный штрихкод пользователя"},
    };
    for (const auto& c : cases) {
        // Refills the whole list, which also removes the bad value the case before left in it.
        p.uiDefUsersBtnClick();
        p.memUsers->item(c.row, c.column)->setText(U(c.value));
        sim.clearRequests();
        p.uiUserSaveBtnClick();
        EXPECT_EQ(p.Subtitle(), U(c.message)) << c.name;
        EXPECT_TRUE(sim.requests().empty()) << c.name;
    }
    // A code with blanks around it is trimmed and passes.
    p.uiDefUsersBtnClick();
    p.memUsers->item(2, 2)->setText(QStringLiteral(" 2000000000015 "));
    p.uiUserSaveBtnClick();
    EXPECT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
}

// A refused read leaves the list open but empty. With no rows there is nothing for the checks to
// refuse, so the save goes through and sends just the service user.
TEST_F(WizardPages, UsersPageAfterAFailedReadWritesOnlyTheServiceUser) {
    auto w = WizardAt(Users, [this] { FaultAfterHandshake(termsim::Fault::Refuse, 9, 0, 7); });
    auto& p = PageOf<TValidationUsersPage>(*w);
    EXPECT_TRUE(p.Subtitle().startsWith(U("Ошибка чтения -")));
    EXPECT_EQ(p.memUsers->rowCount(), 0);
    // Removes what is left of the nine queued refusals, so the save meets a terminal that answers.
    sim.clearFaults();
    p.uiUserSaveBtnClick();
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    const std::vector<uint8_t> b = sim.read(kUsersBlock * 256, 512);
    // The service user moves up to the first slot because no cashiers come before it, but it keeps
    // its own number.
    EXPECT_EQ(b[0], ServiceUserNumber);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data() + 10)), A("АСЦ"));
    for (int k = 1; k < 16; ++k) EXPECT_EQ(b[32 * k], 0xFF) << k;
}

// Differs from the refused read above: here the connection itself failed, so the list was never
// opened, and both buttons have to do nothing at all.
TEST_F(WizardPages, UsersPageWithoutItsListDoesNothing) {
    auto w = WizardAt(Users, [this] { sim.stop(); });
    auto& p = PageOf<TValidationUsersPage>(*w);
    ASSERT_FALSE(p.UsersOpen());
    // The terminal can be reached again, so the empty request list below comes from the handlers
    // and not from a missing connection.
    Restart();
    sim.clearRequests();
    for (auto click : {&TValidationUsersPage::uiDefUsersBtnClick, &TValidationUsersPage::uiUserSaveBtnClick}) {
        (p.*click)();
        // The message of the failed entry stays on the page, as neither handler replaces or clears
        // it.
        EXPECT_FALSE(p.Subtitle().isEmpty());
        EXPECT_EQ(p.memUsers->rowCount(), 0);
        EXPECT_FALSE(p.NextEnabled());
    }
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// ---- departments page ----------------------------------------------------------

TEST_F(WizardPages, DeptsPageShowsSixteenSlotsAndOnlyListedValues) {
    // Slot 2: tax 7 and bits 0x41; slot 3: two bits; slot 4: no bit of 0..5.
    const uint8_t patch[][2] = {{7, 0x41}, {2, 3}, {2, 0x80}};
    // Has to happen before the page is entered, since that is when it reads. Bytes 14 and 15 of a
    // slot are the tax and the system bits; for slot 2 the address is 9 * 256 + 16 + 14 = 2334.
    for (int i = 0; i < 3; ++i) sim.write(kDeptsBlock * 256 + 16 * (i + 1) + 14, patch[i], 2);
    auto w = WizardAt(Depts);
    auto& p = PageOf<TValidationDeptsPage>(*w);
    const QVector<DeptRow> rows = p.Rows();
    ASSERT_EQ(rows.size(), 16);
    EXPECT_EQ(rows[0].name.toString(), U("Бакалея"));
    EXPECT_EQ(std::make_pair(rows[0].taxId, rows[0].taxCode), std::make_pair(2, 1));
    // Tax 7 is not in the list and is shown as 0. Of 0x41 only bits 0 to 5 count: bit 6 is dropped
    // and bit 0 remains, which gives 1.
    EXPECT_EQ(std::make_pair(rows[1].taxId, rows[1].taxCode), std::make_pair(0, 1));
    // Exactly one of bits 0 to 5 has to be set. The value 3 has two and 0x80 has none, so both
    // rows get 0, which the save refuses.
    EXPECT_EQ(rows[2].taxCode, 0);
    EXPECT_EQ(rows[3].taxCode, 0);
    EXPECT_EQ(rows[15].id, 16);
    EXPECT_EQ(rows[15].name.toString(), QString());
    EXPECT_EQ(TaxIdCaption(0), U("Неизвестно"));
    EXPECT_EQ(TaxCodeCaption(8), U("Единый налог на вмен. доход"));

    // A row the terminal gave no valid values stops the save; the grid stands on it.
    const struct {
        int row;
        const char* message;
    } stops[] = {{1, "Некорректная ставка налога"}, {8, "Некорректное имя отдела"}};
    for (const auto& s : stops) {
        // Column 2 is the tax and column 3 the system. Row 1 is repaired only for the second pass;
        // rows 2 and 3 are repaired each time so that they do not stop the save before row 8.
        if (s.row == 8) p.memDepts->item(1, 2)->setData(3, Qt::EditRole);
        for (int r = 2; r < 4; ++r) p.memDepts->item(r, 3)->setData(1, Qt::EditRole);
        sim.clearRequests();
        p.uiDeptSaveBtnClick();
        EXPECT_EQ(p.Subtitle(), U(s.message));
        // The page makes the refused row the current one, so the user sees which of the 16 is
        // meant.
        EXPECT_EQ(p.uiDeptView->currentIndex().row(), s.row);
        EXPECT_TRUE(sim.requests().empty());
    }
}

// Spoils one cell in the sixth row of the built-in list. For the system the value has to be a
// single bit of 0 to 5: 0 has no bit, 3 has two and 64 is bit 6.
TEST_F(WizardPages, DeptsPageChecksRowByRow) {
    auto w = WizardAt(Depts);
    auto& p = PageOf<TValidationDeptsPage>(*w);
    const struct {
        int column;
        QVariant value;
        const char* message;
    } cases[] = {
        {1, QStringLiteral("  "), "Некорректное имя отдела"},
        {2, 0, "Некорректная ставка налога"},
        {2, 7, "Некорректная ставка налога"},
        {3, 0, "Некорректная система налогообложения"},
        {3, 3, "Некорректная система налогообложения"},
        {3, 64, "Некорректная система налогообложения"},
    };
    for (const auto& c : cases) {
        p.uiDefDeptBtnClick();
        p.memDepts->item(5, c.column)->setData(c.value, Qt::EditRole);
        sim.clearRequests();
        p.uiDeptSaveBtnClick();
        EXPECT_EQ(p.Subtitle(), U(c.message)) << c.value.toString().toStdString();
        EXPECT_EQ(p.uiDeptView->currentIndex().row(), 5);
        EXPECT_TRUE(sim.requests().empty());
    }
}

// Unlike the cashiers' save, nothing is added here, so after a refused read the list has to be
// filled with the built-in departments first.
TEST_F(WizardPages, DeptsPageDefaultsAfterAFailedReadAreWrittenWhole) {
    auto w = WizardAt(Depts, [this] { FaultAfterHandshake(termsim::Fault::Refuse, 9, 0, 7); });
    auto& p = PageOf<TValidationDeptsPage>(*w);
    EXPECT_TRUE(p.Subtitle().startsWith(U("Ошибка чтения -")));
    EXPECT_EQ(p.memDepts->rowCount(), 0);
    sim.clearFaults();
    p.uiDefDeptBtnClick();
    EXPECT_EQ(p.memDepts->rowCount(), 16);
    // Filling the list is not enough to go on; only a successful write enables Next.
    EXPECT_FALSE(p.NextEnabled());
    p.uiDeptSaveBtnClick();
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    const std::vector<uint8_t> b = sim.block(kDeptsBlock);
    for (int n = 1; n <= 16; ++n) {
        // Byte 0 of a slot is the department's number, 1 to 12 the name, 14 the tax and 15 the
        // system. A name of 12 characters has no zero after it, which is why the length is limited
        // with qstrnlen().
        const uint8_t* slot = b.data() + 16 * (n - 1);
        EXPECT_EQ(slot[0], n);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(slot + 1), 12)
                      .left(static_cast<int>(qstrnlen(reinterpret_cast<const char*>(slot + 1), 12))),
                  A("Отдел ") + QByteArray::number(n));
        EXPECT_EQ(slot[14], 3);
        EXPECT_EQ(slot[15], 1);
    }
    // The page still belongs to the wizard after it is left, so `p` stays valid.
    w->next();
    EXPECT_EQ(p.memDepts->rowCount(), 0);  // dropped when the page is left
}

// The cashiers and the departments are written slot by slot in the order the
// terminal gave them: a click on a caption sorts neither list, shows no sort
// mark, and the header menu offers no sorting.
TEST_F(WizardPages, CaptionClicksKeepTheListsInTerminalOrderForTheWrite) {
    // The built-in cashiers in slot order. A sort by name would put "Админ. 1" first, so a changed
    // order cannot go unnoticed. The table below refers to this array, which therefore has to
    // outlive it.
    const QString users[] = {U("Кассир 1"), U("Кассир 2"), U("Кассир 3"),     U("Кассир 4"),
                             U("Ст. кассир 1"), U("Ст. кассир 2"), U("Админ. 1"), U("Админ. 2")};
    struct Case {
        const char* name;
        int index;
        std::function<platform::GridView*(TValidationPage&)> grid;
        std::function<QPushButton*(TValidationPage&)> defaults;
        // The ids as the page's own Rows() gives them, which the test compares beside what the
        // grid displays.
        std::function<QVector<int>(TValidationPage&)> ids;
        int column;  // the names
        uint32_t block;
        // Size of a slot in bytes, offset of the name in it, and the number of rows the page
        // lists.
        int slotSize, nameAt, count;
        std::function<QString(int)> slotName;  // what slot k holds
    };
    const Case cases[] = {
        {"cashiers", Users, [](TValidationPage& p) { return static_cast<TValidationUsersPage&>(p).uiUserView; },
         [](TValidationPage& p) { return static_cast<TValidationUsersPage&>(p).uiDefUsersBtn; },
         [](TValidationPage& p) {
             QVector<int> ids;
             for (const UserRow& row : static_cast<TValidationUsersPage&>(p).Rows()) ids << row.id;
             return ids;
         },
         1, kUsersBlock, 32, 10, WizardUserRows, [&users](int k) { return users[k]; }},
        {"departments", Depts, [](TValidationPage& p) { return static_cast<TValidationDeptsPage&>(p).uiDeptView; },
         [](TValidationPage& p) { return static_cast<TValidationDeptsPage&>(p).uiDefDeptBtn; },
         [](TValidationPage& p) {
             QVector<int> ids;
             for (const DeptRow& row : static_cast<TValidationDeptsPage&>(p).Rows()) ids << row.id;
             return ids;
         },
         1, kDeptsBlock, 16, 1, DeptRecordCount, [](int k) { return U("Отдел ") + QString::number(k + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = WizardAt(c.index);
        // Clicks and caption positions need a window that has been laid out.
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        TValidationPage& p = *w->CurrentPage();
        platform::GridView* grid = c.grid(p);
        QTest::mouseClick(c.defaults(p), Qt::LeftButton);
        QVector<int> terminalOrder;
        for (int k = 1; k <= c.count; ++k) terminalOrder << k;
        ASSERT_EQ(c.ids(p), terminalOrder);

        // Two clicks, because in a sorting grid the first would order the column upwards and the
        // second downwards.
        for (int click = 1; click <= 2; ++click) {
            ClickCaption(grid, c.column);
            EXPECT_EQ(c.ids(p), terminalOrder) << "click " << click;
            // Checked apart from the ids: a sort inside the grid's own model would move the
            // displayed rows and leave the page's list as it was.
            EXPECT_EQ(grid->model()->index(0, c.column).data().toString().toStdString(), c.slotName(0).toStdString())
                << "click " << click;
            EXPECT_FALSE(grid->horizontalHeader()->isSortIndicatorShown()) << "click " << click;
        }
        const QStringList menu = CaptionMenu(grid, c.column);
        // Without this the loop below would also pass if no menu had opened.
        EXPECT_FALSE(menu.isEmpty());
        for (const char* sorting : {"Сортировать по возрастанию", "Сортировать по убыванию", "Отменить сортировку"})
            EXPECT_FALSE(menu.contains(U(sorting))) << sorting;

        QTest::mouseClick(p.WriteButton(), Qt::LeftButton);
        ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
        // Both lists take 256 bytes here: 8 cashiers of 32 or 16 departments of 16. The service
        // user behind the cashiers is not read.
        const std::vector<uint8_t> b = sim.read(c.block * 256, uint32_t(c.slotSize * c.count));
        for (int k = 0; k < c.count; ++k) {
            const char* slot = reinterpret_cast<const char*>(b.data() + c.slotSize * k);
            EXPECT_EQ(uint8_t(slot[0]), k + 1) << "slot " << k;
            EXPECT_EQ(platform::FromAnsi(QByteArray(slot + c.nameAt, int(qstrnlen(slot + c.nameAt, 12)))).toStdString(),
                      c.slotName(k).toStdString())
                << "slot " << k;
        }
    }
}

// The cashiers grid sized as a user sizes it: "Имя" dragged far to the
// right, a double-click on its border, a best fit of both columns, the
// wizard narrowed to 300 px, a drag there and the wizard wide again: both
// columns stay in sight.
TEST_F(WizardPages, CashiersGridKeepsBothColumnsInSightWhateverTheUserSizes) {
    auto w = ShownCashiers();
    auto& p = PageOf<TValidationUsersPage>(*w);
    apptest::SizeColumnsAsAUser(w.get(), p.uiUserView, 1);
}

// The card codes keep room for the widest of them, as numbers do: "Имя"
// dragged far to the right takes the room the codes leave, and no code is cut.
TEST_F(WizardPages, CashiersGridKeepsTheCardCodesWholeWhenTheNamesWiden) {
    auto w = ShownCashiers();
    auto& p = PageOf<TValidationUsersPage>(*w);
    QHeaderView* header = p.uiUserView->horizontalHeader();
    const int names = header->sectionSize(1);
    // A drag as wide as the whole grid asks for more room than there is, so the column has to stop
    // where the codes need theirs.
    apptest::DragColumnBorder(header, 1, p.uiUserView->viewport()->width());
    QApplication::processEvents();
    EXPECT_GT(header->sectionSize(1), names) << "the names took room";
    const auto [whole, cut] = apptest::WholeAndCut(p.uiUserView, 2);
    // Guards the next check: with no code on view there would be no cut one either.
    EXPECT_GT(whole, 0);
    EXPECT_EQ(cut, 0) << "card codes cut";
}

// ---- texts page ------------------------------------------------------------------

TEST_F(WizardPages, TextPageShowsTrimmedTextsInFiveLines) {
    // Shows both texts, then saves with the header cleared. One save writes both blocks, so the
    // footer has to come out the same as it was read.
    auto w = WizardAt(Text);
    auto& p = PageOf<TValidationTextPage>(*w);
    const char* header[5] = {"ООО «Ромашка»", "Продукты у дома", "Добро пожаловать!", "", ""};
    const char* footer[5] = {"Спасибо за покупку!", "Ждём вас снова", "тел. 8-800-000-00-00", "", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.uiHeader[i]->text(), U(header[i])) << i;
        EXPECT_EQ(p.uiFooter[i]->text(), U(footer[i])) << i;
    }
    p.uiClearHeaderBtnClick();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(p.uiHeader[i]->text().isEmpty());
    EXPECT_EQ(p.uiFooter[0]->text(), U(footer[0]));
    // Five empty lines write a block of zeros.
    p.uiTextSaveBtnClick();
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    EXPECT_EQ(sim.block(kHeaderBlock), std::vector<uint8_t>(256, 0));
    const QByteArray footerText = A("Спасибо за покупку!\nЖдём вас снова\nтел. 8-800-000-00-00");
    const std::vector<uint8_t> f = sim.block(kFooterBlock);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.data())), footerText);
}

TEST_F(WizardPages, TextPageKeepsFiveLinesAndLongTerminalLinesWhole) {
    // Seven lines, the first of 40 characters; an empty line first is lost to the trim.
    const QByteArray header = "\n" + QByteArray(40, 'L') + "\n2\n3\n4\n5\n6\n7";
    std::vector<uint8_t> block(256, 0);
    std::memcpy(block.data(), header.constData(), static_cast<size_t>(header.size()));
    sim.write(kHeaderBlock * 256, block.data(), 256);
    auto w = WizardAt(Text);
    auto& p = PageOf<TValidationTextPage>(*w);
    EXPECT_EQ(p.uiHeader[0]->text(), QString(40, QLatin1Char('L')));
    EXPECT_EQ(p.uiHeader[4]->text(), QStringLiteral("5"));
    p.uiTextSaveBtnClick();
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    const std::vector<uint8_t> b = sim.block(kHeaderBlock);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data())), QByteArray(40, 'L') + "\n2\n3\n4\n5");
}

TEST_F(WizardPages, TextPageCutsATextLongerThanItsBlock) {
    // 302 bytes are cut to 256, which leaves no room for a closing zero: a text that fills the
    // block ends where the block ends. A shorter one is padded with zeros, two characters with 254
    // of them.
    const QByteArray text = QByteArray(300, 'x') + "yz";
    const QByteArray block = ReceiptTextBlock(text);
    EXPECT_EQ(block.size(), 256);
    EXPECT_EQ(block, text.left(256));
    EXPECT_EQ(ReceiptTextBlock("ab"), QByteArray("ab") + QByteArray(254, '\0'));
}

TEST_F(WizardPages, TextPageFailedHeaderWriteKeepsTheFooter) {
    auto w = WizardAt(Text);
    auto& p = PageOf<TValidationTextPage>(*w);
    // Changed on the page so that a footer write, if one were sent, would show in the memory.
    p.uiFooter[0]->setText(QStringLiteral("new"));
    const std::vector<uint8_t> footer = sim.block(kFooterBlock);
    // The nine drops cover the tries for the header, which is written first. The save has to give
    // up there and not go on to the footer.
    FaultAfterHandshake(termsim::Fault::DropConnection, 9);
    p.uiTextSaveBtnClick();
    EXPECT_TRUE(p.Subtitle().startsWith(U("Ошибка записи -"))) << p.Subtitle().toStdString();
    EXPECT_EQ(sim.block(kFooterBlock), footer);
}

// ---- operator page ---------------------------------------------------------------

TEST_F(WizardPages, OfdPageShowsTheOperatorSettings) {
    auto w = WizardAt(Ofd);
    auto& p = PageOf<TValidationOfdPage>(*w);
    EXPECT_EQ(p.uiOfdAddr->text(), QStringLiteral("kkt.ofd.example"));
    EXPECT_EQ(p.uiOfdPort->text(), QStringLiteral("7777"));
    EXPECT_EQ(p.uiTimerC->text(), QStringLiteral("60"));
    EXPECT_EQ(p.uiTimerQ->text(), QStringLiteral("300"));
    EXPECT_EQ(p.uiSite->text(), QStringLiteral("check.ofd.example"));
    EXPECT_EQ(p.uiOFDInn->text(), QStringLiteral("7700654322"));
}

// Needs no fixture, since CheckOfdValues() works on plain values without a window or terminal. An
// empty result means they pass.
TEST(WizardOfdRules, ChecksInTheirOrder) {
    const struct {
        const char* name;
        const char* address;
        // Fractions are possible because the fields allow them. The port may be 1 to 65535 and
        // both timers 3 to 32767; 0.9 and 2.99 are refused and not rounded up into the range.
        double port, timerQ, timerC;
        const char* site;
        const char* inn;
        const char* message;  // null: passes
    } cases[] = {
        {"valid", "ofd.example", 7777, 300, 60, "check.example", "7700654322", nullptr},
        {"limits that pass", "a", 65535, 32767, 3, "b", "770012345606", nullptr},
        {"port 1", "a", 1, 3, 32767, "b", "7700654322", nullptr},
        {"blank address", "  ", 7777, 300, 60, "check.example", "7700654322", "Некорректное значение адреса ОФД"},
        {"port 0", "a", 0, 300, 60, "b", "7700654322", "Некорректное значение порта ОФД"},
        {"port 0.9", "a", 0.9, 300, 60, "b", "7700654322", "Некорректное значение порта ОФД"},
        {"port 65536", "a", 65536, 300, 60, "b", "7700654322", "Некорректное значение порта ОФД"},
        {"poll 2.99", "a", 80, 2.99, 60, "b", "7700654322", "Некорректное значение таймера опроса ФН"},
        {"poll 32768", "a", 80, 32768, 60, "b", "7700654322", "Некорректное значение таймера опроса ФН"},
        {"connection 2", "a", 80, 3, 2, "b", "7700654322", "Некорректное значение таймера соединения с ОФД"},
        {"blank site", "a", 80, 3, 3, " ", "7700654322", "Некорректное значение адреса сайта ОФД"},
        {"11-digit INN", "a", 80, 3, 3, "b", "77006543221", "Некорректное значение ИНН ОФД"},
    };
    for (const auto& c : cases) {
        OfdPageValues v;
        const QString got = CheckOfdValues(U(c.address), c.port, c.timerQ, c.timerC, U(c.site), U(c.inn), v);
        EXPECT_EQ(got, c.message ? U(c.message) : QString()) << c.name;
    }
}

TEST_F(WizardPages, OfdPageWritesWholeNumbersAndTrimmedTexts) {
    auto w = WizardAt(Ofd);
    auto& p = PageOf<TValidationOfdPage>(*w);
    p.uiOfdAddr->setText(QStringLiteral("  ofd.example  "));
    // Typed key by key, as a user would, over the selected old value. The port "80.9" has to
    // arrive as 80: the fraction is cut off, not rounded.
    for (const auto& [edit, keys] : {std::pair{p.uiOfdPort, "80.9"}, {p.uiTimerQ, "3"}, {p.uiTimerC, "32767"}}) {
        edit->selectAll();
        QTest::keyClicks(edit, keys);
    }
    p.uiOFDInn->setText(QStringLiteral(" 770012345606 "));
    p.uiOfdSaveBtnClick();
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    const std::vector<uint8_t> b = sim.block(kOfdBlock);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.data())), QByteArray("ofd.example"));
    // Numbers are stored low byte first, so 80 is 0x50 at offset 64 and 0 at 65. The connection
    // timer at 66 comes before the polling timer at 68, the reverse of the order in
    // CheckOfdValues().
    EXPECT_EQ(b[64] | b[65] << 8, 80);
    EXPECT_EQ(b[66] | b[67] << 8, 32767);
    EXPECT_EQ(b[68] | b[69] << 8, 3);
    // The taxpayer number is packed two digits to a byte: 770012345606 becomes 77 00 12 34 56 06.
    // It takes bytes 134 to 139, the last of the operator's 140.
    const uint8_t inn[6] = {0x77, 0x00, 0x12, 0x34, 0x56, 0x06};
    EXPECT_EQ(0, std::memcmp(b.data() + 134, inn, 6));
    // Bytes past the operator's 140 stay the terminal's.
    EXPECT_EQ(b[200], 0xFF);
}

// ---- registration page -------------------------------------------------------------

class RegisterPage : public WizardPages {
public:
    std::unique_ptr<TFmValidation> Open(const std::function<void()>& beforeEntry = {}) {
        auto w = WizardAt(Register, beforeEntry);
        // The terminal is not asked for this number here, and without it the editor's check of
        // kReg has nothing that fits.
        w->SetFactoryNumber(kFactory);
        // Set to zero so that the tests do not spend time in the page's pause.
        Page(*w).FSettleMs = 0;
        return w;
    }
    static TValidationRegisterPage& Page(TFmValidation& w) { return PageOf<TValidationRegisterPage>(w); }
    // Looks the column up by field name, so the tests do not depend on the order of the fields.
    static QString Cell(const TValidationRegisterPage& p, int row, const char* field) {
        return p.memReg->DisplayText(row, p.memReg->FieldIndex(QString::fromLatin1(field)));
    }
    // Rows count from 0. The correction opens its editor on the record of the current row, so this
    // chooses which one is shown.
    void Focus(TValidationRegisterPage& p, int row) {
        p.uiRegisterView->setCurrentIndex(p.uiRegisterView->model()->index(row, 2));
    }
    // An editor run that types a valid record dated `moment` and saves.
    static std::function<int(TFmRegEdit&)> Typing(const QDateTime& moment, int* runs = nullptr) {
        // Stands in for the user at the dialog: the page calls it through FRunEditor and takes the
        // returned result. The moment is copied because the function outlives this call; the
        // counter is only pointed to and has to live as long.
        return [moment, runs](TFmRegEdit& e) {
            if (runs) ++*runs;
            e.uiRegKKT->setText(QString::fromLatin1(kReg));
            e.uiOrgInn->setText(QString::fromLatin1(kInn));
            e.uiFDReg->setText(QStringLiteral("123"));
            e.uiDate->setDate(moment.date());
            e.uiTime->setTime(moment.time());
            e.uiR43_T[0]->setChecked(true);
            e.uiSaveBtnClick();
            // A result of 1 means the editor accepted the record. If it refused, the dialog is
            // closed as a user would close it, so the page sees a cancelled edit.
            if (e.result() != 1) e.uiCloseBtn->click();
            return e.result();
        };
    }
};

TEST_F(RegisterPage, ShowsTheSixteenRecords) {
    // Slot 3: type 17 with date bytes that form no date.
    uint8_t odd[6] = {17, 31, 2, 20, 10, 0};
    // Records are 64 bytes, so slot 3 starts at 256 + 128 = 384. The bytes after the type are day,
    // month, year, hour and minute: 31 February 2020, 10:00.
    sim.write(kFiscalBlock * 256 + 64 * 2, odd, 6);
    auto w = Open();
    auto& p = Page(*w);
    ASSERT_EQ(p.memReg->rowCount(), 16);
    EXPECT_EQ(Cell(p, 0, "REC_TYPE"), U("Регистрация"));
    EXPECT_EQ(Cell(p, 0, "DATE_TIME"), QStringLiteral("15.03.2021 10:30"));
    EXPECT_EQ(Cell(p, 0, "KKTREG"), QStringLiteral("0004567890012345"));
    EXPECT_EQ(Cell(p, 0, "ORGINN"), QStringLiteral("7700123459"));
    EXPECT_EQ(Cell(p, 0, "FDREG"), QStringLiteral("9999078900012345"));
    EXPECT_EQ(Cell(p, 2, "REC_TYPE"), U("Неизв."));
    // A date that cannot be formed is shown as the zero of the date count, 30.12.1899. An empty
    // slot is different: its date has no value at all.
    EXPECT_EQ(Cell(p, 2, "DATE_TIME"), QStringLiteral("30.12.1899 00:00"));
    EXPECT_EQ(Cell(p, 3, "REC_TYPE"), U("<Пусто>"));
    EXPECT_FALSE(p.memReg->Value(3, QStringLiteral("DATE_TIME")).isValid());
    EXPECT_EQ(p.memReg->Value(15, QStringLiteral("ID")).toInt(), 16);
    const int closed = p.memReg->FieldIndex(QStringLiteral("CLOSED"));
    const QAbstractItemModel* view = p.uiRegisterView->model();
    EXPECT_EQ(view->index(0, closed).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(view->index(1, closed).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(p.uiRegisterView->currentIndex().row(), 0);
    // The wizard is not shown in this test, so isVisible() is false for the button in any case;
    // isHidden() tells whether the button itself was taken away.
    EXPECT_TRUE(w->button(QWizard::FinishButton)->isVisible() || !w->button(QWizard::FinishButton)->isHidden());
    EXPECT_FALSE(w->button(QWizard::FinishButton)->isEnabled());
    EXPECT_FALSE(w->button(QWizard::NextButton)->isVisible());
}

// The registration list never sorts: a caption click leaves its order, its
// current record and its header as they were.
TEST_F(RegisterPage, CaptionClickNeitherSortsNorMarksTheHeader) {
    auto w = Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto& p = Page(*w);
    // The current row is not the first, so a click that reset it to the top would be seen.
    Focus(p, 2);
    const int id = p.memReg->FieldIndex(QStringLiteral("ID"));
    for (const char* field : {"REC_TYPE", "DATE_TIME", "KKTREG"}) {
        SCOPED_TRACE(field);
        ClickCaption(p.uiRegisterView, p.memReg->FieldIndex(QString::fromLatin1(field)));
        EXPECT_FALSE(p.uiRegisterView->horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(p.uiRegisterView->currentIndex().row(), 2);
        // The ids have to run from 1 to 16 from top to bottom, which holds only while no row has
        // moved.
        for (int r = 0; r < 16; ++r) EXPECT_EQ(p.uiRegisterView->model()->index(r, id).data().toInt(), r + 1) << r;
    }
}

// The registration numbers and the taxpayer number keep room for themselves,
// as numbers do: "Дата" dragged far to the right cuts none of them.
TEST_F(RegisterPage, RegistrationNumbersStayWholeWhenTheDatesWiden) {
    auto w = Open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto& p = Page(*w);
    QHeaderView* header = p.uiRegisterView->horizontalHeader();
    const int dates = p.memReg->FieldIndex(QStringLiteral("DATE_TIME"));
    const int was = header->sectionSize(dates);
    // Dragged by the full width of the grid, more than the date column can get while the three
    // number columns keep their room.
    apptest::DragColumnBorder(header, dates, p.uiRegisterView->viewport()->width());
    QApplication::processEvents();
    EXPECT_GT(header->sectionSize(dates), was) << "the dates took room";
    for (const char* field : {"KKTREG", "ORGINN", "FDREG"}) {
        const auto [whole, cut] =
            apptest::WholeAndCut(p.uiRegisterView, p.memReg->FieldIndex(QString::fromLatin1(field)));
        EXPECT_GT(whole, 0) << field;
        EXPECT_EQ(cut, 0) << field;
    }
}

// Corrects from the second record and checks where the result lands: the save does not change that
// slot but writes all 16 again, the new record first and the rest empty.
TEST_F(RegisterPage, CorrectionGoesIntoTheFirstSlotWithTheFiscalWriteCommand) {
    auto w = Open();
    auto& p = Page(*w);
    Focus(p, 1);
    QByteArray shownFd;
    // Takes the number the editor opened with before Typing() overwrites it.
    p.FRunEditor = [&](TFmRegEdit& e) {
        shownFd = platform::ToAnsi(e.uiFDReg->text());
        return Typing(QDateTime(QDate(2021, 9, 1), QTime(0, 0)))(e);
    };
    sim.clearRequests();
    p.uiCorrectBtnClick();
    EXPECT_EQ(shownFd, QByteArray("9999078902004567"));  // the focused row's record
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    EXPECT_TRUE(p.Subtitle().isEmpty());
    // Build 30 takes registration records only through the fiscal write.
    EXPECT_EQ(sim.countRequests(kWriteFiscal), 1u);
    EXPECT_EQ(sim.countRequests(kWriteBlocks), 0u);
    for (const termsim::Request& r : sim.requests())
        if (r.command == kWriteFiscal) {
            ASSERT_GE(r.args.size(), 2u);
            // The write starts at block 1 and is 4 blocks long: 16 records of 64 bytes are 1024
            // bytes, sent in one request.
            EXPECT_EQ(r.args[0], kFiscalBlock);
            EXPECT_EQ(r.args[1], 4u);
        }
    const std::vector<uint8_t> mem = sim.read(kFiscalBlock * 256, 1024);
    // The record's type, then day, month, year without the century, hour and minute: 1 September
    // 2021, 00:00.
    const uint8_t head[6] = {193, 1, 9, 21, 0, 0};
    EXPECT_EQ(0, std::memcmp(mem.data(), head, 6));
    EXPECT_EQ(0, std::memcmp(mem.data() + 6, kReg.constData(), 16));
    EXPECT_EQ(0, std::memcmp(mem.data() + 27, kInn.constData(), 10));
    // The number is stored in 16 bytes filled up with blanks, so "123" is followed by 13 of them.
    // The read-back below shows these blanks too.
    EXPECT_EQ(0, std::memcmp(mem.data() + 40, "123             ", 16));
    EXPECT_EQ(mem[57], 3);  // the row's own bits, one more ticked
    // The last byte of a record is the XOR of the 63 before it, so a changed field also changes
    // byte 63.
    uint8_t x = 0;
    for (int i = 0; i < 63; ++i) x ^= mem[i];
    EXPECT_EQ(mem[63], x);
    for (int k = 1; k < 16; ++k) EXPECT_EQ(mem[64 * k], 0xFF) << k;
    // Read back: the record in row 1, the rest empty.
    EXPECT_EQ(Cell(p, 0, "KKTREG"), QString::fromLatin1(kReg));
    EXPECT_EQ(Cell(p, 0, "FDREG"), QStringLiteral("123             "));
    for (int row = 1; row < 16; ++row) EXPECT_EQ(Cell(p, row, "REC_TYPE"), U("<Пусто>")) << row;
    // isVisibleTo() tells whether the button would show if its page did, which works although the
    // wizard is not on screen.
    EXPECT_FALSE(p.uiCorrectBtn->isVisibleTo(&p));
    EXPECT_TRUE(w->button(QWizard::FinishButton)->isEnabled());
    // Finish ends the wizard.
    w->button(QWizard::FinishButton)->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(RegisterPage, Build29IsRefusedAtTheOpenAndGetsNoRecords) {
    auto w = Open();
    auto& p = Page(*w);
    p.FRunEditor = Typing(QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
    // Changed after the page was entered, so the entry read still passes and only the correction
    // meets build 29.
    sim.setVersion(2, 52, 29);
    const std::vector<uint8_t> before = sim.read(kFiscalBlock * 256, 1024);
    sim.clearRequests();
    p.uiCorrectBtnClick();
    EXPECT_EQ(p.Subtitle(), U("Ошибка подключения -101"));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(sim.read(kFiscalBlock * 256, 1024), before);
    EXPECT_TRUE(p.uiCorrectBtn->isEnabled());
    EXPECT_FALSE(p.NextEnabled());
}

// The allowed dates run from 1 September 2016, 00:00 to 1 September 2021, 00:00. Other tests save
// both ends with success; here the minutes just outside are refused, as is an editor closed
// without saving.
TEST_F(RegisterPage, NothingIsWrittenWithoutACorrection) {
    const struct {
        const char* name;
        std::function<int(TFmRegEdit&)> run;
        // Whether the editor reports the refusal in a message box. The page's subtitle stays empty
        // either way.
        bool editorMessage;
    } cases[] = {
        {"closed",
         [](TFmRegEdit& e) {
             e.uiCloseBtn->click();
             return e.result();
         },
         false},
        {"a minute too late", Typing(QDateTime(QDate(2021, 9, 1), QTime(0, 1))), true},
        {"before the window", Typing(QDateTime(QDate(2016, 8, 31), QTime(23, 59))), true},
    };
    for (const auto& c : cases) {
        auto w = Open();
        auto& p = Page(*w);
        p.FRunEditor = c.run;
        // The messages collect over the cases, so each one starts with an empty list.
        dialogs.messages.clear();
        sim.clearRequests();
        p.uiCorrectBtnClick();
        EXPECT_TRUE(sim.requests().empty()) << c.name;
        EXPECT_TRUE(p.Subtitle().isEmpty()) << c.name;
        EXPECT_FALSE(p.NextEnabled()) << c.name;
        EXPECT_TRUE(p.uiCorrectBtn->isEnabled() && !p.uiCorrectBtn->isHidden()) << c.name;
        EXPECT_EQ(dialogs.messages, c.editorMessage ? QStringList{U("Некорректные дата/время")} : QStringList())
            << c.name;
    }
}

TEST_F(RegisterPage, AnEmptyRowOpensTheEditorEmptyAndIsWrittenAsARegistration) {
    auto w = Open();
    auto& p = Page(*w);
    // Row 7 is one of the empty slots, yet the new record is expected in the first slot, as with a
    // filled row.
    Focus(p, 7);
    bool emptyShown = false;
    p.FRunEditor = [&](TFmRegEdit& e) {
        emptyShown = e.uiRegKKT->text().isEmpty() && e.uiOrgInn->text().isEmpty() && e.uiFDReg->text().isEmpty() &&
                     !e.uiClosed->isChecked() && !e.uiR43_T[0]->isChecked();
        return Typing(QDateTime(QDate(2016, 9, 1), QTime(0, 0)))(e);
    };
    p.uiCorrectBtnClick();
    EXPECT_TRUE(emptyShown);
    ASSERT_TRUE(p.NextEnabled()) << p.Subtitle().toStdString();
    EXPECT_EQ(sim.block(kFiscalBlock)[0], 193);
}

// The two halves differ in how far the save gets. When the write fails the memory is unchanged and
// the button stays enabled; when only the read-back fails the records are already stored and the
// button is disabled. Next stays disabled in both.
TEST_F(RegisterPage, WriteAndReadBackFailures) {
    {
        auto w = Open();
        auto& p = Page(*w);
        p.FRunEditor = Typing(QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
        const std::vector<uint8_t> before = sim.read(kFiscalBlock * 256, 1024);
        FaultAfterHandshake(termsim::Fault::DropConnection, 9);
        p.uiCorrectBtnClick();
        EXPECT_EQ(p.Subtitle(), U("Ошибка записи -21"));
        EXPECT_TRUE(p.uiCorrectBtn->isEnabled());
        EXPECT_FALSE(p.NextEnabled());
        EXPECT_EQ(sim.read(kFiscalBlock * 256, 1024), before);
    }
    {
        auto w = Open();
        auto& p = Page(*w);
        p.FRunEditor = Typing(QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
        // The write goes through; the read-back is refused.
        FaultAfterHandshake(termsim::Fault::Refuse, 9, 1, 7);
        p.uiCorrectBtnClick();
        EXPECT_TRUE(p.Subtitle().startsWith(U("Ошибка чтения -"))) << p.Subtitle().toStdString();
        EXPECT_FALSE(p.uiCorrectBtn->isEnabled());
        EXPECT_FALSE(p.NextEnabled());
        EXPECT_EQ(sim.block(kFiscalBlock)[0], 193);  // the terminal holds the new records
    }
}

TEST_F(RegisterPage, AFailedReadLeavesNothingToCorrect) {
    auto w = Open([this] { FaultAfterHandshake(termsim::Fault::Refuse, 9, 0, 7); });
    auto& p = Page(*w);
    // The terminal answers again, so it is the empty list that keeps the editor from opening and
    // not the connection.
    sim.clearFaults();
    EXPECT_EQ(p.memReg->rowCount(), 0);
    int runs = 0;
    p.FRunEditor = Typing(QDateTime(QDate(2020, 1, 1), QTime(9, 0)), &runs);
    sim.clearRequests();
    p.uiCorrectBtnClick();
    // Counted because an editor that opened and was then cancelled would also leave no requests.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace

// ---- a taxpayer number pasted with blanks around it --------------------------------

// Clicks into the field, selects all it holds and pastes `text` with Ctrl+V.
void PasteOver(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    // With everything selected the paste replaces the old number. Inserted beside it, the text
    // would run into the field's length limit.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Takes the whole way a user takes: the blanks are gone as soon as the text is pasted, and a click
// on the button stores the twelve digits packed into six bytes.
TEST_F(WizardPages, OfdPageTakesAPastedInnWithBlanksAroundAndWritesItWithout) {
    auto w = WizardAt(Ofd);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto& p = PageOf<TValidationOfdPage>(*w);
    PasteOver(p.uiOFDInn, QStringLiteral(" 770065432112 "));
    EXPECT_EQ(p.uiOFDInn->text().toStdString(), "770065432112");
    QTest::mouseClick(p.uiOfdSaveBtn, Qt::LeftButton);
    EXPECT_TRUE(p.Subtitle().isEmpty()) << p.Subtitle().toStdString();
    EXPECT_TRUE(p.NextEnabled());
    const std::vector<uint8_t> b = sim.block(kOfdBlock);
    const uint8_t inn[6] = {0x77, 0x00, 0x65, 0x43, 0x21, 0x12};
    EXPECT_EQ(0, std::memcmp(b.data() + 134, inn, 6));
}

// A window holding a field: it opens the window into `window` and gives the field.
using FieldOpener = std::function<QLineEdit*(std::unique_ptr<QWidget>& window)>;

// Makes an opener for a window that is built on its own. `field` is a pointer to member, so one
// template serves each form class that has such a field.
template <typename Form>
FieldOpener InWindow(QLineEdit* Form::*field) {
    return [field](std::unique_ptr<QWidget>& window) {
        auto form = std::make_unique<Form>(nullptr);
        // Taken before the move, after which `form` is empty. The pointer stays good because only
        // the ownership changes and the form itself does not move.
        QLineEdit* edit = (*form).*field;
        window = std::move(form);
        return edit;
    };
}

// The same for a field on a wizard page: the wizard becomes the window. The fixture is held by
// reference, so the opener may be used only while its test runs. `index` has to be the position of
// Page.
template <typename Page>
FieldOpener OnWizardPage(WizardPages& test, int index, QLineEdit* Page::*field) {
    return [&test, index, field](std::unique_ptr<QWidget>& window) {
        auto w = test.WizardAt(index);
        QLineEdit* edit = PageOf<Page>(*w).*field;
        window = std::move(w);
        return edit;
    };
}

// Every field whose taxpayer number is taken without the blanks around it
// drops them from a paste before its limit of 12 cuts it.
TEST_F(WizardPages, TaxpayerNumberPastedWithBlanksAroundKeepsItsDigits) {
    const struct {
        const char* what;
        FieldOpener open;
    } fields[] = {
        {"wizard, ИНН ОФД", OnWizardPage(*this, Ofd, &TValidationOfdPage::uiOFDInn)},
        {"wizard, ИНН предприятия", OnWizardPage(*this, Company, &TValidationCompanyPage::uiOrgInn)},
        {"Настройки ОФД, ИНН ОФД", InWindow(&TFmOFDParams::uiOFDInn)},
        {"Тексты, ИНН предприятия", InWindow(&TFmText::uiOrgInn)},
    };
    // The first paste is 14 characters long. Cut to 12 before the blanks are dropped, it would
    // keep a blank and only 11 digits.
    const struct {
        const char* pasted;
        const char* shown;
    } pastes[] = {
        {" 770065432112 ", "770065432112"},
        {"\t7700654322\r\n", "7700654322"},
        {"  7700654321129  ", "770065432112"},  // over the limit without its blanks too
    };
    for (const auto& f : fields) {
        for (const auto& paste : pastes) {
            SCOPED_TRACE(std::string(f.what) + " <- \"" + paste.pasted + "\"");
            Restart();
            dialogs.bells = 0;
            // Owns the opened window for one paste, so each starts with a fresh field. It has to
            // outlive `field`, which points into it.
            std::unique_ptr<QWidget> window;
            QLineEdit* field = f.open(window);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            PasteOver(field, QString::fromLatin1(paste.pasted));
            EXPECT_EQ(field->text().toStdString(), paste.shown);
            // The paste is taken without the bell, even when its thirteenth digit is cut off.
            EXPECT_EQ(dialogs.bells, 0);
        }
    }
}

namespace {

// ---- the Enter key through the whole wizard ------------------------------------

// Enter where the user's keys go.
void PressEnter(QWidget& window) {
    // Keys go to the focused widget, as on a real desktop; the window is used only if nothing has
    // the focus.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_Return);
}

// Used in failure messages: where Enter leads depends on the focus, so a wrong page is explained
// by naming the widget that had it. A hidden button is marked as such.
std::string FocusName() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return "nothing";
    if (auto* b = qobject_cast<QAbstractButton*>(focus))
        return "button \"" + b->text().toStdString() + (b->isVisible() ? "\"" : "\", hidden");
    return focus->metaObject()->className();
}

// A real mouse click and not a handler call: it can move the focus as a user's click does, and a
// disabled button does not react to it.
void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

class WizardKeys : public RegisterPage {
public:
    // Writes of the memory map (block 0) the terminal received.
    int MemoryMapWrites() const {
        // Writes() gives the block numbers of the writes received, so the zeros among them are
        // counted.
        const std::vector<uint32_t> writes = Writes();
        return static_cast<int>(std::count(writes.begin(), writes.end(), 0u));
    }
};

// Walks the whole wizard with Enter, once for each way of leaving the welcome page. On a page that
// is not ready Enter has to do nothing; on a ready one it goes to the next page, and on the last
// it finishes.
TEST_F(WizardKeys, EnterGoesOnlyForwardAndTheSystemAreaIsCheckedOnce) {
    // What makes each page after the system page ready to go on, as the user does it.
    const struct {
        const char* title;
        // Does what the page asks of the user with real clicks. The entries have to stand in the
        // wizard's order, since the loop compares each title with the page it has reached.
        std::function<void(TFmValidation&)> makeReady;
    } pages[] = {
        {"Базовые настройки", [](TFmValidation& w) { Click(w.uiCommonPage->uiCommonSaveBtn); }},
        {"Реквизиты компании", [](TFmValidation& w) { Click(PageOf<TValidationCompanyPage>(w).uiCompanySaveBtn); }},
        {"Пользователи",
         [](TFmValidation& w) {
             Click(PageOf<TValidationUsersPage>(w).uiDefUsersBtn);
             Click(PageOf<TValidationUsersPage>(w).uiUserSaveBtn);
         }},
        {"Отделы",
         [](TFmValidation& w) {
             Click(PageOf<TValidationDeptsPage>(w).uiDefDeptBtn);
             Click(PageOf<TValidationDeptsPage>(w).uiDeptSaveBtn);
         }},
        {"Тексты", [](TFmValidation& w) { Click(PageOf<TValidationTextPage>(w).uiTextSaveBtn); }},
        {"Настройки ОФД", [](TFmValidation& w) { Click(PageOf<TValidationOfdPage>(w).uiOfdSaveBtn); }},
        {"Регистрационная информация",
         [](TFmValidation& w) {
             auto& p = PageOf<TValidationRegisterPage>(w);
             p.FSettleMs = 0;
             p.FRunEditor = Typing(QDateTime(QDate(2021, 9, 1), QTime(0, 0)));
             Click(p.uiCorrectBtn);
         }},
    };
    // How the user leaves the welcome page.
    const struct {
        const char* what;
        std::function<void(TFmValidation&)> start;
    } starts[] = {
        {"Next clicked", [](TFmValidation& w) { Click(w.button(QWizard::NextButton)); }},
        {"Enter", [](TFmValidation& w) { PressEnter(w); }},
        {"Enter with the focus on Cancel",
         [](TFmValidation& w) {
             // Enter has to lead forward even from here and must not press Cancel.
             w.button(QWizard::CancelButton)->setFocus();
             PressEnter(w);
         }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        // Restores the connection and version only; the second and third walk find the memory as
        // the walk before left it.
        Restart();
        TFmValidation w;
        w.show();
        w.activateWindow();
        // The focus belongs to the active window. Without waiting for that, focusWidget() could be
        // null and the keys would miss the button a user would press.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        sim.clearRequests();
        start.start(w);
        ASSERT_EQ(w.CurrentPage(), w.uiSystemPage) << "focus on " << FocusName();
        // Entering the system page writes the memory map once. The same count at the end shows
        // that none of the later Enter presses ran that check again.
        EXPECT_EQ(MemoryMapWrites(), 1);

        // Leaves the system page, which needs no further action, for the first page of the table.
        PressEnter(w);
        for (const auto& page : pages) {
            SCOPED_TRACE(page.title);
            ASSERT_EQ(w.CurrentPage()->Title().toStdString(), page.title) << "focus on " << FocusName();
            // Nothing written yet: Enter leaves the page as it is.
            const size_t writes = Writes().size();
            PressEnter(w);
            ASSERT_EQ(w.CurrentPage()->Title().toStdString(), page.title) << "focus on " << FocusName();
            EXPECT_EQ(Writes().size(), writes);
            // Has to be set before the registration step, where the editor checks kReg.
            w.SetFactoryNumber(kFactory);
            page.makeReady(w);
            ASSERT_TRUE(w.CurrentPage()->NextEnabled()) << w.CurrentPage()->Subtitle().toStdString();
            // After the registration page this presses Finish, which the checks behind the loop
            // rely on.
            PressEnter(w);
        }
        // Finish closed the wizard.
        EXPECT_FALSE(w.isVisible()) << "focus on " << FocusName();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(MemoryMapWrites(), 1);
    }
}

}  // namespace
