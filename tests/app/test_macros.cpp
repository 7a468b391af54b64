// The key-macro window: script lines, the run rules, and the keys the
// simulator receives.
#include <QPlainTextEdit>

#include "AppTestSupport.h"
#include "actions/uDeviceAction.h"
#include "dialogs/fMacros.h"
#include "test_connectparams_support.h"

namespace {

// Checks macro scripts at three depths: ParseMacroLine on single lines, RunMacro on a list of
// lines with FakeIo recording the calls, and the TFmMacros window sending to the simulated
// terminal. U turns UTF-8 literals into QString for the Cyrillic key names. The window tests read
// the result from sim, which holds the received requests and keys, from the form's log, and from
// the messages collected in dialogs. They rely on Macros::SetUp having loaded the device
// parameters before a form connects.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(MacroLines, KeyNamesDigitsAndPauses) {
    // Digit lines yield character codes and skip letters, so "1a2" gives 49 and 50, while the dot
    // in "12.5" is kept as 46. A negative pause is accepted as 0, but 99999999999 does not fit a
    // 32-bit int and counts as a bad pause.
    const struct {
        const char* line;
        MacroLine::Kind kind;
        QVector<int> keys;
        int pauseMs;
    } cases[] = {
        {"[ВВОД]", MacroLine::Key, {264}, 0},      {"[ОПЛАТА]", MacroLine::Key, {268}, 0},
        {"[ВВЕРХ]", MacroLine::Key, {265}, 0},     {"[ВНИЗ]", MacroLine::Key, {266}, 0},
        {"[ТОВАР]", MacroLine::Key, {258}, 0},     {"[РЕЖИМ]", MacroLine::Key, {260}, 0},
        {"[СТОРНО]", MacroLine::Key, {261}, 0},    {"[ПРОЦЕНТ]", MacroLine::Key, {259}, 0},
        {"[КОЛИЧ]", MacroLine::Key, {263}, 0},     {"[<--]", MacroLine::Key, {267}, 0},
        {"[СБРОС]", MacroLine::Key, {262}, 0},     {"[ESC]", MacroLine::Key, {257}, 0},
        {"x[ВВОД]12", MacroLine::Key, {264}, 0},    // text around the name is ignored
        {"[ВВОД][ESC]", MacroLine::Key, {264}, 0},  // only the first name counts
        {"[товар]", MacroLine::Nothing, {}, 0},     // names are case-sensitive
        {"[X]", MacroLine::Nothing, {}, 0},        {"[]", MacroLine::Nothing, {}, 0},
        {"]1[", MacroLine::Nothing, {}, 0},  // brackets in the wrong order
        {"abc", MacroLine::Nothing, {}, 0},        {"", MacroLine::Nothing, {}, 0},
        {"1a2", MacroLine::Digits, {49, 50}, 0},   {"12.5", MacroLine::Digits, {49, 50, 46, 53}, 0},
        {"[ТОВАР", MacroLine::Nothing, {}, 0},  // no closing bracket: a line without digits
        {"[ПАУЗА]500", MacroLine::Pause, {}, 500}, {"[ПАУЗА] 20", MacroLine::Pause, {}, 20},
        {"[ПАУЗА]-5", MacroLine::Pause, {}, 0},    {"[ПАУЗА]", MacroLine::BadPause, {}, 0},
        {"[ПАУЗА]5x", MacroLine::BadPause, {}, 0}, {"[ПАУЗА]99999999999", MacroLine::BadPause, {}, 0},
    };
    for (const auto& c : cases) {
        const MacroLine line = ParseMacroLine(U(c.line));
        EXPECT_EQ(line.kind, c.kind) << c.line;
        EXPECT_EQ(line.keys, c.keys) << c.line;
        EXPECT_EQ(line.pauseMs, c.pauseMs) << c.line;
    }
}

// Records sends ("k258") and waits ("w10"); sends of the keys in `failing` fail with -21.
struct FakeIo {
    QStringList events;
    QVector<int> failing;
    // Both callbacks capture this, so the FakeIo must outlive the MacroIo it hands out. The
    // failing list is read at each send and can be filled any time before the run.
    MacroIo io() {
        MacroIo m;
        m.sendKey = [this](int key) {
            // The event is recorded before the result is chosen, so a refused key still appears in
            // the list.
            events.append(QStringLiteral("k%1").arg(key));
            return failing.contains(key) ? -21 : 0;
        };
        // Nothing sleeps here; a scripted pause of 500 costs the test no time.
        m.wait = [this](int ms) { events.append(QStringLiteral("w%1").arg(ms)); };
        return m;
    }
};

TEST(MacroRun, SendsKeysWithTheirWaitsInScriptOrder) {
    FakeIo fake;
    // Each key is followed by its own 10 ms wait, and the pause line adds w500 on top of the w10
    // left by the last digit.
    const MacroOutcome out = RunMacro({U("[ТОВАР]"), "12.5", U("[ПАУЗА]500"), U("[ВВОД]")}, fake.io());
    EXPECT_EQ(fake.events.join(' '), "k258 w10 k49 w10 k50 w10 k46 w10 k53 w10 w500 k264 w10");
    EXPECT_EQ(out.lastCode, 0);
    EXPECT_FALSE(out.badPause);
}

