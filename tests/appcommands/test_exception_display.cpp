// The application's exception display: a command that throws is shown with
// its message and ends alone; the program and its windows go on.
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "core/IniFile.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

namespace {

// Stands in for the program's dialogs and keeps each shown text in order, so the tests can compare
// both the wording and the number of messages without a window waiting for an answer.
struct RecordingDialogs : platform::DialogProvider {
    QStringList messages;
    void ShowMessage(QWidget*, const QString& text) override { messages.append(text); }
};

class ExceptionDisplay : public ::testing::Test {
protected:
    // Registered by address, so TearDown unregisters it before this member is destroyed.
    RecordingDialogs dialogs;
    void SetUp() override { platform::SetDialogs(&dialogs); }
    void TearDown() override { platform::SetDialogs(nullptr); }
};

struct ThrowCase {
    const char* what;
    std::function<void()> command;
    // Compared as the whole text of one message. A null string still requires a message, but an
    // empty one, as for the thrown 42.
    QString shown;
};

// The std::bad_alloc row takes its text from what() because the wording depends on the standard
// library.
const ThrowCase kThrowCases[] = {
    {"std::runtime_error", [] { throw std::runtime_error("Сбой команды"); }, QString::fromUtf8("Сбой команды")},
    {"a refused settings write", [] { throw platform::IniFileError(QStringLiteral("/ro/config.ini")); },
     QStringLiteral("Unable to write to /ro/config.ini")},
    {"std::bad_alloc", [] { throw std::bad_alloc(); }, QString::fromUtf8(std::bad_alloc().what())},
    {"not a std::exception", [] { throw 42; }, QString()},
};

TEST_F(ExceptionDisplay, ThrowingButtonCommandIsShownAndTheNextCommandRuns) {
    for (const ThrowCase& c : kThrowCases) {
        // One recorder serves every row, so texts of the previous row must go first.
        dialogs.messages.clear();
        QPushButton button(QStringLiteral("Команда"));
        int after = 0;
        QObject::connect(&button, &QPushButton::clicked, &button, c.command);
        // Counts presses, not clicks: pressed is emitted before clicked, so the throw cannot skip
        // this slot, and two clicks give 2.
        QObject::connect(&button, &QPushButton::pressed, &button, [&after] { ++after; });
        button.show();

        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages, QStringList{c.shown}) << c.what;
        // The program goes on: the same command runs and fails again.
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages, QStringList({c.shown, c.shown})) << c.what;
        EXPECT_EQ(after, 2) << c.what;
    }
}

TEST_F(ExceptionDisplay, ThrowingTimerCommandEndsOnlyItself) {
    int ran = 0;
    QTimer::singleShot(0, [] { throw std::runtime_error("таймер"); });
    QTimer::singleShot(0, [&ran] { ++ran; });
    // Runs the event loop, without which neither timer would fire.
    QTest::qWait(20);
    EXPECT_EQ(dialogs.messages, QStringList{QString::fromUtf8("таймер")});
    EXPECT_EQ(ran, 1);
}

TEST_F(ExceptionDisplay, ThrowingCommandInsideAModalWindowKeepsTheWindowOpen) {
    QDialog dialog;
    bool openAfterThrow = false;
    // Both timers are queued before exec() blocks, so they fire inside the dialog's own loop.
    QTimer::singleShot(0, &dialog, [] { throw std::runtime_error("в окне"); });
    QTimer::singleShot(0, &dialog, [&] {
        // Read before accept(), which hides the dialog.
        openAfterThrow = dialog.isVisible();
        dialog.accept();
    });
    // The window's own loop ends normally, as its last command says.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(openAfterThrow);
    EXPECT_EQ(dialogs.messages, QStringList{QString::fromUtf8("в окне")});
}

TEST_F(ExceptionDisplay, ExceptionLeavingTheProgramIsShownAndTheExitCodeIsZero) {
    for (const ThrowCase& c : kThrowCases) {
        dialogs.messages.clear();
        // The result is 0 with or without a throw, so only the recorded message tells the two
        // apart.
        EXPECT_EQ(platform::RunProgram(c.command), 0) << c.what;
        EXPECT_EQ(dialogs.messages, QStringList{c.shown}) << c.what;
    }
    // Drops the last row's message, so the empty list below speaks for the quiet command alone.
    dialogs.messages.clear();
    EXPECT_EQ(platform::RunProgram([] {}), 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace
