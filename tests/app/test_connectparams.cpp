// The connection settings window: the saved list and config.ini, typed
// addresses checked against the simulator, the discovery wait, the take-over
// of results, and the main window's "Настройки" command.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "actions/uDeviceAction.h"
#include "core/IniFile.h"
#include "platform/IpAddressEdit.h"
#include "settings/fConnectParams.h"
#include "test_connectparams_support.h"

namespace {

using apptest::PasteByMenu;
using apptest::ReadAll;
using apptest::WriteAll;

// Checks the rules of the saved connection list on plain string lists, then the settings window
// built on them. The window reads the list from config.ini when it is created and writes it back
// when it is destroyed, so tests that look at the file first let the form go out of scope. The
// ping and the broadcast address are replaced by functions, and the device is a simulator on the
// loopback address. Tests of the window's logic call its handlers directly, while those of the
// address field show the window and send it mouse and key events.
TEST(ConnectionList, KeyIsTheTextBeforeTheFirstBlank) {
    const struct {
        const char* entry;
        const char* key;
    } cases[] = {
        {"10.0.0.5 (777)", "10.0.0.5"},
        {"10.0.0.5", "10.0.0.5"},
        {"10.0.0.5  (1) (2)", "10.0.0.5"},
        {"", ""},
        {" (1)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectionKey(c.entry), c.key) << c.entry;
}

TEST(ConnectionList, SameKeyReplacedInPlaceOthersAppended) {
    const struct {
        QStringList before;
        QString entry;
        QStringList after;
    } cases[] = {
        {{}, "10.0.0.1 (1)", {"10.0.0.1 (1)"}},
        {{"10.0.0.1 (1)", "10.0.0.2 (2)"}, "10.0.0.1 (9)", {"10.0.0.1 (9)", "10.0.0.2 (2)"}},
        {{"10.0.0.1 (1)"}, "10.0.0.10 (3)", {"10.0.0.1 (1)", "10.0.0.10 (3)"}},
        // Only the first of two entries with the same key is replaced.
        {{"10.0.0.1 (1)", "10.0.0.1 (2)"}, "10.0.0.1", {"10.0.0.1", "10.0.0.1 (2)"}},
        // Keys are compared as case-sensitive text.
        {{"host (1)"}, "HOST (2)", {"host (1)", "HOST (2)"}},
    };
    for (const auto& c : cases) {
        QStringList list = c.before;
        AddOrReplaceConnection(list, c.entry);
        EXPECT_EQ(list, c.after) << c.entry.toStdString();
    }
}

// Fixture for the window tests. The functions and ports it sets outlive a single test, so TearDown
// puts them back; each test writes its own settings file before it creates a form.
class ConnectParams : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // No test here may probe a real interface.
        SetBroadcastAddressFunction([] { return QStringList{QStringLiteral("127.0.0.1")}; });
    }
    void TearDown() override {
        // The overrides are undone before the base class takes its part down. Without this, the
        // port one test picked for its responder would still be in force in the next.
        SetBroadcastAddressFunction({});
        SetDiscoveryPorts(DiscoveryPort, DiscoveryPort);
        AppFixture::TearDown();
    }
    // A settings file with the simulator as device and these saved entries.
    void WriteConfig(const QStringList& entries) {
        // Entries are numbered from 1, so {"a", "b"} becomes connection1=a and connection2=b. An
        // empty list writes no section at all, which is how the file looks after the last entry is
        // deleted.
        QByteArray extra = "[connections]\r\n";
        for (int i = 0; i < entries.size(); ++i)
            extra += "connection" + QByteArray::number(i + 1) + "=" + entries[i].toUtf8() + "\r\n";
        WriteLoopbackConfig(entries.isEmpty() ? QByteArray() : extra);
        // Must follow the write, so that the parameters loaded are those of this test's file.
        LoadDeviceParams();
    }
    // Reads the list from the file and not from a form, so changes made in an open window show up
    // here after that window is destroyed.
    QStringList SavedEntries() {
        QStringList list;
        LoadConnections(list);
        return list;
    }
    void PingAnswers(bool answers) {
        // Each address is noted before the fixed answer is returned, so pinged also holds the
        // hosts that did not answer. A test can thereby tell a refused address from one that was
        // tried and failed.
        SetPingHostFunction([this, answers](const QString& address) {
            pinged.append(address);
            return answers;
        });
    }
    QStringList pinged;
};

TEST_F(ConnectParams, ListIsReadOnCreationAndWrittenRenumberedOnDestruction) {
    // The key names are irregular on purpose: the entries are taken by their values in file order,
    // and come back as connection1 to connection3. The section [other] is there to show that the
    // rewrite leaves the rest of the file alone.
    WriteLoopbackConfig("[connections]\r\na=10.0.0.1 (1)\r\nconnection7=10.0.0.2 (2)\r\n[other]\r\nk=v\r\n");
    {
        TFmConnectParams form(nullptr);
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Настройка подключения"));
        EXPECT_EQ(form.Addresses(), QStringList({"10.0.0.1 (1)", "10.0.0.2 (2)"}));
        EXPECT_EQ(form.uiAddrEdit->text(), "0.0.0.0");
        EXPECT_TRUE(form.uiProgressBar->isHidden());
        form.AddOrReplaceAddress("10.0.0.3 (3)");
    }
    // The file is opened after the inner scope has ended, because the form's destructor does the
    // writing. Read any earlier, it would still hold the names a and connection7.
    platform::IniFile ini(ConfigPath());
    EXPECT_EQ(ini.ReadSection("connections"), QStringList({"connection1", "connection2", "connection3"}));
    EXPECT_EQ(SavedEntries(), QStringList({"10.0.0.1 (1)", "10.0.0.2 (2)", "10.0.0.3 (3)"}));
    EXPECT_EQ(ini.ReadString("other", "k", ""), "v");
    EXPECT_EQ(ini.ReadString("device", "address", ""), "127.0.0.1");
}

TEST_F(ConnectParams, DeleteSelectedThenAllLeavesNoSection) {
    WriteConfig({"10.0.0.1 (1)", "10.0.0.2 (2)", "10.0.0.3 (3)"});
    {
        TFmConnectParams form(nullptr);
        form.pmDeleteAddrClick();  // nothing selected: nothing deleted
        EXPECT_EQ(form.Addresses().size(), 3);
        form.uiAddrList->setCurrentRow(1);
        form.pmDeleteAddrClick();
        EXPECT_EQ(form.Addresses(), QStringList({"10.0.0.1 (1)", "10.0.0.3 (3)"}));
    }
    EXPECT_EQ(SavedEntries(), QStringList({"10.0.0.1 (1)", "10.0.0.3 (3)"}));
    {
        TFmConnectParams form(nullptr);
        form.pmDeleteAllClick();
        EXPECT_TRUE(form.Addresses().isEmpty());
    }
    EXPECT_FALSE(platform::IniFile(ConfigPath()).SectionExists("connections"));
    // The text search covers the section header as well as any connectionN key left behind
    // elsewhere, since both contain "connection".
    EXPECT_FALSE(ReadAll(ConfigPath()).contains("connection"));
}

TEST_F(ConnectParams, TypedAddressThatAnswersIsAddedWithItsFactoryNumber) {
    WriteConfig({"10.0.0.1 (1)"});
    // The factory number put in brackets after the address comes from this image, so it must be
    // loaded before the button is clicked.
    termsim::loadDemoImage(sim);
    PingAnswers(true);
    TFmConnectParams form(nullptr);
    form.uiAddrEdit->setText("127.0.0.1");
    form.uiNewAddrBtnClick();
    EXPECT_EQ(pinged, QStringList({"127.0.0.1"}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    EXPECT_EQ(form.Addresses(), QStringList({"10.0.0.1 (1)", "127.0.0.1 (00106703417)"}));
}

TEST_F(ConnectParams, TypedAddressAlreadySavedIsSelectedWithoutConnecting) {
    WriteConfig({"10.0.0.1 (1)", "127.0.0.1 (42)"});
    PingAnswers(true);
    TFmConnectParams form(nullptr);
    form.uiAddrEdit->setText("127.0.0.1");
    form.uiNewAddrBtnClick();
    EXPECT_EQ(form.uiAddrList->currentRow(), 1);
    EXPECT_TRUE(form.uiAddrList->item(1)->isSelected());
    EXPECT_EQ(form.Addresses(), QStringList({"10.0.0.1 (1)", "127.0.0.1 (42)"}));
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ConnectParams, TypedAddressFailuresShowTheirMessageAndAddNothing) {
    WriteConfig({"10.0.0.1 (1)"});
    TFmConnectParams form(nullptr);
    form.uiAddrEdit->setText("127.0.0.1");

    // With no answer to the ping the attempt ends there: the message carries no code and the
    // simulator receives nothing.
    PingAnswers(false);
    form.uiNewAddrBtnClick();
    EXPECT_EQ(dialogs.messages, QStringList({QString::fromUtf8("Ошибка подключения!")}));
    EXPECT_TRUE(sim.requests().empty());

    // Answers the echo, but the terminal refuses the information read.
    dialogs.messages.clear();
    PingAnswers(true);
    // One hundred refusals are meant to outlast the requests of a single attempt, so that no later
    // request succeeds. Those left over are removed by clearFaults below.
    sim.injectFault(termsim::Fault::Refuse, 100, 7);
    form.uiNewAddrBtnClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QString::fromUtf8("Ошибка подключения -")))
        << dialogs.messages[0].toStdString();

    // Nothing listens on the port any more.
    dialogs.messages.clear();
    sim.clearFaults();
    sim.stop();
    form.uiNewAddrBtnClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The same read is made once more to learn its failure code, and the expected message is built
    // from that code instead of a fixed number. The ping still answers here, so the failure comes
    // from the connection itself.
    const TypedDeviceInfo info = ReadTypedDevice("127.0.0.1", DevicePort);
    EXPECT_NE(info.code, 0);
    EXPECT_EQ(dialogs.messages[0], FormatCode(SConnectError, info.code));
    EXPECT_EQ(form.Addresses(), QStringList({"10.0.0.1 (1)"}));
}

TEST_F(ConnectParams, DiscoveryWaitsTwentyFiveTicksThenShowsTheResults) {
    WriteConfig({});
    const uint16_t udp = sim.startDiscovery(0, "555 00:1A:2B:3C:4D:5E 127.0.0.1\n");
    ASSERT_NE(udp, 0);
    // The first port is the one the scan binds, the second the one it sends to. A local port of 0
    // lets the system pick a free one, so the scan does not collide with the responder.
    SetDiscoveryPorts(0, udp);
    TFmConnectParams form(nullptr);
    // Marks the list so the test can tell when it is replaced: the entry has to survive the whole
    // wait and be gone once the results are in.
    form.uiWifiAddrList->addItem("old result");

    form.uiWifiScanBtnClick();
    ASSERT_NE(form.ScanHandle, nullptr);
    const UdpHandle scan = form.ScanHandle;
    EXPECT_FALSE(form.uiProgressBar->isHidden());
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 200);
    EXPECT_EQ(form.uiProgressBar->maximum(), 5000);