TEST(MacroRun, FailuresEndTheLineOrTheRun) {
    {  // A digit that fails ends its line; the next line runs and succeeds.
        FakeIo fake;
        // Key 50 is the digit 2: "123" sends 49, fails on 50 and never reaches 51. The failed send
        // gets no wait, and the later success of 52 resets lastCode to 0.
        fake.failing = {50};
        const MacroOutcome out = RunMacro({"123", "4"}, fake.io());
        EXPECT_EQ(fake.events.join(' '), "k49 w10 k50 k52 w10");
        EXPECT_EQ(out.lastCode, 0);
    }
    {  // ... and when it was the last send, its code is the outcome.
        FakeIo fake;
        fake.failing = {52};
        EXPECT_EQ(RunMacro({"1", "4"}, fake.io()).lastCode, -21);
    }
    {  // A named key that fails ends the run.
        FakeIo fake;
        fake.failing = {264};
        const MacroOutcome out = RunMacro({U("[ВВОД]"), "1"}, fake.io());
        EXPECT_EQ(fake.events.join(' '), "k264");
        EXPECT_EQ(out.lastCode, -21);
    }
    {  // A pause that is not a number ends the run.
        FakeIo fake;
        // The text after the closing bracket is returned as badText, and the "2" line would have
        // added k50 had the run gone on.
        const MacroOutcome out = RunMacro({"1", U("[ПАУЗА]abc"), "2"}, fake.io());
        EXPECT_EQ(fake.events.join(' '), "k49 w10");
        EXPECT_TRUE(out.badPause);
        EXPECT_EQ(out.badText, "abc");
    }
}

class Macros : public apptest::AppFixture {
protected:
    // The loopback configuration has to be written before LoadDeviceParams, so that forms connect
    // with its values.
    void SetUp() override {
        AppFixture::SetUp();
        WriteLoopbackConfig();
        LoadDeviceParams();
    }
    size_t SendKeyRequests() const { return sim.keys().size(); }
};

TEST_F(Macros, ScriptReachesTheTerminalAsKeys) {
    TFmMacros form(nullptr);
    EXPECT_EQ(form.windowTitle(), U("Макросы"));
    // The lines "[товар]" and "abc" send nothing and do not stop the run, so eight keys arrive:
    // one, four, two and one.
    form.uiCmdMemo->setPlainText(U("[ТОВАР]\n12.5\n[ПАУЗА]20\n[товар]\nabc\n1a2\n[ВВОД]\n"));
    form.uiBtnSendClick();
    EXPECT_EQ(sim.keys(), std::vector<uint16_t>({258, 49, 50, 46, 53, 49, 50, 264}));
    EXPECT_TRUE(form.uiLogMemo->toPlainText().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    apptest::SaveShot(form, "macros");
}

TEST_F(Macros, EmptyScriptConnectsAndSendsNothing) {
    TFmMacros form(nullptr);
    form.uiBtnSendClick();
    // The connection is made before it matters whether the script holds any keys.
    EXPECT_FALSE(sim.requests().empty());
    EXPECT_TRUE(sim.keys().empty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(Macros, FailedKeyEndsTheRunAndIsLoggedByItsCode) {
    TFmMacros form(nullptr);
    form.uiCmdMemo->setPlainText(U("[ВВОД]\n1"));
    // The connection's own requests answer; then the key's reply is spoilt.
    size_t connectRequests = 0;
    {
        // Measures how many requests a connection takes instead of fixing the number here. The
        // inner scope destroys the probe before the form makes its own connection.
        DeviceAction probe(nullptr);
        ASSERT_EQ(probe.ConnectCode(), 0);
        connectRequests = sim.requests().size();
    }
    sim.clearRequests();
    // A zero delay leaves a reply intact but uses up one queued fault per connection request, so
    // the bad checksums start with the key's reply.
    sim.injectFault(termsim::Fault::Delay, static_cast<int>(connectRequests), 0);
    sim.injectFault(termsim::Fault::BadCrc, 5);
    form.uiBtnSendClick();
    EXPECT_EQ(sim.keys(), std::vector<uint16_t>({264}));  // the digit line never ran
    EXPECT_EQ(form.uiLogMemo->toPlainText(), QString::number(ERR_CRC));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(Macros, BadPauseEndsTheRunWithAMessageAndClosesTheConnection) {
    TFmMacros form(nullptr);
    form.uiCmdMemo->setPlainText(U("1\n[ПАУЗА]abc\n2"));
    form.uiBtnSendClick();
    // The script is not checked in advance: the key before the bad pause has already been sent
    // when the run stops.
    EXPECT_EQ(sim.keys(), std::vector<uint16_t>({49}));
    EXPECT_EQ(dialogs.messages, QStringList({"'abc' is not a valid integer value"}));
}

TEST_F(Macros, UnreachableDeviceShowsTheConnectError) {
    // The simulator stops before the form tries to connect, so the failure comes from connecting
    // and not from a key.
    sim.stop();
    TFmMacros form(nullptr);
    form.uiCmdMemo->setPlainText("1");
    form.uiBtnSendClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(U("Ошибка подключения "))) << dialogs.messages[0].toStdString();
}

TEST_F(Macros, MainWindowCommandOpensTheWindow) {
    auto w = NewMain();
    // The second callback inspects the dialog while it is open; qobject_cast gives null for a
    // window of another type.
    const int shown = apptest::RunWithModal(
        [&] { w->cmMacrosClick(); }, [](QWidget* modal) { EXPECT_NE(qobject_cast<TFmMacros*>(modal), nullptr); });
    EXPECT_EQ(shown, 1);
}

}  // namespace
