// The GUI tests run inside one QApplication on the offscreen platform, so no
// test opens a window on a screen or waits for a user.
#include <QApplication>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "core/uParams.h"
#include "platform/AppFont.h"

namespace apptest {
namespace {
StartupDevice startupDevice;
}
const StartupDevice& ProgramStartupDevice() { return startupDevice; }
}  // namespace apptest

int main(int argc, char** argv) {
    apptest::startupDevice = {DeviceAddress, DevicePort};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VostrelUtility2"));
    // The program's own font, so layouts are measured as the user sees them.
    platform::InstallApplicationFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
