#pragma once
// Shared pieces of the GUI tests: a dialog provider that records instead of
// showing, and a fixture whose settings file lies in a temporary folder and
// points at a simulator on 127.0.0.1.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ForkAlone.h"
#include "core/uParams.h"
#include "device/uScanDevices.h"
#include "fMain.h"
#include "platform/Dialogs.h"
#include "platform/grid/GridView.h"
#include "termsim/Simulator.h"

namespace apptest {

struct FakeDialogs : platform::DialogProvider {
    QStringList messages;   // ShowMessage texts
    QStringList questions;  // Ask texts
    QMessageBox::StandardButton answer = QMessageBox::No;
    int inputs = 0;
    bool inputOk = true;
    QString inputText;  // the typed answer
    QString fileName;   // what the file dialogs return
    int bells = 0;

    void ShowMessage(QWidget*, const QString& text) override { messages.append(text); }
    QMessageBox::StandardButton Ask(QWidget*, const QString& text, const QString& caption,
                                    QMessageBox::StandardButtons) override {
        questions.append(caption + QStringLiteral(": ") + text);
        return answer;
    }
    bool InputQuery(QWidget*, const QString&, const QString&, QString& value) override {
        ++inputs;
        if (inputOk) value = inputText;
        return inputOk;
    }
    QString OpenFileName(QWidget*, const platform::FileDialogOptions&) override { return fileName; }
    QString SaveFileName(QWidget*, const platform::FileDialogOptions&) override { return fileName; }
    void Bell() override { ++bells; }
};

// A right click into a line edit, then a click on the paste entry of its
// menu ("Вставить" with the Russian translation).
inline void PasteByMenu(QLineEdit* edit) {
    const QPoint at = edit->rect().center();
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu opened";
    for (QAction* a : menu->actions())
        if (a->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste")) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
            return;
        }
    menu->close();
    FAIL() << "the menu has no paste entry";
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs `save` while every write to a file stops at `bytes`, as on a full
// disk: the process's file-size limit, with the signal that would end the
// process ignored so that the write fails instead. The limit is the whole
// process's, so `save` must not report (gtest's output may be a file): check
// afterwards.
inline void WithWritesStoppedAt(rlim_t bytes, const std::function<void()>& save) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_GT(saved.rlim_max, bytes) << "the limit is lower already";
    struct Restore {  // also when `save` throws
        rlimit limit;
        void (*handler)(int);
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore{saved, std::signal(SIGXFSZ, SIG_IGN)};
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    save();
}

// Runs `body` as an ordinary user, in a forked child, so that a file or folder
// the user may not write refuses him as it does on a user's desktop: root, as
// whom the tests run in CI, may write anything. As root the child becomes
// "nobody" (65534), who is given `folder` (the test's own, made by root)
// first; another user stays himself. The child starts what runs on threads of
// its own (a simulator) itself (ForkAlone.h), reports its failures as any
// test does, and the test fails with them.
inline void RunAsOrdinaryUser(const QString& folder, const std::function<void()>& body, int limitMs = 60000) {
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
    }
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the child's failures would not show apart from these";
    std::fflush(nullptr);
    // Earlier tests may have left the shared pool's idle threads.
    QThreadPool::globalInstance()->waitForDone();
    const pid_t child = testsupport::forkAlone();
    if (child == testsupport::kOtherThreadsAlive) {
        QStringList names;
        for (const QString& t : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f("/proc/self/task/" + t + "/comm");
            f.open(QIODevice::ReadOnly);
            names << QString::fromLatin1(f.readAll()).trimmed();
        }
        FAIL() << "other threads were running at the fork: " << names.join(", ").toStdString();
    }
    ASSERT_GE(child, 0) << "no child process";
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_TRUE(testsupport::waitForChild(child, limitMs, status)) << "the child hung";
    ASSERT_FALSE(WIFSIGNALED(status)) << "the child was ended by signal " << WTERMSIG(status);
    const int exitCode = WEXITSTATUS(status);
    ASSERT_NE(exitCode, 3) << "the child could not become an ordinary user";
    EXPECT_EQ(exitCode, 0) << "the child, an ordinary user, failed as shown above";
}

// The current device as the program had it at start, before any test changed
// it (recorded by main()); the fixture restores it, so the program's own
// defaults are what the tests see.
struct StartupDevice {
    QString address;
    int port = 0;
};
const StartupDevice& ProgramStartupDevice();

// A temporary settings folder and the device the program starts with,
// restored afterwards.
class AppFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeDialogs dialogs;
    termsim::Simulator sim;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        DeviceAddress = ProgramStartupDevice().address;
        DevicePort = ProgramStartupDevice().port;
        SetConfigFileName(ConfigPath());
        platform::SetDialogs(&dialogs);
        SetPingHostFunction([](const QString&) {
            ADD_FAILURE() << "unexpected ping";
            return false;
        });
        // A discovery scan must never reach a real interface's broadcast address.
        SetBroadcastAddressFunction([] {
            ADD_FAILURE() << "unexpected discovery scan";
            return QStringList();
        });
    }
    void TearDown() override {
        platform::SetDialogs(nullptr);
        SetPingHostFunction({});
        SetBroadcastAddressFunction({});
        SetConfigFileName(QString());
        DeviceAddress = ProgramStartupDevice().address;
        DevicePort = ProgramStartupDevice().port;
        sim.stop();
    }
    QString ConfigPath() const { return dir.filePath(QStringLiteral("config.ini")); }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // A settings file aimed at a simulator on the loopback interface.
    void WriteLoopbackConfig(const QByteArray& extra = QByteArray()) {
        const uint16_t port = sim.start();
        ASSERT_NE(port, 0);
        WriteAll(ConfigPath(), "[device]\r\naddress=127.0.0.1\r\nport=" + QByteArray::number(port) + "\r\n" + extra);
    }
    // The demo terminal on the loopback simulator, and the current device read
    // from a settings file aimed at it.
    // First blocks of every request that changes the terminal's memory
    // (block writes, erases and registration writes).
    std::vector<uint32_t> Writes() const {
        std::vector<uint32_t> out;
        for (const termsim::Request& r : sim.requests())
            if (r.command == 0xC3 || r.command == 0xC4 || r.command == 0xC5)
                out.push_back(r.args.empty() ? 0xFFFFFFFFu : r.args[0]);
        return out;
    }
    void UseDemoDevice() {
        termsim::loadDemoImage(sim);
        WriteLoopbackConfig();
        LoadDeviceParams();
        ASSERT_EQ(DeviceAddress, QStringLiteral("127.0.0.1"));
    }
    std::unique_ptr<TFmMain> NewMain() {
        auto w = std::make_unique<TFmMain>();
        EXPECT_NE(DeviceAddress, QStringLiteral("192.168.0.115")) << "tests must aim at the loopback simulator";
        return w;
    }
};

}  // namespace apptest