    form.uiWifiScanBtnClick();  // a second click while waiting changes nothing
    EXPECT_EQ(form.ScanHandle, scan);

    // The ticks are called by hand, as no event loop runs here to fire the timer, so the test need
    // not wait five seconds. Each adds 200 to the bar: 24 ticks make 4800 of 5000, and the scan is
    // still open.
    for (int tick = 1; tick < 25; ++tick) form.Timer1Timer();
    EXPECT_EQ(form.ScanHandle, scan);
    EXPECT_EQ(form.uiProgressBar->value(), 24 * 200);
    EXPECT_EQ(form.WifiAddresses(), QStringList({"old result"}));

    form.Timer1Timer();
    EXPECT_EQ(form.ScanHandle, nullptr);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(form.uiProgressBar->isHidden());
    EXPECT_EQ(form.WifiAddresses(), QStringList({"127.0.0.1 (555)"}));
}

TEST_F(ConnectParams, DiscoveryThatCannotOpenItsPortDoesNothing) {
    WriteConfig({});
    const uint16_t udp = sim.startDiscovery(0, "555 00:1A:2B:3C:4D:5E 127.0.0.1\n");
    ASSERT_NE(udp, 0);
    SetDiscoveryPorts(udp, udp);  // held by the responder
    TFmConnectParams form(nullptr);
    form.uiWifiAddrList->addItem("old result");
    form.uiWifiScanBtnClick();
    EXPECT_EQ(form.ScanHandle, nullptr);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(form.uiProgressBar->isHidden());
    // A scan that cannot start must not cost the user the results of the one before.
    EXPECT_EQ(form.WifiAddresses(), QStringList({"old result"}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A UDP port on 127.0.0.1 that nobody holds, bound exclusively while `fd` is open.
int BindExclusive(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // No address reuse is asked for, so the bind fails while another socket holds the port. The
    // descriptor is closed on that path, and a caller owns only a result of 0 or more.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t FreeUdpPort() {
    // Binding to port 0 makes the system choose, getsockname tells which port it was, and closing
    // gives it up again. Nothing reserves the port after the return, so the caller should use it
    // at once.
    const int fd = BindExclusive(0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST_F(ConnectParams, ClosingDuringTheWaitFreesTheDiscoveryPort) {
    WriteConfig({});
    const uint16_t udp = sim.startDiscovery(0, "555 00:1A:2B:3C:4D:5E 127.0.0.1\n");
    ASSERT_NE(udp, 0);
    const uint16_t local = FreeUdpPort();
    // A known local port is needed here, not 0, because the test itself tries to bind it during
    // the wait and after it.
    SetDiscoveryPorts(local, udp);
    {
        TFmConnectParams form(nullptr);
        form.uiWifiScanBtnClick();
        ASSERT_NE(form.ScanHandle, nullptr);
        const int probe = BindExclusive(local);
        EXPECT_LT(probe, 0) << "the scan should hold its port while waiting";
        // If the probe did get the port, it has to be given back here, or the second bind below
        // would fail because of the test and not because of the window.
        if (probe >= 0) ::close(probe);
    }
    // No tick has run, so the scan did not end by itself; the port can be free now only because
    // destroying the form closed it.
    const int fd = BindExclusive(local);
    EXPECT_GE(fd, 0) << "the port stayed taken after the window closed";
    if (fd >= 0) ::close(fd);
}

TEST_F(ConnectParams, TakingOverResultsReplacesSavedKeysAndAppendsTheRest) {
    WriteConfig({"10.0.0.1 (1)", "10.0.0.2 (2)", "10.0.0.3 (3)"});
    TFmConnectParams form(nullptr);
    form.uiWifiAddrList->addItems({"10.0.0.9 (90)", "10.0.0.2 (77)", "10.0.0.8 (80)"});
    form.uiAddWifiBtnClick();
    const QStringList expected = {"10.0.0.1 (1)", "10.0.0.2 (77)", "10.0.0.3 (3)", "10.0.0.9 (90)", "10.0.0.8 (80)"};
    EXPECT_EQ(form.Addresses(), expected);
    // A second take-over finds each key already saved with the same text, so the list must not
    // grow or change order.
    form.uiAddWifiBtnClick();
    EXPECT_EQ(form.Addresses(), expected);
    apptest::SaveShot(form, "connectparams");
}

TEST_F(ConnectParams, MainWindowRebuildsItsConnectMenuAfterTheWindowCloses) {
    WriteConfig({"10.0.0.1 (1)", "10.0.0.2 (2)"});
    auto w = NewMain();
    ASSERT_EQ(w->cmConnect->actions().size(), 2);
    const int shown = apptest::RunWithModal([&] { w->cmParamsClick(); },
                                            [](QWidget* modal) {
                                                auto* form = qobject_cast<TFmConnectParams*>(modal);
                                                ASSERT_NE(form, nullptr);
                                                // These steps change the open window alone. The file
                                                // follows when the window is destroyed, and the menu
                                                // must be rebuilt after that, or it would still
                                                // offer 10.0.0.1.
                                                form->uiAddrList->setCurrentRow(0);
                                                form->pmDeleteAddrClick();
                                                form->AddOrReplaceAddress("10.0.0.7 (7)");
                                            });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(SavedEntries(), QStringList({"10.0.0.2 (2)", "10.0.0.7 (7)"}));
    QStringList captions;
    for (QAction* a : w->cmConnect->actions()) captions.append(a->text());
    EXPECT_EQ(captions, QStringList({"10.0.0.2 (2)", "10.0.0.7 (7)"}));
}

// ---- the address field ---------------------------------------------------------

// Where a click in the edit puts the cursor at `pos`: the middle of the
// stretch of points that give it.
QPoint PointForCursor(QLineEdit* edit, int pos) {
    // Tries each x at half the height and keeps the first and last that give the wanted position;
    // if 12 to 18 do, the click goes to 15. The middle keeps clear of the edges, where one pixel
    // could mean the neighbouring position. If no x fits, the check fails and the point returned
    // lies outside the edit, at x = -1.
    const int y = edit->height() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, y)) != pos) continue;
        if (first < 0) first = x;
        last = x;
    }
    EXPECT_GE(first, 0) << "no point gives cursor position " << pos;
    return QPoint((first + last) / 2, y);
}

// The window as it opens, shown, with the focus in the saved list.
std::unique_ptr<TFmConnectParams> OpenShown() {
    auto form = std::make_unique<TFmConnectParams>(nullptr);
    form->show();
    form->activateWindow();
    // Focus and key events depend on an active window, so the tests wait for it here. The focus is
    // then put in the list, so that it is the click that brings it to the address field.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->uiAddrList->setFocus();
    return form;
}

// A click that leaves the cursor at `pos` of the address field.
void ClickAddressAt(TFmConnectParams& form, int pos) {
    QLineEdit* edit = form.uiAddrEdit;
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, PointForCursor(edit, pos));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), pos);
}

