// The load and save sequence the settings windows share: which of a window's
// steps run, in what order, and which one message each outcome shows.
#include <ostream>
#include <string>

#include "settings/fSettingsWindow.h"
#include "test_netconfig_support.h"

using namespace netofd;

namespace {

// The base's protected sequence, for steps that only report.
class ProbeWindow : public TSettingsWindow {
public:
    // The window has no parent, so it lives on the test's stack and goes away at the end of each
    // case.
    ProbeWindow() : TSettingsWindow(nullptr) {}
    using TSettingsWindow::MergeIntoDevice;
    using TSettingsWindow::OpenFailure;
    using TSettingsWindow::ReadFromDevice;
    using TSettingsWindow::WriteToDevice;
};

// SaveOpenFailureAsUpload runs the same single write step as Save. It only passes
// OpenFailure::UploadError, which turns the message for a dead device from "Ошибка подключения "
// into "Ошибка выгрузки данных ".
enum class Action { Load, Save, SaveOpenFailureAsUpload, MergeSave };

struct SequenceCase {
    const char* what;
    Action action;
    bool deadDevice;
    // Used by MergeSave alone: 0 lets the merge and the write follow, while 5 must end the
    // sequence after "reread".
    int rereadCode;
    int code;             // of the read (load) or the write (save)
    const char* steps;    // the window's steps that ran, in order
    const char* message;  // the one message shown (its start: a connection's code varies), or none
    bool loaded;          // ReadFromDevice's result
};

// GoogleTest finds this overload by argument lookup and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.what; }

class SettingsSequence : public SettingsWindowTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SettingsSequence, RunsTheStepsAndShowsOneOutcome) {
    const SequenceCase& c = GetParam();
    if (c.deadDevice)
        DeadDevice();
    else
        DemoDevice();
    ProbeWindow window;
    std::string steps;
    // Makes a step that records its name and returns the given code. The name and code are
    // captured by value because the parameters are gone when the window calls the step; the record
    // is shared by reference and outlives the call.
    const auto step = [&](const char* name, int code) {
        return [&steps, name, code](DeviceHandle h) {
            // A step may run only once the connection is open, so the handle it receives is never
            // null.
            EXPECT_NE(h, nullptr);
            steps += steps.empty() ? name : std::string(" ") + name;
            return code;
        };
    };
    // The merge takes no handle and returns no code. Its space is unconditional because "reread"
    // must come first; a merge that ran first would leave a leading space and fail the comparison.
    const auto merge = [&] { steps += " merge"; };

    // Only the load assigns this, so each save case expects false, even when it succeeds.
    bool loaded = false;
    switch (c.action) {
    case Action::Load: loaded = window.ReadFromDevice(step("read", c.code)); break;
    case Action::Save: window.WriteToDevice(step("write", c.code)); break;
    case Action::SaveOpenFailureAsUpload:
        window.WriteToDevice(step("write", c.code), ProbeWindow::OpenFailure::UploadError);
        break;
    case Action::MergeSave: window.MergeIntoDevice(step("reread", c.rereadCode), merge, step("write", c.code)); break;
    }

    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(loaded, c.loaded);
    if (!c.message) {
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    } else {
        // This must stop the test on a wrong count, since the next line indexes the first message.
        ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join('|').toStdString();
        EXPECT_TRUE(dialogs.messages[0].startsWith(QString::fromUtf8(c.message))) << dialogs.messages[0].toStdString();
    }
}

// The generator turns each case's text into part of the test name, so the texts must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsSequence,
    ::testing::Values(
        SequenceCase{"LoadWithoutConnection", Action::Load, true, 0, 0, "", "Ошибка подключения ", false},
        SequenceCase{"LoadRefused", Action::Load, false, 0, 7, "read", "Ошибка загрузки данных 7", false},
        SequenceCase{"LoadSucceeds", Action::Load, false, 0, 0, "read", nullptr, true},
        SequenceCase{"SaveWithoutConnection", Action::Save, true, 0, 0, "", "Ошибка подключения ", false},
        SequenceCase{"SaveWithoutConnectionAsUpload", Action::SaveOpenFailureAsUpload, true, 0, 0, "",
                     "Ошибка выгрузки данных ", false},
        SequenceCase{"SaveRefused", Action::Save, false, 0, 9, "write", "Ошибка выгрузки данных 9", false},
        SequenceCase{"SaveSucceeds", Action::Save, false, 0, 0, "write", "Выгрузка завершена", false},
        SequenceCase{"MergeSaveWithoutConnection", Action::MergeSave, true, 0, 0, "", "Ошибка подключения ", false},
        SequenceCase{"MergeSaveRereadRefused", Action::MergeSave, false, 5, 0, "reread", "Ошибка синхронизации 5",
                     false},
        SequenceCase{"MergeSaveWriteRefused", Action::MergeSave, false, 0, 9, "reread merge write",
                     "Ошибка выгрузки данных 9", false},
        SequenceCase{"MergeSaveSucceeds", Action::MergeSave, false, 0, 0, "reread merge write", "Выгрузка завершена",
                     false}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.what); });

}  // namespace
