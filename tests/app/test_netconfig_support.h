#pragma once
// Shared pieces of the network, operator settings, job titles and taxes window
// tests: a demo terminal on the loopback simulator, a way to spoil one call of
// the next device action, a dead device, and a look at the modal window a
// command shows.
#include <functional>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "WindowTestSupport.h"
#include "actions/uDeviceAction.h"
#include "qz_vostrel.h"

namespace netofd {

constexpr uint32_t SystemBlockOffset = 5 * 256;  // settings region, standard map
constexpr uint32_t TaxBlockOffset = (5 + 6) * 256;
constexpr uint32_t OfdBlockOffset = (5 + 9) * 256;
constexpr uint8_t CmdWriteBlocks = 0xC3;

class SettingsWindowTest : public apptest::AppFixture {
protected:
    // The demo terminal, and the current device aimed at it.
    void DemoDevice() {
        termsim::loadDemoImage(sim);
        const uint16_t port = sim.start();
        ASSERT_NE(port, 0);
        DeviceAddress = QStringLiteral("127.0.0.1");
        DevicePort = port;
    }
    // The main window over a settings file aimed at the demo terminal.
    std::unique_ptr<TFmMain> DemoMain() {
        termsim::loadDemoImage(sim);
        WriteLoopbackConfig();
        return NewMain();
    }
    // A loopback port on which nothing listens any more.
    void DeadDevice() {
        sim.stop();
        DeviceAddress = QStringLiteral("127.0.0.1");
    }
    // Refuses the n-th request of the next action after its open (0 = first).
    void RefuseActionCall(int n) { apptest::SpoilActionCall(sim, n, termsim::Fault::Refuse, 1, 7); }
    // The terminal never answers the n-th request of the next action nor any
    // of the library's retries of it, and leaves it undone. Block writes take
    // no refusal status, so this is how a write fails.
    void DropActionCall(int n) { apptest::SpoilActionCall(sim, n, termsim::Fault::DropConnection, 9); }
    void SpoilActionCall(int n, termsim::Fault fault, int times, uint32_t param = 0) {
        apptest::SpoilActionCall(sim, n, fault, times, param);
    }
    // Triggers a main window command that must show one window of type Form
    // over the main window, titled `title`, and no message; `inspect` sees it.
    template <typename Form>
    void ExpectSettingsWindow(TFmMain& main, QAction* command, const char* title,
                              const std::function<void(Form&)>& inspect) {
        apptest::ExpectOneWindow<Form>([&] { command->trigger(); }, &main, title, inspect);
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    // Runs a command that must open no window; returns the messages it
    // showed, which are then cleared.
    QStringList MessagesWithoutWindow(const std::function<void()>& command) {
        EXPECT_EQ(apptest::RunWithModal(command, nullptr), 0);
        return std::exchange(dialogs.messages, QStringList());
    }
    size_t Writes() const { return sim.countRequests(CmdWriteBlocks); }
    std::vector<uint8_t> Memory(uint32_t offset, uint32_t length) const { return sim.read(offset, length); }
};

// A refusal status carrying another count than asked for.
inline QString Refused(const char* message) { return FormatCode(message, ERR_COUNT_MISMATCH); }
inline QString Dropped(const char* message) { return FormatCode(message, ERR_NO_REPLY); }

using apptest::OneFailureMessage;
using apptest::RunWithModal;

}  // namespace netofd