TEST_F(ConnectParams, AddressTypedAfterAClickIsTheAddressTyped) {
    WriteConfig({});
    const struct {
        const char* what;
        int click;  // cursor position of the click in "0.0.0.0"
        const char* keys;
        Qt::KeyboardModifiers modifiers;
        const char* shown;
    } cases[] = {
        {"click at the end", 7, "192.168.0.5", Qt::NoModifier, "192.168.0.5"},
        {"click at the start", 0, "192.168.0.5", Qt::NoModifier, "192.168.0.5"},
        {"click in the third part", 4, "192.168.0.5", Qt::NoModifier, "192.168.0.5"},
        {"click beside a dot", 3, "127.0.0.1", Qt::NoModifier, "127.0.0.1"},
        {"a fourth digit moves on", 7, "1921680.5", Qt::NoModifier, "192.168.0.5"},
        {"the keypad's decimal key", 7, "127,0,0,1", Qt::KeypadModifier, "127.0.0.1"},
        {"letters and blanks are refused", 7, "1a2 7.x0.0.1", Qt::NoModifier, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = OpenShown();
        ClickAddressAt(*form, c.click);
        QTest::keyClicks(form->uiAddrEdit, QString::fromLatin1(c.keys), c.modifiers);
        EXPECT_EQ(form->uiAddrEdit->text().toStdString(), c.shown);
    }
}

TEST_F(ConnectParams, DigitClickedOverALoneZeroReplacesIt) {
    WriteConfig({});
    auto form = OpenShown();
    ClickAddressAt(*form, 7);
    QTest::keyClicks(form->uiAddrEdit, QStringLiteral("192.168.0.5"));
    // Behind the third part's 0, and in front of it.
    ClickAddressAt(*form, 9);
    QTest::keyClick(form->uiAddrEdit, Qt::Key_7);
    EXPECT_EQ(form->uiAddrEdit->text().toStdString(), "192.168.7.5");
    QTest::keyClick(form->uiAddrEdit, Qt::Key_Backspace);
    // A part may be empty while it is being edited; the dots stay and the other parts do not move
    // up.
    EXPECT_EQ(form->uiAddrEdit->text().toStdString(), "192.168..5");
    QTest::keyClick(form->uiAddrEdit, Qt::Key_0);
    ClickAddressAt(*form, 8);
    QTest::keyClick(form->uiAddrEdit, Qt::Key_3);
    EXPECT_EQ(form->uiAddrEdit->text().toStdString(), "192.168.3.5");
    // Ctrl+Z takes a key back.
    QTest::keyClick(form->uiAddrEdit, Qt::Key_Z, Qt::ControlModifier);
    // Putting 3 in the place of 0 counts as one step for undo: a single Ctrl+Z brings the 0 back
    // and does not stop at an empty part.
    EXPECT_EQ(form->uiAddrEdit->text().toStdString(), "192.168.0.5");
}

TEST_F(ConnectParams, AddTakesOnlyAWholeAddress) {
    WriteConfig({"127.0.1.9 (9)"});
    termsim::loadDemoImage(sim);
    const QString failed = QString::fromUtf8("Ошибка подключения!");
    const struct {
        const char* what;
        int backspaces;  // from the end of "0.0.0.0", before the keys
        const char* keys;
        QStringList pinged;
        QStringList messages;
        QStringList list;
    } cases[] = {
        {"nothing typed", 0, "", {}, {failed}, {"127.0.1.9 (9)"}},
        {"a part left out", 4, "127.0.0", {}, {failed}, {"127.0.1.9 (9)"}},
        {"a whole address", 4, "127.0.0.1", {"127.0.0.1"}, {}, {"127.0.1.9 (9)", "127.0.0.1 (00106703417)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pinged.clear();
        dialogs.messages.clear();
        // The ping would succeed in each case, so a failure message can only come from the check
        // of the address.
        PingAnswers(true);
        // Each form writes its list to the same file when the loop body ends, and the next case
        // starts from it. The case that adds an entry therefore has to come last.
        auto form = OpenShown();
        ClickAddressAt(*form, 7);
        for (int i = 0; i < c.backspaces; ++i) QTest::keyClick(form->uiAddrEdit, Qt::Key_Backspace);
        QTest::keyClicks(form->uiAddrEdit, QString::fromLatin1(c.keys));
        QTest::mouseClick(form->uiNewAddrBtn, Qt::LeftButton);
        EXPECT_EQ(pinged.join(" | ").toStdString(), c.pinged.join(" | ").toStdString());
        EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), c.messages.join(" | ").toStdString());
        EXPECT_EQ(form->Addresses().join(" | ").toStdString(), c.list.join(" | ").toStdString());
    }
}

// ---- pastes and refused keys in the address field ----------------------------------

enum class PasteBy { CtrlV, Menu };

// A paste of `text` into the field, as the user gives it: Ctrl+V, or the
// paste entry of the field's own menu ("Вставить").
void Paste(QLineEdit* edit, const QString& text, PasteBy by) {
    // Both ways of pasting take their text from the clipboard, so it is filled first.
    QGuiApplication::clipboard()->setText(text);
    if (by == PasteBy::CtrlV) {
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        return;
    }
    PasteByMenu(edit);
}

TEST_F(ConnectParams, WholeAddressPastedAnywhereTakesThePlaceOfTheField) {
    WriteConfig({});
    const QString none = QStringLiteral("0.0.0.0");
    const struct {
        const char* what;
        const char* typed;  // before the click
        int click;          // cursor position of the click
        const char* pasted;
        PasteBy by;
        const char* shown;
        int bells;
    } cases[] = {
        {"Ctrl+V at the end", "", 7, "192.168.0.5", PasteBy::CtrlV, "192.168.0.5", 0},
        {"the menu's paste at the end", "", 7, "192.168.0.5", PasteBy::Menu, "192.168.0.5", 0},
        {"blanks and a line end around it", "", 3, "  10.20.30.40\r\n", PasteBy::CtrlV, "10.20.30.40", 0},
        {"a tab before it, by the menu", "", 0, "\t172.16.0.1 ", PasteBy::Menu, "172.16.0.1", 0},
        {"over a typed address, in its middle", "127.0.0.1", 5, "192.168.0.5", PasteBy::CtrlV, "192.168.0.5", 0},
        {"a part above 255", "", 7, "192.168.0.256", PasteBy::CtrlV, "0.0.0.0", 1},
        {"three parts", "", 7, "192.168.0", PasteBy::Menu, "0.0.0.0", 1},
        {"words", "127.0.0.1", 9, "адрес", PasteBy::CtrlV, "127.0.0.1", 1},
        {"two addresses", "", 7, "10.0.0.1 10.0.0.2", PasteBy::CtrlV, "0.0.0.0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bell counter belongs to the fixture and not to the form, so it would otherwise add
        // up over the cases.
        dialogs.bells = 0;
        auto form = OpenShown();
        ClickAddressAt(*form, 7);
        QTest::keyClicks(form->uiAddrEdit, QString::fromLatin1(c.typed));
        ClickAddressAt(*form, c.click);
        Paste(form->uiAddrEdit, QString::fromUtf8(c.pasted), c.by);
        EXPECT_EQ(form->uiAddrEdit->text().toStdString(), c.shown);
        EXPECT_EQ(dialogs.bells, c.bells);
        // A field still at zeros without a bell would mean that the paste was dropped without
        // telling the user.
        EXPECT_FALSE(form->uiAddrEdit->text() == none && c.bells == 0);
    }
}

TEST_F(ConnectParams, KeyTheAddressFieldRefusesRingsTheBell) {
    WriteConfig({});
    const struct {
        const char* keys;
        const char* shown;
        int bells;
    } cases[] = {
        {"127.0.0.256", "127.0.0.25", 1},  // 256 is no part
        {"127.0.0.1.", "127.0.0.1", 1},    // no fifth part
        {"1a2 7.x0.0.1", "127.0.0.1", 3},  // letters and blanks
        {"10.0.0.1", "10.0.0.1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        dialogs.bells = 0;
        auto form = OpenShown();
        ClickAddressAt(*form, 7);
        QTest::keyClicks(form->uiAddrEdit, QString::fromLatin1(c.keys));
        EXPECT_EQ(form->uiAddrEdit->text().toStdString(), c.shown);
        EXPECT_EQ(dialogs.bells, c.bells);
    }
}

TEST_F(ConnectParams, AddTakesThePastedAddress) {
    WriteConfig({});
    termsim::loadDemoImage(sim);
    PingAnswers(true);
    auto form = OpenShown();
    ClickAddressAt(*form, 7);
    Paste(form->uiAddrEdit, QStringLiteral(" 127.0.0.1\n"), PasteBy::CtrlV);
    QTest::mouseClick(form->uiNewAddrBtn, Qt::LeftButton);
    // The address that is pinged and saved must be the trimmed one, without the blank and the line
    // end of the clipboard text.
    EXPECT_EQ(pinged.join(" | ").toStdString(), "127.0.0.1");
    EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), "");
    EXPECT_EQ(form->Addresses().join(" | ").toStdString(), "127.0.0.1 (00106703417)");
}

// ---- a settings file that cannot be written whole -------------------------------

TEST_F(ConnectParams, ClosingWhenTheWriteStopsPartWayKeepsEveryDevice) {
    QStringList entries;
    for (int i = 1; i <= 80; ++i) entries.append(QStringLiteral("127.0.1.%1 (00106703%2)").arg(i).arg(400 + i));
    WriteConfig(entries);
    const QByteArray before = ReadAll(ConfigPath());
    // Makes sure the file is well beyond the 1024 bytes at which writing stops, so the save is cut
    // off in the middle of the list. The 80 entries alone take about 3100 bytes.
    ASSERT_GT(before.size(), 3000);
    auto w = NewMain();
    ASSERT_EQ(w->cmConnect->actions().size(), 80);
    int shown = 0;
    // The limit spans the whole command, because the window saves its list on closing, while
    // cmParamsClick is still running.
    apptest::WithWritesStoppedAt(1024, [&] {
        shown = apptest::RunWithModal([&] { w->cmParamsClick(); },
                                      [](QWidget* modal) {
                                          auto* form = qobject_cast<TFmConnectParams*>(modal);
                                          if (!form) return;
                                          // Removing an entry makes the list to be saved differ
                                          // from the file. Otherwise unchanged bytes could also
                                          // come from a save that wrote the same content.
                                          form->uiAddrList->setCurrentRow(0);
                                          form->pmDeleteAddrClick();
                                      });
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialogs.messages.join(" | ").toStdString(), ("Unable to write to " + ConfigPath()).toStdString());
    // Compared as a bool, so that a failure prints the size and not two whole files.
    EXPECT_TRUE(ReadAll(ConfigPath()) == before) << ReadAll(ConfigPath()).size() << " bytes left";
    EXPECT_EQ(SavedEntries().size(), 80);
    EXPECT_TRUE(SavedEntries() == entries);
    // The menu follows the file, not the closed window's list: it shows 80 entries again and not
    // the 79 that could not be saved.
    EXPECT_EQ(w->cmConnect->actions().size(), 80);
}

}  // namespace
