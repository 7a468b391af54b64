// These tests run inside the program's own application object, on the
// offscreen platform.
#include <gtest/gtest.h>

#include "platform/Application.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VostrelUtility2"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
