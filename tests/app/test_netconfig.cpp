// The network settings window: the address rule, the launcher, load, the
// check before writing and the 16 bytes written into the system block.
#include <QAction>
#include <QLineEdit>

#include "settings/fNetConfig.h"
#include "test_netconfig_support.h"

using namespace apptest;
using namespace netofd;

namespace {

// Exercises the network settings window from its text rules up to the bytes in the simulated
// terminal. The rule tests call the parsing, formatting and checking functions directly, with no
// device. The window tests run either the main window's commands or a form built on its own, then
// compare the messages shown, the requests sent and the terminal's memory. They share the
// fixture's simulator and its list of messages, which grows until a test clears it, so the order
// of faults, clicks and clears decides what each check sees.
struct ParseCase {
    const char* text;
    bool valid;
    // Compared only when valid is true; the refused cases leave it zeroed.
    uint8_t bytes[4];
};

TEST(NetConfigRules, AddressTextsAsThePlatformParsesThem) {
    const ParseCase cases[] = {
        {"192.168.1.50", true, {192, 168, 1, 50}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.0", true, {255, 255, 255, 0}},
        {"10.0.0.254", true, {10, 0, 0, 254}},
        {"255.255.255.255", false, {}},  // the same bytes as a failure
        {"192.168.1.256", false, {}},
        {"", false, {}},
        {"abc", false, {}},
        {"1.2.3.4.5", false, {}},
        {"Сеть", false, {}},
    };
    for (const ParseCase& c : cases) {
        uint8_t bytes[4] = {7, 7, 7, 7};
        EXPECT_EQ(ParseIpv4(QString::fromUtf8(c.text), bytes), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(0, memcmp(bytes, c.bytes, 4)) << c.text;
        }
    }
    QString withNul = QStringLiteral("1.2.3.4");
    withNul.append(QChar(0)).append(QStringLiteral("x"));
    uint8_t bytes[4];
    EXPECT_FALSE(ParseIpv4(withNul, bytes));

    const uint8_t shown[4] = {0, 10, 200, 255};
    EXPECT_EQ(FormatIpv4(shown), "0.10.200.255");
}

TEST(NetConfigRules, FirstFaultyFieldInFieldOrder) {
    const struct {
        NetworkTexts texts;
        // Empty means the texts are accepted. With several faults only the first is named: "x" and
        // "y" give the address message alone.
        const char* message;
    } cases[] = {
        {{"10.0.0.2", "255.0.0.0", "10.0.0.1", "8.8.8.8"}, ""},
        {{"x", "y", "10.0.0.1", "8.8.8.8"}, "Некорректное значение IP адреса"},
        {{"10.0.0.2", "255.255.255.255", "z", "8.8.8.8"}, "Некорректное значение маски"},
        {{"10.0.0.2", "0.0.0.0", "", ""}, "Некорректное значение шлюза"},
        {{"10.0.0.2", "0.0.0.0", "0.0.0.0", "1.1.1.300"}, "Некорректное значение DNS сервера"},
        // no relation between the fields is checked
        {{"10.0.0.2", "255.255.255.0", "172.16.0.1", "0.0.0.0"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkCheckMessage(c.texts), QString::fromUtf8(c.message)) << c.message;
}

class NetConfig : public SettingsWindowTest {};

TEST_F(NetConfig, CommandReadsTheRecordAndHandsItOver) {
    auto w = DemoMain();
    QStringList shown;
    // The texts are copied while the window is open, since the form no longer exists once the
    // command returns.
    ExpectSettingsWindow<TFmNetConfig>(*w, w->cmNetwork, "Настройка сети", [&](TFmNetConfig& form) {
        shown = QStringList{form.uiAddr->text(), form.uiMask->text(), form.uiGate->text(), form.uiDNS->text()};
    });
    EXPECT_EQ(shown, QStringList({"192.168.1.50", "255.255.255.0", "192.168.1.1", "192.168.1.1"}));
    EXPECT_TRUE(w->findChildren<TFmNetConfig*>().isEmpty());  // destroyed when closed
}

// The launchers that read the terminal before opening their window: a refused
// read or a dead device shows its message and opens nothing.
TEST_F(NetConfig, LaunchersOpenNoWindowWhenTheReadFails) {
    auto w = DemoMain();
    const struct {
        const char* name;
        void (TFmMain::*click)();
    } launchers[] = {{"network", &TFmMain::cmNetworkClick},
                     {"operator settings", &TFmMain::cmOFDClick},
                     {"job titles", &TFmMain::cmPositionsClick}};
    for (const auto& launcher : launchers) {
        SCOPED_TRACE(launcher.name);
        const auto command = [&] { (w.get()->*launcher.click)(); };
        // Needed in every round: the round before ended with the simulator stopped, and this
        // starts it again and aims the current device at its port.
        DemoDevice();
        RefuseActionCall(0);
        EXPECT_EQ(MessagesWithoutWindow(command), QStringList({Refused(SLoadError)}));
        DeadDevice();
        EXPECT_TRUE(OneFailureMessage(MessagesWithoutWindow(command), "Ошибка подключения "));
    }
}

TEST_F(NetConfig, SaveWritesTheSixteenBytesAndKeepsTheRestOfTheBlock) {
    DemoDevice();
    const std::vector<uint8_t> before = Memory(SystemBlockOffset, 256);
    TFmNetConfig form(nullptr);
    form.uiLoadClick();
    EXPECT_EQ(form.uiAddr->text(), "192.168.1.50");
    form.uiAddr->setText("10.1.2.3");
    form.uiMask->setText("0.0.0.0");
    form.uiGate->setText("172.16.0.1");  // outside the subnet: accepted
    form.uiDNS->setText("8.8.4.4");
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));

    std::vector<uint8_t> expected = before;
    const uint8_t net[16] = {10, 1, 2, 3, 0, 0, 0, 0, 172, 16, 0, 1, 8, 8, 4, 4};
    std::copy(net, net + 16, expected.begin() + 16);
    EXPECT_EQ(Memory(SystemBlockOffset, 256), expected);
}

TEST_F(NetConfig, UnchangedValuesAreWrittenBackAsTheyWere) {
    DemoDevice();
    const std::vector<uint8_t> before = Memory(SystemBlockOffset, 256);
    NetworkRecord record{};
    TFmNetConfig form(nullptr);
    {
        DeviceHandle h = qz_vostrel_open("127.0.0.1", sim.port());
        ASSERT_EQ(qz_vostrel_read_network(h, &record), 0);
        qz_vostrel_close(h);
    }
    form.SetData(record);
    // Drops the requests of the read above, so the count below covers the save alone.
    sim.clearRequests();
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Выгрузка завершена"}));
    // Equal memory would also result from a save that sent nothing; the count proves that the
    // block was written.
    EXPECT_EQ(Writes(), 1u);
    EXPECT_EQ(Memory(SystemBlockOffset, 256), before);
}

TEST_F(NetConfig, FaultyFieldIsShownAndNothingIsSent) {
    DemoDevice();
    TFmNetConfig form(nullptr);
    form.uiLoadClick();
    // setText bypasses the field's validator, so this text reaches the check made on saving. The
    // mask is faulty too, but is reported only once the address is corrected.
    form.uiAddr->setText("300.1.1.1");
    form.uiMask->setText("255.255.255.255");
    sim.clearRequests();
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Некорректное значение IP адреса"}));
    // No request at all: the check comes before even the block read that precedes a write.
    EXPECT_TRUE(sim.requests().empty());

    dialogs.messages.clear();
    form.uiAddr->setText("10.0.0.2");
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Некорректное значение маски"}));
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(NetConfig, DeviceFailuresKeepTheEditsAndAreReported) {
    DemoDevice();
    TFmNetConfig form(nullptr);
    form.uiLoadClick();
    form.uiAddr->setText("10.9.9.9");

    RefuseActionCall(0);  // the load's read
    form.uiLoadClick();
    EXPECT_EQ(form.uiAddr->text(), "10.9.9.9");

    // Calls count from 0 within one action, so 0 is the save's block read and 1 its write.
    DropActionCall(1);  // the write after the block read
    form.uiSaveClick();
    EXPECT_EQ(dialogs.messages, QStringList({Refused(SLoadError), Dropped(SUploadError)}));
    // The terminal still holds the demo address, not the edited 10.9.9.9.
    EXPECT_EQ(Memory(SystemBlockOffset + 16, 4), std::vector<uint8_t>({192, 168, 1, 50}));

    dialogs.messages.clear();
    DeadDevice();
    form.uiSaveClick();
    form.uiLoadClick();
    ASSERT_EQ(dialogs.messages.size(), 2);
    for (const QString& m : dialogs.messages) EXPECT_TRUE(m.startsWith("Ошибка подключения ")) << m.toStdString();
    EXPECT_EQ(form.uiAddr->text(), "10.9.9.9");
}

TEST_F(NetConfig, AddressEditsTakeOnlyDottedQuads) {
    TFmNetConfig form(nullptr);
    const QValidator* v = form.uiAddr->validator();
    ASSERT_NE(v, nullptr);
    const struct {
        const char* text;
        bool refused;
    } cases[] = {{"192.168.0.1", false}, {"10.", false}, {"0.0.0.0", false}, {"256", true},
                 {"1.2.3.4.5", true},    {"a", true},    {"1..2", true}};
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        int pos = 0;
        // Unfinished text such as "10." may be Intermediate, which counts as not refused; a line
        // edit blocks only input judged Invalid, so the user can go on typing.
        EXPECT_EQ(v->validate(text, pos) == QValidator::Invalid, c.refused) << c.text;
    }
}

}  // namespace
